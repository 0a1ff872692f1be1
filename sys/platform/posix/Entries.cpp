// POSIX (Linux) implementation of the OS layer: what files and folders share
// (the owner of a descriptor, lstat of an entry, plain names, locks) and the
// reading of small /proc and /sys files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::error_code Descriptor::close() {
    if (fd_ < 0) {
        return {};
    }
    // Linux releases the descriptor even when close reports an error, so it
    // is never closed twice.
    if (::close(std::exchange(fd_, -1)) != 0) {
        return lastPosixError();
    }
    return {};
}

}  // namespace nirvok::platform::posix

namespace nirvok::platform {

std::error_code systemError(std::errc condition) {
    return posix::posixError(static_cast<int>(condition));
}

std::error_code staleEntryError() { return posix::posixError(ESTALE); }

bool isQuotaExceeded(const std::error_code& error) { return error == posix::posixError(EDQUOT); }

}  // namespace nirvok::platform

namespace nirvok::platform::posix {

std::error_code checkName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find(kPathSeparator) != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return posixError(EINVAL);
    }
    return {};
}

namespace {

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_UID | STATX_NLINK | STATX_MNT_ID;

EntryType entryTypeOf(unsigned mode) {
    if (S_ISREG(mode)) {
        return EntryType::regular;
    }
    if (S_ISDIR(mode)) {
        return EntryType::directory;
    }
    if (S_ISLNK(mode)) {
        return EntryType::symlink;
    }
    if (S_ISBLK(mode)) {
        return EntryType::blockDevice;
    }
    return EntryType::other;
}

EntryInfo infoOf(const struct statx& stx) {
    EntryInfo info;
    info.type = entryTypeOf(stx.stx_mode);
    info.id = FileId{makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
    info.size = stx.stx_size;
    info.mode = stx.stx_mode & 07777;
    info.readOnly = (stx.stx_mode & S_IWUSR) == 0;
    info.owner = stx.stx_uid;
    info.links = stx.stx_nlink;
    if (S_ISBLK(stx.stx_mode) || S_ISCHR(stx.stx_mode)) {
        info.deviceNumber = makedev(stx.stx_rdev_major, stx.stx_rdev_minor);
    }
    // A file can be the root of a mount as well as a folder: a file bind
    // mounted over another's name.
    info.mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                     (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return info;
}

}  // namespace

std::error_code statxEntry(int dirfd, const char* name, int extraFlags, EntryInfo& out,
                           std::uint64_t* mountId) {
    struct statx stx {};
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | extraFlags, kStatxMask,
                &stx) != 0) {
        return lastPosixError();
    }
    out = infoOf(stx);
    if (mountId != nullptr) {
        *mountId = (stx.stx_mask & STATX_MNT_ID) != 0 ? stx.stx_mnt_id : 0;
    }
    return {};
}

// A file's device is not compared: overlayfs gives the files of one folder
// the devices of the layers they come from.
bool mountedInFolder(const EntryInfo& entry, std::uint64_t entryMount, const FileId& folder,
                     std::uint64_t folderMount) {
    return entry.mountRoot ||
           (entry.type == EntryType::directory && entry.id.device != folder.device) ||
           (entryMount != 0 && folderMount != 0 && entryMount != folderMount);
}

std::error_code lockExclusive(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? posixError(EBUSY) : lastPosixError();
    }
    return {};
}

std::error_code clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code setReadOnly(int dirfd, const std::string& name, bool readOnly) {
    EntryInfo info;
    if (const std::error_code ec = statxEntry(dirfd, name.c_str(), 0, info)) {
        return ec;
    }
    if (info.type == EntryType::symlink) {
        return {};
    }
    const unsigned mode = readOnly ? info.mode & ~static_cast<unsigned>(S_IWUSR | S_IWGRP | S_IWOTH)
                                   : info.mode | S_IWUSR;
    if (mode == info.mode) {
        return {};
    }
    // AT_SYMLINK_NOFOLLOW: should the entry have become a link since it was
    // examined, the call fails instead of changing the link's target.
    if (::fchmodat(dirfd, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
        return lastPosixError();
    }
    return {};
}

Result<std::uint32_t> unitOf(const struct statvfs& vfs) {
    const unsigned long size = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    if (size == 0 || size > 0xFFFFFFFFul) {
        return posixError(EINVAL);
    }
    return static_cast<std::uint32_t>(size);
}

std::error_code sysBlockFolder(dev_t device, std::string& out) {
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char resolved[PATH_MAX];
    if (::realpath(link.c_str(), resolved) == nullptr) {
        return errno == ENOENT ? posixError(ENODEV) : lastPosixError();
    }
    out = resolved;
    return {};
}

std::error_code readText(const std::string& path, std::string& out) {
    out.clear();
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return lastPosixError();
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd.get(), buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return lastPosixError();
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace nirvok::platform::posix
