// TKVXDirIterator walks a folder tree one folder per call and hands back
// full folder paths, depth first: in normal order a folder comes before its
// subfolders, in reverse order after all of them (deepest first).
//
// It keeps an explicit stack of the folders on the current path, so a caller
// pulls one folder at a time and may change the file system between calls: a
// folder's subfolders are read once, when the walk enters it.
//
// Safety: a symbolic link is never a folder, and a folder that is the root of
// another mount is not entered, so the walk never leaves the file system it
// started on. A folder swapped for another object between being listed and
// being entered is treated as unreadable.
#pragma once

#include <string>
#include <vector>

#include "sys/platform/Platform.h"

namespace nirvok {

class TKVXDirIterator {
public:
    TKVXDirIterator();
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

    // Starts a walk at Directory. Reads nothing from the disk yet, so a start
    // folder that does not exist is still returned once.
    void Reset();

    // The next folder path without a trailing separator (the root "/" stays
    // as it is), or the empty string when the walk is over; after that it
    // keeps returning the empty string until Reset. A folder that cannot be
    // listed is returned and counts as having no subfolders.
    std::string Next();

private:
    struct Level {
        std::vector<std::string> SubDirs;
        std::vector<platform::FileId> ids;  // identity of each subfolder as listed
        int CurrIdx = -1;
        std::string DirPath;
    };

    void pushListing(const std::string& folder, const platform::FileId* expected);

    std::vector<Level> FLevels;  // the stack; back() is the top
    std::string directory_;
    std::string dirMask_ = "*.*";
};

}  // namespace nirvok
