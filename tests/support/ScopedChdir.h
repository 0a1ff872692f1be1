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
    // A folder this user may not enter again (a test binary started as
    // nobody from root's home) gives way to /, so that the working folder is
    // never left in one a test is about to delete.
    ~ScopedChdir() {
        if (::chdir(old_.c_str()) != 0) {
            (void)::chdir("/");
        }
    }
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string old_;
};

}  // namespace nirvok::test
