// When a run or a wipe is worth a desktop notification: it took long, and
// it ended while the user was looking at another window. A presenter times
// its work with a WorkNotice and asks it at the end; the view says whether
// its window is the active one and sends the notification its own way.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace nirvok {

// A clock that only goes forward. Tests give one they move by hand.
using WorkClock = std::function<std::chrono::steady_clock::time_point()>;

// Work that took this long or longer is worth a notification.
inline constexpr std::chrono::seconds kNotifyAfter{10};

class WorkNotice {
public:
    // An empty `clock` is the steady clock.
    explicit WorkNotice(WorkClock clock = {});

    // The work begins now.
    void started();
    // The work ends now: true when it began kNotifyAfter or longer ago and
    // `windowActive`, asked only then, says the window is not the active
    // one. False when no work was started.
    bool due(const std::function<bool()>& windowActive) const;

private:
    WorkClock clock_;
    std::optional<std::chrono::steady_clock::time_point> start_;
};

}  // namespace nirvok
