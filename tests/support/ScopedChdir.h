// Changes the working folder for one test and changes it back afterwards.
#pragma once

#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace nirvok::test {

class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& to) {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf) == nullptr || ::chdir(to.c_str()) != 0) {
            throw std::runtime_error("cannot change to " + to);
        }
        old_ = buf;
    }
    ~ScopedChdir() { (void)::chdir(old_.c_str()); }
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string old_;
};

}  // namespace nirvok::test
