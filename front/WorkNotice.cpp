/*
 * Measures work from started() to due() on a replaceable clock.
 */
#include "front/WorkNotice.h"

#include <utility>

namespace nirvok {

WorkNotice::WorkNotice(WorkClock clock) : clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] { return std::chrono::steady_clock::now(); };
    }
}

void WorkNotice::started() { start_ = clock_(); }

bool WorkNotice::due(const std::function<bool()>& windowActive) const {
    // start_ stays set, so asking again measures from the same start.
    return start_ && clock_() - *start_ >= kNotifyAfter && !windowActive();
}

}  // namespace nirvok
