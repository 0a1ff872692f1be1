// The entry remover: takes an overwritten file, or a folder and what it
// holds, off the disk's records: three renames, then a file emptied and
// stamped 1 January 1980, then removed. It writes no content.
#pragma once

#include <string>
#include <vector>

#include "engine/ShredContext.h"

namespace nirvok {

class EntryRemover {
public:
    explicit EntryRemover(const ShredContext& context) : context_(context) {}

    // Removes the item `path` names as TShredder's DeleteOverwritten says:
    // success when it is gone, failure (the reason noted) otherwise.
    ShredOutcome removePath(const std::string& path, FolderContent content);

    // Removes the entry `name` of `dir`, `shown` naming it in messages. A
    // folder is first checked whole and keeps its name when it cannot go; a
    // mount point is left alone. With `expected`, the entry must still be
    // that object (a file saved anew under the same name since it was
    // overwritten is left alone). `open`, when given, is the file already
    // open (the overwrite's), which is emptied and stamped through that
    // handle. Any exception on the way is a failure with its text as the
    // reason.
    ShredOutcome removeAt(const platform::Folder& dir, const std::string& name,
                          const std::string& shown, FolderContent content,
                          const platform::FileId* expected = nullptr,
                          platform::File* open = nullptr);

    // Renames, then empties and deletes, or removes a folder and what it
    // holds; `info` is what the entry was when it was checked.
    ShredOutcome destroyAt(const platform::Folder& dir, const std::string& name,
                           const std::string& shown, FolderContent content,
                           const platform::EntryInfo& info, platform::File* open = nullptr);

private:
    ShredResult removeEntry(const platform::Folder& dir, const std::string& name,
                            const std::string& shown, FolderContent content,
                            const platform::FileId* expected, platform::File* open,
                            ShredOutcome& out);
    ShredResult destroyEntry(const platform::Folder& dir, const std::string& name,
                             const std::string& shown, FolderContent content,
                             const platform::EntryInfo& info, platform::File* open,
                             ShredOutcome& out);
    // Opens and lists a folder about to be removed, giving its owner access
    // first; false (with the error noted) when it or an entry in it must
    // stay: a mount point, or, under emptyFilesOnly, a file holding data.
    bool openForRemoval(const platform::Folder& dir, const std::string& name,
                        const platform::EntryInfo& info, const std::string& shown,
                        FolderContent content, platform::Folder& folder,
                        std::vector<platform::DirEntry>& entries, ShredOutcome& out);
    // openForRemoval for the folder and every folder below it.
    bool folderMayGo(const platform::Folder& dir, const std::string& name,
                     const platform::EntryInfo& info, const std::string& shown,
                     FolderContent content, ShredOutcome& out);
    ShredResult removeFolder(const platform::Folder& dir, const std::string& name,
                             const platform::EntryInfo& info, const std::string& shown,
                             FolderContent content, ShredOutcome& out);

    // Its Os is the one every call of the remover goes through.
    const ShredContext& context_;
    // The operating system the component was given.
    platform::Os& os() const;
};

}  // namespace nirvok
