// The OS layer: the only part of Nirvok that calls the operating system.
//
// Everything above it speaks this small API, modelled on the file services the
// engine was designed around (attributes, find-first/next with a mask and an
// attribute filter, rename that never replaces, file times, free space, block
// size, device length). PlatformPosix.cpp implements it for Linux; the mapping
// of each notion is documented beside its declaration.
//
// Paths are byte strings: they are never decoded, only passed on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace nirvok::platform {

// ---------------------------------------------------------------------------
// Path vocabulary

inline constexpr char kPathSeparator = '/';
// Longest whole path the layer accepts (PATH_MAX on Linux).
inline constexpr std::size_t kMaxPath = 4096;

// folder + name, with one separator between them unless the folder already
// ends in one. An empty folder gives "/" + name.
std::string joinPath(std::string_view folder, std::string_view name);

// Removes one trailing separator, except from the root "/" itself.
std::string stripTrailingSeparator(std::string_view path);

// Everything up to and including the last separator ("" when there is none).
std::string folderPart(std::string_view path);

// Everything after the last separator.
std::string namePart(std::string_view path);

// ---------------------------------------------------------------------------
// Attributes
//
// Bit values follow the classic file-attribute word so that the engine's
// masks read the same on every platform. On Linux:
//   directory  - S_ISDIR of lstat (a symbolic link is never a directory);
//   readOnly   - the owner write bit is missing;
//   hidden     - the name begins with '.' (cannot be set or cleared);
//   system, archive, volumeLabel - never set;
//   reparsePoint - a symbolic link, or a folder that is the root of another
//     mount: an entry the walkers must never descend through.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kVolumeLabel = 0x08;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;
inline constexpr std::uint32_t kReparsePoint = 0x400;
// Answer of getFileAttributes for a path that names nothing: every bit set,
// so callers that test the directory bit alone take the folder branch.
inline constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;
// Admits every entry in a search filter.
inline constexpr std::uint32_t kAnyFile = 0x3F;
}  // namespace attr

// Attributes of the entry itself (a link is not followed). On failure
// returns attr::kInvalid.
std::uint32_t getFileAttributes(const std::string& path);

// Sets the attributes that exist on this platform: a missing readOnly bit
// adds the owner write bit, a present one removes every write bit. Other
// bits are ignored. A symbolic link has no mode of its own and is left as it
// is. Returns an empty error_code on success, the system's reason otherwise.
std::error_code setFileAttributes(const std::string& path, std::uint32_t attributes);

// True only for an existing entry that is not a folder (a symbolic link,
// even a dangling one, counts as an existing file).
bool fileExists(const std::string& path);

// True for an existing folder (not a link to one).
bool directoryExists(const std::string& path);

// Identity of a file-system object: the pair that tells two paths apart.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// ---------------------------------------------------------------------------
// Find-first / find-next

// True when name matches a mask with the classic wildcard rules: '*' any run
// of characters, '?' exactly one; "*" and "*.*" match every name, and a mask
// ending in ".*" also matches the name without any extension. Matching is
// exact about case, as Linux names are.
bool matchesMask(std::string_view mask, std::string_view name);

struct FindData {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    FileId id;
};

// A search over one folder's entries for the names that match a mask.
// An entry is returned only when every one of its special attributes
// (hidden, system, volumeLabel, directory) is admitted by the filter; other
// attribute bits never exclude an entry. So a filter of attr::kDirectory
// returns plain files and folders that are neither hidden nor system, and
// attr::kAnyFile returns everything, "." and ".." included.
//
// Not copyable; the folder handle is closed when the search ends or the
// object is destroyed.
class DirSearch {
public:
    DirSearch() = default;
    ~DirSearch();
    DirSearch(DirSearch&& other) noexcept;
    DirSearch& operator=(DirSearch&& other) noexcept;
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    // Starts a search of `folder` (a symbolic link is never followed, even as
    // the folder itself). When `expected` is given, the folder must be that
    // very object, else the search fails as if the folder were missing; this
    // keeps a walker from being led elsewhere by a folder swapped for another
    // between listing and entering it. On success returns true and fills
    // `data` with the first matching entry; returns false when the folder
    // cannot be read or nothing matches, with the reason in lastError().
    bool findFirst(const std::string& folder, std::string mask, std::uint32_t filter,
                   FindData& data, const FileId* expected = nullptr);
    // Fills `data` with the next matching entry; false when there is none.
    bool findNext(FindData& data);
    void close();

    std::error_code lastError() const { return error_; }

private:
    void* dir_ = nullptr;  // DIR*
    std::string mask_;
    std::uint32_t filter_ = 0;
    std::uint64_t device_ = 0;
    std::error_code error_;
};

// ---------------------------------------------------------------------------
// Entries and files

enum class EntryType { regular, directory, symlink, blockDevice, other };

// What lstat tells of an entry (a link is not followed).
struct EntryInfo {
    EntryType type = EntryType::other;
    FileId id;
    std::uint64_t size = 0;
};
std::optional<EntryInfo> entryInfo(const std::string& path);

// Move-only owner of an open file; closed when the owner goes.
class File {
public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    ~File() { close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Gives up ownership: the caller closes the descriptor.
    int release() { return std::exchange(fd_, -1); }
    void close();

private:
    int fd_ = -1;
};

// Opens an existing entry for reading and writing, exclusively and with
// write-through, as the overwrite and the final truncation need it.
// Only a regular file is opened (a block device node too when
// `allowBlockDevice`): a symbolic link is never followed (ELOOP), and a FIFO,
// socket or other device is never opened (EINVAL). The object opened must be
// the one examined just before (else ESTALE), so an entry swapped in between
// is never written. A read-only file (no owner write bit) is refused with
// EACCES, even for root, until its attribute is cleared. A file another
// program holds exclusively is a sharing violation: EBUSY.
// On success stores the open file in `out` and returns an empty error_code.
std::error_code openExclusive(const std::string& path, bool allowBlockDevice, File& out);

// Size of an open file in bytes; empty when the query fails.
std::optional<std::uint64_t> fileSize(const File& file);

// Writes `size` bytes at `offset`. On success `written` holds the bytes the
// system took (possibly fewer than asked); on failure returns the reason.
std::error_code writeAt(const File& file, const void* data, std::size_t size,
                        std::uint64_t offset, std::size_t& written);

// Cuts (or extends) an open file to `length` bytes.
std::error_code truncateFile(const File& file, std::uint64_t length);

// Removes an entry that is not a folder. A read-only file is refused with
// EACCES, as it is for opening; a symbolic link is removed, never its target.
std::error_code deleteFile(const std::string& path);

// Removes an empty folder.
std::error_code removeDirectory(const std::string& path);

// Writes out everything pending on the file system that holds `folder`
// (syncfs), so that emptied folder blocks reach their home on the disk.
std::error_code flushFileSystemOf(const std::string& folder);

// Creates a folder with the given permission bits (less the umask).
std::error_code createDirectory(const std::string& path, unsigned mode);

// Opens a folder (never through a link) and takes an exclusive lock on it
// that lasts while `out` is open; EBUSY when another process holds it.
std::error_code lockFolder(const std::string& path, File& out);

// Creates a new regular file (EEXIST if anything has the name; a link is
// never followed) for reading and writing, exclusively and with
// write-through, readable and writable by the owner alone.
std::error_code createNewFile(const std::string& path, File& out);

// Starts a program without a shell and without waiting for it. argv[0] is
// looked up in PATH when it holds no separator. The child is reaped when it
// ends, so none is left a zombie. Returns the reason when it cannot start.
std::error_code startProgram(const std::vector<std::string>& argv);

// ---------------------------------------------------------------------------
// Renames and file times

// Renames `from` to `to` and fails (EEXIST) instead of replacing an existing
// entry. A file system that cannot rename without replacing answers its own
// error and nothing changes.
std::error_code moveFileNoReplace(const std::string& from, const std::string& to);

// Sets the access and modification time of an open file to `secondsSinceEpoch`.
// Linux keeps no settable creation time.
std::error_code setFileTimes(int fd, std::int64_t secondsSinceEpoch);

// Local calendar time to seconds since the epoch; empty when the C library
// cannot represent it.
std::optional<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                             int second);

// ---------------------------------------------------------------------------
// Volumes and devices

// Size of the allocation unit of the file system holding `path` (statvfs
// f_bsize). Empty when the query fails.
std::optional<std::uint32_t> blockSize(const std::string& path);

// Bytes available to the caller on the file system holding `path`:
// f_bavail * f_frsize for an ordinary user, f_bfree * f_frsize for root, who
// may also write the blocks a file system keeps in reserve. Empty when the
// query fails.
std::optional<std::uint64_t> freeBytesAvailable(const std::string& path);

// True when `path` names a block device node (the node itself, not a link).
bool isBlockDevice(const std::string& path);

// Length in bytes of the block device at `path` (BLKGETSIZE64), opened
// read-only. Empty when it is not a block device or does not answer.
std::optional<std::uint64_t> blockDeviceLength(const std::string& path);

// ---------------------------------------------------------------------------
// System report

// The platform and release the layer reports, in the fields of the classic
// version record.
struct OsVersionInfo {
    bool ntPlatform = true;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    bool workstation = true;
};
OsVersionInfo osVersionInfo();

// ---------------------------------------------------------------------------
// Text

// Case-insensitive comparison by the user's locale collation: negative, zero
// or positive as a sorts before, with or after b. Names that are not valid
// text in the locale compare by their bytes.
int compareTextIgnoreCase(std::string_view a, std::string_view b);

// The locale's decimal separator (one character).
char decimalSeparator();

}  // namespace nirvok::platform
