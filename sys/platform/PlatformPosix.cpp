// POSIX (Linux) implementation of the OS layer.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

extern char** environ;

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <thread>
#include <utility>

#include "sys/platform/Platform.h"

namespace nirvok::platform {

namespace {

// The one place where a system error number becomes a result.
std::error_code posixError(int err) { return {err, std::system_category()}; }
std::error_code lastPosixError() { return posixError(errno); }

// The path with every trailing separator removed (the root stays "/"). The
// kernel follows a symbolic link named with a trailing separator, even under
// lstat and O_NOFOLLOW, so entries are always named without one.
std::string entryPath(std::string_view path) {
    while (path.size() > 1 && path.back() == kPathSeparator) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// lstat of an entry, named without trailing separators (`entry` receives the
// name used).
std::error_code statEntry(const std::string& path, std::string& entry, struct stat& st) {
    entry = entryPath(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    if (::lstat(entry.c_str(), &st) != 0) {
        return lastPosixError();
    }
    return {};
}

// Opens a folder itself: never through a link, never blocking.
File openFolder(const std::string& path) {
    return File(::open(entryPath(path).c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

// The exclusive lock an exclusive open holds; one another program already
// holds is a sharing violation (EBUSY).
std::error_code lockExclusive(const File& file) {
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? posixError(EBUSY) : lastPosixError();
    }
    return {};
}

bool isMountRoot(const struct statx& stx) {
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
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
    const std::string entry = entryPath(path);
    struct statx stx {};
    if (entry.empty() || ::statx(AT_FDCWD, entry.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                                 STATX_TYPE | STATX_MODE | STATX_INO, &stx) != 0) {
        return attr::kInvalid;
    }
    std::uint32_t a = attributesFromMode(stx.stx_mode, namePart(entry));
    if ((a & attr::kDirectory) != 0) {
        // The root of a mount: on the parent's device or not, its parent is
        // found through "..", which names the folder that holds the mount.
        struct stat parent {};
        const bool differentDevice =
            ::stat((entry + "/..").c_str(), &parent) == 0 &&
            static_cast<std::uint64_t>(parent.st_dev) != makedev(stx.stx_dev_major, stx.stx_dev_minor);
        if (isMountRoot(stx) || differentDevice) {
            a |= attr::kReparsePoint;
        }
    }
    return a;
}

std::error_code setFileAttributes(const std::string& path, std::uint32_t attributes) {
    struct stat st {};
    std::string entry;
    if (const std::error_code ec = statEntry(path, entry, st)) {
        return ec;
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
    const auto info = entryInfo(path);
    return info && info->type != EntryType::directory;
}

bool directoryExists(const std::string& path) {
    const auto info = entryInfo(path);
    return info && info->type == EntryType::directory;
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
    File fd = openFolder(folder);
    if (fd.fd() < 0) {
        error_ = lastPosixError();
        return false;
    }
    struct stat st {};
    if (::fstat(fd.fd(), &st) != 0) {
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
    DIR* dir = ::fdopendir(fd.fd());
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
        if ((a & attr::kDirectory) != 0 && name != "." && name != ".." &&
            (isMountRoot(stx) || device != device_)) {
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

namespace {

EntryType entryTypeOf(mode_t mode) {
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

FileId idOf(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<EntryInfo> entryInfo(const std::string& path) {
    struct stat st {};
    std::string entry;
    if (statEntry(path, entry, st)) {
        return std::nullopt;
    }
    return EntryInfo{entryTypeOf(st.st_mode), idOf(st), static_cast<std::uint64_t>(st.st_size)};
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void File::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::error_code openExclusive(const std::string& path, bool allowBlockDevice, File& out) {
    out.close();
    struct stat before {};
    std::string entry;
    if (const std::error_code ec = statEntry(path, entry, before)) {
        return ec;
    }
    const EntryType type = entryTypeOf(before.st_mode);
    if (type == EntryType::symlink) {
        return posixError(ELOOP);
    }
    if (type != EntryType::regular && !(allowBlockDevice && type == EntryType::blockDevice)) {
        return posixError(type == EntryType::directory ? EISDIR : EINVAL);
    }
    if ((before.st_mode & S_IWUSR) == 0 && type == EntryType::regular) {
        return posixError(EACCES);
    }
    // O_NONBLOCK: should a FIFO have been swapped in, the open cannot hang.
    File file(::open(entry.c_str(), O_RDWR | O_DSYNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        return lastPosixError();
    }
    struct stat after {};
    if (::fstat(file.fd(), &after) != 0) {
        return lastPosixError();
    }
    if (idOf(after) != idOf(before) || entryTypeOf(after.st_mode) != type) {
        return posixError(ESTALE);
    }
    if (const std::error_code locked = lockExclusive(file)) {
        return locked;
    }
    // Back to blocking writes for the overwrite itself.
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return lastPosixError();
    }
    out = std::move(file);
    return {};
}

std::optional<std::uint64_t> fileSize(const File& file) {
    struct stat st {};
    if (!file.isOpen() || ::fstat(file.fd(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::error_code writeAt(const File& file, const void* data, std::size_t size,
                        std::uint64_t offset, std::size_t& written) {
    written = 0;
    for (;;) {
        const ssize_t n = ::pwrite(file.fd(), data, size, static_cast<off_t>(offset));
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) {
            return lastPosixError();
        }
    }
}

std::error_code truncateFile(const File& file, std::uint64_t length) {
    if (::ftruncate(file.fd(), static_cast<off_t>(length)) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code deleteFile(const std::string& path) {
    struct stat st {};
    std::string entry;
    if (const std::error_code ec = statEntry(path, entry, st)) {
        return ec;
    }
    if (S_ISDIR(st.st_mode)) {
        return posixError(EISDIR);
    }
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        return posixError(EACCES);
    }
    if (::unlink(entry.c_str()) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code removeDirectory(const std::string& path) {
    const std::string entry = entryPath(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    if (::rmdir(entry.c_str()) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code flushFileSystemOf(const std::string& folder) {
    const File dir = openFolder(folder);
    if (!dir.isOpen()) {
        return lastPosixError();
    }
    if (::syncfs(dir.fd()) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code createDirectory(const std::string& path, unsigned mode) {
    const std::string entry = entryPath(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    if (::mkdir(entry.c_str(), static_cast<mode_t>(mode)) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code lockFolder(const std::string& path, File& out) {
    out.close();
    File dir = openFolder(path);
    if (!dir.isOpen()) {
        return lastPosixError();
    }
    if (const std::error_code ec = lockExclusive(dir)) {
        return ec;
    }
    out = std::move(dir);
    return {};
}

std::error_code createNewFile(const std::string& path, File& out) {
    out.close();
    File file(::open(entryPath(path).c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_DSYNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen()) {
        return lastPosixError();
    }
    if (const std::error_code ec = lockExclusive(file)) {
        return ec;
    }
    out = std::move(file);
    return {};
}

namespace {

// The program file for argv[0]: itself when it names a path, else the first
// executable match in PATH. Resolved before spawning so that no shell and no
// search rule of the C library is involved.
std::optional<std::string> resolveProgram(const std::string& name) {
    if (name.find(kPathSeparator) != std::string::npos) {
        return name;
    }
    const char* env = std::getenv("PATH");
    const std::string_view dirs = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate =
            joinPath(end > start ? dirs.substr(start, end - start) : ".", name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::error_code startProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) {
        return posixError(ENOENT);
    }
    const auto program = resolveProgram(argv.front());
    if (!program) {
        return posixError(ENOENT);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        return posixError(rc);
    }
    // Not waited for by the caller; a detached reaper collects its exit
    // status so that it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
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
    const auto blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
    return static_cast<std::uint64_t>(blocks) * vfs.f_frsize;
}

bool isBlockDevice(const std::string& path) {
    const auto info = entryInfo(path);
    return info && info->type == EntryType::blockDevice;
}

std::optional<std::uint64_t> blockDeviceLength(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    File fd(::open(entryPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.fd() < 0 || ::fstat(fd.fd(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    if (::ioctl(fd.fd(), BLKGETSIZE64, &length) != 0) {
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
