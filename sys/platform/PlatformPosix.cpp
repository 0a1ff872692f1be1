// POSIX (Linux) implementation of the OS layer.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <utility>

#include "sys/platform/Platform.h"

namespace nirvok::platform {

namespace {

// The one place where a system error number becomes a result.
std::error_code posixError(int err) { return {err, std::system_category()}; }
std::error_code lastPosixError() { return posixError(errno); }

// Closes a descriptor on every path.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The path with every trailing separator removed (the root stays "/"). The
// kernel follows a symbolic link named with a trailing separator, even under
// lstat and O_NOFOLLOW, so entries are always named without one.
std::string entryPath(std::string_view path) {
    while (path.size() > 1 && path.back() == kPathSeparator) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

std::uint32_t attributesFromMode(mode_t mode, std::string_view name) {
    std::uint32_t a = 0;
    if (S_ISDIR(mode)) {
        a |= attr::kDirectory;
    }
    if (S_ISLNK(mode)) {
        a |= attr::kReparsePoint;
    } else if ((mode & S_IWUSR) == 0) {
        a |= attr::kReadOnly;
    }
    if (isHiddenName(name)) {
        a |= attr::kHidden;
    }
    return a == 0 ? attr::kNormal : a;
}

bool globMatch(std::string_view mask, std::string_view name) {
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

}  // namespace

// ---------------------------------------------------------------------------

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != kPathSeparator) {
        out += kPathSeparator;
    }
    out += name;
    return out;
}

std::string stripTrailingSeparator(std::string_view path) {
    if (path.size() > 1 && path.back() == kPathSeparator) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

std::string folderPart(std::string_view path) {
    const auto pos = path.rfind(kPathSeparator);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string namePart(std::string_view path) {
    const auto pos = path.rfind(kPathSeparator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

// ---------------------------------------------------------------------------

std::uint32_t getFileAttributes(const std::string& path) {
    struct stat st {};
    const std::string entry = entryPath(path);
    if (entry.empty() || ::lstat(entry.c_str(), &st) != 0) {
        return attr::kInvalid;
    }
    return attributesFromMode(st.st_mode, namePart(entry));
}

std::error_code setFileAttributes(const std::string& path, std::uint32_t attributes) {
    struct stat st {};
    const std::string entry = entryPath(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    if (::lstat(entry.c_str(), &st) != 0) {
        return lastPosixError();
    }
    if (S_ISLNK(st.st_mode)) {
        return {};
    }
    mode_t mode = st.st_mode & 07777;
    if ((attributes & attr::kReadOnly) != 0) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    if (mode == (st.st_mode & 07777)) {
        return {};
    }
    // AT_SYMLINK_NOFOLLOW: should the entry have become a link since the
    // lstat, the call fails instead of changing the link's target.
    if (::fchmodat(AT_FDCWD, entry.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
        return lastPosixError();
    }
    return {};
}

bool fileExists(const std::string& path) {
    struct stat st {};
    const std::string entry = entryPath(path);
    return !entry.empty() && ::lstat(entry.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    const std::string entry = entryPath(path);
    return !entry.empty() && ::lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------------------

bool matchesMask(std::string_view mask, std::string_view name) {
    if (mask == "*" || mask == "*.*") {
        return true;
    }
    if (globMatch(mask, name)) {
        return true;
    }
    // "report.*" names "report" as well, as it always has with these masks.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
        return globMatch(mask.substr(0, mask.size() - 2), name);
    }
    return false;
}

DirSearch::~DirSearch() { close(); }

DirSearch::DirSearch(DirSearch&& other) noexcept
    : dir_(std::exchange(other.dir_, nullptr)),
      mask_(std::move(other.mask_)),
      filter_(other.filter_),
      device_(other.device_),
      error_(other.error_) {}

DirSearch& DirSearch::operator=(DirSearch&& other) noexcept {
    if (this != &other) {
        close();
        dir_ = std::exchange(other.dir_, nullptr);
        mask_ = std::move(other.mask_);
        filter_ = other.filter_;
        device_ = other.device_;
        error_ = other.error_;
    }
    return *this;
}

void DirSearch::close() {
    if (dir_ != nullptr) {
        ::closedir(static_cast<DIR*>(dir_));
        dir_ = nullptr;
    }
}

bool DirSearch::findFirst(const std::string& folder, std::string mask, std::uint32_t filter,
                          FindData& data, const FileId* expected) {
    close();
    mask_ = std::move(mask);
    filter_ = filter;
    error_.clear();
    if (folder.empty()) {
        error_ = posixError(ENOENT);
        return false;
    }
    const std::string entry = entryPath(folder);
    ScopedFd fd(::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        error_ = lastPosixError();
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error_ = lastPosixError();
        return false;
    }
    if (expected != nullptr &&
        (FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} !=
         *expected)) {
        error_ = posixError(ENOENT);
        return false;
    }
    device_ = st.st_dev;
    DIR* dir = ::fdopendir(fd.get());
    if (dir == nullptr) {
        error_ = lastPosixError();
        return false;
    }
    fd.release();
    dir_ = dir;
    return findNext(data);
}

bool DirSearch::findNext(FindData& data) {
    if (dir_ == nullptr) {
        error_ = posixError(EBADF);
        return false;
    }
    auto* dir = static_cast<DIR*>(dir_);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error_ = errno != 0 ? lastPosixError() : posixError(ENOENT);
            return false;
        }
        const std::string_view name(entry->d_name);
        if (mask_.empty() || !matchesMask(mask_, name)) {
            continue;
        }
        struct statx stx {};
        if (::statx(::dirfd(dir), entry->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE, &stx) != 0) {
            continue;  // gone since it was listed
        }
        std::uint32_t a = attributesFromMode(stx.stx_mode, name);
        const std::uint64_t device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        const bool mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                               (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        if ((a & attr::kDirectory) != 0 && name != "." && name != ".." &&
            (mountRoot || device != device_)) {
            a |= attr::kReparsePoint;
        }
        constexpr std::uint32_t kSpecial =
            attr::kHidden | attr::kSystem | attr::kVolumeLabel | attr::kDirectory;
        if ((a & kSpecial & ~filter_) != 0) {
            continue;
        }
        data.name.assign(name);
        data.attributes = a;
        data.size = stx.stx_size;
        data.id = FileId{device, stx.stx_ino};
        error_.clear();
        return true;
    }
}

// ---------------------------------------------------------------------------

std::error_code moveFileNoReplace(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) {
        return posixError(ENOENT);
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code setFileTimes(int fd, std::int64_t secondsSinceEpoch) {
    const timespec times[2] = {{static_cast<time_t>(secondsSinceEpoch), 0},
                               {static_cast<time_t>(secondsSinceEpoch), 0}};
    if (::futimens(fd, times) != 0) {
        return lastPosixError();
    }
    return {};
}

std::optional<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                             int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    errno = 0;
    const time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1) && errno != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

// ---------------------------------------------------------------------------

std::optional<std::uint32_t> blockSize(const std::string& path) {
    struct statvfs vfs {};
    if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) {
        return std::nullopt;
    }
    const unsigned long size = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    if (size == 0 || size > 0xFFFFFFFFul) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(size);
}

std::optional<std::uint64_t> freeBytesAvailable(const std::string& path) {
    struct statvfs vfs {};
    if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

bool isBlockDevice(const std::string& path) {
    struct stat st {};
    const std::string entry = entryPath(path);
    return !entry.empty() && ::lstat(entry.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

std::optional<std::uint64_t> blockDeviceLength(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    ScopedFd fd(::open(entryPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    if (::ioctl(fd.get(), BLKGETSIZE64, &length) != 0) {
        return std::nullopt;
    }
    return length;
}

// ---------------------------------------------------------------------------

OsVersionInfo osVersionInfo() {
    // Linux is no Windows release. The layer reports an NT-family
    // workstation of major version 10: the full rename sequence applies
    // (an NT-family behaviour) and no release-specific text reflow does.
    return OsVersionInfo{true, 10, 0, true};
}

// ---------------------------------------------------------------------------

namespace {

// Lower-cased wide form of a name in the current locale; empty when the
// bytes are not valid text there.
std::optional<std::wstring> foldedWide(std::string_view text) {
    std::wstring out;
    std::mbstate_t state{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, p, static_cast<std::size_t>(end - p), &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            return std::nullopt;
        }
        if (n == 0) {  // an embedded NUL: names have none, stop there
            break;
        }
        out.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))));
        p += n;
    }
    return out;
}

}  // namespace

int compareTextIgnoreCase(std::string_view a, std::string_view b) {
    const auto wa = foldedWide(a);
    const auto wb = foldedWide(b);
    if (wa && wb) {
        return std::wcscoll(wa->c_str(), wb->c_str());
    }
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

char decimalSeparator() {
    const std::lconv* lc = std::localeconv();
    return (lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != '\0')
               ? lc->decimal_point[0]
               : '.';
}

}  // namespace nirvok::platform
