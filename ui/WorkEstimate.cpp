#include "ui/WorkEstimate.h"

#include <algorithm>
#include <cmath>

#include "sys/KVXi18n.h"

namespace nirvok {

std::optional<double> WorkEstimate::secondsLeft(double nowSeconds, std::int64_t done,
                                                std::int64_t total) const {
    if (!start_ || total <= 0 || done <= 0) {
        return std::nullopt;
    }
    if (done >= total) {
        return 0.0;
    }
    const double elapsed = nowSeconds - *start_;
    if (elapsed < kSettleSeconds) {
        return std::nullopt;
    }
    // The average pace since the start: steady work gives the true time left
    // from the first second on, and a pause or a burst moves it only by its
    // share of the whole.
    return elapsed * static_cast<double>(total - done) / static_cast<double>(done);
}

std::optional<double> WorkEstimate::rate(double nowSeconds, std::int64_t done) const {
    if (!start_ || done <= 0 || nowSeconds - *start_ < kSettleSeconds) {
        return std::nullopt;
    }
    return static_cast<double>(done) / (nowSeconds - *start_);
}

std::string durationText(double seconds, std::optional<Language> language) {
    // A millisecond's grace: arithmetic on clock readings must not turn 55 s
    // into 56.
    const auto whole = static_cast<std::int64_t>(std::ceil(std::max(seconds - 0.001, 0.0)));
    const std::int64_t days = whole / 86400;
    const std::int64_t hours = whole / 3600 % 24;
    const std::int64_t minutes = whole / 60 % 60;
    const std::int64_t secs = whole % 60;
    const auto pair = [&](const char* big, std::int64_t a, const char* small, std::int64_t b) {
        return TranslatePlural(big, a, language) + ", " + TranslatePlural(small, b, language);
    };
    if (days != 0) {
        return pair("%1 day", days, "%1 hour", hours);
    }
    if (hours != 0) {
        return pair("%1 hour", hours, "%1 minute", minutes);
    }
    if (minutes != 0) {
        return pair("%1 minute", minutes, "%1 second", secs);
    }
    return TranslatePlural("%1 second", secs, language);
}

}  // namespace nirvok
