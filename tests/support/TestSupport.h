// Helpers for tests that work on real files: a temporary folder that cleans
// up after itself, small file utilities, and scratch file systems and loop
// devices for the cases that need a real volume (root only).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nirvok::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when
// the object goes; write bits are restored first so nothing stays behind.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& content);
std::vector<std::uint8_t> readFile(const std::string& path);
void makeDir(const std::string& path);
void makeSymlink(const std::string& target, const std::string& link);
// Sorted names directly inside a folder ("." and ".." left out).
std::vector<std::string> listNames(const std::string& folder);

bool runningAsRoot();

// Mount points of this process below `folder`.
std::vector<std::string> mountPointsUnder(const std::string& folder);

// Runs a command line through the shell; returns its exit status. Tests only.
int run(const std::string& commandLine);

// In a child after fork: runs `program` with `args`, as execv does, and
// ends the child with 127 when it cannot.
[[noreturn]] void execProgram(const std::string& program, const std::vector<std::string>& args);

// A small file system mounted on a fresh folder for one test: a tmpfs of
// `sizeBytes`, or an image of that size on a loop device holding the kind
// asked for. ext4, btrfs and xfs are mounted by the kernel; NTFS, exFAT and
// FAT by Debian's FUSE drivers (ntfs-3g, exfat-fuse, fusefat), as this
// kernel has no module for them. Unmounted, detached and removed when the
// object goes. Check ok() and skip with reason() when it could not be made
// (not root, no loop devices, a driver missing, ...).
class ScratchMount {
public:
    enum class Kind { tmpfs, ext4, btrfs, xfs, ntfs, exfat, vfat };
    // `mkfsOptions` go to the kind's mkfs (empty: its defaults; ext4 then
    // makes 4 KiB blocks; btrfs needs at least 114 MiB, xfs 300 MiB),
    // `mountOptions` to the mount (for a FUSE driver, its -o options).
    ScratchMount(Kind kind, std::uint64_t sizeBytes, const std::string& mkfsOptions = "",
                 const std::string& mountOptions = "");
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool ok() const { return ok_; }
    const std::string& reason() const { return reason_; }
    const std::string& mountPoint() const { return mountPoint_; }
    const std::string& image() const { return image_; }
    const std::string& loopDevice() const { return loop_; }
    // Unmounts (once) so that the image can be read as raw bytes; a FUSE
    // driver has ended, so all it wrote is in the image.
    bool unmount();

private:
    bool mountWithDriver(Kind kind, const std::string& mountOptions);

    TempDir dir_;
    pid_t driver_ = -1;  // the FUSE driver serving the mount, when one does
    std::string mountPoint_;
    std::string image_;
    std::string loop_;
    bool mounted_ = false;
    bool ok_ = false;
    std::string reason_;
};

// A loop device over a zero-filled image file of `sizeBytes`, detached when
// the object goes. Check ok() and skip with reason() otherwise.
class LoopDevice {
public:
    explicit LoopDevice(std::uint64_t sizeBytes);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool ok() const { return !device_.empty(); }
    const std::string& reason() const { return reason_; }
    const std::string& device() const { return device_; }
    const std::string& image() const { return image_; }

private:
    TempDir dir_;
    std::string image_;
    std::string device_;
    std::string reason_;
};

// A loop device over a disk image of `sizeBytes` with one partition that
// spans it (an MBR table made by sfdisk), attached with its partition read
// (losetup -P, or partx where the kernel reads no partition tables), and an
// ext4 file system on the partition holding the file `marker` with `marker`
// as its content. What a test sets up on it below is undone when the object
// goes, before the disk is detached. Check ok() and skip with reason()
// otherwise; reason() also says why a set-up below failed.
class PartitionedLoopDisk {
public:
    PartitionedLoopDisk(std::uint64_t sizeBytes, const std::string& marker);
    ~PartitionedLoopDisk();
    PartitionedLoopDisk(const PartitionedLoopDisk&) = delete;
    PartitionedLoopDisk& operator=(const PartitionedLoopDisk&) = delete;

    bool ok() const { return ok_; }
    const std::string& reason() const { return reason_; }
    const std::string& disk() const { return disk_; }            // /dev/loopN
    const std::string& partition() const { return partition_; }  // /dev/loopNp1
    const std::string& image() const { return image_; }
    // The path `name` in a scratch folder of the disk's, gone with it.
    std::string folder(const std::string& name) const { return dir_ / name; }

    // Mounts the partition's file system on a fresh folder and gives its
    // path; empty when it cannot.
    std::string mountPartition();
    // Makes `device` swap space and turns it on; false when the kernel refuses.
    bool swapOn(const std::string& device);
    // Sets up another loop device over `device` and gives its path; empty
    // when it cannot.
    std::string loopOver(const std::string& device);

private:
    TempDir dir_;
    std::string image_;
    std::string disk_;
    std::string partition_;
    std::vector<std::string> mounts_;
    std::vector<std::string> swaps_;
    std::vector<std::string> loops_;
    bool ok_ = false;
    std::string reason_;
};

// Creates `depth` nested folders of `nameLength`-byte names below `base`
// (their whole path passes PATH_MAX for a large enough depth) and a file
// `fileName` holding `content` at the bottom. Works relative to folder
// handles, as no path that long can be resolved. Returns the folder names.
std::vector<std::string> makeDeepChain(const std::string& base, int depth, std::size_t nameLength,
                                       const std::string& fileName, const std::string& content);

// Runs `body` in a child process as the unprivileged user nobody when the
// tests run as root (so that permission bits count), else in a child as the
// current user; returns the child's exit status (-1 if it did not exit).
int runUnprivileged(const std::function<int()>& body);
inline constexpr unsigned kNobody = 65534;

// A copy of the program at `program` that the user nobody can run, in a
// scratch folder of its own, gone with the object: the build folder may lie
// where nobody cannot enter (root's home is 0700 on Debian). When no such
// copy can be made, ok() is false and reason() says why.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& program);
    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
    std::string reason_;
};

// Drops capability `capability` (a CAP_ number) from this process for good;
// true when it is gone.
bool dropCapability(int capability);

// The bytes of an ext4 image with the blocks of its journal (inode 8)
// zeroed, for scans of what the file system keeps outside the journal.
std::vector<std::uint8_t> imageWithoutJournal(const std::string& image, std::uint32_t blockSize);

// True when `haystack` contains `needle` anywhere.
bool containsBytes(const std::vector<std::uint8_t>& haystack, const std::string& needle);

// `ascii` as UTF-16LE, as NTFS, exFAT and FAT's long names hold it: what a
// scan for a name on those file systems looks for.
std::string utf16le(const std::string& ascii);

// Where a raw scan of an image found something: inside the journal, the log
// or the MFT (the byte ranges given), or outside them.
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // one past the last byte
};
using ByteRanges = std::vector<ByteRange>;
struct SplitCount {
    std::size_t inside = 0;
    std::size_t outside = 0;
};

// The bytes an ext4 image's journal (inode 8) takes, read with debugfs.
ByteRanges ext4JournalRanges(const std::string& image);
// The bytes an xfs image's internal log takes (its superblock's logstart
// and logblocks, read with xfs_db).
ByteRanges xfsLogRange(const std::string& image);
// The MFT records of an NTFS image: the 1 KiB records that begin with
// "FILE", wherever they lie (the MFT, its mirror, and records the MFT grew).
ByteRanges ntfsMftRecords(const std::vector<std::uint8_t>& bytes);

// How often `needle` occurs (overlaps not counted) inside and outside `ranges`.
SplitCount countSplit(const std::vector<std::uint8_t>& bytes, const std::string& needle,
                      const ByteRanges& ranges);

// The forms a name is stored in, for a raw scan: as UTF-8 (ext4, xfs and
// their logs), its first 5 characters as UTF-16LE (NTFS and exFAT hold the
// whole name so, a FAT long-name entry its first 5 characters in its first
// piece) and characters 1 to 5 upper-cased (a FAT short name keeps the first
// 6 of a long name; a deleted entry loses its first byte). Pick names of 6
// characters or more whose first 6 differ, and of ASCII only.
std::vector<std::string> nameForms(const std::string& name);
// How many of `names` are found, in any of their forms, inside `ranges`
// and outside them (a name found in both counts in both).
SplitCount namesFound(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& names,
                      const ByteRanges& ranges);

}  // namespace nirvok::test
