// The overwriter: destroys the content of one entry in place, pass after
// pass under a progress window, and hands what all passes covered to the
// entry remover.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ShredContext.h"

namespace nirvok {

namespace detail {
class RequestWriter;
}

// One entry of a batch: its name in the batch's folder and what is asked.
struct BatchEntry {
    std::string name;
    OverwriteRequest request;
};

// How each pass of a batch reaches the device: every file flushed on its
// own, or the file system at once (syncfs) and then the device's cache,
// which is the cheaper for many small files where the file system does
// write out everything for syncfs (a FUSE driver need not).
enum class BatchFlush { eachFile, fileSystem };

class Overwriter {
public:
    explicit Overwriter(const ShredContext& context) : context_(context) {}

    // Overwrites the entry `name` of the open folder `dir` as TShredder's
    // OverwriteFile says, and removes it unless it is kept. The result is
    // success when every pass was written (and the entry then removed),
    // failure when it could not be checked, opened, sized, written or
    // closed, or the pass data failed: it then stays where it is, under its
    // name. Cancelled when the user cancelled: the entry is removed only
    // when at least one whole pass covered it. Any other exception raised
    // on the way (a handler's, a failed allocation) is a failure whose
    // reason is the exception's text, and the entry stays.
    ShredOutcome overwriteAt(const platform::Folder& dir, const std::string& name,
                             const OverwriteRequest& request);
    // The same for the entry `path` names, through its parent folder;
    // failure ("cannot open") when that cannot be opened.
    ShredOutcome overwritePath(const std::string& path, const OverwriteRequest& request);

    // Overwrites the entries of `dir` together, one outcome each in their
    // order, each as overwriteAt would: pass after pass, every file of the
    // batch is written, then the pass is flushed once for all of them as
    // `flush` says, so that each pass is on the device before the next
    // starts; once all passes ran, the files are removed one after another.
    // A failure is the file's own: the others go on. A cancel ends the
    // passes of all: a file that had a whole pass flushed is removed, the
    // others stay as they were. The entries share one window; `silent`,
    // `parentDialog` and `tally` are the first request's.
    std::vector<ShredOutcome> overwriteBatch(const platform::Folder& dir,
                                             const std::vector<BatchEntry>& entries, BatchFlush flush);

private:
    // What the overwrite of one entry found and did, step after step.
    struct EntryOverwrite;
    // How far a pass over one entry went.
    enum class PassStep { done, flushFirst, failed };

    // Checks what the entry is, and that it may go (unless it is kept);
    // true when it has content to overwrite.
    bool classifyEntry(EntryOverwrite& e);
    // Whether the entry's folder lets it go, asked once a batch for each
    // owner.
    platform::RemovalCheck removalCheck(const EntryOverwrite& e);
    // Opens the entry, reads its size and plans the runs its passes write;
    // true when the passes may begin.
    bool openContent(EntryOverwrite& e);
    void planContent(EntryOverwrite& e, std::uint64_t size);
    // After the passes: reads the last one back, and finds a file that grew
    // meanwhile.
    void checkContent(EntryOverwrite& e);
    // What every overwrite does last with its open file, however it went.
    void endContent(EntryOverwrite& e);
    void closeKeptFile(EntryOverwrite& e);
    void putBackLength(EntryOverwrite& e);
    // A file of a tree with other names loses this name only.
    ShredResult unlinkOtherName(EntryOverwrite& e);
    ShredResult removeOverwritten(EntryOverwrite& e, ShredResult result);
    // Everything after the window: the folder's count, the attributes, the
    // removal and the record; gives the entry's outcome.
    ShredOutcome finishEntry(const platform::Folder& dir, EntryOverwrite& e);
    // Every pass over the entries in `ready`, each flushed as `flush` says
    // before the next; raises EUserCancelled on cancellation. An entry whose
    // pass fails is failed and left out of the passes that follow.
    void runPasses(const platform::Folder& dir, const std::vector<EntryOverwrite*>& ready,
                   TKVXProgressDialog& dialog, BatchFlush flush);
    // Writes on in the pass of `e` from where it stopped, up to its end or
    // to where the file would first grow before its own bytes are flushed.
    PassStep writePass(EntryOverwrite& e, std::int32_t pass, TKVXProgressDialog& dialog);
    // Gets what `group` wrote to the device; an entry whose flush failed is
    // failed.
    void flushEntries(const platform::Folder& dir, const std::vector<EntryOverwrite*>& group,
                      BatchFlush flush);
    // Reads the last pass back and compares it with the pass buffer.
    bool verifyLastPass(const platform::File& file, const std::string& path,
                        const std::vector<platform::ByteRange>& ranges, ShredOutcome& out);
    // Overwrites the values of the file's extended attributes, gets them to
    // the disk, then removes them.
    void scrubAttributes(const platform::Folder& dir, const platform::File& file);

    // Shows in the window, and tells OnItemProgress, how far the item has
    // come with `written` of the bytes the passes over `e` write.
    void showWork(TKVXProgressDialog& dialog, EntryOverwrite& e, std::int64_t written);
    // The window's caption during pass `pass` over `path`.
    std::string passCaption(std::int32_t pass, const std::string& path) const;

    const ShredContext& context_;
    // What the entries of the batch at work have done of the folder's work,
    // their shares added up.
    std::int64_t batchShares_ = 0;
    FolderTally* tally_ = nullptr;
    std::int64_t shownFile_ = 0;  // the furthest file of the tally the window showed
    // Learnt once for a batch: whether its folder lets an entry of each owner
    // go, and the allocation unit of its file system.
    std::vector<std::pair<std::uint32_t, platform::RemovalCheck>> removalChecks_;
    std::optional<std::uint32_t> blockSize_;
    // The operating system the component was given.
    platform::Os& os() const;
};

}  // namespace nirvok
