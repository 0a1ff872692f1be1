// Makes calls of the OS layer fail on request for the length of one scope.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "sys/platform/Platform.h"

namespace nirvok::test {

class ScopedFaults {
  public:
    explicit ScopedFaults(platform::FaultHook hook) { platform::setFaultHook(std::move(hook)); }
    ~ScopedFaults() { platform::setFaultHook({}); }
    ScopedFaults(const ScopedFaults&) = delete;
    ScopedFaults& operator=(const ScopedFaults&) = delete;
};

// A hook that fails the `nth` call (from 1) of `call` on entry `name` ("" for
// any entry) with `error`, and every later one when `nth` is 0.
inline platform::FaultHook failCall(platform::Call call, std::string name, int error, int nth = 0) {
    return [call, name = std::move(name), error, nth, seen = 0](
               platform::Call c, std::string_view entry) mutable -> std::error_code {
        if (c != call || (!name.empty() && entry != name)) {
            return {};
        }
        ++seen;
        return nth == 0 || seen == nth ? std::error_code(error, std::system_category())
                                       : std::error_code();
    };
}

}  // namespace nirvok::test
