// TKVXDirIterator walks a folder tree one folder per call and hands back
// full folder paths, depth first: in normal order a folder comes before its
// subfolders, in reverse order after all of them (deepest first).
//
// It keeps an explicit stack of the folders on the current path, so a caller
// pulls one folder at a time and may change the file system between calls: a
// folder's subfolders are read once, when the walk enters it.
//
// Safety: every folder is opened relative to the handle of the folder that
// listed it, never through a link and never into another mount, and must be
// the very object that was listed; so the walk never leaves the tree it
// started in, however deep it is and whatever is swapped in meanwhile. A
// folder that cannot be entered or listed is kept as the walk's error().
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "sys/platform/Os.h"

namespace nirvok {

// The first folder a walk could not enter or list, and the system's reason.
struct WalkError {
    std::string path;
    std::error_code code;
    bool empty() const { return !code; }
};

class TKVXDirIterator {
public:
    // Walks through `os` (the process's default unless given).
    explicit TKVXDirIterator(platform::Os& os = platform::Os::defaultOs());
    TKVXDirIterator(const TKVXDirIterator&) = delete;
    TKVXDirIterator& operator=(const TKVXDirIterator&) = delete;

    // The start folder. Setting it stores the value and calls Reset.
    const std::string& Directory() const { return directory_; }
    void SetDirectory(std::string directory);

    // Name mask for the subfolders listed ("*.*" by default). The start folder
    // is never tested against it. Setting it stores the value and calls Reset.
    const std::string& DirMask() const { return dirMask_; }
    void SetDirMask(std::string mask);

    // False: normal order (pre-order); True: reverse order (post-order).
    // Does not reset the walk.
    bool ReverseFormat = false;
    // Stored only: the walk always returns the start folder.
    bool IncludeStartDir = true;
    // Also walk hidden (dot) and system subfolders and everything below them.
    // Off by default. Takes effect for folders listed after it is set.
    bool IncludeHiddenDirs = false;
    // When set, the start folder must be this very object (else it counts as
    // unreadable, with ESTALE), so that a second walk of a tree cannot be led
    // elsewhere by a folder on the start's path swapped in between.
    std::optional<platform::FileId> startId;
    // Give the user's own folders the owner's write and search bits as they
    // are entered, before they are listed (a folder about to be emptied).
    bool AddOwnerAccess = false;

    // Starts a walk at Directory. Reads nothing from the disk yet, so a start
    // folder that does not exist is still returned once.
    void Reset();

    // The next folder path without a trailing separator (the root "/" stays
    // as it is), or the empty string when the walk is over; after that it
    // keeps returning the empty string until Reset. A folder that cannot be
    // entered or listed is returned, counts as having no subfolders, and is
    // recorded in error() if it is the first.
    std::string Next();

    // The folder Next returned last, until the next call of Next or Reset:
    // its open handle (not open when it could not be entered), the handle of
    // the folder that holds it and its name there. The start folder's parent
    // is opened by its path; for a start named "/", "." or ".." it has none.
    const platform::Folder& folder() const;
    const platform::Folder& parentFolder() const;
    const std::string& name() const { return name_; }

    // The first folder that could not be entered or listed since Reset.
    const WalkError& error() const { return error_; }

    // In normal order, every entry of the folder Next returned last as its
    // listing told them (what was read of it when the listing failed), given
    // away once; none in reverse order, when the folder could not be
    // entered, or when it was taken. A walk of its files takes them from
    // here rather than listing the folder again.
    std::optional<std::vector<platform::DirEntry>> takeListing();

private:
    platform::Os& os_;
    struct Level {
        platform::Folder folder;  // open while the level lives
        std::vector<std::string> SubDirs;
        std::vector<platform::FileId> ids;  // identity of each subfolder as listed
        int CurrIdx = -1;
        std::string DirPath;
    };

    void pushListing(const std::string& path);
    void openStart(platform::Folder& out);
    void noteError(const std::string& path, std::error_code code);

    std::vector<Level> FLevels;  // the stack; back() is the top
    std::string directory_;
    std::string dirMask_ = "*.*";
    WalkError error_;
    // What Next returned last; the pointers stay valid until the next call.
    platform::Folder finished_;  // a folder returned in reverse order
    const platform::Folder* folder_ = nullptr;
    const platform::Folder* parent_ = nullptr;
    std::string name_;
    std::vector<platform::DirEntry> listing_;  // of the folder pushed last
    bool listed_ = false;                      // listing_ is that of folder_
};

}  // namespace nirvok
