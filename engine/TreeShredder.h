// The tree shredder: destroys a listed item, a file through the
// overwriter, a folder file by file and then folder by folder, deepest
// first, or either through the external programs of the settings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ShredContext.h"

namespace nirvok {

struct WalkError;

class TreeShredder {
public:
    explicit TreeShredder(const ShredContext& context) : context_(context) {}

    // Destroys the item `path` names as TShredder's ShredItem says. Throws
    // EFormatError when an external-program pattern is malformed.
    ShredOutcome shredItem(const std::string& path, const ItemRequest& request);

    // Destroys the folder tree at `root` (`shown` names it in messages) as
    // TShredder's ShredFolder says. `beforeWalk`, when given, runs once the
    // folder passed its checks, before anything in it is touched. Throws
    // EFormatError when an external-program pattern is malformed.
    ShredOutcome shredFolder(const std::string& root, const std::string& shown,
                             const ItemRequest& request, const std::function<void()>& beforeWalk);

    // What shredItem of `path` would fail on before its first write, found
    // the way shredItem finds it and nothing touched: a failure with its
    // reason, else success. A folder something is mounted on fails too, as
    // its run ends: what it holds would go, the folder would stay.
    ShredOutcome checkItem(const std::string& path, const ItemRequest& request);

    // What shredItem or shredFolder had done when an exception left it (a
    // malformed pattern): the front keeps it as it keeps a finished one.
    ShredOutcome takeUnfinished();

private:
    // A tree's walks: every file overwritten, then the folders removed
    // deepest first, both walks bound to the start folder found once.
    struct TreeWalk;
    ShredResult walkFailed(const TreeWalk& walk, const WalkError& e, ShredOutcome& out);
    ShredResult shredTreeFiles(const TreeWalk& walk, const ItemRequest& request, FolderTally& tally,
                               ShredOutcome& out);
    ShredResult removeTreeFolders(const TreeWalk& walk, bool external, ShredOutcome& out);
    // The checks every item passes first, before anything is touched (also
    // by an external program): no NUL byte, not the root however it is
    // written, nothing the kernel stands for. Answers the path resolved (or
    // the system's reason it resolves to nothing); none, with the failure
    // in `out`, when the item is refused.
    std::optional<platform::Result<std::string>> admitItem(const std::string& path, ShredOutcome& out);
    ShredResult shredItemInto(const std::string& path, const ItemRequest& request,
                              ShredOutcome& out);
    ShredResult shredFolderInto(const std::string& root, const std::string& given,
                                const ItemRequest& request, const std::function<void()>& beforeWalk,
                                ShredOutcome& out);

    // The file system `path` lies on, as StorageFacts names it; empty when
    // it cannot be told.
    std::string fileSystemOf(const std::string& path) const;
    // Overwrites the names that entries removed from the folder `name` of
    // `parent` (`shown` in messages) left in its free slots, where
    // `fileSystem` keeps them there; a warning in `out` when it cannot.
    void overwriteRemovedNames(const platform::Folder& parent, const std::string& name,
                               const std::string& shown, const std::string& fileSystem,
                               const std::vector<std::size_t>& lengths, ShredOutcome& out);

    const ShredContext& context_;
    // The operating system the component was given.
    platform::Os& os() const;
    ShredOutcome unfinished_;
};

// The regular files below the folder `root` (whose identity is `start`)
// and their bytes, walked as a shred walks the tree: no link followed, no
// other file system entered, nothing read. `addOwnerAccess` opens up the
// user's own folders that refuse their listing, as a shred does.
ItemSize countTreeFiles(platform::Os& os, const std::string& root, const platform::FileId& start,
                        bool addOwnerAccess);

// Starts the external program of `pattern` on `path`, not waiting for it.
// Throws EFormatError when the pattern is malformed.
void startExternal(platform::Os& os, const std::string& pattern, const std::string& path);

}  // namespace nirvok
