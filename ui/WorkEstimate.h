// How long a piece of work still takes, from the pace it went at so far:
// the one model behind the progress window's estimate, the main window's
// status bar and nirvok-cli's progress line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sys/KVXi18n.h"

namespace nirvok {

// The work is counted in units that cost about the same each (bytes
// written, over every pass), so that the pace over everything done so far
// says how long the rest takes. Counting the whole work, not the current
// pass or file, keeps the estimate from starting again at each of them.
class WorkEstimate {
public:
    // Below this much time the pace says too little: the first writes go
    // to caches and the start of a file costs more than its middle.
    static constexpr double kSettleSeconds = 1.0;

    // The work begins now (seconds on any steady clock).
    void start(double nowSeconds) { start_ = nowSeconds; }
    bool started() const { return start_.has_value(); }
    std::optional<double> startedAt() const { return start_; }

    // Seconds still to go with `done` of `total` units done at `nowSeconds`;
    // none while nothing is known (not started, nothing done yet, no total,
    // or too little time gone by).
    std::optional<double> secondsLeft(double nowSeconds, std::int64_t done, std::int64_t total) const;
    // Units a second, `done` of them done by `nowSeconds`: the average pace
    // since the start, none while it says too little.
    std::optional<double> rate(double nowSeconds, std::int64_t done) const;

private:
    std::optional<double> start_;
};

// A duration as people say it, in `language` (else the current one), its
// two largest units with their plural forms ("4 минуты, 30 секунд",
// "1 day, 3 hours").
// Part of a second counts as a whole one, so that work still going on never
// reads "0 seconds".
std::string durationText(double seconds, std::optional<Language> language = std::nullopt);

}  // namespace nirvok
