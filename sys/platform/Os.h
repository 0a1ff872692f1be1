// The OS layer: the only part of Nirvok that calls the operating system.
//
// Everything above it speaks the interface `Os`: a class with one virtual
// method per call, a real implementation for each platform (posix/ holds the
// Linux one, split by concern) and wrappers that decorate any implementation
// (FaultOs, which makes calls fail on request for tests). Os::standard() is
// the process's own; the layers above take the Os they are given, and
// Os::defaultOs() (the standard one, unless a test program put a wrapper in
// its place) when they are given none.
//
// Inside a folder tree everything is done relative to folder handles
// (`Folder`): a folder is opened without following links, checked to be the
// object that was listed, and its entries are examined, opened, renamed and
// removed by name relative to it. A path string is resolved only for the
// items a user names.
//
// Every call answers a value or an error: a Result<T> (see Result.h), or a
// std::error_code that is empty on success and the system's reason
// otherwise. Nothing above this layer reads errno, holds a native handle or
// knows the separator of a path.
//
// Paths are byte strings: they are never decoded, only passed on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sys/platform/Path.h"
#include "sys/platform/Result.h"

namespace nirvok::platform {

// The error the system answers for a portable condition (EPERM for
// std::errc::operation_not_permitted on Linux), for callers that find the
// condition themselves and must answer it as the layer's calls do.
std::error_code systemError(std::errc condition);

// The error the layer answers when an entry is no longer the object that was
// listed or checked (ESTALE on Linux).
std::error_code staleEntryError();

// Whether `error` says that the user's disk quota is used up (EDQUOT on
// Linux): the free space of the volume is then not what ended a write.
bool isQuotaExceeded(const std::error_code& error);

// ---------------------------------------------------------------------------
// What the calls speak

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
    bool readOnly = false;        // its owner may not write it (the owner write bit is missing)
    std::uint64_t deviceNumber = 0;  // a device node: the device it stands for (st_rdev)
    // The system's own attribute word (FILE_ATTRIBUTE_*), where it keeps
    // one (Windows); none on Linux, where the word is made from the above.
    std::optional<std::uint32_t> attributeWord;
};

// The platform and release of the running system, in the fields of the
// classic version record.
struct SystemRelease {
    bool ntPlatform = true;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    bool workstation = true;
};

// A moment in the local calendar: month 1-12, day 1-31, hour 0-23.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t utcOffsetSeconds = 0;  // east of UTC is positive
};

// One entry of a folder listing.
struct DirEntry {
    std::string name;
    EntryInfo info;
};

// A run of `length` bytes of a file from `offset`.
struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t end() const { return offset + length; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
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

// The free space of the file system holding a path, as statvfs tells it.
struct VolumeSpace {
    std::uint64_t freeBytes = 0;       // f_bfree * f_frsize: every free block
    std::uint64_t availableBytes = 0;  // f_bavail * f_frsize: those a user may take
    std::uint32_t blockSize = 0;       // f_frsize
    std::uint64_t freeFiles = 0;       // f_ffree: files that can still be made
    std::uint64_t totalBytes = 0;      // f_blocks * f_frsize: the size of the file system
    friend bool operator==(const VolumeSpace&, const VolumeSpace&) = default;
};

// A mount of this process's view, as /proc/self/mountinfo lists it.
struct MountEntry {
    std::string mountPoint;  // where it is mounted
    std::string root;        // the folder of its file system shown there: the separator alone
                             // ("/") for all of it, or a bind mount's part
    std::string source;      // what it is mounted from: "/dev/sda2", "tmpfs", "host:/export"
    std::string fileSystem;  // its type as the kernel names it: "ext4", "tmpfs", "fuse.sshfs"
    std::uint64_t device = 0;  // its file system's device number (major:minor)
    bool readOnly = false;     // mounted read-only, or its file system is
    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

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
    std::string fileSystem;            // its name ("btrfs"), or its magic number in hex;
                                       // empty for a block device node, written raw
    std::optional<bool> rotational;    // the device under it (or the device itself) spins;
                                       // none: not known
    bool extentsListed = false;        // FIEMAP answered for a regular file, or it is empty;
                                       // for a folder, for the first file with data met in
                                       // it or below (true when none is met)
    std::uint32_t extentFlags = 0;     // extent:: bits met in any extent
    // Its content goes through the file system's journal on its way to its
    // place (ext4 mounted data=journal, or the journal-data flag of the file
    // or folder, chattr +j): copies of it stay there after the overwrite.
    bool dataJournalled = false;
    // This process may scrub the journal of the item's file system once the
    // run is over (ext4 on a kernel that can, and the capability it needs).
    bool journalScrubbable = false;
    // The file system keeps an owner and permissions of each entry of its
    // own. FAT and exFAT keep none, nor does NTFS through Linux's drivers:
    // every entry shows the mount's, often open to all, and a change of
    // them does not take.
    bool permissionsKept = true;
};

// The medium an item's data lies on, as the system tells it: for a file or
// folder the block device under its file system, for a block device named
// itself that device. What sysfs does not say is left empty (or none).
struct MediumFacts {
    // The file system the item lies on ("ext4") and its kind; empty for a
    // block device named itself, whose blocks are written raw, whatever file
    // system holds its node.
    std::string fileSystem;
    FileSystemKind kind = FileSystemKind::ordinary;
    // The block device: its node ("/dev/sda1") and the kernel's name
    // ("sda1"); both empty when the file system has no block device of its
    // own (tmpfs, nfs).
    std::string device;
    std::string deviceName;
    bool partition = false;  // a partition of a disk, which is then named
    std::string disk;        // the kernel's name of that disk ("sda")
    // The make, model and serial number the disk tells of itself, and its
    // world-wide name; for a partition, the disk's.
    std::string vendor;
    std::string model;
    std::string serial;
    std::string wwid;
    std::optional<bool> rotational;  // it spins; false: flash or the like
    std::optional<bool> discard;     // it takes discard requests (TRIM, UNMAP)
    // A loop device: the file whose content it is, as the kernel names it.
    bool loop = false;
    std::string backingFile;
};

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

// How an entry stands to the user this program runs as, as its owner and
// permissions tell (see Folder::privacyAt).
struct EntryPrivacy {
    bool own = false;             // it belongs to this user
    bool othersMayWrite = false;  // another user may change it: write a file, make or
                                  // remove entries in a folder
    bool othersMayEnter = false;  // another user may read it or look inside it, or
                                  // write it
};

// The standard streams a command-line front end writes to.
enum class Stream { output, error };

// The alignment direct I/O asks of a request's memory, offset and length.
inline constexpr std::size_t kDirectIoAlignment = 4096;

// ---------------------------------------------------------------------------
// Files

// What an implementation holds of an open file. File owns one; a wrapper
// hands out its own, which decorates the implementation's.
class FileHandle {
public:
    virtual ~FileHandle() = default;
    // Closes the file; it is released whatever the answer.
    virtual std::error_code close() = 0;
    virtual Result<std::uint64_t> size() const = 0;
    virtual Result<std::uint32_t> blockSize() const = 0;
    virtual Result<std::uint64_t> deviceLength() const = 0;
    virtual Result<std::size_t> writeAt(const void* data, std::size_t size,
                                        std::uint64_t offset) const = 0;
    virtual Result<std::uint64_t> writeRepeatedAt(const void* data, std::size_t size,
                                                  std::uint64_t length,
                                                  std::uint64_t offset) const = 0;
    virtual std::error_code setDirectIo(bool on) const = 0;
    virtual std::error_code flushData() const = 0;
    virtual Result<std::size_t> readAt(void* data, std::size_t size, std::uint64_t offset) const = 0;
    virtual std::error_code dropCachedPages() const = 0;
    virtual std::error_code truncate(std::uint64_t length) const = 0;
    virtual Result<std::vector<std::string>> attributeNames() const = 0;
    virtual std::error_code overwriteAttribute(const std::string& name) const = 0;
    virtual std::error_code removeAttribute(const std::string& name) const = 0;
    virtual std::error_code setTimes(std::int64_t secondsSinceEpoch) const = 0;
    virtual Result<std::vector<ByteRange>> allocatedRanges() const = 0;
};

// Move-only owner of an open file; closed when the owner goes. Every call on
// a File that is not open answers EBADF.
class File {
public:
    File() = default;
    explicit File(std::unique_ptr<FileHandle> handle) : handle_(std::move(handle)) {}
    ~File() { (void)close(); }
    File(File&& other) noexcept = default;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    // Closes the file; it is released whatever the answer. A failed close
    // can mean that written data did not reach the disk, so its reason is
    // returned.
    std::error_code close();

    // Size of the file in bytes.
    Result<std::uint64_t> size() const;
    // Allocation unit of the file system that holds the file (fstatvfs).
    Result<std::uint32_t> blockSize() const;
    // Length in bytes of an open block device (BLKGETSIZE64).
    Result<std::uint64_t> deviceLength() const;
    // Writes `size` bytes at `offset`; answers the bytes the system took
    // (possibly fewer than asked).
    Result<std::size_t> writeAt(const void* data, std::size_t size, std::uint64_t offset) const;
    // Writes `length` bytes at `offset` in one request: the `size` bytes at
    // `data` again and again, back to back, the last copy cut short. So a
    // large request of repeating content needs no more memory than one copy.
    // Answers the bytes the system took.
    Result<std::uint64_t> writeRepeatedAt(const void* data, std::size_t size, std::uint64_t length,
                                          std::uint64_t offset) const;
    // Turns direct I/O (past the page cache) on or off. A file system that
    // does not offer it answers EINVAL.
    std::error_code setDirectIo(bool on) const;
    // Writes everything written to the file so far to the device (fdatasync).
    std::error_code flushData() const;
    // Reads up to `size` bytes at `offset`; answers 0 at the end of the file.
    Result<std::size_t> readAt(void* data, std::size_t size, std::uint64_t offset) const;
    // Drops the file's clean pages from the page cache, so that the next read
    // comes from the disk (call after flushData).
    std::error_code dropCachedPages() const;
    // Cuts (or extends) the file to `length` bytes.
    std::error_code truncate(std::uint64_t length) const;
    // The names of the file's extended attributes.
    Result<std::vector<std::string>> attributeNames() const;
    // Overwrites the value of extended attribute `name` with as many zero
    // bytes as it holds; a value the caller may not change answers the
    // system's reason (EPERM, say).
    std::error_code overwriteAttribute(const std::string& name) const;
    // Removes extended attribute `name`.
    std::error_code removeAttribute(const std::string& name) const;
    // Sets the access and modification time to `secondsSinceEpoch`. Linux
    // keeps no settable creation time.
    std::error_code setTimes(std::int64_t secondsSinceEpoch) const;
    // The runs of a regular file that have blocks of their own, in order of
    // offset, neighbours merged; holes are left out. From FIEMAP, after the
    // file's dirty pages were written: every extent counts, those allocated
    // but never written (fallocate) and those allocated past the file's end
    // (fallocate with KEEP_SIZE) too, for their blocks may still hold what an
    // earlier file left there. Where the file system offers no FIEMAP,
    // SEEK_DATA and SEEK_HOLE tell the runs that hold data within the file's
    // size; those may end inside a block. Fails when neither answers.
    Result<std::vector<ByteRange>> allocatedRanges() const;

    // For wrappers: the handle, which the File gives up.
    std::unique_ptr<FileHandle> release() { return std::move(handle_); }

private:
    std::unique_ptr<FileHandle> handle_;
};

// ---------------------------------------------------------------------------
// Folder handles

class Folder;

// Whether Folder::openAt may open a folder that lies on another file system
// than the folder's own (a start folder named by the user may).
enum class OtherFileSystem { refused, allowed };

// Whether every write to a file reaches the device before it returns.
enum class WriteThrough { on, off };

// How Folder::openFileAt opens an entry.
struct FileOpening {
    bool allowBlockDevice = false;
    const FileId* expected = nullptr;
    bool writeThrough = true;
    // Called with the entry's name between the steps of the open: after the
    // entry was checked, before it is opened. An error it answers fails the
    // open there. A wrapper sets it to act at that moment (a test swaps the
    // entry to stage a race).
    std::function<std::error_code(std::string_view)> checked = {};
};

// What an implementation holds of an open folder; see Folder for the calls.
class FolderHandle {
public:
    virtual ~FolderHandle() = default;
    virtual const FileId& id() const = 0;
    virtual std::error_code openAt(std::string_view name, Folder& out, const FileId* expected,
                                   bool otherFileSystem) const = 0;
    virtual std::error_code statAt(std::string_view name, EntryInfo& out) const = 0;
    virtual std::error_code list(std::vector<DirEntry>& out) const = 0;
    virtual std::error_code openFileAt(std::string_view name, const FileOpening& how,
                                       File& out) const = 0;
    virtual std::error_code createFileAt(std::string_view name, File& out,
                                         bool writeThrough) const = 0;
    virtual std::error_code unlinkAt(std::string_view name) const = 0;
    virtual std::error_code rmdirAt(std::string_view name) const = 0;
    virtual std::error_code renameAtNoReplace(std::string_view from, std::string_view to) const = 0;
    virtual std::error_code renameAtReplacing(std::string_view from, std::string_view to) const = 0;
    virtual std::error_code setReadOnlyAt(std::string_view name, bool readOnly) const = 0;
    virtual std::error_code chmodAt(std::string_view name, unsigned mode) const = 0;
    virtual std::error_code readFileAt(std::string_view name, std::size_t limit,
                                       std::string& out) const = 0;
    virtual std::error_code mkdirAt(std::string_view name, unsigned mode) const = 0;
    virtual std::error_code addOwnerAccess() const = 0;
    virtual std::error_code lock() const = 0;
    virtual std::error_code flushFileSystem() const = 0;
    virtual RemovalCheck removalCheck(const EntryInfo& entry) const = 0;
    virtual std::error_code pseudoFileSystemAt(std::string_view name, std::string& kind) const = 0;
    virtual std::error_code privacyAt(std::string_view name, const EntryInfo& entry,
                                      EntryPrivacy& out) const = 0;
};

// Move-only handle of an open folder. Every operation names an entry
// directly inside it: a name is one component, never a path ("", ".", ".."
// and names with a separator are refused with EINVAL), so no link can be
// followed on the way and no path is resolved again after it was checked.
// Every call on a Folder that is not open answers EBADF.
class Folder {
public:
    Folder() = default;
    explicit Folder(std::unique_ptr<FolderHandle> handle) : handle_(std::move(handle)) {}
    Folder(Folder&& other) noexcept = default;
    Folder& operator=(Folder&& other) noexcept = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    // The folder's identity, read when it was opened (zeros when not open).
    const FileId& id() const;

    // Opens the subfolder `name`: never through a link (ENOTDIR), never into
    // another file system (a folder something is mounted on, or another
    // device: EXDEV) unless `otherFileSystem` allows it, and, when `expected`
    // is given, only the very object that was listed (else ESTALE).
    std::error_code openAt(std::string_view name, Folder& out, const FileId* expected = nullptr,
                           OtherFileSystem otherFileSystem = OtherFileSystem::refused) const;

    // What lstat tells of the entry `name`; mountRoot is set for any entry
    // on another mount than this folder's, a file as well as a folder.
    std::error_code statAt(std::string_view name, EntryInfo& out) const;

    // Every entry but "." and "..", in the order the file system lists them,
    // with what lstat tells of each (an entry gone since it was listed is
    // left out). On failure returns the reason; `out` holds what was read.
    std::error_code list(std::vector<DirEntry>& out) const;

    // Opens the existing entry `name` for reading and writing, exclusively
    // and with write-through, as the overwrite and the final truncation need
    // it, as `how` says. Only a regular file is opened (a block device node
    // too when `how.allowBlockDevice`, then claimed exclusively while it is open: EBUSY
    // while a mounted file system, swap or a stacked device claims it, a
    // partition of it or the disk it is part of, and none of them can claim
    // one meanwhile): a link is never followed (ELOOP), a folder gives
    // EISDIR, a FIFO, socket or other device EINVAL. When `how.expected` is given
    // only that very object is opened (else ESTALE); the object opened is
    // checked again after the open, so an entry swapped after the check gives
    // ESTALE. A read-only regular file gives EACCES. A file another program
    // holds exclusively (flock), or a program that is running, is a sharing
    // violation: EBUSY (ETXTBSY for the latter). With `how.writeThrough`
    // false the file is opened without O_DSYNC: the caller flushes with
    // flushData when its data must be on the device. `how.checked` is called
    // between the check and the open.
    std::error_code openFileAt(std::string_view name, const FileOpening& how, File& out) const;

    // Creates the new regular file `name` (EEXIST if anything has the name)
    // for reading and writing, exclusively and with write-through, readable
    // and writable by the owner alone.
    std::error_code createFileAt(std::string_view name, File& out,
                                 WriteThrough writeThrough = WriteThrough::on) const;

    // Removes the entry `name`, which must not be a folder (EISDIR). A
    // read-only regular file is refused with EACCES, as it is for opening; a
    // link is removed, never its target.
    std::error_code unlinkAt(std::string_view name) const;

    // Removes the empty folder `name`.
    std::error_code rmdirAt(std::string_view name) const;

    // Renames `from` to `to` within this folder and fails (EEXIST) instead of
    // replacing an existing entry. Where the file system refuses to be told
    // not to replace (a FUSE driver, an old driver), `to` is looked up first
    // and the rename made only when nothing has that name (on a file system
    // blind to case, nothing with that name in any case).
    std::error_code renameAtNoReplace(std::string_view from, std::string_view to) const;

    // Renames `from` to `to` within this folder in one step, replacing what
    // `to` names unless that is a folder (EISDIR): whoever opens `to` finds
    // either the old entry or the new one, never neither.
    std::error_code renameAtReplacing(std::string_view from, std::string_view to) const;

    // Makes `name` read-only (every write bit removed) or not (the owner
    // write bit added); a link is left as it is, and an entry that already
    // is as asked is not changed.
    std::error_code setReadOnlyAt(std::string_view name, bool readOnly) const;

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

    // How the entry `name` stands to the user this program runs as: whether
    // it is theirs, and what any other user may do with it (never through a
    // link). `entry` is what statAt or list told of it: on Linux the answer
    // comes from its owner and permission bits alone, and nothing is asked
    // of the system; where the owner and permissions are kept apart from
    // what stat tells (Windows: the owner's SID and the access list) they
    // are read from the entry, and a failure to read them is answered. An
    // administrator (root) is no other user here: such a user may do
    // anything anyway.
    std::error_code privacyAt(std::string_view name, const EntryInfo& entry, EntryPrivacy& out) const;

    // For wrappers: the handle, which the Folder gives up.
    std::unique_ptr<FolderHandle> release() { return std::move(handle_); }

private:
    std::unique_ptr<FolderHandle> handle_;
};

// ---------------------------------------------------------------------------
// The interrupts of a command-line front end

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
    virtual ~InterruptCounter() = default;
    virtual int count() const = 0;

    // The first request to end the program that came, if any.
    struct EndRequest {
        std::string name;  // "SIGTERM", "SIGHUP"
        int exitStatus;    // what a program the signal ended answers: 128 + its number
    };
    virtual std::optional<EndRequest> endRequest() const = 0;
};

// ---------------------------------------------------------------------------
// The interface

class Os {
public:
    virtual ~Os() = default;

    // The process's own implementation for this platform; lives as long as
    // the process.
    static Os& standard();
    // What the layers above use when they are given no Os: standard() unless
    // a test program's main put a wrapper in its place at start-up, before
    // any work begins.
    static Os& defaultOs();
    static void setDefaultOs(Os& os);

    // --- Paths and entries ---

    // The path of an item a user named, made absolute and canonical with
    // every link and "." or ".." of its folder part resolved, while its last
    // component, the item itself, is kept as named (a link stays the link).
    // A last component "." or ".." names a folder, which is resolved too. So
    // "/.", "/bin/.." and "/" all give "/". A trailing separator asks for a
    // folder: an existing entry that is none (a link to a folder included)
    // gives ENOTDIR, as it does for rm. Fails with the system's reason when
    // the folder part cannot be resolved; ENOENT for an empty path.
    virtual Result<std::string> resolveItemPath(const std::string& path) = 0;

    // What lstat tells of `path`, or the reason it cannot. A folder that is
    // the root of a bind mount of the same device is marked mountRoot too.
    virtual Result<EntryInfo> entryInfo(const std::string& path) = 0;

    // Makes the entry `path` read-only or not, as Folder::setReadOnlyAt does.
    virtual std::error_code setReadOnly(const std::string& path, bool readOnly) = 0;

    // Sets the attribute word (FILE_ATTRIBUTE_*) of the entry `path` where
    // the system keeps one (Windows): read-only, hidden, system and archive
    // as `word` says, the others as they are; a link is left as it is.
    // Elsewhere only the read-only bit means anything, as for setReadOnly.
    virtual std::error_code setAttributeWord(const std::string& path, std::uint32_t word) = 0;

    // The short (8.3) form of the existing entry `path` where its file
    // system keeps one (Windows, with the drive letter in upper case); the
    // path as given where none is kept. Fails with the system's reason when
    // the entry cannot be found.
    virtual Result<std::string> shortPath(const std::string& path) = 0;

    // Opens the folder a path names. Links in the path's folder part are
    // followed as the path says; the last component never (a link there, or
    // anything else that is not a folder, gives ENOTDIR). An empty path gives
    // ENOENT.
    virtual std::error_code openFolder(const std::string& path, Folder& out) = 0;

    // Opens the folder that holds the item `path` names and gives the item's
    // name in it: after resolveItemPath, the folder part is opened as a
    // folder and the name is the last component. The root "/" has no such
    // pair (EINVAL).
    virtual std::error_code openParentOf(const std::string& path, Folder& parent,
                                         std::string& name) = 0;

    // The identity of the root folder of this process's file-system view.
    virtual Result<FileId> systemRoot() = 0;

    // The whole content of the file `path` (links followed, as for any file
    // a user names), read as a stream: a pipe or a device is read too. EFBIG
    // when it holds more than `limit` bytes.
    virtual Result<std::string> readWholeFile(const std::string& path, std::size_t limit) = 0;

    // The whole of the standard input, read to its end (a list the user
    // gave as "-"). EFBIG when it holds more than `limit` bytes. Read only
    // when a user asked for it: nothing else may wait on a terminal or a
    // pipe that never ends.
    virtual Result<std::string> readStandardInput(std::size_t limit) = 0;

    // Creates `path` or empties it, and writes `data` into it, readable and
    // writable as the umask allows. The reason of the first step that fails,
    // the closing included (data that may not have reached the disk).
    virtual std::error_code writeWholeFile(const std::string& path, std::string_view data) = 0;

    // --- Volumes and devices ---

    // Size of the allocation unit of the file system holding `path` (statvfs
    // f_frsize).
    virtual Result<std::uint32_t> blockSize(const std::string& path) = 0;

    // The free space of the file system holding `path`.
    virtual Result<VolumeSpace> volumeSpace(const std::string& path) = 0;

    // The facts about `path` (a link is not followed) that decide whether an
    // overwrite in place reaches its data. The file's dirty pages are written
    // first, so that its extents have their places.
    virtual Result<StorageFacts> storageFacts(const std::string& path) = 0;

    // The medium of `path` (a link is not followed): for a block device
    // node, the device it stands for; for anything else the file system
    // holding it and the block device under that (for btrfs, which numbers
    // its file systems itself, the device its mount names). Fails with the
    // system's reason when the entry cannot be examined; what sysfs does not
    // tell is left out, not a failure.
    virtual Result<MediumFacts> mediumFacts(const std::string& path) = 0;

    // Flushes the journal of the ext4 file system holding `path` and zeroes
    // it (EXT4_IOC_CHECKPOINT with the zero-out flag), so that no name or
    // record of what was removed stays in it. Needs root and Linux 5.14;
    // EOPNOTSUPP for another file system, ENODEV for an ext4 without a
    // journal.
    virtual std::error_code scrubJournal(const std::string& path) = 0;

    // Length in bytes of the block device at `path` (BLKGETSIZE64), opened
    // read-only. Fails (ENOTBLK) when it is not a block device.
    virtual Result<std::uint64_t> blockDeviceLength(const std::string& path) = 0;

    // Everything this process can see using the block device numbered
    // `device` (EntryInfo::deviceNumber), a partition of it, or the whole
    // disk it is a partition of: the file systems of /proc/self/mountinfo,
    // the swap of /proc/swaps, the holders sysfs lists and the loop devices
    // whose backing file it is. Found by the device's number, so however its
    // node is named. Empty when nothing uses it. What the kernel claims
    // beyond this view (a mount in another mount namespace) is seen by the
    // exclusive open of Folder::openFileAt. Fails with the reason when the
    // device is unknown to sysfs (ENODEV) or when mountinfo or the swap list
    // cannot be read.
    virtual Result<std::vector<DeviceUser>> blockDeviceUsers(std::uint64_t device) = 0;

    // The mounts of this process's view, in the order mountinfo lists them
    // (a later mount on the same point hides the earlier one). Only the
    // table is read, no file system is asked anything: a network share that
    // no longer answers cannot make the listing wait. Fails with the reason
    // when mountinfo cannot be read.
    virtual Result<std::vector<MountEntry>> mountedFileSystems() = 0;

    // Whether this process may make entries in the folder `path` (write and
    // search access, on a file system mounted writable): nothing, or the
    // reason it may not (EACCES, EROFS, ENOTDIR...).
    virtual std::error_code writeAccess(const std::string& path) = 0;

    // --- Processes ---

    // The user the program runs as (its effective user id).
    virtual std::uint32_t currentUser() = 0;

    // The login name of user `uid` in the user database (ENOENT when it
    // has none), and this machine's host name: what a report names the
    // person and the machine by.
    virtual Result<std::string> userName(std::uint32_t uid) = 0;
    virtual Result<std::string> hostName() = 0;

    // The platform and release of the running system. Linux is no Windows
    // release: an NT-family workstation of major version 10 is answered, so
    // that NT behaviour applies and no release's quirks do.
    virtual SystemRelease systemRelease() = 0;

    // Raises this process's limit of open files to the most it may have, so
    // that a deep tree, one handle per level, is walked whole.
    virtual std::error_code raiseOpenFileLimit() = 0;

    // Starts a program without a shell and without waiting for it. argv[0]
    // is looked up in PATH when it holds no separator. Children that ended
    // are reaped at each start and when the program exits, so none is left a
    // zombie; no thread is involved.
    virtual std::error_code startProgram(const std::vector<std::string>& argv) = 0;

    // The program's command line as words, its name first: main's
    // argc/argv on Linux, where they are the bytes given; on Windows the
    // UTF-16 words of the process's command line (GetCommandLineW, split by
    // CommandLineToArgvW), as UTF-8, and argc/argv, which hold them in the
    // ANSI code page, are not read.
    virtual std::vector<std::string> programArguments(int argc, char** argv) = 0;

    // Fills `size` bytes at `data` from the kernel's random source
    // (getrandom), which no other process can predict or replay, waiting
    // until the source is ready at start-up.
    virtual std::error_code randomBytes(void* data, std::size_t size) = 0;

    // The value of an environment variable; none when it is not set.
    virtual std::optional<std::string> environmentVariable(const char* name) = 0;

    // Sets an environment variable of this process, for the C library's own
    // use (the language of its messages) and for programs it starts.
    virtual std::error_code setEnvironmentVariable(const char* name, const std::string& value) = 0;

    // --- Time ---

    // Local calendar time to seconds since the epoch.
    virtual Result<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour,
                                                  int minute, int second) = 0;

    // Seconds since the epoch to the local calendar time, with the offset of
    // the local time from UTC at that moment.
    virtual Result<LocalTime> localTime(std::int64_t secondsSinceEpoch) = 0;

    // The time now as ISO 8601 in UTC, to the millisecond
    // ("2026-12-15T08:00:01.004Z").
    virtual std::string utcTimestampNow() = 0;

    // --- The terminal of a command-line front end ---

    // Whether `stream` is a terminal.
    virtual bool isTerminal(Stream stream) = 0;
    // The width of the terminal on `stream` in columns; ENOTTY when it is
    // no terminal.
    virtual Result<unsigned> terminalColumns(Stream stream) = 0;
    // Writes all of `data` to `stream`, as far as it takes it. Empty `data`
    // still makes one write of no bytes, which fails on a closed stream. A
    // reader that went away is EPIPE, never a SIGPIPE.
    virtual std::error_code writeAll(Stream stream, std::string_view data) = 0;
    // Starts counting the interrupts (see InterruptCounter); one counter at
    // a time.
    virtual std::unique_ptr<InterruptCounter> countInterrupts() = 0;

    // --- Text ---

    // Case-insensitive comparison by the user's locale collation: negative,
    // zero or positive as a sorts before, with or after b. Names that are not
    // valid text in the locale compare by their bytes.
    virtual int compareTextIgnoreCase(std::string_view a, std::string_view b) = 0;

    // The locale's decimal separator (one character).
    virtual char decimalSeparator() = 0;

    // The language the user chose for the system's own texts, where the
    // system keeps one apart from the environment ("ru-RU" on Windows);
    // none on Linux, where the environment's locale says it.
    virtual std::optional<std::string> userInterfaceLanguage() = 0;

    // Whether `text` is text in the encoding the names of this system are
    // given in: on Linux the locale's (any bytes are, where it is a
    // single-byte one), on Windows UTF-8 (WTF-8: a lone surrogate, which a
    // name there may hold, is kept). A list of paths someone wrote is
    // checked so, line by line.
    virtual bool isNameText(std::string_view text) = 0;

    // The content of a text file someone wrote (a list of paths), in the
    // encoding names are given to this system in. On Linux the bytes as they
    // are. On Windows, where editors and the shell also write UTF-16, a file
    // that starts with a UTF-16 byte-order mark (FF FE, or FE FF for
    // big-endian) is converted to UTF-8 without the mark, a lone surrogate
    // to WTF-8 as in any name; half a unit at the end becomes a byte that is
    // no UTF-8, so that isNameText refuses the last line. Any other content
    // is kept as it is.
    virtual std::string textFileContent(std::string bytes) = 0;

    // --- Built on the calls above ---

    // True only for an existing entry that is not a folder (a symbolic link,
    // even a dangling one, counts as an existing file).
    bool fileExists(const std::string& path);
    // True for an existing folder (not a link to one).
    bool directoryExists(const std::string& path);
    // True when `path` names a block device node (the node itself, not a link).
    bool isBlockDevice(const std::string& path);
    // True when `id` is the root folder of this process's file-system view.
    bool isSystemRoot(const FileId& id);
    // Bytes available to the caller on the file system holding `path`: what
    // a user may take for an ordinary user, every free block for root, who
    // may also write the blocks a file system keeps in reserve.
    Result<std::uint64_t> freeBytesAvailable(const std::string& path);
};

}  // namespace nirvok::platform
