// The program's standard output and error, written through the OS layer:
// no C stream stands between, so no code page or buffer of the C runtime
// changes what arrives, and the first reason a write failed is kept.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "sys/platform/Os.h"

namespace nirvok::cli {

class StandardStream {
public:
    // The standard error is written at once, each piece as it comes. The
    // standard output is kept until it holds much, or, on a terminal, until
    // a line ends, where lines then interleave with the warnings as a
    // terminal's reader expects.
    explicit StandardStream(platform::Stream stream, platform::Os& os = platform::Os::defaultOs());
    ~StandardStream();
    StandardStream(const StandardStream&) = delete;
    StandardStream& operator=(const StandardStream&) = delete;

    // Adds `text`. After a failed write nothing more is tried: what follows
    // could only arrive with a hole before it.
    void write(std::string_view text);
    // Writes `text` and a line break.
    void line(std::string_view text);
    // Writes out what is kept; answers the first reason a write failed,
    // this one or an earlier one.
    std::error_code flush();

private:
    platform::Os& os_;
    platform::Stream stream_;
    bool lineBuffered_ = false;
    std::string kept_;
    std::error_code error_;
};

}  // namespace nirvok::cli
