// TShredder holds every setting of the shredding engine and offers its
// operations. This header declares the component, its overwrite methods with
// their titles and pass counts, the shred result, the pass buffer, and the
// program's one pseudo-random generator. The operations themselves are done
// by the engine's parts (engine/ShredContext.h says how they are given their
// work and what they answer); TShredder keeps what they report.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "sys/platform/Os.h"

namespace nirvok {

// Overwrite method, one byte.
enum class TShredMethod : std::uint8_t {
    smZeros = 0,
    smOnes = 1,
    smPseudorandom = 2,
    smRCMP = 3,
    smUSDOD_E = 4,
    smUSDOD_ECE = 5,
    smGutmann = 6,
};
inline constexpr int kShredMethodCount = 7;

// Outcome of every shredding operation.
enum class ShredResult : std::int8_t {
    success = 1,
    failure = -1,
    cancelled = -2,
};

// Allocates on page boundaries, so that a buffer can be written with direct
// I/O.
template <typename T>
struct PageAlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{4096};
    PageAlignedAllocator() = default;
    template <typename U>
    PageAlignedAllocator(const PageAlignedAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, kAlignment); }
    template <typename U>
    bool operator==(const PageAlignedAllocator<U>&) const { return true; }
};

// The buffer one overwrite pass writes.
using TShredBlock = std::vector<std::uint8_t, PageAlignedAllocator<std::uint8_t>>;

// Pass count of each method, indexed by its value; a negative entry stands
// for IntPasses.
inline constexpr std::int32_t kMethodPasses[kShredMethodCount] = {-1, -1, -1, 3, 3, 7, 35};

// Message of the cancellation raised inside the overwrite loops.
inline constexpr const char* kUserCancelledText = "User cancelled";

// Draws from the process-wide generator: a linear congruential generator
// over a 32-bit state that starts at 0 and is never seeded, so every run of
// the program draws the same sequence. Every caller advances the one state.
// Returns a value in 0..n-1 for n >= 1 (0 for n < 1, without a draw).
std::int32_t RandomInt(std::int32_t n);

// Puts the generator back to its starting state. For tests only: the program
// itself never resets it.
void resetRandomIntForTesting();

// The RCMP DSX text: 1.40 with the given decimal separator, then the date and
// time as yyyymmddhhnnss (18 characters in all).
std::string rcmpText(const std::tm& localTime, char decimalSeparator);

// Raised inside the overwrite loops when the user cancels; the operation
// itself catches it and answers ShredResult::cancelled.
class EUserCancelled : public std::runtime_error {
public:
    EUserCancelled() : std::runtime_error(kUserCancelledText) {}
};

// Raised when an external-program pattern does not take exactly one string
// (a second "%s", or a placeholder other than "%s" and "%%").
class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits an external-program pattern into arguments (blanks separate them,
// single or double quotes group them; no shell is involved) and puts `path`
// in place of its "%s" inside whatever argument holds it, so the path stays
// one argument whatever it contains. "%%" stands for "%". A pattern without
// "%s" is used as it is. Throws EFormatError for any other placeholder or a
// second "%s".
std::vector<std::string> formatCommand(const std::string& pattern, const std::string& path);

// The first failure of an operation: which path, what was being done, and
// the system's reason (empty when the failure has none).
struct ShredError {
    std::string path;
    std::string action;
    std::error_code code;
    bool empty() const { return path.empty() && action.empty(); }
};

// The zero block every fill file of a free-space wipe is created from.
using TShredFreeSpaceBlock = std::vector<std::uint8_t, PageAlignedAllocator<std::uint8_t>>;
struct TShredFreeSpaceBlockObj {
    TShredFreeSpaceBlock Block;
};

// What the last free-space wipe could not do, for a front end to say.
struct FreeSpaceReport {
    // Why free space stayed unwiped after the file system would take no more.
    enum class Unreached {
        none,
        reserved,  // blocks the file system keeps in reserve (for the
                   // administrator, and for its own records) from a user
        quota,     // the user's disk quota was reached
        files,     // the file system could make no further file (no free inode)
        refused,   // the file system would take no more for another reason
    };
    std::uint64_t unreachedBytes = 0;
    Unreached reason = Unreached::none;
    // Folders at the top of the volume that look like a wipe's but are not
    // certainly one (another owner, other content, no marker): left alone.
    std::vector<std::string> foreignFolders;
    // Folders of wipes that were killed, found and destroyed, their files
    // overwritten first.
    std::vector<std::string> leftoversRemoved = {};
};

// What ShredItem is asked to do, each flag by its name.
struct ItemRequest {
    bool segmentOnly = false;  // only the segment of the settings
    bool silent = false;       // no window of its own
    bool keepFile = false;     // overwritten and kept, under its name and length
};

// What ShredFreeSpace is asked to do.
struct WipeRequest {
    bool silent = false;  // no window of its own
};

class TKVXProgressDialog;
class TShredder;
struct ShredOutcome;

// Supplies the data of every buffer write in place of the method's data.
// bytesRequired is the highest index of outputBlock (its length less one).
// generatedOK is true on entry; leaving it false fails the overwrite.
using TGenerateOverwriteDataEvent =
    std::function<void(TShredder& sender, std::int32_t passNumber, std::uint32_t bytesRequired,
                       bool& generatedOK, TShredBlock& outputBlock)>;

// Told at the start of every pass, before that pass's cancellation check.
using TNotifyStartingFileOverwritePass =
    std::function<void(TShredder& sender, const std::string& itemName, std::int32_t passNumber,
                       std::int32_t totalPasses)>;

// How far the item being shredded has come, counted in bytes of its data
// times the passes that write them: one unit costs about the same anywhere
// in the item, so the share done tells the time left.
struct ItemProgress {
    std::int64_t workDone = 0;
    std::int64_t workTotal = 0;
    std::int64_t file = 0;   // the file at work, from 1
    std::int64_t files = 0;  // the files of the item (a folder's, counted before)
};

// Told after every write of an overwrite, and before the first.
using TItemProgressEvent = std::function<void(TShredder& sender, const ItemProgress& progress)>;

// What an item holds, counted by one walk that reads no data: its regular
// files and their bytes, as a shred of it would meet them.
struct ItemSize {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    friend bool operator==(const ItemSize&, const ItemSize&) = default;
};

// What an entry that is gone was, or a file overwritten and kept.
enum class DestroyedEntry : std::uint8_t {
    file,    // a regular file (or one name of it) unlinked
    folder,  // a folder removed, after everything it held
    link,    // a symbolic link removed; what it points to was not touched
    other,   // a FIFO, socket or device node met in a tree, removed
    kept,    // a file overwritten and kept in place (keep), or a block device
};

// Told once an entry is gone: after its unlink or rmdir succeeded, never
// for one that stays; `path` names it as the user named the item. A file
// kept in place (or a device) is told once all its passes were written.
using TEntryDestroyedEvent =
    std::function<void(TShredder& sender, const std::string& path, DestroyedEntry kind)>;

// Polled for cancellation; setting userCancelled ends the running operation
// as cancelled.
using TCheckForUserCancel = std::function<void(TShredder& sender, bool& userCancelled)>;

class TShredder {
public:
    // Works through `os`: the process's default unless given (a test gives
    // a FaultOs).
    explicit TShredder(platform::Os& os = platform::Os::defaultOs());
    ~TShredder();
    // The Os this component works through.
    platform::Os& os() const { return *os_; }
    TShredder(const TShredder&) = delete;
    TShredder& operator=(const TShredder&) = delete;

    // --- Settings (plain fields; assigning has no side effect) ---

    // True: files and folders are destroyed by the component's own routines;
    // false: by the external programs ExtFileExe and ExtDirExe.
    bool FileDirUseInt = true;
    // The same choice for the free-space wipe, with ExtFreeSpaceExe.
    bool FreeUseInt = true;
    // Command-line patterns of external shredders; their one "%s" receives
    // a file's path, a folder's path, or the volume.
    std::string ExtFileExe;
    std::string ExtDirExe;
    std::string ExtFreeSpaceExe;
    // With external programs: shred a folder's files one by one, then run
    // ExtDirExe on each emptied folder.
    bool ExtShredFilesThenDir = false;
    // The range an overwrite covers when asked to overwrite a segment only.
    std::int64_t IntSegmentOffset = 0;
    std::int64_t IntSegmentLength = 1048576;
    // Overwrite method of the component's own routines.
    TShredMethod IntMethod = TShredMethod::smPseudorandom;
    // Number of passes of smZeros, smOnes and smPseudorandom.
    std::int32_t IntPasses = 1;
    TGenerateOverwriteDataEvent OnOverwriteDataReq;
    TNotifyStartingFileOverwritePass OnStartingFileOverwritePass;
    TCheckForUserCancel OnCheckForUserCancel;
    TItemProgressEvent OnItemProgress;
    TEntryDestroyedEvent OnEntryDestroyed;
    // Size of each free-space fill file, and its upper bound with smart sizing.
    std::int32_t IntFreeSpcFileSize = 52428800;
    // Derive the fill-file size from the free space.
    bool IntFreeSpcSmartFileSize = true;
    // Size of each write when a fill file is created.
    std::int32_t IntFreeSpcFileCreationBlkSize = 1048576;
    // Length of the pass buffer, and so the largest single write.
    std::int32_t IntFileBufferSize = 1048576;
    // After the last pass, read each file back from the disk (its cached
    // pages dropped) and compare it with what that pass wrote: a difference
    // fails the file with -1 and names its offset. The method's data only:
    // data from OnOverwriteDataReq is not kept to compare.
    bool verifyWrites = false;

    // What the overwrites of the item being shredded did, for a run report:
    // the fewest passes any of its files had, and how reading back went.
    struct ItemRecord {
        enum class Verification { notRequested, passed, failed, notApplicable };
        std::optional<std::int32_t> passesDone;  // none: no file of it was written
        Verification verification = Verification::notRequested;
        // Bytes of data each pass covered, over every file of the item that
        // had at least one whole pass, and bytes of data its files hold that
        // no pass was to cover (outside a segment): a report says from these
        // whether all of an item was overwritten, part of it or none.
        std::uint64_t bytesOverwritten = 0;
        std::uint64_t bytesLeft = 0;
        // Each file of the item, in the order it was met, with the same
        // counts of its own: what a report lists of a folder.
        struct File {
            std::string path;  // as shown, from the item's name
            std::uint64_t size = 0;
            std::uint64_t bytesOverwritten = 0;
            std::uint64_t bytesLeft = 0;
            ShredResult result = ShredResult::success;
        };
        std::vector<File> files;
    };
    ItemRecord itemRecord;

    // --- Operations ---

    // Destroys one listed file or folder: clears its read-only attribute,
    // sends a folder to ShredFolder and a file to OverwriteFile (or to
    // ExtFileExe when FileDirUseInt is false, answering 1). A block device
    // node given here is overwritten whole and left in place, unless a
    // mount, swap or a device set up over it uses it, a partition of it or
    // the disk it is part of: then it fails untouched, with the reason. The
    // root of the system, however it is written ("/", "/.", "/bin/.."), and
    // whatever refusalOf refuses are refused with -1 and left alone. So are a
    // file that is a mount point and an item this user could not remove from
    // its folder afterwards (see platform::Folder::removalCheck): found before
    // anything is written, they are left exactly as they were. A folder
    // something is mounted on is the volume named: what it holds goes, the
    // folder stays (-1). Throws EFormatError when an external-program
    // pattern is malformed.
    ShredResult ShredItem(const std::string& path, bool segmentOnly, bool silent, bool leaveFile);
    // The same, with the flags named.
    ShredResult ShredItem(const std::string& path, const ItemRequest& request);

    // What ShredItem of `path` would fail on before its first write (a
    // missing item, a refusal, a file mounted over, a device in use, an item
    // this user could not remove, an immutable or append-only file, a folder
    // something is mounted on, whose run ends in failure), with lastError
    // saying why; 1 when nothing stands in the way. Nothing is written,
    // renamed or changed.
    ShredResult CheckItem(const std::string& path, const ItemRequest& request);

    // Overwrites one file (or block device) in place, pass after pass, under
    // a progress window, then hands it to DeleteOverwritten unless leaveFile
    // (a device is never renamed or removed). A file is written wherever it
    // has blocks of its own (allocated but unwritten ones, and those past its
    // end, included) and its holes stay holes; a segment covers the blocks
    // within its range only. The window counts the bytes a pass writes, from
    // 0 at each pass. Answers 1 when every pass was written (and the file then
    // removed), -1 when it could not be opened, sized, written or closed, or
    // the pass data failed: the file then stays
    // where it is, under its name, for nothing is removed that was not
    // overwritten. -2 when cancelled: the file is removed only when at least
    // one whole pass covered it. Only a regular file is written: a link,
    // FIFO, socket or device met in a tree is removed as an entry without any
    // pass; a folder answers -1 ("is a folder") and is left alone. Named
    // here, only a link is removed so: what refusalOf refuses answers -1. A
    // mount point, and a file this user could not remove afterwards (unless
    // it is kept), answer -1 before anything is written. Only the cancel
    // answers -2: any other exception raised during the passes (a handler's,
    // a failed allocation) answers -1 with its text as the reason, and the
    // file stays.
    ShredResult OverwriteFile(const std::string& path, bool segmentOnly, bool silent,
                              TKVXProgressDialog* parentDialog, bool leaveFile);

    // Shreds every file of a tree through ShredItem, then, only when all
    // succeeded, removes the folders deepest first with DeleteOverwritten.
    // Answers the first file result other than 1, else the start folder's
    // removal result; -1 as soon as a folder cannot be entered or listed,
    // and then nothing more is touched. Works through folder handles, so a
    // tree of any depth is reached whole; never enters a link or another
    // file system. Folders the user owns get their owner's write and search
    // bits back before their entries are removed. A file or folder mounted
    // in the tree is left alone and named (-1) while the rest goes; the
    // folders holding it stay. A folder refusalOf refuses, or that this user
    // could not remove from its parent, answers -1 before anything in it is
    // touched.
    ShredResult ShredFolder(const std::string& path, bool silent);

    // Renames an item three times (random name, long name, single letter),
    // then empties a file, stamps it 1 January 1980 and deletes it, or first
    // removes a folder's entries the same way and then the folder. Writes no
    // content, so a folder that still holds a file with content (one no run
    // overwrote) is not emptied: that file names the failure and the folder
    // stays. Answers 1 when the item is gone, -1 otherwise.
    ShredResult DeleteOverwritten(const std::string& path);

    // A name of the same length as `name`, of random capitals except for the
    // last dot, that no file in `folder` has; empty after five taken ones.
    static std::string RandomFileName(const std::string& folder, const std::string& name);

    // Why the item `path` names is never shredded, as the message says it
    // ("refusing to shred ..."); empty when it may be, or when it cannot be
    // examined (the run then says why). A character device, FIFO or socket
    // holds no data of its own, and an entry of a pseudo file system of the
    // kernel (proc, sysfs, devtmpfs, ...) is the kernel's own: writing to one
    // can change the running system. A block device may be shredded wherever
    // its node lies.
    static std::string refusalOf(const std::string& path);

    // True when the path names a block device node (the node itself).
    static bool IsDevicePath(const std::string& path);
    // The device of a device path (on Linux the node's path), else empty.
    static std::string DeviceDriveLetter(const std::string& path);
    // Allocation unit of the file system holding an absolute path; 1 for a
    // relative path or a failed query.
    static std::uint32_t GetClusterSize(const std::string& path);

    // Wipes the free space of the file system that holds `volume` (a folder
    // on it, such as its mount point): fills it with files in a temporary
    // folder "~QRWfree<n>.tmp" inside `volume`, overwrites each with the
    // method, and destroys them all whatever happens. After the planned fill
    // files it goes on with further files and smaller writes, down to one
    // block, until the file system takes no more; a file that takes nothing,
    // or a create refused for want of space or quota, ends the fill whatever
    // statvfs says. Folders a killed wipe left behind are destroyed first:
    // only those certainly a wipe's (this user's, holding the wipe's marker
    // file and nothing but fill files), whatever their name, each fill file
    // overwritten with the method before it goes. The folder's name is
    // drawn from the system's random source. Answers 1 when
    // all the space it could reach was wiped (what it could not reach, and
    // look-alike folders it left alone, are in lastFreeSpaceReport), -1 on a
    // failure (no free space, the folder cannot be made or locked, a fill
    // file cannot be made or overwritten), -2 when cancelled (a leftover's
    // file whose overwrite is cancelled stays, as a cancelled item's does,
    // and the wipe ends there); any other exception raised on the way (a
    // handler's, a failed allocation) answers -1 with its text as the
    // reason, the fill files destroyed all the same. With FreeUseInt
    // false starts ExtFreeSpaceExe with `volume` instead (and throws
    // EFormatError for a malformed pattern).
    ShredResult ShredFreeSpace(const std::string& volume, bool silent);
    // The same, with the flag named.
    ShredResult ShredFreeSpace(const std::string& volume, const WipeRequest& request);

    // What the last ShredFreeSpace could not reach or left alone.
    const FreeSpaceReport& lastFreeSpaceReport() const { return freeSpaceReport_; }

    // Path of fill file number k in `folder`: folder/~QRWtmp.k
    static std::string FreeSpaceFileName(const std::string& folder, std::int32_t k);

    // The size of every fill file for `freeSpace` bytes free: with smart
    // sizing a tenth of it, but at least 5 MiB and at most maxSize.
    static std::int64_t FillFileSize(std::int64_t freeSpace, bool smart, std::int32_t maxSize);

    // The first failure since clearLastError, for a front end to show.
    const ShredError& lastError() const;
    // What the user should know of items that did not fail: a file whose
    // content lives on under other names, a segment past the end. Cleared
    // with the last error.
    const std::vector<ShredError>& warnings() const;
    void clearLastError();

    // The title of a method ("Zeros", ..., "Gutmann (35 passes)").
    static std::string MethodTitle(TShredMethod method);

    // Number of passes IntMethod runs (IntPasses for the first three methods).
    std::int32_t PassCount() const;
    // What the item `path` holds (a file, or a folder walked as ShredFolder
    // would walk it, without entering other file systems or following
    // links); none when it cannot be looked at.
    std::optional<ItemSize> MeasureItem(const std::string& path) const;

    // Fills the whole of outputBlock with the data of pass `passNumber` (from
    // 1): by asking OnOverwriteDataReq when it is assigned, else by the rule
    // of IntMethod. Returns true when the buffer holds the pass's data; only
    // a handler can make it return false. A pass number a method has no rule
    // for leaves the buffer as it was and returns true.
    bool GeneratePassData(std::int32_t passNumber, TShredBlock& outputBlock);

private:
    // Keeps what an operation reported (its first error, warnings and
    // record) for lastError, warnings and itemRecord, and answers its result.
    ShredResult keep(ShredOutcome&& outcome);

    // What the operations since clearLastError reported.
    std::unique_ptr<ShredOutcome> kept_;
    FreeSpaceReport freeSpaceReport_;
    TShredBlock passBuffer_;  // reused by every overwrite of this component
    platform::Os* os_;
};

}  // namespace nirvok
