// POSIX (Linux) implementation of the OS layer: an open file.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

namespace {

// Runs one read or write call again while a signal interrupts it; answers
// the bytes it moved.
template <typename IoCall>
Result<std::size_t> restarting(IoCall call) {
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            return lastPosixError();
        }
    }
}

class PosixFile final : public FileHandle {
public:
    explicit PosixFile(Descriptor fd) : fd_(std::move(fd)) {}

    std::error_code close() override { return fd_.close(); }

    Result<std::uint64_t> size() const override {
        struct stat st {};
        if (::fstat(fd(), &st) != 0) {
            return lastPosixError();
        }
        return static_cast<std::uint64_t>(st.st_size);
    }

    Result<std::uint32_t> blockSize() const override {
        struct statvfs vfs {};
        if (::fstatvfs(fd(), &vfs) != 0) {
            return lastPosixError();
        }
        return unitOf(vfs);
    }

    Result<std::uint64_t> deviceLength() const override {
        std::uint64_t length = 0;
        if (::ioctl(fd(), BLKGETSIZE64, &length) != 0) {
            return lastPosixError();
        }
        return length;
    }

    Result<std::size_t> writeAt(const void* data, std::size_t size,
                                std::uint64_t offset) const override {
        return restarting([&] { return ::pwrite(fd(), data, size, static_cast<off_t>(offset)); });
    }

    Result<std::uint64_t> writeRepeatedAt(const void* data, std::size_t size, std::uint64_t length,
                                          std::uint64_t offset) const override {
        if (size == 0 || length == 0) {
            if (length == 0) {
                return std::uint64_t{0};
            }
            return posixError(EINVAL);
        }
        // At most IOV_MAX pieces; a caller writes the rest with its next request.
        constexpr std::size_t kMaxPieces = 1024;
        std::vector<iovec> pieces;
        pieces.reserve(std::min<std::uint64_t>(kMaxPieces, (length + size - 1) / size));
        for (std::uint64_t left = length; left > 0 && pieces.size() < kMaxPieces;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
            pieces.push_back(iovec{const_cast<void*>(data), n});
            left -= n;
        }
        const auto done = restarting([&] {
            return ::pwritev(fd(), pieces.data(), static_cast<int>(pieces.size()),
                             static_cast<off_t>(offset));
        });
        if (!done) {
            return done.error();
        }
        return std::uint64_t{*done};
    }

    std::error_code setDirectIo(bool on) const override {
        const int flags = ::fcntl(fd(), F_GETFL);
        if (flags < 0) {
            return lastPosixError();
        }
        const int wanted = on ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
        if (wanted != flags && ::fcntl(fd(), F_SETFL, wanted) != 0) {
            return lastPosixError();
        }
        return {};
    }

    std::error_code flushData() const override {
        return ::fdatasync(fd()) != 0 ? lastPosixError() : std::error_code();
    }

    Result<std::size_t> readAt(void* data, std::size_t size, std::uint64_t offset) const override {
        return restarting([&] { return ::pread(fd(), data, size, static_cast<off_t>(offset)); });
    }

    std::error_code dropCachedPages() const override {
        // posix_fadvise answers with the error rather than through errno.
        const int err = ::posix_fadvise(fd(), 0, 0, POSIX_FADV_DONTNEED);
        return err == 0 ? std::error_code() : posixError(err);
    }

    std::error_code truncate(std::uint64_t length) const override {
        return ::ftruncate(fd(), static_cast<off_t>(length)) != 0 ? lastPosixError()
                                                                  : std::error_code();
    }

    Result<std::vector<std::string>> attributeNames() const override {
        for (;;) {
            std::vector<std::string> names;
            const ssize_t size = ::flistxattr(fd(), nullptr, 0);
            if (size < 0) {
                return lastPosixError();
            }
            if (size == 0) {
                return names;
            }
            std::string list(static_cast<std::size_t>(size), '\0');
            const ssize_t got = ::flistxattr(fd(), list.data(), list.size());
            if (got < 0 && errno == ERANGE) {
                continue;  // grew meanwhile
            }
            if (got < 0) {
                return lastPosixError();
            }
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                const std::size_t end = list.find('\0', at);
                names.push_back(list.substr(at, end - at));
                at = end + 1;
            }
            return names;
        }
    }

    std::error_code overwriteAttribute(const std::string& name) const override {
        const ssize_t size = ::fgetxattr(fd(), name.c_str(), nullptr, 0);
        if (size < 0) {
            return lastPosixError();
        }
        const std::string zeros(static_cast<std::size_t>(size), '\0');
        if (::fsetxattr(fd(), name.c_str(), zeros.data(), zeros.size(), XATTR_REPLACE) != 0) {
            return lastPosixError();
        }
        return {};
    }

    std::error_code removeAttribute(const std::string& name) const override {
        return ::fremovexattr(fd(), name.c_str()) != 0 ? lastPosixError() : std::error_code();
    }

    std::error_code setTimes(std::int64_t secondsSinceEpoch) const override {
        const timespec times[2] = {{static_cast<time_t>(secondsSinceEpoch), 0},
                                   {static_cast<time_t>(secondsSinceEpoch), 0}};
        return ::futimens(fd(), times) != 0 ? lastPosixError() : std::error_code();
    }

    Result<std::vector<ByteRange>> allocatedRanges() const override {
        return posix::allocatedRanges(fd());
    }

private:
    int fd() const { return fd_.get(); }

    Descriptor fd_;
};

}  // namespace

std::unique_ptr<FileHandle> makeFile(Descriptor fd) {
    return std::make_unique<PosixFile>(std::move(fd));
}

}  // namespace nirvok::platform::posix
