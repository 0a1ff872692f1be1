// The write requests of the passes and of the free-space fill files, and
// how long each one is.
#include <algorithm>
#include <cstdint>

#include "engine/ShredderInternal.h"
#include "sys/platform/Os.h"

namespace nirvok {

namespace pf = platform;

std::uint64_t detail::largestRequest(std::size_t buffer) {
    return std::max<std::uint64_t>(buffer, kRequestBytes / std::max<std::size_t>(buffer, 1) * buffer);
}

std::uint64_t detail::RequestWriter::requestLength(std::uint64_t want, std::size_t buffer) const {
    if (direct_ && want > buffer && want % pf::kDirectIoAlignment != 0) {
        return want / buffer * buffer;  // the short rest is a request of its own
    }
    return want;
}

detail::RequestWriter::RequestWriter(const pf::File& file, bool allowDirect) : file_(file) {
    direct_ = allowDirect && !file.setDirectIo(true);
    on_ = direct_;
}

void detail::RequestWriter::setMode(bool direct) {
    if (direct != on_ && !file_.setDirectIo(direct)) {
        on_ = direct;
    }
}

std::error_code detail::RequestWriter::write(const std::uint8_t* data, std::size_t size,
                                             std::uint64_t length, std::uint64_t offset,
                                             std::uint64_t& written) {
    constexpr std::uint64_t kAlign = pf::kDirectIoAlignment;
    const bool aligned = reinterpret_cast<std::uintptr_t>(data) % kAlign == 0 && size % kAlign == 0 &&
                         length % kAlign == 0 && offset % kAlign == 0;
    setMode(direct_ && aligned);
    auto took = file_.writeRepeatedAt(data, size, length, offset);
    if (took.error() == std::errc::invalid_argument && on_) {
        // Refused after all (a device with larger blocks, say): through the
        // page cache from now on.
        direct_ = false;
        setMode(direct_);
        took = file_.writeRepeatedAt(data, size, length, offset);
    }
    written = took.value_or(0);
    return took.error();
}

}  // namespace nirvok
