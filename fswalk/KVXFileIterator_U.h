// TKVXFileIterator hands back, one per call, the full paths of the entries
// that match a mask in a start folder and, optionally, in every folder below
// it. It reads one folder at a time and takes the folders from a
// TKVXDirIterator in normal order, so a folder's entries come before those of
// its subfolders. The caller may rename or delete each returned entry before
// asking for the next one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fswalk/KVXDirIterator_U.h"

namespace nirvok {

class TKVXFileIterator {
public:
    // Walks through `os` (the process's default unless given).
    explicit TKVXFileIterator(platform::Os& os = platform::Os::defaultOs());
    TKVXFileIterator(const TKVXFileIterator&) = delete;
    TKVXFileIterator& operator=(const TKVXFileIterator&) = delete;

    // The start folder ("." by default). Setting it stores the value and
    // calls Reset.
    const std::string& Directory() const { return directory_; }
    void SetDirectory(std::string directory);

    // Name mask of the entries returned ("*.*" by default). A folder part in
    // the value ("docs/*.txt") becomes the Directory; the name part becomes
    // the mask. Then the walk is reset.
    const std::string& FileMask() const { return fileMask_; }
    void SetFileMask(const std::string& mask);

    // Sort each folder's names case-insensitively by the locale's collation.
    // Applies at once to the names already read (the position stays).
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);

    // Plain settings: they take effect from the next folder read or the next
    // Next. Callers set them and then call Reset.
    bool RecurseSubDirs = false;      // also the entries of every folder below
    bool OmitStartDirPrefix = false;  // paths relative to Directory
    bool IncludeDirNames = false;     // return subfolder entries too
    // Also walk hidden (dot) and system subfolders; used on the next Reset.
    bool IncludeHiddenDirs = false;
    // The identity the start folder must have, and whether the owner's
    // access is added to folders (see TKVXDirIterator); used on the next Reset.
    std::optional<platform::FileId> startId;
    bool AddOwnerAccess = false;

    // Restarts the walk at Directory and reads the start folder.
    void Reset();

    // The next entry's path, or the empty string when none is left (and
    // again on every call until Reset). A folder that cannot be entered or
    // read gives no entries and is recorded in error(); the walk goes on.
    std::string Next();

    // The entry Next returned last, until the next call of Next or Reset:
    // the handle of the folder that holds it and its name there. Callers act
    // on the entry through these, never through the path.
    const platform::Folder& currentFolder() const;
    const std::string& currentName() const;
    // True when the entry Next returned last is the last of its folder: the
    // next call leaves the folder, and its handle may go with it.
    bool lastInFolder() const { return FCurrIdx >= FFiles.size(); }
    // What the folder's listing told of that entry (lstat when the folder
    // was read): enough to choose what to do with it, while whatever acts on
    // it looks again.
    const platform::EntryInfo& currentInfo() const;

    // The first folder that could not be entered or read since Reset.
    const WalkError& error() const;

private:
    platform::Os& os_;
    void readFolder(const std::string& folder, const platform::Folder& handle);
    void sortFiles();

    std::string FCurrDir;
    std::vector<std::string> FFiles;
    std::vector<platform::EntryInfo> FInfos;  // of FFiles, as listed
    std::size_t FCurrIdx = 0;
    TKVXDirIterator FDirIterator;
    const platform::Folder* folder_ = nullptr;  // the handle of FCurrDir
    WalkError error_;

    std::string directory_ = ".";
    std::string fileMask_ = "*.*";
    bool sorted_ = false;
};

}  // namespace nirvok
