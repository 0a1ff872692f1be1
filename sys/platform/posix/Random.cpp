// The system's random source, for names others must not be able to guess.
#include <sys/random.h>

#include <cerrno>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

std::error_code PosixOs::randomBytes(void* data, std::size_t size) {
    auto* at = static_cast<unsigned char*>(data);
    while (size > 0) {
        // Without flags getrandom waits until the source is seeded, and a
        // request may be cut short by a signal.
        const ssize_t n = ::getrandom(at, size, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return posixError(n < 0 ? errno : EIO);
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace nirvok::platform::posix
