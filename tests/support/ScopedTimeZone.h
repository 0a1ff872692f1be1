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
        set(tz);
    }
    ~ScopedTimeZone() { set(old_ ? old_->c_str() : nullptr); }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // TZ set to `tz`, or removed for none.
    static void set(const char* tz) {
#ifdef _WIN32
        // The C runtime's own copy of the environment, which its tzset reads.
        ::_putenv_s("TZ", tz != nullptr ? tz : "");
        ::_tzset();
#else
        if (tz != nullptr) {
            ::setenv("TZ", tz, 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
#endif
    }

    std::optional<std::string> old_;
};

}  // namespace nirvok::test
