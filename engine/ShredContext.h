// What every part of the engine is given and what it gives back.
//
// TShredder is the front of the engine: it keeps the settings, the events
// and what the operations reported. The work itself is done by parts with
// one job each (Overwriter, EntryRemover, TreeShredder, FreeSpaceWiper),
// each given a ShredContext (the settings of the operation, the interface
// it reaches the user through, the cancel token, the pass buffer and the Os
// it reaches the operating system through) and
// answering a ShredOutcome: the result with the first error, the warnings
// and the record of the passes, which the front keeps for its callers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "ui/Application.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {

// The settings one operation runs with, taken from TShredder's fields when
// it starts.
struct ShredSettings {
    // Files and folders by the engine's own routines (else by extFileExe and
    // extDirExe), and the same choice for the free-space wipe.
    bool internalFiles = true;
    bool internalFreeSpace = true;
    std::string extFileExe;
    std::string extDirExe;
    std::string extFreeSpaceExe;
    // With external programs: a folder's files one by one, then extDirExe on
    // each emptied folder.
    bool extFilesThenDir = false;
    std::int64_t segmentOffset = 0;
    std::int64_t segmentLength = 1048576;
    TShredMethod method = TShredMethod::smPseudorandom;
    // The passes the method runs (TShredder::PassCount()).
    std::int32_t passCount = 1;
    // The length of the pass buffer, and so the largest single write.
    std::int32_t bufferSize = 1048576;
    bool verifyWrites = false;
    std::int32_t fillFileSize = 52428800;
    bool smartFillFileSize = true;
    std::int32_t fillBlockSize = 1048576;
    // Fills the pass buffer in place of the method (OnOverwriteDataReq);
    // false fails the pass. Empty: the method's own data.
    std::function<bool(std::int32_t pass, TShredBlock& block)> customData;
    // Told at the start of every pass (OnStartingFileOverwritePass); may be
    // empty.
    std::function<void(const std::string& item, std::int32_t pass, std::int32_t passes)>
        passStarting;
    // Told how far the item has come (OnItemProgress); may be empty.
    std::function<void(const ItemProgress&)> progress;
    // Told once an entry is gone, or a file was overwritten and kept
    // (OnEntryDestroyed); may be empty.
    std::function<void(const std::string& shown, DestroyedEntry kind)> entryDestroyed;
    void destroyed(const std::string& shown, DestroyedEntry kind) const {
        if (entryDestroyed) {
            entryDestroyed(shown, kind);
        }
    }
};

// Decides whether the user cancelled: a progress window's cancel button, or
// the poll a front end gives (OnCheckForUserCancel).
class CancelToken {
public:
    // `poll` answers true once the user asked to cancel; empty: no poll.
    explicit CancelToken(std::function<bool()> poll = {}) : poll_(std::move(poll)) {}

    // Raises EUserCancelled when the cancel button of `window` or of
    // `parent` (either may be null) was pressed, else when the poll answers
    // true; returns otherwise. The poll is asked only when no window was
    // cancelled.
    void check(const TKVXProgressDialog* window = nullptr,
               const TKVXProgressDialog* parent = nullptr) const;

private:
    std::function<bool()> poll_;
};

// The only way the engine reaches the user: whatever shows its windows.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    // Handles pending input and repaints (a cancel button pressed meanwhile
    // included), then returns.
    virtual void processMessages() = 0;
    virtual TCursor cursor() const = 0;
    virtual void setCursor(TCursor cursor) = 0;
    // Tells the user of an error, with one OK button.
    virtual void showError(const std::string& text) = 0;
    // A progress window in its starting state, not shown yet.
    virtual std::unique_ptr<TKVXProgressDialog> newProgressDialog() = 0;
};

// The UserInterface of the ui/ facade: whichever front end registered
// itself, headless when none did.
UserInterface& facadeInterface();

// What one operation, or a part of one, did.
struct ShredOutcome {
    ShredResult result = ShredResult::success;
    // The first failure.
    ShredError error;
    // What the user should know of items that did not fail.
    std::vector<ShredError> warnings;
    // What the passes did: the fewest any file had, and how reading back
    // went.
    TShredder::ItemRecord record;

    // Notes a failure, unless one was noted before.
    void fail(const std::string& path, const std::string& action, std::error_code code = {});
    void warn(const std::string& path, const std::string& action) {
        warnings.push_back({path, action, {}});
    }
    // Notes the passes over one file.
    void recordPasses(std::int32_t passesDone, TShredder::ItemRecord::Verification verification,
                      std::uint64_t bytesPerPass, std::uint64_t bytesLeft);
    // A name removed while its file had others, with its warning.
    // `bytes`, the file's data, count as not covered until then.
    void linkedNameRemoved(std::uint64_t device, std::uint64_t inode, std::uint64_t bytes);
    // The content of that file was overwritten under its last name: the
    // warnings of its names removed before no longer say it lives on.
    void contentDestroyed(std::uint64_t device, std::uint64_t inode);

    // Takes in what a later step did: its error when none was noted yet,
    // its warnings after these, its record; its result is left to the
    // caller.
    void absorb(ShredOutcome&& later);

private:
    struct LinkedName {
        std::uint64_t device;
        std::uint64_t inode;
        std::size_t warning;  // index in warnings
        std::uint64_t bytes;  // its data, counted in record.bytesLeft
    };
    struct FileKey {
        std::uint64_t device;
        std::uint64_t inode;
    };
    std::vector<LinkedName> linkedNames_;
    std::vector<FileKey> destroyed_;
};

// Keeps in `into` the fewest passes and the worst verification (failed,
// then passed, then the rest) of both records.
void mergeRecord(TShredder::ItemRecord& into, const TShredder::ItemRecord& from);
void mergeRecord(TShredder::ItemRecord& into, TShredder::ItemRecord&& from);

// What a free-space wipe did, with what it could not reach or left alone.
struct WipeOutcome : ShredOutcome {
    FreeSpaceReport report;
};

// What every part of an operation is given.
struct ShredContext {
    const ShredSettings& settings;
    UserInterface& ui;
    const CancelToken& cancel;
    // Reused by every overwrite of the component.
    TShredBlock& passBuffer;
    // The operating system, as the component was given it: the parts reach
    // it through this one alone.
    platform::Os& os;
};

// A folder's files, counted before any of them is touched, and how far the
// shred of the folder has come: each file's progress window shows the
// folder's progress, not the file's alone.
struct FolderTally {
    std::int64_t files = 0;  // regular files the walk will overwrite
    std::int64_t work = 0;   // their bytes times the passes
    std::int64_t file = 0;   // the file at work, from 1
    std::int64_t workDone = 0;  // of `work`, by the files before this one
    std::optional<double> started;  // when the first file began (the window's clock)
};

// Where an entry to overwrite comes from.
enum class EntryOrigin {
    // Named by the user: a block device is written (and left in place), a
    // link is said to be one, what refusalOf refuses is refused.
    namedItem,
    // Met in a tree or made by a wipe: only a regular file is written, and
    // one with other names loses this name only.
    walked,
};

// What an overwrite is asked to do with one entry.
struct OverwriteRequest {
    // The entry as the user named it, for messages.
    std::string shown;
    EntryOrigin origin = EntryOrigin::walked;
    // Only the segment of the settings.
    bool segmentOnly = false;
    // No window of its own is shown.
    bool silent = false;
    // The file is overwritten and kept, under its name and length.
    bool keepFile = false;
    // The window of the operation this overwrite is part of, whose cancel
    // button cancels it too; may be null.
    const TKVXProgressDialog* parentDialog = nullptr;
    // The folder the entry is a file of, when it was counted; may be null.
    FolderTally* tally = nullptr;
    // Its number among the files of `tally`, from 1; 0: the tally's file.
    std::int64_t fileNumber = 0;
};

// What a folder being destroyed may still hold: only entries without
// content (what a shred run leaves), or anything (a free-space wipe's own
// fill files).
enum class FolderContent { emptyFilesOnly, anything };

}  // namespace nirvok
