// The overwriter: destroys the content of one entry in place, pass after
// pass under a progress window, and hands what all passes covered to the
// entry remover.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ShredContext.h"

namespace nirvok {

namespace detail {
class RequestWriter;
}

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

private:
    // What the overwrite of one entry found and did, step after step.
    struct EntryOverwrite;

    // Checks what the entry is, and that it may go (unless it is kept);
    // true when it has content to overwrite.
    bool classifyEntry(EntryOverwrite& e);
    void overwriteContent(EntryOverwrite& e, TKVXProgressDialog& dialog);
    void writeContent(EntryOverwrite& e, std::uint64_t size, TKVXProgressDialog& dialog);
    void closeKeptFile(EntryOverwrite& e);
    void putBackLength(EntryOverwrite& e);
    // A file of a tree with other names loses this name only.
    ShredResult unlinkOtherName(EntryOverwrite& e);
    ShredResult removeOverwritten(EntryOverwrite& e, ShredResult result);
    // The file's length before the passes, its length now, and whether what
    // was written within it must reach the disk before the file first grows
    // past it.
    struct Growth {
        std::uint64_t dataEnd = 0;
        std::uint64_t length = 0;
        bool flushFirst = false;
    };
    // Every pass over the runs `ranges`, each on the device before the next.
    // False when one failed (the error noted); raises EUserCancelled on
    // cancellation. `passesDone` counts the whole passes, and the record of
    // `out` gets them however the passes end, with the bytes of `ranges` and
    // `bytesLeft`, the file's data outside them. The file's own length is
    // written before the file grows, as `growth` says.
    bool writePasses(const platform::File& file, const std::string& path,
                     const std::vector<platform::ByteRange>& ranges, TKVXProgressDialog& dialog,
                     const TKVXProgressDialog* parentDialog, std::int32_t& passesDone,
                     std::uint64_t bytesLeft, Growth growth, ShredOutcome& out);
    // One pass over the runs `ranges` of the file, request after request.
    bool writePass(const platform::File& file, detail::RequestWriter& writer, const std::string& path,
                   const std::vector<platform::ByteRange>& ranges, std::int32_t pass,
                   TKVXProgressDialog& dialog, const TKVXProgressDialog* parentDialog,
                   std::int64_t& done, Growth& growth, ShredOutcome& out);
    // Reads the last pass back and compares it with the pass buffer.
    bool verifyLastPass(const platform::File& file, const std::string& path,
                        const std::vector<platform::ByteRange>& ranges, ShredOutcome& out);
    // Overwrites the values of the file's extended attributes, gets them to
    // the disk, then removes them.
    void scrubAttributes(const platform::Folder& dir, const platform::File& file);

    // Shows in the window, and tells OnItemProgress, how far the item has
    // come with `written` of the `toWrite` bytes this entry's passes write.
    void showWork(TKVXProgressDialog& dialog, std::int64_t written);
    // The window's caption during pass `pass` over `path`.
    std::string passCaption(std::int32_t pass, const std::string& path) const;

    const ShredContext& context_;
    // This entry's share of its item's work (its bytes times the passes),
    // the bytes its passes really write (whole blocks, holes left out), and
    // the folder it belongs to.
    std::int64_t entryWork_ = 0;
    std::int64_t toWrite_ = 0;
    FolderTally* tally_ = nullptr;
    // The operating system the component was given.
    platform::Os& os() const;
};

}  // namespace nirvok
