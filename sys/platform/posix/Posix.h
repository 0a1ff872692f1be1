// What the POSIX (Linux) files of the OS layer share among themselves;
// nothing above the layer includes it. Each file holds one concern:
//   Posix.h        the error of an errno, the owner of a descriptor, the
//                  implementation class PosixOs
//   Entries.cpp    lstat of an entry, names, locks: what files and folders share
//   Files.cpp      an open file (PosixFile)
//   Extents.cpp    the allocated runs of a file (FIEMAP, SEEK_DATA)
//   Folders.cpp    an open folder (PosixFolder) and the opening of folders
//   EntryChecks.cpp whether an entry may be removed; pseudo file systems
//   Paths.cpp      path text, the items a user names, whole files, text
//   Volumes.cpp    free space, block size, storage facts, the ext4 journal,
//                  block devices
//   Media.cpp      the medium under an item: its device, make, model, serial
//   DeviceUsers.cpp what uses a block device
//   Processes.cpp  the process, programs, time, the terminal and signals
//   Random.cpp     the kernel's random source
#pragma once

#include <linux/fiemap.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "sys/platform/Os.h"

struct statvfs;

namespace nirvok::platform::posix {

// The one way a system error number becomes a result.
inline std::error_code posixError(int err) { return {err, std::system_category()}; }
inline std::error_code lastPosixError() { return posixError(errno); }

// Owner of a descriptor: closed when the owner goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Gives the descriptor up to another owner.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor and answers the reason when close fails; it is
    // released whatever the answer (Linux never reopens it to close again).
    std::error_code close();

private:
    int fd_ = -1;
};

// --- Entries.cpp ---

// A name relative to a folder handle must be one plain component: nothing in
// it may be resolved on the way (EINVAL otherwise).
std::error_code checkName(std::string_view name);

// lstat of `name` relative to `dirfd` (AT_FDCWD for a path); an empty name
// with AT_EMPTY_PATH asks about `dirfd` itself. `mountId`, when given, gets
// the id of the mount the entry lies on (0: not known).
std::error_code statxEntry(int dirfd, const char* name, int extraFlags, EntryInfo& out,
                           std::uint64_t* mountId = nullptr);

// Whether an entry of a folder is the root of another mount, beyond what
// statx marks: a folder on another device, or any entry on another mount
// than its folder's.
bool mountedInFolder(const EntryInfo& entry, std::uint64_t entryMount, const FileId& folder,
                     std::uint64_t folderMount);

// The exclusive lock an exclusive open holds; one another program already
// holds is a sharing violation (EBUSY).
std::error_code lockExclusive(int fd);

// Back to blocking I/O once an open that must not hang has succeeded.
std::error_code clearNonBlocking(int fd);

// Makes `name` relative to `dirfd` read-only or not; a link is left alone.
std::error_code setReadOnly(int dirfd, const std::string& name, bool readOnly);

// The allocation unit statvfs tells.
Result<std::uint32_t> unitOf(const struct statvfs& vfs);

// The sysfs folder of the block device `device` (/sys/dev/block/MAJ:MIN
// resolved), or the reason there is none.
std::error_code sysBlockFolder(dev_t device, std::string& out);

// The whole text of a small file, as of /proc or /sys.
std::error_code readText(const std::string& path, std::string& out);

// --- Files.cpp, Extents.cpp ---

// The handle of a file this layer opened.
std::unique_ptr<FileHandle> makeFile(Descriptor fd);

// Calls `each` with every extent FIEMAP lists of the open file `fd`, in the
// order it lists them, from the file's start to the largest offset there can
// be (extents past the end of the file included), until the last one or
// until `each` answers false. The file's dirty pages are written first:
// data that has no place yet is not listed by every file system.
std::error_code forEachExtent(int fd, const std::function<bool(const fiemap_extent&)>& each);

// See File::allocatedRanges.
Result<std::vector<ByteRange>> allocatedRanges(int fd);

// --- Folders.cpp, EntryChecks.cpp ---

// Opens the folder `name` relative to `dirfd` (a path with AT_FDCWD) without
// following a link in its last component; `mountId` gets the mount it lies
// on, `info` what it is.
std::error_code openFolderAt(int dirfd, const char* name, Descriptor& fd, EntryInfo& info,
                             std::uint64_t& mountId);
Folder makeFolder(Descriptor fd, const FileId& id, std::uint64_t mountId);

RemovalCheck removalCheck(int folderFd, const EntryInfo& entry);
std::error_code pseudoFileSystemAt(int folderFd, std::string_view name, std::string& kind);
// What the owner and modes of `entry` tell of it to the effective user.
EntryPrivacy privacyOf(const EntryInfo& entry);

// --- Volumes.cpp ---

// The name and kind of the file system statfs's f_type names: its name, or
// its magic number in hex when it is not one this layer knows.
void fileSystemOf(std::uint64_t magic, std::string& name, FileSystemKind& kind);
// The same for the open file `fd`, where a FUSE mount serving an NTFS, exFAT
// or FAT disk is named as that file system ("ntfs") and judged ordinary;
// unchanged when fstatfs fails.
void fileSystemAt(int fd, std::string& name, FileSystemKind& kind);

// --- DeviceUsers.cpp ---
Result<std::vector<DeviceUser>> blockDeviceUsers(std::uint64_t device);

// "8:1" as sysfs and mountinfo write a device number; none when it is not one.
std::optional<dev_t> parseDeviceNumber(const std::string& text);

// The number of the block device a node at `path` stands for, links
// followed; none when it is no block device.
std::optional<dev_t> blockDeviceAt(const std::string& path);

// A path of /proc/self/mountinfo or /proc/swaps with the \ooo escapes of
// blanks, tabs, newlines and backslashes undone.
std::string unescapeOctal(const std::string& text);

// What /proc/self/mountinfo says of a mount: its file system's type, its
// source (unescaped) and its super options.
struct MountLine {
    std::string type;
    std::string source;
    std::string superOptions;
};

// The line of the mount `mountId` where it is known (not 0), else of the
// first mount of the file system numbered `device`; none when this view does
// not show it.
std::optional<MountLine> mountLineOf(std::uint64_t mountId, dev_t device);

// ---------------------------------------------------------------------------

// The Linux implementation of the interface; its methods are defined in the
// file of their concern.
class PosixOs final : public Os {
public:
    Result<std::string> resolveItemPath(const std::string& path) override;
    Result<EntryInfo> entryInfo(const std::string& path) override;
    std::error_code setReadOnly(const std::string& path, bool readOnly) override;
    std::error_code setAttributeWord(const std::string& path, std::uint32_t word) override;
    Result<std::string> shortPath(const std::string& path) override;
    std::error_code openFolder(const std::string& path, Folder& out) override;
    std::error_code openParentOf(const std::string& path, Folder& parent,
                                 std::string& name) override;
    Result<FileId> systemRoot() override;
    Result<std::string> readWholeFile(const std::string& path, std::size_t limit) override;
    Result<std::string> readStandardInput(std::size_t limit) override;
    std::error_code writeWholeFile(const std::string& path, std::string_view data) override;

    Result<std::uint32_t> blockSize(const std::string& path) override;
    Result<VolumeSpace> volumeSpace(const std::string& path) override;
    Result<StorageFacts> storageFacts(const std::string& path) override;
    Result<MediumFacts> mediumFacts(const std::string& path) override;
    std::error_code scrubJournal(const std::string& path) override;
    Result<std::uint64_t> blockDeviceLength(const std::string& path) override;
    Result<std::vector<DeviceUser>> blockDeviceUsers(std::uint64_t device) override;
    Result<std::vector<MountEntry>> mountedFileSystems() override;
    std::error_code writeAccess(const std::string& path) override;

    std::uint32_t currentUser() override;
    Result<std::string> userName(std::uint32_t uid) override;
    Result<std::string> hostName() override;
    SystemRelease systemRelease() override;
    std::error_code raiseOpenFileLimit() override;
    std::error_code startProgram(const std::vector<std::string>& argv) override;
    std::vector<std::string> programArguments(int argc, char** argv) override;
    std::error_code randomBytes(void* data, std::size_t size) override;
    std::optional<std::string> environmentVariable(const char* name) override;
    std::error_code setEnvironmentVariable(const char* name, const std::string& value) override;

    Result<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                          int second) override;
    Result<LocalTime> localTime(std::int64_t secondsSinceEpoch) override;
    std::string utcTimestampNow() override;

    bool isTerminal(Stream stream) override;
    Result<unsigned> terminalColumns(Stream stream) override;
    std::error_code writeAll(Stream stream, std::string_view data) override;
    std::unique_ptr<InterruptCounter> countInterrupts() override;

    int compareTextIgnoreCase(std::string_view a, std::string_view b) override;
    char decimalSeparator() override;
    std::optional<std::string> userInterfaceLanguage() override;
    bool isNameText(std::string_view text) override;
    std::string textFileContent(std::string bytes) override;
};

}  // namespace nirvok::platform::posix
