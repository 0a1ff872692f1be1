// The OS layer: the only part of Nirvok that calls the operating system.
//
// Everything above it speaks this small API, modelled on the file services the
// engine was designed around (attributes, rename that never replaces, file
// times, free space, block size, device length). PlatformPosix.cpp implements
// it for Linux; the mapping of each notion is documented beside its
// declaration.
//
// Inside a folder tree everything is done relative to folder handles
// (`Folder`): a folder is opened without following links, checked to be the
// object that was listed, and its entries are examined, opened, renamed and
// removed by name relative to it. A path string is resolved only for the
// items a user names. Every call answers with its error; nothing above this
// layer reads errno.
//
// Paths are byte strings: they are never decoded, only passed on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace nirvok::platform {

// The answer of a query: its value, or the system's reason why there is none.
template <typename T>
struct Result {
    T value{};
    std::error_code error;

    explicit operator bool() const { return !error; }
    const T& operator*() const { return value; }
    const T* operator->() const { return &value; }
    T value_or(T fallback) const { return error ? fallback : value; }

    friend bool operator==(const Result& a, const T& b) { return !a.error && a.value == b; }
    friend bool operator==(const Result& a, const Result& b) {
        return a.error == b.error && (a.error || a.value == b.value);
    }
};

// ---------------------------------------------------------------------------
// Path vocabulary

inline constexpr char kPathSeparator = '/';

// folder + name, with one separator between them unless the folder already
// ends in one. An empty folder gives "/" + name.
std::string joinPath(std::string_view folder, std::string_view name);

// Removes one trailing separator, except from the root "/" itself.
std::string stripTrailingSeparator(std::string_view path);

// Removes every trailing separator, except from the root "/" itself: the
// path that names an entry itself (the kernel follows a link named with a
// trailing separator, even under O_NOFOLLOW).
std::string trimTrailingSeparators(std::string_view path);

// Everything up to and including the last separator ("" when there is none).
std::string folderPart(std::string_view path);

// Everything after the last separator.
std::string namePart(std::string_view path);

// The path of an item a user named, made absolute and canonical with every
// link and "." or ".." of its folder part resolved, while its last
// component, the item itself, is kept as named (a link stays the link).
// A last component "." or ".." names a folder, which is resolved too. So
// "/.", "/bin/.." and "/" all give "/". A trailing separator asks for a
// folder: an existing entry that is none (a link to a folder included)
// gives ENOTDIR, as it does for rm. Fails with the system's reason when the
// folder part cannot be resolved; ENOENT for an empty path.
Result<std::string> resolveItemPath(const std::string& path);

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
}  // namespace attr

// Identity of a file-system object: the pair that tells two paths apart.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

enum class EntryType { regular, directory, symlink, blockDevice, other };

// What lstat tells of an entry (a link is not followed).
struct EntryInfo {
    EntryType type = EntryType::other;
    FileId id;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;       // permission bits
    std::uint32_t owner = 0;      // user id
    std::uint32_t links = 0;      // names the object has (hard links)
    bool mountRoot = false;       // the root of a mount: a folder something is mounted
                                  // on, or a file bind mounted over another's name
    std::uint64_t deviceNumber = 0;  // a device node: the device it stands for (st_rdev)
};

// The attribute word of an entry named `name` with what `info` tells.
std::uint32_t attributesOf(const EntryInfo& info, std::string_view name);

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

// What lstat tells of `path`, or the reason it cannot.
Result<EntryInfo> entryInfo(const std::string& path);

// True when name matches a mask with the classic wildcard rules: '*' any run
// of characters, '?' exactly one; "*" and "*.*" match every name, and a mask
// ending in ".*" also matches the name without any extension. Matching is
// exact about case, as Linux names are.
bool matchesMask(std::string_view mask, std::string_view name);

// ---------------------------------------------------------------------------
// Files

// Move-only owner of an open file; closed when the owner goes.
class File {
public:
    File() = default;
    explicit File(int fd) : fd_(fd) {}
    ~File() { (void)close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes the file; the descriptor is released whatever the answer. A
    // failed close can mean that written data did not reach the disk, so its
    // reason is returned.
    std::error_code close();

private:
    int fd_ = -1;
};

// Size of an open file in bytes.
Result<std::uint64_t> fileSize(const File& file);

// Allocation unit of the file system that holds an open file (fstatvfs).
Result<std::uint32_t> blockSize(const File& file);

// Length in bytes of an open block device (BLKGETSIZE64).
Result<std::uint64_t> deviceLength(const File& file);

// Writes `size` bytes at `offset`. On success `written` holds the bytes the
// system took (possibly fewer than asked); on failure returns the reason.
std::error_code writeAt(const File& file, const void* data, std::size_t size,
                        std::uint64_t offset, std::size_t& written);

// Writes `length` bytes at `offset` in one request: the `size` bytes at
// `data` again and again, back to back, the last copy cut short. So a large
// request of repeating content needs no more memory than one copy. On
// success `written` holds the bytes the system took.
std::error_code writeRepeatedAt(const File& file, const void* data, std::size_t size,
                                std::uint64_t length, std::uint64_t offset, std::uint64_t& written);

// The alignment direct I/O asks of a request's memory, offset and length.
inline constexpr std::size_t kDirectIoAlignment = 4096;

// Turns direct I/O (past the page cache) on or off for an open file. A file
// system that does not offer it answers EINVAL.
std::error_code setDirectIo(const File& file, bool on);

// Writes everything written to the file so far to the device (fdatasync).
std::error_code flushData(const File& file);

// Reads up to `size` bytes at `offset`; `got` is 0 at the end of the file.
std::error_code readAt(const File& file, void* data, std::size_t size, std::uint64_t offset,
                       std::size_t& got);

// Drops the file's clean pages from the page cache, so that the next read
// comes from the disk (call after flushData).
std::error_code dropCachedPages(const File& file);

// Cuts (or extends) an open file to `length` bytes.
std::error_code truncateFile(const File& file, std::uint64_t length);

// The names of the extended attributes of an open file.
std::error_code attributeNames(const File& file, std::vector<std::string>& names);

// Overwrites the value of extended attribute `name` with as many zero bytes
// as it holds; a value the caller may not change answers the system's
// reason (EPERM, say).
std::error_code overwriteAttribute(const File& file, const std::string& name);

// Removes extended attribute `name`.
std::error_code removeAttribute(const File& file, const std::string& name);

// Sets the access and modification time of the open file `fd` to
// `secondsSinceEpoch`. Linux keeps no settable creation time.
std::error_code setFileTimes(int fd, std::int64_t secondsSinceEpoch);

// --- The parts of a file that have blocks of their own ---

// A run of `length` bytes of a file from `offset`.
struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t end() const { return offset + length; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The runs of the open regular file `file` that have blocks of their own,
// in order of offset, neighbours merged; holes are left out. From FIEMAP,
// after the file's dirty pages were written: every extent counts, those
// allocated but never written (fallocate) and those allocated past the
// file's end (fallocate with KEEP_SIZE) too, for their blocks may still hold
// what an earlier file left there. Where the file system offers no FIEMAP,
// SEEK_DATA and SEEK_HOLE tell the runs that hold data within the file's
// size; those may end inside a block. On failure returns the reason (when
// neither answers) and `out` is empty.
std::error_code allocatedRanges(const File& file, std::vector<ByteRange>& out);

// ---------------------------------------------------------------------------
// Folder handles

// One entry of a folder listing.
struct DirEntry {
    std::string name;
    EntryInfo info;
};

// What keeps a process from removing an entry from its folder.
enum class RemovalBar {
    none,
    folderAccess,    // the folder is not writable and searchable for it, or
                     // lies on a read-only file system
    stickyFolder,    // a sticky folder, and neither it nor the entry is the user's
    folderImmutable, // the folder is immutable or append-only
};
struct RemovalCheck {
    RemovalBar bar = RemovalBar::none;
    std::error_code error;  // the system's reason, as the removal would answer
};

// Move-only handle of an open folder. Every operation names an entry
// directly inside it: a name is one component, never a path ("", ".", ".."
// and names with a separator are refused with EINVAL), so no link can be
// followed on the way and no path is resolved again after it was checked.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens the folder a path names. Links in the path's folder part are
    // followed as the path says; the last component never (a link there, or
    // anything else that is not a folder, gives ENOTDIR). An empty path gives
    // ENOENT.
    static std::error_code open(const std::string& path, Folder& out);

    bool isOpen() const { return fd_ >= 0; }
    // The folder's identity, read when it was opened.
    const FileId& id() const { return id_; }

    // Opens the subfolder `name`: never through a link (ENOTDIR), never into
    // another file system (a folder something is mounted on, or another
    // device: EXDEV) unless `otherFileSystem`, and, when `expected` is given,
    // only the very object that was listed (else ESTALE).
    std::error_code openAt(std::string_view name, Folder& out, const FileId* expected = nullptr,
                           bool otherFileSystem = false) const;

    // What lstat tells of the entry `name`; mountRoot is set for any entry
    // on another mount than this folder's, a file as well as a folder.
    std::error_code statAt(std::string_view name, EntryInfo& out) const;

    // Every entry but "." and "..", in the order the file system lists them,
    // with what lstat tells of each (an entry gone since it was listed is
    // left out). On failure returns the reason; `out` holds what was read.
    std::error_code list(std::vector<DirEntry>& out) const;

    // Opens the existing entry `name` for reading and writing, exclusively
    // and with write-through, as the overwrite and the final truncation need
    // it. Only a regular file is opened (a block device node too when
    // `allowBlockDevice`, then claimed exclusively while it is open: EBUSY
    // while a mounted file system, swap or a stacked device claims it, a
    // partition of it or the disk it is part of, and none of them can claim
    // one meanwhile): a link is never followed (ELOOP), a folder gives
    // EISDIR, a FIFO, socket or other device EINVAL. When `expected` is given
    // the object opened must be it (else ESTALE). A read-only file (no owner
    // write bit) is refused with EACCES, even for root, until its attribute is
    // cleared. A file another program holds exclusively (flock), or a program
    // that is running, is a sharing violation: EBUSY (ETXTBSY for the latter).
    // With `writeThrough` false the file is opened without O_DSYNC: the
    // caller flushes with flushData when its data must be on the device.
    std::error_code openFileAt(std::string_view name, bool allowBlockDevice, File& out,
                               const FileId* expected = nullptr, bool writeThrough = true) const;

    // Creates the new regular file `name` (EEXIST if anything has the name)
    // for reading and writing, exclusively and with write-through, readable
    // and writable by the owner alone.
    std::error_code createFileAt(std::string_view name, File& out,
                                 bool writeThrough = true) const;

    // Removes the entry `name`, which must not be a folder (EISDIR). A
    // read-only regular file is refused with EACCES, as it is for opening; a
    // link is removed, never its target.
    std::error_code unlinkAt(std::string_view name) const;

    // Removes the empty folder `name`.
    std::error_code rmdirAt(std::string_view name) const;

    // Renames `from` to `to` within this folder and fails (EEXIST) instead of
    // replacing an existing entry; a file system that cannot rename without
    // replacing answers its own error and nothing changes.
    std::error_code renameAtNoReplace(std::string_view from, std::string_view to) const;

    // Sets the attributes of `name` as setFileAttributes does; a link is left
    // as it is.
    std::error_code setAttributesAt(std::string_view name, std::uint32_t attributes) const;

    // Sets the permission bits of `name` (never through a link).
    std::error_code chmodAt(std::string_view name, unsigned mode) const;

    // Reads the regular file `name` (never through a link) into `out` when
    // it holds at most `limit` bytes; EFBIG when it holds more.
    std::error_code readFileAt(std::string_view name, std::size_t limit, std::string& out) const;

    // Creates the folder `name` with the given permission bits (less the
    // umask).
    std::error_code mkdirAt(std::string_view name, unsigned mode) const;

    // Adds the owner's write and search bits to this folder when the caller
    // owns it and they are missing, so that its entries can be removed, as
    // clearing the read-only attribute of a file lets it be written.
    std::error_code addOwnerAccess() const;

    // Takes an exclusive lock on this folder, held while the handle is open;
    // EBUSY when another process holds it.
    std::error_code lock() const;

    // Writes out everything pending on the file system that holds this
    // folder (syncfs), so that emptied folder blocks reach their home on disk.
    std::error_code flushFileSystem() const;

    // --- What is known of an entry before any of it is touched ---

    // Whether this process may remove `entry` (what statAt told of it) from
    // this folder, as far as that can be known without trying: the folder
    // must be writable and searchable for the process and on a writable
    // file system, it must not be immutable or append-only, and when it is
    // sticky the entry or the folder must be the user's (or the process may
    // act on any owner's files, as root does). Renaming an entry within the
    // folder needs the same. An answer of RemovalBar::none may be wrong only
    // where the file system or a security module decides otherwise.
    RemovalCheck removalCheck(const EntryInfo& entry) const;

    // The pseudo file system of the kernel that holds the entry `name` itself
    // (a link is not followed): "proc", "sysfs", "devtmpfs", "debugfs",
    // "cgroup2" and the like, whose entries stand for the kernel's own
    // objects, hold no user's data, and may change the running system when
    // written; "" for any other file system. Fails with the system's reason
    // when the entry cannot be examined.
    std::error_code pseudoFileSystemAt(std::string_view name, std::string& kind) const;

private:
    int fd_ = -1;
    FileId id_;
    std::uint64_t mountId_ = 0;  // the mount the folder lies on; 0: not known
};

// Opens the folder that holds the item `path` names and gives the item's
// name in it: after resolveItemPath, the folder part is opened as a folder
// and the name is the last component. The root "/" has no such pair
// (EINVAL).
std::error_code openParentOf(const std::string& path, Folder& parent, std::string& name);

// ---------------------------------------------------------------------------
// Whole paths (items as given, the free-space folder, tests)

// True when `id` is the root folder of this process's file-system view.
bool isSystemRoot(const FileId& id);

// Raises this process's limit of open files to the most it may have, so that
// a deep tree, one handle per level, is walked whole. Returns the reason
// when the limit cannot be read or changed.
std::error_code raiseOpenFileLimit();

// Starts a program without a shell and without waiting for it. argv[0] is
// looked up in PATH when it holds no separator. Children that ended are
// reaped at each start and when the program exits, so none is left a
// zombie; no thread is involved. Returns the reason when it cannot start.
std::error_code startProgram(const std::vector<std::string>& argv);

// --- The system's random source ---

// Fills `size` bytes at `data` from the kernel's random source (getrandom),
// which no other process can predict or replay, waiting until the source is
// ready at start-up. Returns the reason when it cannot.
std::error_code systemRandomBytes(void* data, std::size_t size);

// Local calendar time to seconds since the epoch.
Result<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                      int second);

// ---------------------------------------------------------------------------
// Volumes and devices

// Size of the allocation unit of the file system holding `path` (statvfs
// f_frsize).
Result<std::uint32_t> blockSize(const std::string& path);

// The free space of the file system holding `path`, as statvfs tells it.
struct VolumeSpace {
    std::uint64_t freeBytes = 0;       // f_bfree * f_frsize: every free block
    std::uint64_t availableBytes = 0;  // f_bavail * f_frsize: those a user may take
    std::uint32_t blockSize = 0;       // f_frsize
    std::uint64_t freeFiles = 0;       // f_ffree: files that can still be made
    friend bool operator==(const VolumeSpace&, const VolumeSpace&) = default;
};
Result<VolumeSpace> volumeSpace(const std::string& path);

// The value of an environment variable; none when it is not set.
std::optional<std::string> environmentVariable(const char* name);

// The time now as ISO 8601 in UTC, to the millisecond
// ("2026-12-15T08:00:01.004Z").
std::string utcTimestampNow();

// --- The terminal of a command-line front end ---

constexpr int kStandardError = 2;

// Whether `fd` is a terminal.
bool isTerminal(int fd);
// The width of the terminal on `fd` in columns; none when it is no terminal.
std::optional<unsigned> terminalColumns(int fd);
// Writes all of `data` to `fd`, as far as it takes it.
std::error_code writeAll(int fd, std::string_view data);

// Counts the interrupts the process gets while it lives, instead of ending
// the process; the handlers before it come back after, unless one came (the
// program is then ending on its own terms, and keeps counting). One at a
// time.
// Ctrl-C (SIGINT) counts one. A request to end the program (SIGTERM, or
// SIGHUP when its terminal goes) counts two at once, as two presses of
// Ctrl-C would: the work at hand is cancelled and nothing more starts, so
// that the program still ends in order and says how it ended. A signal the
// process ignores from its start (under nohup, say) stays ignored.
class InterruptCounter {
public:
    InterruptCounter();
    ~InterruptCounter();
    InterruptCounter(const InterruptCounter&) = delete;
    InterruptCounter& operator=(const InterruptCounter&) = delete;
    int count() const;

    // The first request to end the program that came, if any.
    struct EndRequest {
        std::string name;  // "SIGTERM", "SIGHUP"
        int exitStatus;    // what a program the signal ended answers: 128 + its number
    };
    std::optional<EndRequest> endRequest() const;
};

// --- Where an overwrite in place can reach ---

// Kinds of file system that matter to an overwrite in place.
enum class FileSystemKind {
    ordinary,     // a write lands on the blocks the data had (ext4, xfs, vfat...)
    copyOnWrite,  // btrfs, bcachefs, zfs, f2fs, nilfs2: each write goes to new blocks
    memory,       // tmpfs, ramfs: pages that may have gone to swap
    network,      // nfs, smb, fuse, 9p, ceph...: another machine or program decides
};

// What FIEMAP tells of a file's extents, as bits.
namespace extent {
constexpr std::uint32_t kShared = 1;      // blocks shared with other files (reflinks, snapshots)
constexpr std::uint32_t kEncoded = 2;     // compressed or encrypted on the disk
constexpr std::uint32_t kInline = 4;      // kept inside the file system's own records
constexpr std::uint32_t kUnknown = 8;     // where the data lies is not known
}  // namespace extent

struct StorageFacts {
    EntryType type = EntryType::other;
    std::uint32_t links = 1;
    FileSystemKind kind = FileSystemKind::ordinary;
    std::string fileSystem;            // its name ("btrfs"), or its magic number in hex
    std::optional<bool> rotational;    // the device under it spins; none: not known
    bool extentsListed = false;        // FIEMAP answered for a regular file
    std::uint32_t extentFlags = 0;     // extent:: bits met in any extent
};

// The facts about `path` (a link is not followed) that decide whether an
// overwrite in place reaches its data. The file's dirty pages are written
// first, so that its extents have their places.
Result<StorageFacts> storageFacts(const std::string& path);

// Flushes the journal of the ext4 file system holding `path` and zeroes it
// (EXT4_IOC_CHECKPOINT with the zero-out flag), so that no name or record
// of what was removed stays in it. Needs root and Linux 5.14; EOPNOTSUPP
// for another file system, ENODEV for an ext4 without a journal.
std::error_code scrubJournal(const std::string& path);

// Bytes available to the caller on the file system holding `path`:
// f_bavail * f_frsize for an ordinary user, f_bfree * f_frsize for root, who
// may also write the blocks a file system keeps in reserve.
Result<std::uint64_t> freeBytesAvailable(const std::string& path);

// True when `path` names a block device node (the node itself, not a link).
bool isBlockDevice(const std::string& path);

// Length in bytes of the block device at `path` (BLKGETSIZE64), opened
// read-only. Fails (ENOTBLK) when it is not a block device.
Result<std::uint64_t> blockDeviceLength(const std::string& path);

// --- What uses a block device ---

// Something that uses the blocks of a block device: overwriting the device
// would destroy data that is in use.
struct DeviceUser {
    enum class Kind {
        mounted,  // a file system is mounted from it; `user` is the mount point
        swap,     // it is swap space; `user` is empty
        holder,   // a device is stacked on it (device mapper, RAID); `user` is its name ("dm-0")
        loop,     // a loop device is set up over it; `user` is its name ("loop3")
    };
    Kind kind = Kind::mounted;
    // Empty when the device asked about is used itself; else the kernel's
    // name of what is used: a partition of it, or the whole disk it is a
    // partition of ("loop0p1", "sda").
    std::string part;
    std::string user;
};

// Everything this process can see using the block device numbered `device`
// (EntryInfo::deviceNumber), a partition of it, or the whole disk it is a
// partition of: the file systems of /proc/self/mountinfo, the swap of
// /proc/swaps, the holders sysfs lists and the loop devices whose backing
// file it is. Found by the device's number, so however its node is named.
// Empty when nothing uses it. What the kernel claims beyond this view (a
// mount in another mount namespace) is seen by the exclusive open of
// Folder::openFileAt. Fails with the reason when the device is unknown to
// sysfs (ENODEV) or when mountinfo or the swap list cannot be read.
Result<std::vector<DeviceUser>> blockDeviceUsers(std::uint64_t device);

// ---------------------------------------------------------------------------
// System report

// The user the program runs as (its effective user id).
std::uint32_t currentUser();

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

// ---------------------------------------------------------------------------
// Fault seam, for tests

// The calls of the layer a test can make fail.
enum class Call {
    openFolder,   // Folder::open, Folder::openAt
    listFolder,   // Folder::list
    statEntry,    // Folder::statAt
    openFile,     // Folder::openFileAt
    createFile,   // Folder::createFileAt
    write,        // writeAt, writeRepeatedAt
    flush,        // flushData
    truncate,     // truncateFile
    closeFile,    // File::close
    unlink,       // Folder::unlinkAt
    removeFolder, // Folder::rmdirAt
    rename,       // Folder::renameAtNoReplace
    makeFolder,   // Folder::mkdirAt
    readFile,     // Folder::readFileAt
    read,         // readAt
    // Between the steps of one call: the entry was checked and is about to
    // be used, so a hook can swap it for another to stage a race.
    openFileChecked,  // Folder::openFileAt, after the entry's check, before its open
};

// Asked before every call named above with the call and the entry name (the
// path for Folder::open, "" for calls on an open file), and again between
// the steps of a call at the points named after `read`. An answer that is
// not empty makes the call fail with it without doing anything more (a
// close still releases the descriptor). The hook may also change the file
// system before it answers, to stage a race. An empty hook, the default,
// injects nothing.
using FaultHook = std::function<std::error_code(Call, std::string_view)>;
void setFaultHook(FaultHook hook);

}  // namespace nirvok::platform
