// Sets TZ for one test and puts back what it was (set, even to "", or not
// set at all) afterwards; tzset() follows each change, so that the C
// library's local time agrees with the variable at once.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace nirvok::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace nirvok::test
