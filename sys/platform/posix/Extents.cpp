// POSIX (Linux) implementation of the listing of a file's allocated runs:
// what an overwrite in place must cover, and the holes it must leave alone.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

namespace {

// Adds a run after those already listed, merging it with the last one when
// they touch or overlap.
void addRange(std::vector<ByteRange>& out, std::uint64_t offset, std::uint64_t end) {
    if (end <= offset) {
        return;
    }
    if (!out.empty() && offset <= out.back().end()) {
        out.back().length = std::max(out.back().end(), end) - out.back().offset;
        return;
    }
    out.push_back({offset, end - offset});
}

// Every extent FIEMAP lists, past the end of the file too, merged into runs.
std::error_code extentsByFiemap(int fd, std::vector<ByteRange>& out) {
    std::vector<ByteRange> found;
    if (const std::error_code ec = posix::forEachExtent(fd, [&](const fiemap_extent& e) {
            found.push_back({e.fe_logical, e.fe_length});
            return true;
        })) {
        return ec;
    }
    std::sort(found.begin(), found.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    for (const ByteRange& r : found) {
        addRange(out, r.offset, r.end());
    }
    return {};
}

// The runs that hold data within the file's size, as SEEK_DATA and SEEK_HOLE
// tell them (tmpfs, network file systems). A file system that knows nothing
// of holes answers the whole file.
std::error_code dataBySeeking(int fd, std::vector<ByteRange>& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return lastPosixError();
    }
    const off_t size = st.st_size;
    for (off_t at = 0; at < size;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break;  // only a hole from here to the end
            }
            return lastPosixError();
        }
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            return lastPosixError();
        }
        addRange(out, static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole));
        at = std::max(hole, data + 1);
    }
    return {};
}

}  // namespace

std::error_code forEachExtent(int fd, const std::function<bool(const fiemap_extent&)>& each) {
    constexpr std::uint32_t kBatch = 256;
    std::vector<std::uint8_t> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::uint64_t start = 0;
    std::uint32_t syncFlag = FIEMAP_FLAG_SYNC;
    while (start < std::uint64_t{FIEMAP_MAX_OFFSET}) {
        std::fill(buffer.begin(), buffer.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = syncFlag;
        map->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            return lastPosixError();
        }
        syncFlag = 0;
        if (map->fm_mapped_extents == 0) {
            return {};
        }
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            if (!each(e) || (e.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
                return {};
            }
            start = std::max<std::uint64_t>(start, e.fe_logical + e.fe_length);
        }
    }
    return {};
}

Result<std::vector<ByteRange>> allocatedRanges(int fd) {
    std::vector<ByteRange> out;
    if (!extentsByFiemap(fd, out)) {
        return out;
    }
    out.clear();
    if (const std::error_code ec = dataBySeeking(fd, out)) {
        return ec;
    }
    return out;
}

}  // namespace nirvok::platform::posix
