// POSIX (Linux) implementation of the OS layer.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// Implements the operating system layer on Linux calls: path handling, file and folder access,
// volume and storage facts, program start, signals and text comparison. Work on a folder tree goes
// through Folder, which holds an open descriptor and reaches its entries by a single plain name,
// so that an entry stays tied to the opened folder even if paths above it change. Checks come in a
// fixed order there: the name, the test hook, the entry's type and identity, and then the system
// call. Errors travel as std::error_code values built from errno, which must be read before
// another call can overwrite it. Process-wide state lives in the fault hook, the list of started
// children and the signal counters.
extern char** environ;

#include <algorithm>
#include <csignal>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sys/platform/Platform.h"
#include "sys/platform/PosixInternal.h"

namespace nirvok::platform {

namespace {

using posix::lastPosixError;
using posix::posixError;

// Function-local static, so the hook is constructed on first use and does not depend on the order
// in which globals are initialised. Access takes no lock: a test has to set the hook while no
// other thread is making calls.
FaultHook& faultHook() {
    static FaultHook hook;
    return hook;
}

// The error a test asked `call` to fail with, if any.
std::error_code injected(Call call, std::string_view name) {
    const FaultHook& hook = faultHook();
    // Without a hook the default error_code means "no fault", so callers carry on to the real
    // system call.
    return hook ? hook(call, name) : std::error_code();
}

// A name relative to a folder handle must be one plain component: nothing in
// it may be resolved on the way.
std::error_code checkName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find(kPathSeparator) != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return posixError(EINVAL);
    }
    return {};
}

// The checks every call on a named entry makes: the name is one plain
// component (copied into `out`), and no test asked the call to fail.
std::error_code admit(Call call, std::string_view name, std::string& out) {
    if (const std::error_code ec = checkName(name)) {
        return ec;
    }
    // The name is copied because a string_view need not end in a NUL, while the system calls take
    // C strings. The hook runs after the name check, so an invalid name gives EINVAL whatever a
    // test has asked for.
    out.assign(name);
    return injected(call, out);
}

// These are requests, not guarantees: a kernel that does not know STATX_MNT_ID leaves its bit out
// of stx_mask, which is why mountIdOf tests the answer before using the field.
constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_UID | STATX_NLINK | STATX_MNT_ID;
// O_NOFOLLOW refuses a link as the last component and O_DIRECTORY refuses whatever is no folder,
// so the two together make the open itself the type check. O_CLOEXEC keeps the descriptor out of
// programs started by startProgram.
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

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
    // FIFOs, sockets and character devices end here. The open calls refuse them, but unlinkAt
    // still removes them.
    return EntryType::other;
}

EntryInfo infoOf(const struct statx& stx) {
    EntryInfo info;
    info.type = entryTypeOf(stx.stx_mode);
    // Device and inode together identify an entry. An inode number alone repeats across file
    // systems, so the comparisons with an expected id need both.
    info.id = FileId{makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
    info.size = stx.stx_size;
    // Keeps the permission, set-id and sticky bits and drops the type bits, so that setAttributes
    // can compare this value with a new mode and pass it to chmod unchanged.
    info.mode = stx.stx_mode & 07777;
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

// The id of the mount an entry was reached through; 0 when the system does
// not say.
std::uint64_t mountIdOf(const struct statx& stx) {
    return (stx.stx_mask & STATX_MNT_ID) != 0 ? stx.stx_mnt_id : 0;
}

// lstat of `name` relative to `dirfd` (AT_FDCWD for a path); an empty name
// with AT_EMPTY_PATH asks about `dirfd` itself. `mountId`, when given, gets
// the id of the mount the entry lies on (0: not known).
std::error_code statxEntry(int dirfd, const char* name, int extraFlags, EntryInfo& out,
                           std::uint64_t* mountId = nullptr) {
    struct statx stx {};
    // AT_NO_AUTOMOUNT keeps a mere look at an entry from mounting something on it. With
    // AT_EMPTY_PATH and an empty name the answer describes the open descriptor, so a rename in
    // between cannot change what is being examined.
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | extraFlags, kStatxMask,
                &stx) != 0) {
        return lastPosixError();
    }
    out = infoOf(stx);
    if (mountId != nullptr) {
        *mountId = mountIdOf(stx);
    }
    return {};
}

// Whether an entry of a folder is the root of another mount, beyond what
// statx marks: a folder on another device, or any entry on another mount
// than its folder's. A file's device is not compared: overlayfs gives the
// files of one folder the devices of the layers they come from.
bool mountedInFolder(const EntryInfo& entry, std::uint64_t entryMount, const FileId& folder,
                     std::uint64_t folderMount) {
    // The mount ids are compared only when both are known, as 0 stands for "not known". A bind
    // mount of the same file system shows why they matter: folder and entry then have the same
    // device, but ids such as 29 and 57 give the mount away.
    return entry.mountRoot ||
           (entry.type == EntryType::directory && entry.id.device != folder.device) ||
           (entryMount != 0 && folderMount != 0 && entryMount != folderMount);
}

// The exclusive lock an exclusive open holds; one another program already
// holds is a sharing violation (EBUSY).
std::error_code lockExclusive(int fd) {
    // flock is advisory and belongs to the open file description: it ends when the last descriptor
    // of that description is closed, and a second open of the same file conflicts even within this
    // process. LOCK_NB turns waiting into an immediate answer.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? posixError(EBUSY) : lastPosixError();
    }
    return {};
}

// Back to blocking I/O once an open that must not hang has succeeded.
std::error_code clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // Reads the flags first and clears one bit, because F_SETFL replaces the whole set: writing 0
    // would also drop O_DIRECT or similar flags.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return lastPosixError();
    }
    return {};
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// Matches bytes and respects case, so '?' stands for one byte and not for one multi-byte
// character. It remembers the last star instead of recursing, which bounds the work to about mask
// length times name length.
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
            // The star first stands for nothing; its place in the mask and the current place in
            // the name are kept for a later retry.
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            // On a mismatch the last star takes one more byte and matching resumes behind it. For
            // "a*bc" and "abbc" the star first takes nothing, 'c' fails against the second 'b',
            // the star then takes the first 'b', and "bc" matches the rest.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so whatever remains of the mask must be stars, which can stand for
    // nothing: "ab*" matches "ab", while "ab?" does not.
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

}  // namespace

// ---------------------------------------------------------------------------

std::string joinPath(std::string_view folder, std::string_view name) {
    // An empty folder also gets a separator, so "" and "x" give "/x", a path from the root.
    // Callers that mean the current folder therefore pass ".".
    std::string out(folder);
    if (out.empty() || out.back() != kPathSeparator) {
        out += kPathSeparator;
    }
    out += name;
    return out;
}

// Removes the whole run of separators but leaves at least one character, so "a//" becomes "a" and
// "//" becomes "/". The trimming matters for links: with a trailing slash the system would follow
// "link/" even for calls that ask not to follow.
std::string trimTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == kPathSeparator) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// Takes off one separator at most: "a//" becomes "a/". A lone "/" stays, since an empty string
// would no longer name the root.
std::string stripTrailingSeparator(std::string_view path) {
    if (path.size() > 1 && path.back() == kPathSeparator) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// Keeps the separator, so folderPart and namePart put together give the path again: "/a/b" splits
// into "/a/" and "b". A bare "b" has an empty folder part, and "/a/" has an empty name part.
std::string folderPart(std::string_view path) {
    const auto pos = path.rfind(kPathSeparator);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string namePart(std::string_view path) {
    const auto pos = path.rfind(kPathSeparator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

namespace {

Result<std::string> canonicalPath(const std::string& path) {
    // With a null buffer realpath allocates the result by malloc, hence the deleter is free and
    // not delete. The function fails if a component of the path does not exist.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return {{}, lastPosixError()};
    }
    return {resolved.get(), {}};
}

}  // namespace

// Resolves the folder part through links but leaves the last component as it is, so an item that
// is a link stays the link and need not exist. The parent has to exist, since realpath is applied
// to it.
Result<std::string> resolveItemPath(const std::string& path) {
    if (path.empty()) {
        return {{}, posixError(ENOENT)};
    }
    // The system would read the path only up to the NUL: another file.
    if (path.find('\0') != std::string::npos) {
        return {{}, posixError(EINVAL)};
    }
    const std::string entry = trimTrailingSeparators(path);
    const std::string name = namePart(entry);
    if (name == "." || name == "..") {
        // "." and ".." name no entry that could be joined to a parent, so here the whole path is
        // resolved: "/a/b/.." becomes "/a" if no links are involved.
        return canonicalPath(entry);
    }
    std::string folder = folderPart(entry);
    auto resolved = canonicalPath(folder.empty() ? std::string(".") : folder);
    if (resolved) {
        resolved.value = joinPath(resolved.value, name);
        // The name is empty only for the root: trimming has taken the trailing separators off
        // other paths.
        if (name.empty()) {
            resolved.value = stripTrailingSeparator(resolved.value);
        }
    }
    EntryInfo info;
    // A trailing separator promises a folder. For "/a/f/" with f a regular file, entry is one
    // character shorter than path and the type is no directory, so the answer is ENOTDIR instead
    // of silently naming the file. A link gives the same error, as it is not followed.
    if (resolved && entry.size() < path.size() && !name.empty() &&
        !statxEntry(AT_FDCWD, resolved.value.c_str(), 0, info) &&
        info.type != EntryType::directory) {
        return {{}, posixError(ENOTDIR)};
    }
    return resolved;
}

// ---------------------------------------------------------------------------

std::uint32_t attributesOf(const EntryInfo& info, std::string_view name) {
    // Builds the attribute bits from type, mode and name. A regular file ".x" of mode 0444 becomes
    // read-only and hidden; kNormal stands for "no bits" and is not combined with others.
    std::uint32_t a = 0;
    if (info.type == EntryType::directory) {
        a |= attr::kDirectory;
        if (info.mountRoot) {
            a |= attr::kReparsePoint;
        }
    }
    // A link's own mode says nothing about write access on Linux, so the read-only test is left
    // out for it. For other entries the owner's write bit alone decides, not the caller's actual
    // rights.
    if (info.type == EntryType::symlink) {
        a |= attr::kReparsePoint;
    } else if ((info.mode & S_IWUSR) == 0) {
        a |= attr::kReadOnly;
    }
    if (isHiddenName(name)) {
        a |= attr::kHidden;
    }
    return a == 0 ? attr::kNormal : a;
}

Result<EntryInfo> entryInfo(const std::string& path) {
    const std::string entry = trimTrailingSeparators(path);
    Result<EntryInfo> out;
    // The path is trimmed first, so "link/" describes the link itself. An input such as "" fails
    // with ENOENT before any system call.
    out.error = entry.empty() ? posixError(ENOENT)
                              : statxEntry(AT_FDCWD, entry.c_str(), 0, out.value);
    if (!out.error && out.value.type == EntryType::directory && !out.value.mountRoot) {
        // The root of a mount of the same device (a bind mount) that statx
        // does not mark: its parent, found through "..", is elsewhere.
        struct stat parent {};
        // If the parent cannot be examined the entry counts as no mount root, and the call as a
        // whole still succeeds.
        out.value.mountRoot = ::stat((entry + "/..").c_str(), &parent) == 0 &&
                              static_cast<std::uint64_t>(parent.st_dev) != out.value.id.device;
    }
    return out;
}

std::uint32_t getFileAttributes(const std::string& path) {
    const auto info = entryInfo(path);
    // Errors of every kind collapse into kInvalid here; a caller that needs the reason uses
    // entryInfo.
    return info ? attributesOf(*info, namePart(trimTrailingSeparators(path))) : attr::kInvalid;
}

namespace {

// The mode that gives an entry `attributes`; only the read-only bit counts.
unsigned modeFor(unsigned mode, std::uint32_t attributes) {
    if ((attributes & attr::kReadOnly) != 0) {
        // Setting read-only clears three write bits, but clearing it gives back the owner's alone.
        // Mode 0664 thus becomes 0444 and then 0644: a round trip does not restore group write
        // access.
        return mode & ~static_cast<unsigned>(S_IWUSR | S_IWGRP | S_IWOTH);
    }
    return mode | S_IWUSR;
}

std::error_code setAttributes(int dirfd, const std::string& name, std::uint32_t attributes) {
    EntryInfo info;
    if (const std::error_code ec = statxEntry(dirfd, name.c_str(), 0, info)) {
        return ec;
    }
    if (info.type == EntryType::symlink) {
        // Links count as done without a change, matching attributesOf, which reports no read-only
        // bit for them.
        return {};
    }
    const unsigned mode = modeFor(info.mode, attributes);
    // Skips the call when nothing would change, so an entry the caller may not chmod still
    // succeeds if it already has the wanted mode.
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

}  // namespace

std::error_code setFileAttributes(const std::string& path, std::uint32_t attributes) {
    const std::string entry = trimTrailingSeparators(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    return setAttributes(AT_FDCWD, entry, attributes);
}

bool fileExists(const std::string& path) {
    const auto info = entryInfo(path);
    // Entries that are not folders count as files here, links and devices included. A link to a
    // folder, or one whose target is gone, is therefore a "file", and directoryExists says no to
    // it.
    return info && info->type != EntryType::directory;
}

bool directoryExists(const std::string& path) {
    const auto info = entryInfo(path);
    return info && info->type == EntryType::directory;
}

bool matchesMask(std::string_view mask, std::string_view name) {
    // "*.*" is answered before globMatch sees it, because read literally it would demand a dot and
    // miss names such as "README".
    if (mask == "*" || mask == "*.*") {
        return true;
    }
    if (globMatch(mask, name)) {
        return true;
    }
    // "report.*" names "report" as well, as it always has with these masks.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
        // Drops the last two characters, ".*", and tries the rest: "report.*" becomes "report".
        // The cut mask may hold wildcards itself, so it goes through globMatch and not through a
        // plain comparison.
        return globMatch(mask.substr(0, mask.size() - 2), name);
    }
    return false;
}

// ---------------------------------------------------------------------------

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        (void)close();
        // Own descriptor first, then the other's: taking over without the close would leak the one
        // held so far. Its close error is dropped, so a caller that needs that error calls close()
        // beforehand.
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::error_code File::close() {
    if (fd_ < 0) {
        return {};
    }
    // The member is cleared before the system call, which makes a second close() return success
    // without touching a descriptor number that may by then belong to another open file.
    const int fd = std::exchange(fd_, -1);
    const std::error_code fault = injected(Call::closeFile, "");
    // Linux releases the descriptor even when close reports an error, so it
    // is never closed twice.
    if (::close(fd) != 0 && !fault) {
        return lastPosixError();
    }
    return fault;
}

// Describes regular files; for a block device st_size is 0 on Linux, and deviceLength asks the
// driver instead.
Result<std::uint64_t> fileSize(const File& file) {
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) {
        return {0, lastPosixError()};
    }
    return {static_cast<std::uint64_t>(st.st_size), {}};
}

namespace {

Result<std::uint32_t> unitOf(const struct statvfs& vfs) {
    // statvfs counts its blocks in units of f_frsize, so that field comes first and f_bsize serves
    // only when it is 0. A size of 0 or one beyond 32 bits gives EINVAL, which keeps callers from
    // dividing by zero or using a truncated unit.
    const unsigned long size = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    if (size == 0 || size > 0xFFFFFFFFul) {
        return {0, posixError(EINVAL)};
    }
    return {static_cast<std::uint32_t>(size), {}};
}

}  // namespace

Result<std::uint32_t> blockSize(const File& file) {
    struct statvfs vfs {};
    if (::fstatvfs(file.fd(), &vfs) != 0) {
        return {0, lastPosixError()};
    }
    return unitOf(vfs);
}

Result<std::uint64_t> deviceLength(const File& file) {
    std::uint64_t length = 0;
    if (::ioctl(file.fd(), BLKGETSIZE64, &length) != 0) {
        return {0, lastPosixError()};
    }
    return {length, {}};
}

namespace {

// Runs one read or write call again while a signal interrupts it; `done`
// gets the bytes it moved.
template <typename IoCall>
std::error_code restarting(IoCall call, std::size_t& done) {
    // Moves data once at most: a short count is returned as success and the caller issues the
    // rest. On failure `done` is left alone, which is why callers set it to 0 first. A count of 0
    // from a read means the end of the file.
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) {
            done = static_cast<std::size_t>(n);
            return {};
        }
        if (errno != EINTR) {
            return lastPosixError();
        }
    }
}

}  // namespace

std::error_code writeAt(const File& file, const void* data, std::size_t size,
                        std::uint64_t offset, std::size_t& written) {
    written = 0;
    if (const std::error_code fault = injected(Call::write, "")) {
        return fault;
    }
    // pwrite takes the offset as an argument and leaves the file position alone, so calls on one
    // descriptor do not disturb each other's position.
    return restarting([&] { return ::pwrite(file.fd(), data, size, static_cast<off_t>(offset)); }, written);
}

// Fills a range with copies of one buffer in a single call, without building a large buffer: the
// pieces all point at the same `data`. `written` may be less than `length`, and the caller
// continues from there, keeping track of where in the pattern it stands.
std::error_code writeRepeatedAt(const File& file, const void* data, std::size_t size,
                                std::uint64_t length, std::uint64_t offset, std::uint64_t& written) {
    written = 0;
    if (const std::error_code fault = injected(Call::write, "")) {
        return fault;
    }
    // Nothing to write is a success even with an empty buffer. An empty buffer with a length to
    // fill is an error, and has to be caught before the division by `size` below.
    if (size == 0 || length == 0) {
        return length == 0 ? std::error_code() : posixError(EINVAL);
    }
    // At most IOV_MAX pieces; a caller writes the rest with its next request.
    constexpr std::size_t kMaxPieces = 1024;
    std::vector<iovec> pieces;
    pieces.reserve(std::min<std::uint64_t>(kMaxPieces, (length + size - 1) / size));
    // For size 65536 and length 150000 the pieces are 65536, 65536 and 18928 bytes. For size 4096
    // and length 10 MiB, 2560 pieces would be needed; the loop stops at 1024, so one call covers 4
    // MiB at most.
    for (std::uint64_t left = length; left > 0 && pieces.size() < kMaxPieces;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
        // iovec has no const variant, hence the cast; pwritev reads from the buffer and does not
        // change it.
        pieces.push_back(iovec{const_cast<void*>(data), n});
        left -= n;
    }
    std::size_t done = 0;
    const std::error_code ec = restarting(
        [&] {
            return ::pwritev(file.fd(), pieces.data(), static_cast<int>(pieces.size()), static_cast<off_t>(offset));
        },
        done);
    written = done;
    return ec;
}

// Switches O_DIRECT on an open file. While it is on, buffers, sizes and offsets generally have to
// meet the device's alignment, so a caller turns it off for an unaligned tail. A file system that
// does not support it answers with an error.
std::error_code setDirectIo(const File& file, bool on) {
    const int flags = ::fcntl(file.fd(), F_GETFL);
    if (flags < 0) {
        return lastPosixError();
    }
    const int wanted = on ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
    if (wanted != flags && ::fcntl(file.fd(), F_SETFL, wanted) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code flushData(const File& file) {
    if (const std::error_code fault = injected(Call::flush, "")) {
        return fault;
    }
    // fdatasync writes the data and the metadata needed to read it back, such as a changed size,
    // but may leave out timestamps.
    if (::fdatasync(file.fd()) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code readAt(const File& file, void* data, std::size_t size, std::uint64_t offset,
                       std::size_t& got) {
    got = 0;
    if (const std::error_code fault = injected(Call::read, "")) {
        return fault;
    }
    return restarting([&] { return ::pread(file.fd(), data, size, static_cast<off_t>(offset)); }, got);
}

std::error_code dropCachedPages(const File& file) {
    // posix_fadvise answers with the error rather than through errno.
    const int err = ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_DONTNEED);
    return err == 0 ? std::error_code() : posixError(err);
}

std::error_code truncateFile(const File& file, std::uint64_t length) {
    if (const std::error_code fault = injected(Call::truncate, "")) {
        return fault;
    }
    if (::ftruncate(file.fd(), static_cast<off_t>(length)) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code attributeNames(const File& file, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        // Asks for the size first and then fetches the list. A set of names that grows between the
        // two calls gives ERANGE and starts over; one that shrinks gives a smaller `got`, which
        // bounds the parsing below.
        const ssize_t size = ::flistxattr(file.fd(), nullptr, 0);
        if (size <= 0) {
            return size < 0 ? lastPosixError() : std::error_code();
        }
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(file.fd(), list.data(), list.size());
        if (got < 0 && errno == ERANGE) {
            continue;  // grew meanwhile
        }
        if (got < 0) {
            return lastPosixError();
        }
        // The list is a run of names that each end in a NUL. "user.a" and "user.bc" take 15 bytes:
        // the first ends at 6, the second starts at 7 and ends at 14, and `at` reaches 15, the
        // end.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::size_t end = list.find('\0', at);
            names.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return {};
    }
}

std::error_code overwriteAttribute(const File& file, const std::string& name) {
    const ssize_t size = ::fgetxattr(file.fd(), name.c_str(), nullptr, 0);
    if (size < 0) {
        return lastPosixError();
    }
    const std::string zeros(static_cast<std::size_t>(size), '\0');
    // Writes zeros of exactly the old value's length. XATTR_REPLACE makes the call fail if the
    // attribute has vanished meanwhile, instead of creating a new one.
    if (::fsetxattr(file.fd(), name.c_str(), zeros.data(), zeros.size(), XATTR_REPLACE) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code removeAttribute(const File& file, const std::string& name) {
    if (::fremovexattr(file.fd(), name.c_str()) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code setFileTimes(int fd, std::int64_t secondsSinceEpoch) {
    // The two entries are access and modification time, both set to the same whole second. The
    // change time cannot be chosen: the kernel sets it to now as a result of this call.
    const timespec times[2] = {{static_cast<time_t>(secondsSinceEpoch), 0},
                               {static_cast<time_t>(secondsSinceEpoch), 0}};
    if (::futimens(fd, times) != 0) {
        return lastPosixError();
    }
    return {};
}

// ---------------------------------------------------------------------------

Folder::~Folder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The descriptor has one owner, so the source is left with -1 and its destructor closes nothing.
// The source keeps its old ids, which mean nothing without a descriptor.
Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), id_(other.id_), mountId_(other.mountId_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        id_ = other.id_;
        mountId_ = other.mountId_;
    }
    return *this;
}

// Opens a folder by path, the entry point from which openAt descends. O_NOFOLLOW covers the last
// component only; links higher up are followed unless the caller resolved them first, as
// openParentOf does.
std::error_code Folder::open(const std::string& path, Folder& out) {
    out = Folder();
    const std::string entry = trimTrailingSeparators(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    if (const std::error_code fault = injected(Call::openFolder, entry)) {
        return fault;
    }
    // Works on a local object and moves it to `out` at the end. An early return lets its
    // destructor close the descriptor, and `out`, emptied at the start, stays empty.
    Folder folder;
    folder.fd_ = ::open(entry.c_str(), kFolderOpenFlags);
    if (folder.fd_ < 0) {
        return lastPosixError();
    }
    EntryInfo info;
    if (const std::error_code ec =
            statxEntry(folder.fd_, "", AT_EMPTY_PATH, info, &folder.mountId_)) {
        return ec;
    }
    folder.id_ = info.id;
    out = std::move(folder);
    return {};
}

std::error_code Folder::openAt(std::string_view name, Folder& out, const FileId* expected,
                               bool otherFileSystem) const {
    // `out` must not be this very folder: it is emptied here, before fd_ is used for the open
    // below.
    out = Folder();
    std::string n;
    if (const std::error_code ec = admit(Call::openFolder, name, n)) {
        return ec;
    }
    Folder folder;
    folder.fd_ = ::openat(fd_, n.c_str(), kFolderOpenFlags);
    if (folder.fd_ < 0) {
        return lastPosixError();
    }
    EntryInfo info;
    if (const std::error_code ec =
            statxEntry(folder.fd_, "", AT_EMPTY_PATH, info, &folder.mountId_)) {
        return ec;
    }
    // The checks look at the opened descriptor, not at the name, so they hold for the folder that
    // will really be used. Crossing into another mount gives EXDEV unless the caller allows it; a
    // folder other than the one expected gives ESTALE.
    if (!otherFileSystem && mountedInFolder(info, folder.mountId_, id_, mountId_)) {
        return posixError(EXDEV);
    }
    if (expected != nullptr && info.id != *expected) {
        return posixError(ESTALE);
    }
    folder.id_ = info.id;
    out = std::move(folder);
    return {};
}

std::error_code Folder::statAt(std::string_view name, EntryInfo& out) const {
    std::string n;
    if (const std::error_code ec = admit(Call::statEntry, name, n)) {
        return ec;
    }
    std::uint64_t mount = 0;
    if (const std::error_code ec = statxEntry(fd_, n.c_str(), 0, out, &mount)) {
        return ec;
    }
    // Replaces the plain statx answer by the wider test against this folder, so statAt and list
    // mark mounts in the same way as openAt refuses them.
    out.mountRoot = mountedInFolder(out, mount, id_, mountId_);
    return {};
}

std::error_code Folder::list(std::vector<DirEntry>& out) const {
    out.clear();
    if (const std::error_code fault = injected(Call::listFolder, "")) {
        return fault;
    }
    // A descriptor of its own, so that reading moves no shared offset.
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return lastPosixError();
    }
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        // The error is saved before close can change errno. The descriptor is closed by hand here
        // because fdopendir takes it over only on success; from then on DirCloser closes both.
        const std::error_code ec = lastPosixError();
        ::close(fd);
        return ec;
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and errno alone tells them apart.
        // It is cleared on each pass because the statx call below may have left a value in it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            return errno != 0 ? lastPosixError() : std::error_code();
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        DirEntry item;
        item.name.assign(name);
        std::uint64_t mount = 0;
        // The entry is examined relative to fd_, not by path. An error other than "gone" ends the
        // listing, and `out` then holds the entries read so far, so a caller must look at the
        // error before using them.
        if (const std::error_code ec = statxEntry(fd_, entry->d_name, 0, item.info, &mount)) {
            if (ec == std::errc::no_such_file_or_directory) {
                continue;  // gone since it was listed
            }
            return ec;
        }
        item.info.mountRoot = mountedInFolder(item.info, mount, id_, mountId_);
        out.push_back(std::move(item));
    }
}

// Opens an existing entry for reading and writing under an exclusive lock. The path is: examine
// the name, refuse unsuitable types, open, examine the descriptor, lock, and hand over. `out` is
// closed at the start and stays closed on failure.
std::error_code Folder::openFileAt(std::string_view name, bool allowBlockDevice, File& out,
                                   const FileId* expected, bool writeThrough) const {
    (void)out.close();
    std::string n;
    if (const std::error_code ec = admit(Call::openFile, name, n)) {
        return ec;
    }
    EntryInfo before;
    if (const std::error_code ec = statxEntry(fd_, n.c_str(), 0, before)) {
        return ec;
    }
    switch (before.type) {
        case EntryType::regular: break;
        // Separate codes let the caller tell the cases apart: ELOOP for a link, EISDIR for a
        // folder, EINVAL for a kind that cannot be opened here.
        case EntryType::symlink: return posixError(ELOOP);
        case EntryType::directory: return posixError(EISDIR);
        case EntryType::blockDevice:
            if (allowBlockDevice) {
                break;
            }
            return posixError(EINVAL);
        case EntryType::other: return posixError(EINVAL);
    }
    if (expected != nullptr && before.id != *expected) {
        return posixError(ESTALE);
    }
    // The read-only state is tested by hand because a process running as root may open a file for
    // writing whatever its mode says. Block devices are exempt: the read-only attribute is not
    // applied to them.
    if (before.type == EntryType::regular && (before.mode & S_IWUSR) == 0) {
        return posixError(EACCES);
    }
    // The entry may be swapped between the check above and the open below:
    // what is opened is checked again.
    if (const std::error_code fault = injected(Call::openFileChecked, n)) {
        return fault;
    }
    // O_NONBLOCK: should a FIFO have been swapped in, the open cannot hang.
    // O_EXCL claims a block device as a file system claims the device it is
    // mounted from: the kernel refuses the claim (EBUSY) while anything has
    // one on the device, on a partition of it or on the disk it is part of,
    // and refuses theirs while this one lasts.
    const int exclusive = before.type == EntryType::blockDevice ? O_EXCL : 0;
    File file(::openat(fd_, n.c_str(),
                       O_RDWR | exclusive | (writeThrough ? O_DSYNC : 0) | O_NOFOLLOW |
                           O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        return lastPosixError();
    }
    EntryInfo after;
    if (const std::error_code ec = statxEntry(file.fd(), "", AT_EMPTY_PATH, after)) {
        return ec;
    }
    // Both comparisons are with the entry examined first, so a caller that gave no expected id is
    // covered against a swap as well.
    if (after.id != before.id || after.type != before.type) {
        return posixError(ESTALE);
    }
    // The lock comes after the identity check, so that a file swapped in is not locked on the way
    // to being refused.
    if (const std::error_code ec = lockExclusive(file.fd())) {
        return ec;
    }
    if (const std::error_code ec = clearNonBlocking(file.fd())) {
        return ec;
    }
    out = std::move(file);
    return {};
}

std::error_code Folder::createFileAt(std::string_view name, File& out, bool writeThrough) const {
    (void)out.close();
    std::string n;
    if (const std::error_code ec = admit(Call::createFile, name, n)) {
        return ec;
    }
    // O_EXCL makes creation and the test for an existing name one step: a name already taken, even
    // by a dangling link, fails with EEXIST. Mode 0600 gives access to the owner alone from the
    // first moment on.
    File file(::openat(fd_, n.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | (writeThrough ? O_DSYNC : 0) | O_NOFOLLOW |
                           O_CLOEXEC,
                       0600));
    if (!file.isOpen()) {
        return lastPosixError();
    }
    if (const std::error_code ec = lockExclusive(file.fd())) {
        ::unlinkat(fd_, n.c_str(), 0);  // made here, and of no use
        return ec;
    }
    out = std::move(file);
    return {};
}

std::error_code Folder::unlinkAt(std::string_view name) const {
    std::string n;
    if (const std::error_code ec = admit(Call::unlink, name, n)) {
        return ec;
    }
    EntryInfo info;
    if (const std::error_code ec = statxEntry(fd_, n.c_str(), 0, info)) {
        return ec;
    }
    if (info.type == EntryType::directory) {
        return posixError(EISDIR);
    }
    // The read-only attribute is a file's: a FIFO, socket or device node
    // without the write bit is removed like any entry.
    if (info.type == EntryType::regular && (info.mode & S_IWUSR) == 0) {
        return posixError(EACCES);
    }
    if (::unlinkat(fd_, n.c_str(), 0) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code Folder::rmdirAt(std::string_view name) const {
    std::string n;
    if (const std::error_code ec = admit(Call::removeFolder, name, n)) {
        return ec;
    }
    // The kernel accepts only an empty folder here (otherwise ENOTEMPTY) and no other kind of
    // entry (ENOTDIR), so no examination beforehand is needed.
    if (::unlinkat(fd_, n.c_str(), AT_REMOVEDIR) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code Folder::renameAtNoReplace(std::string_view from, std::string_view to) const {
    // The target name is checked before admit runs, so the hook sees a rename only when both names
    // are valid.
    if (const std::error_code ec = checkName(to)) {
        return ec;
    }
    std::string f;
    if (const std::error_code ec = admit(Call::rename, from, f)) {
        return ec;
    }
    const std::string t(to);
    // Both names lie in this folder, so the call cannot move an entry elsewhere. RENAME_NOREPLACE
    // makes an existing target fail with EEXIST in the same step; a separate test beforehand would
    // leave a gap in which a file could be overwritten.
    if (::renameat2(fd_, f.c_str(), fd_, t.c_str(), RENAME_NOREPLACE) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code Folder::setAttributesAt(std::string_view name, std::uint32_t attributes) const {
    if (const std::error_code ec = checkName(name)) {
        return ec;
    }
    return setAttributes(fd_, std::string(name), attributes);
}

std::error_code Folder::chmodAt(std::string_view name, unsigned mode) const {
    if (const std::error_code ec = checkName(name)) {
        return ec;
    }
    // Sets the mode exactly as given, whereas setAttributesAt changes write bits alone. The
    // temporary string lives until the end of the full expression, so its pointer is valid for the
    // call.
    if (::fchmodat(fd_, std::string(name).c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code Folder::readFileAt(std::string_view name, std::size_t limit,
                                   std::string& out) const {
    out.clear();
    std::string n;
    if (const std::error_code ec = admit(Call::readFile, name, n)) {
        return ec;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO; the type is then
    // tested on the descriptor.
    const File file(::openat(fd_, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        return lastPosixError();
    }
    EntryInfo info;
    if (const std::error_code ec = statxEntry(file.fd(), "", AT_EMPTY_PATH, info)) {
        return ec;
    }
    if (info.type != EntryType::regular) {
        return posixError(EINVAL);
    }
    // The limit itself is allowed: with a limit of 4096 a file of 4096 bytes is read and one of
    // 4097 gives EFBIG. Testing before the resize keeps a huge file from claiming memory.
    if (info.size > limit) {
        return posixError(EFBIG);
    }
    out.resize(static_cast<std::size_t>(info.size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(file.fd(), out.data() + done, out.size() - done,
                                    static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes before the expected size means the file shrank after it was examined.
        // That is reported as EIO with `out` emptied, so a partial text is not taken for the
        // whole. Bytes added meanwhile are not read.
        if (got <= 0) {
            const std::error_code ec = got < 0 ? lastPosixError() : posixError(EIO);
            out.clear();
            return ec;
        }
        done += static_cast<std::size_t>(got);
    }
    return {};
}

std::error_code Folder::mkdirAt(std::string_view name, unsigned mode) const {
    std::string n;
    if (const std::error_code ec = admit(Call::makeFolder, name, n)) {
        return ec;
    }
    // The process umask is taken off the mode: 0777 under a umask of 022 creates 0755. chmodAt
    // sets a mode the umask does not touch.
    if (::mkdirat(fd_, n.c_str(), static_cast<mode_t>(mode)) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code Folder::addOwnerAccess() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return lastPosixError();
    }
    constexpr mode_t kNeeded = S_IWUSR | S_IXUSR;
    // Only the owner's own folder is changed; for somebody else's the call reports success without
    // doing anything, and later operations show whether access suffices. Write and search
    // permission are what it takes to remove or rename entries.
    if (st.st_uid != ::geteuid() || (st.st_mode & kNeeded) == kNeeded) {
        return {};
    }
    // Adds bits and keeps the rest: mode 0555 becomes 0755, and 0500 becomes 0700.
    if (::fchmod(fd_, (st.st_mode & 07777) | kNeeded) != 0) {
        return lastPosixError();
    }
    return {};
}

// The lock sits on this object's descriptor and lasts as long as that stays open. list() opens a
// description of its own, so closing it does not release the lock.
std::error_code Folder::lock() const { return lockExclusive(fd_); }

std::error_code Folder::flushFileSystem() const {
    // Covers the whole file system the folder lies on, not just the folder, so it can take long
    // when other programs have much unwritten data.
    if (::syncfs(fd_) != 0) {
        return lastPosixError();
    }
    return {};
}

std::error_code openParentOf(const std::string& path, Folder& parent, std::string& name) {
    const auto resolved = resolveItemPath(path);
    if (!resolved) {
        return resolved.error;
    }
    // The root has no parent folder to hold its name, so it is refused here instead of yielding an
    // empty name.
    if (*resolved == "/") {
        return posixError(EINVAL);
    }
    // "/a/b" gives the name "b" and opens "/a". The resolved folder contains no links any more, so
    // the O_NOFOLLOW in Folder::open does not reject a parent that was given through a link.
    name = namePart(*resolved);
    return Folder::open(folderPart(*resolved), parent);
}

// ---------------------------------------------------------------------------

bool isSystemRoot(const FileId& id) {
    EntryInfo root;
    // A failed look at "/" answers false, so a caller cannot read false as proof that the entry is
    // not the root.
    return !statxEntry(AT_FDCWD, "/", 0, root) && root.id == id;
}

std::error_code raiseOpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return lastPosixError();
    }
    if (limit.rlim_cur < limit.rlim_max) {
        // Raises the soft limit to the hard one, which needs no privilege. Each open Folder holds
        // a descriptor, so deep trees use many at once.
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return lastPosixError();
        }
    }
    return {};
}

namespace {

// The program file for argv[0]: itself when it names a path, else the first
// executable match in PATH. Resolved before spawning so that no shell and no
// search rule of the C library is involved.
std::optional<std::string> resolveProgram(const std::string& name) {
    if (name.find(kPathSeparator) != std::string::npos) {
        // A name with a separator is not examined here; if it is missing or not executable,
        // posix_spawn reports that.
        return name;
    }
    const char* env = std::getenv("PATH");
    const std::string_view dirs = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The bound includes the end so that an empty last element counts. For "/bin:" the first pass
    // tries /bin, the second starts at 5, finds nothing there and tries ".": an empty element
    // means the current folder.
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

// Programs started and not yet reaped.
std::vector<pid_t>& children() {
    static std::vector<pid_t> pids;
    return pids;
}

// Collects the exit status of every child that has ended, without waiting.
void reapChildren() {
    auto& pids = children();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        // Asks for this one pid instead of -1, which would also collect children started elsewhere
        // in the process. A result of 0 means still running and keeps the pid; ECHILD means there
        // is nothing left to collect, so the pid is dropped.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace

std::error_code startProgram(const std::vector<std::string>& argv) {
    // The list exists before the handler is registered, so that it is
    // destroyed only after the handler ran.
    static const bool reapAtExit = (children(), std::atexit(reapChildren) == 0);
    (void)reapAtExit;
    // Each start first collects children that ended since the last one, so zombies do not pile up
    // in a long run. Their exit status is discarded, and callers learn only whether a start
    // succeeded.
    reapChildren();
    if (argv.empty() || argv.front().empty()) {
        return posixError(ENOENT);
    }
    const auto program = resolveProgram(argv.front());
    if (!program) {
        return posixError(ENOENT);
    }
    // The pointers refer to the strings in argv, which outlive the spawn call. The array needs a
    // null pointer at its end, hence the extra element in reserve.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    // The program is found by the resolved path while args[0] stays as the caller wrote it.
    // posix_spawn returns its error as a value, so errno is not consulted.
    const int rc = ::posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        return posixError(rc);
    }
    children().push_back(pid);
    return {};
}

Result<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                      int second) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2. The value -1 for
    // tm_isdst lets mktime find out whether summer time applies.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    errno = 0;
    // mktime normalises instead of refusing, so 31 April becomes 1 May; callers that want such
    // dates rejected must check them first. As -1 is also a real time, one second before the
    // epoch, it counts as a failure only together with errno.
    const time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1) && errno != 0) {
        return {0, lastPosixError()};
    }
    return {static_cast<std::int64_t>(t), {}};
}

// ---------------------------------------------------------------------------

Result<std::uint32_t> blockSize(const std::string& path) {
    struct statvfs vfs {};
    if (path.empty()) {
        return {0, posixError(ENOENT)};
    }
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return {0, lastPosixError()};
    }
    return unitOf(vfs);
}

Result<VolumeSpace> volumeSpace(const std::string& path) {
    struct statvfs vfs {};
    if (path.empty()) {
        return {{}, posixError(ENOENT)};
    }
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return {{}, lastPosixError()};
    }
    const auto unit = unitOf(vfs);
    if (!unit) {
        return {{}, unit.error};
    }
    // The casts make the products 64 bits wide before multiplying. With 1000 free blocks, 950 of
    // them open to ordinary users, and a unit of 4096, the byte counts are 4096000 and 3891200.
    return {{static_cast<std::uint64_t>(vfs.f_bfree) * *unit,
             static_cast<std::uint64_t>(vfs.f_bavail) * *unit, *unit,
             static_cast<std::uint64_t>(vfs.f_ffree)},
            {}};
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

std::string utcTimestampNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
    // Milliseconds are cut off, not rounded: 987654321 ns give ".987". Rounding could yield 1000,
    // which does not fit three digits without a carry into the seconds.
    return text;
}

bool isTerminal(int fd) { return ::isatty(fd) != 0; }

std::optional<unsigned> terminalColumns(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) {
        return std::nullopt;
    }
    // A terminal that does not know its size reports 0 columns, which is passed on as a value and
    // not as nullopt, so callers must be ready for 0.
    return ws.ws_col;
}

std::error_code writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes for a non-empty request counts as an error, as retrying it could loop
        // without end. On failure the part already written stays written, and its length is not
        // reported.
        if (n <= 0) {
            return n < 0 ? lastPosixError() : posixError(EIO);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

namespace {

// A signal handler may share little more than volatile sig_atomic_t objects with the code it
// interrupts, hence these are plain globals. Counters alive at the same time would share them
// along with the saved handlers.
volatile std::sig_atomic_t g_interrupts = 0;
volatile std::sig_atomic_t g_endSignal = 0;  // the first SIGTERM or SIGHUP
constexpr int kCountedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previousHandlers[std::size(kCountedSignals)] {};

extern "C" void countInterrupt(int signal) {
    // The handler runs with all three blocked, so no two counts interleave.
    const int weight = signal == SIGINT ? 1 : 2;
    if (signal != SIGINT && g_endSignal == 0) {
        g_endSignal = signal;
    }
    // Stops adding near 1000 so the count cannot overflow; the highest value possible is 1001,
    // from 999 plus a weight of 2. SIGTERM and SIGHUP weigh 2, so one of them counts as much as
    // pressing Ctrl-C twice.
    if (g_interrupts < 1000) {
        g_interrupts = g_interrupts + weight;
    }
}

}  // namespace

InterruptCounter::InterruptCounter() {
    // The counts are reset before the handlers go in. The other way round, a signal arriving in
    // between would be wiped out.
    g_interrupts = 0;
    g_endSignal = 0;
    // sa_flags stays 0, without SA_RESTART, so a blocking call comes back with EINTR after a
    // signal. The loops in restarting, readFileAt and writeAll exist for that case.
    struct sigaction sa {};
    sa.sa_handler = countInterrupt;
    sigemptyset(&sa.sa_mask);
    for (const int signal : kCountedSignals) {
        sigaddset(&sa.sa_mask, signal);
    }
    for (std::size_t i = 0; i < std::size(kCountedSignals); ++i) {
        ::sigaction(kCountedSignals[i], nullptr, &g_previousHandlers[i]);
        // A signal ignored from the start stays ignored: nohup's hang-up, a
        // background job's Ctrl-C are meant not to reach the program.
        if (g_previousHandlers[i].sa_handler != SIG_IGN) {
            ::sigaction(kCountedSignals[i], &sa, nullptr);
        }
    }
}

InterruptCounter::~InterruptCounter() {
    // Once the user asked to stop, the program ends with a status of its
    // own: a further signal while it ends (its report written, its memory
    // checked) must not end it by the signal instead.
    if (g_interrupts > 0) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kCountedSignals); ++i) {
        ::sigaction(kCountedSignals[i], &g_previousHandlers[i], nullptr);
    }
}

int InterruptCounter::count() const { return g_interrupts; }

std::optional<InterruptCounter::EndRequest> InterruptCounter::endRequest() const {
    const int signal = g_endSignal;
    if (signal == 0) {
        return std::nullopt;
    }
    // Follows the shell's convention for a program ended by a signal: SIGTERM, 15, gives status
    // 143 and SIGHUP, 1, gives 129. SIGINT does not set g_endSignal, so Ctrl-C alone leaves no end
    // request.
    return EndRequest{signal == SIGHUP ? "SIGHUP" : "SIGTERM", 128 + signal};
}

namespace {

// Magic numbers of statfs f_type, as the kernel defines them.
struct KnownFileSystem {
    std::uint64_t magic;
    const char* name;
    FileSystemKind kind;
};
// One number can cover several file systems: ext2 and ext3 share the one listed as ext4. The list
// need not be complete, as storageFacts falls back to the number in hex.
constexpr KnownFileSystem kFileSystems[] = {
    {0xEF53, "ext4", FileSystemKind::ordinary},
    {0x58465342, "xfs", FileSystemKind::ordinary},
    {0x4d44, "vfat", FileSystemKind::ordinary},
    {0x2011BAB0, "exfat", FileSystemKind::ordinary},
    {0x5346544e, "ntfs", FileSystemKind::ordinary},
    {0x9123683E, "btrfs", FileSystemKind::copyOnWrite},
    {0xca451a4e, "bcachefs", FileSystemKind::copyOnWrite},
    {0x2fc12fc1, "zfs", FileSystemKind::copyOnWrite},
    {0xF2F52010, "f2fs", FileSystemKind::copyOnWrite},
    {0x3434, "nilfs2", FileSystemKind::copyOnWrite},
    {0x01021994, "tmpfs", FileSystemKind::memory},
    {0x858458f6, "ramfs", FileSystemKind::memory},
    {0x6969, "nfs", FileSystemKind::network},
    {0x517B, "smb", FileSystemKind::network},
    {0xFF534D42, "cifs", FileSystemKind::network},
    {0xFE534D42, "smb2", FileSystemKind::network},
    {0x65735546, "fuse", FileSystemKind::network},
    {0x01021997, "9p", FileSystemKind::network},
    {0x00c36400, "ceph", FileSystemKind::network},
    {0x5346414F, "afs", FileSystemKind::network},
    {0x73757245, "coda", FileSystemKind::network},
};

// The sysfs folder of the block device `device`; none for a file system
// without a block device of its own (tmpfs, nfs, btrfs).
std::optional<std::string> sysBlockFolder(dev_t device) {
    std::string folder;
    // A major number of 0 marks a device number the kernel made up for a file system without a
    // disk behind it, so there is nothing to look up. The function called here returns an error
    // code, which is true on failure.
    if (major(device) == 0 || posix::sysBlockFolder(device, folder)) {
        return std::nullopt;
    }
    return folder;
}

// Whether the block device `device` (or the disk a partition of it lies on)
// spins, from sysfs; none when the system does not say.
std::optional<bool> deviceRotates(dev_t device) {
    const auto block = sysBlockFolder(device);
    if (!block) {
        return std::nullopt;
    }
    std::string folder = *block;
    if (::access((folder + "/partition").c_str(), F_OK) == 0) {
        // A partition's folder lies inside that of its disk, and the queue settings are kept with
        // the disk: from ".../sda/sda1" the search moves up to ".../sda/".
        folder = folderPart(folder);
    }
    std::string text;
    if (posix::readText(folder + "/queue/rotational", text) || text.empty() ||
        (text[0] != '0' && text[0] != '1')) {
        return std::nullopt;
    }
    return text[0] == '1';
}

// The FIEMAP flags met in any extent of the open regular file, after its
// dirty pages were written (delayed allocation has no place yet).
std::error_code extentFlagsOf(int fd, std::uint32_t& flags) {
    // Flags are added to what `flags` already holds, so the caller must start it at 0. One extent
    // with a property is enough to mark the whole file.
    return posix::forEachExtent(fd, [&](const fiemap_extent& e) {
        if ((e.fe_flags & FIEMAP_EXTENT_SHARED) != 0) {
            flags |= extent::kShared;
        }
        if ((e.fe_flags & (FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_ENCRYPTED)) != 0) {
            flags |= extent::kEncoded;
        }
        if ((e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL)) != 0) {
            flags |= extent::kInline;
        }
        if ((e.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC)) != 0) {
            flags |= extent::kUnknown;
        }
        return true;
    });
}

}  // namespace

// Gathers what is known about how the item is stored. Only a failed lstat or open is an error; the
// later facts are optional and keep their initial values when the system does not provide them.
Result<StorageFacts> storageFacts(const std::string& path) {
    Result<StorageFacts> out;
    const std::string entry = trimTrailingSeparators(path);
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) {
        out.error = lastPosixError();
        return out;
    }
    StorageFacts& facts = out.value;
    facts.type = S_ISREG(st.st_mode)   ? EntryType::regular
                 : S_ISDIR(st.st_mode) ? EntryType::directory
                 : S_ISLNK(st.st_mode) ? EntryType::symlink
                 : S_ISBLK(st.st_mode) ? EntryType::blockDevice
                                       : EntryType::other;
    facts.links = static_cast<std::uint32_t>(st.st_nlink);
    if (facts.type == EntryType::symlink || facts.type == EntryType::other) {
        return out;  // nothing of its own to overwrite
    }
    // O_NONBLOCK: a FIFO swapped in cannot hang the check.
    const int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.error = lastPosixError();
        return out;
    }
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0) {
        // f_type is a signed type of varying width. Going through 32 unsigned bits keeps a number
        // such as 0xFF534D42 from being sign-extended and then missing its table entry.
        const auto magic = static_cast<std::uint64_t>(static_cast<std::uint32_t>(fs.f_type));
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(magic));
        facts.fileSystem = hex;
        for (const KnownFileSystem& known : kFileSystems) {
            if (known.magic == magic) {
                facts.fileSystem = known.name;
                facts.kind = known.kind;
            }
        }
    }
    // For a device node st_rdev is the device it stands for, while st_dev is merely the file
    // system that holds the node. For files and folders st_dev is the one wanted.
    facts.rotational = deviceRotates(facts.type == EntryType::blockDevice ? st.st_rdev : st.st_dev);
    if (facts.type == EntryType::regular && st.st_size > 0) {
        // An empty file has no extents to ask for. extentsListed tells a caller whether
        // extentFlags can be relied on: without it, no flags may just mean that the query failed.
        facts.extentsListed = !extentFlagsOf(fd, facts.extentFlags);
    }
    ::close(fd);
    return out;
}

namespace {

// Whether the ext4 file system on `device` keeps a journal: jbd2 lists each
// journal in /proc, which anyone can read. True when that cannot be told.
bool keepsJournal(dev_t device) {
    const auto block = sysBlockFolder(device);
    if (!block || ::access("/proc/fs/jbd2", F_OK) != 0) {
        return true;
    }
    // For a file system on sda1 the entry looked for is /proc/fs/jbd2/sda1-8. If the jbd2 folder
    // exists but this entry does not, the answer is that no journal is kept.
    return ::access(("/proc/fs/jbd2/" + namePart(*block) + "-8").c_str(), F_OK) == 0;
}

}  // namespace

std::error_code scrubJournal(const std::string& path) {
    // The ioctl of ext4 and its flag, as the kernel defines them.
    constexpr unsigned long kCheckpoint = _IOW('f', 43, std::uint32_t);
    constexpr std::uint32_t kZeroOut = 0x2;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return lastPosixError();
    }
    struct statfs fs {};
    std::error_code ec;
    if (::fstatfs(fd, &fs) != 0) {
        ec = lastPosixError();
    } else if (static_cast<std::uint32_t>(fs.f_type) != 0xEF53) {
        ec = posixError(EOPNOTSUPP);
    } else if (struct stat st {}; ::fstat(fd, &st) == 0 && !keepsJournal(st.st_dev)) {
        ec = posixError(ENODEV);  // as the ioctl answers, but without needing root
    } else {
        std::uint32_t flags = kZeroOut;
        if (::ioctl(fd, kCheckpoint, &flags) != 0) {
            ec = lastPosixError();
        }
    }
    ::close(fd);
    return ec;
}

Result<std::uint64_t> freeBytesAvailable(const std::string& path) {
    const auto space = volumeSpace(path);
    if (!space) {
        return {0, space.error};
    }
    // File systems may reserve blocks for root, so root is told the full free space and others the
    // smaller amount open to them.
    return {::geteuid() == 0 ? space->freeBytes : space->availableBytes, {}};
}

bool isBlockDevice(const std::string& path) {
    const auto info = entryInfo(path);
    return info && info->type == EntryType::blockDevice;
}

Result<std::uint64_t> blockDeviceLength(const std::string& path) {
    if (path.empty()) {
        return {0, posixError(ENOENT)};
    }
    // O_NOFOLLOW makes a link to a device fail, in line with isBlockDevice, which does not count
    // such a link as a device. The type is then checked on the descriptor that is also measured.
    const File file(::open(trimTrailingSeparators(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) {
        return {0, lastPosixError()};
    }
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) {
        return {0, lastPosixError()};
    }
    if (!S_ISBLK(st.st_mode)) {
        return {0, posixError(ENOTBLK)};
    }
    return deviceLength(file);
}

// Replaces the hook for the whole process; an empty one switches fault injection off again.
void setFaultHook(FaultHook hook) { faultHook() = std::move(hook); }

// ---------------------------------------------------------------------------

std::uint32_t currentUser() { return ::geteuid(); }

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
        // -1 stands for an invalid sequence and -2 for one cut off at the end of the text. Both
        // come back as huge unsigned values, so they must be caught before n is added to the
        // pointer.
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

// Orders by the collation rules of the current locale when both texts can be decoded; one
// undecodable text sends both to the byte comparison. A result of 0 does not mean the same name:
// "A" and "a" compare equal, although Linux file systems usually keep them apart.
int compareTextIgnoreCase(std::string_view a, std::string_view b) {
    const auto wa = foldedWide(a);
    const auto wb = foldedWide(b);
    if (wa && wb) {
        return std::wcscoll(wa->c_str(), wb->c_str());
    }
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is defined for unsigned char values and EOF; without the cast a byte above 127
        // could be passed as a negative number.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    // With an equal common part the shorter text comes first: "abc" before "abcd".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

char decimalSeparator() {
    const std::lconv* lc = std::localeconv();
    return (lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != '\0')
               ? lc->decimal_point[0]
               : '.';
}

std::error_code posix::sysBlockFolder(dev_t device, std::string& out) {
    // The kernel keeps a link for each block device under its numbers, such as 8:1. Resolving it
    // gives the device's real folder, whose last component is the kernel's name for it and whose
    // parent is the disk in the case of a partition.
    const std::string link =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char resolved[PATH_MAX];
    if (::realpath(link.c_str(), resolved) == nullptr) {
        // A missing link means there is no such block device, so ENOENT is turned into ENODEV;
        // otherwise it would look as if a file of the caller's were missing.
        return errno == ENOENT ? posixError(ENODEV) : lastPosixError();
    }
    out = resolved;
    return {};
}

std::error_code posix::readText(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return lastPosixError();
    }
    char buffer[4096];
    ssize_t n = 0;
    // Reads to the end instead of asking for the size, since files in /sys and /proc do not report
    // a size that matches their content. After an error `out` may hold the part read before it.
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const std::error_code ec = lastPosixError();
            ::close(fd);
            return ec;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {};
}

}  // namespace nirvok::platform
