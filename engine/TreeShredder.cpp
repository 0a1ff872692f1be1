// The tree shredder: listed items, folder trees and the external programs.
#include "engine/TreeShredder.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "engine/EntryRemover.h"
#include "engine/NameSlots.h"
#include "engine/RootPolicy.h"
#include "engine/Overwriter.h"
#include "engine/ShredderInternal.h"
#include "fswalk/KVXDirIterator_U.h"
#include "fswalk/KVXFileIterator_U.h"
#include "sys/KVXGeneral.h"
#include "sys/FileAttributes.h"
#include "sys/platform/Os.h"

namespace nirvok {

platform::Os& TreeShredder::os() const { return context_.os; }

namespace pf = platform;

ShredOutcome TreeShredder::shredItem(const std::string& path, const ItemRequest& request) {
    ShredOutcome out;
    try {
        out.result = shredItemInto(path, request, out);
    } catch (...) {
        unfinished_ = std::move(out);
        throw;
    }
    return out;
}

ShredOutcome TreeShredder::shredFolder(const std::string& root, const std::string& shown,
                                      const ItemRequest& request,
                                      const std::function<void()>& beforeWalk) {
    ShredOutcome out;
    try {
        out.result = shredFolderInto(root, shown, request, beforeWalk, out);
    } catch (...) {
        unfinished_ = std::move(out);
        throw;
    }
    return out;
}

ShredOutcome TreeShredder::takeUnfinished() { return std::exchange(unfinished_, {}); }

std::optional<pf::Result<std::string>> TreeShredder::admitItem(const std::string& path, ShredOutcome& out) {
    // The system would take the path only up to a NUL byte: another item.
    if (path.find('\0') != std::string::npos) {
        out.fail(path, "a path cannot hold a NUL byte", pf::systemError(std::errc::invalid_argument));
        return std::nullopt;
    }
    // Resolved once here: later steps open the parent of this canonical
    // path (it holds no link) and work from handles; a tree's start folder is
    // pinned by its identity, so that no later look can see another tree.
    auto resolved = os().resolveItemPath(path);
    if (const RootRefusal refusal =
            rootRefusal(path, {resolved ? std::optional<std::string>(*resolved) : std::nullopt, std::nullopt});
        refusal != RootRefusal::none) {
        out.fail(path, rootRefusalText(refusal), {});
        return std::nullopt;
    }
    if (const std::string refusal = detail::refusalOf(os(), resolved ? *resolved : path); !refusal.empty()) {
        out.fail(path, refusal, {});
        return std::nullopt;
    }
    return resolved;
}

namespace {

// The file systems the kernel itself writes out whole for syncfs. A FUSE
// driver (the NTFS, exFAT and FAT ones here) need not hear of a syncfs at
// all, so there every file is flushed on its own.
bool syncfsWritesEverything(std::string_view fileSystem) {
    for (const std::string_view known : {"ext4", "xfs", "btrfs", "f2fs", "tmpfs", "ramfs"}) {
        if (fileSystem == known) {
            return true;
        }
    }
    return false;
}

// A file at most this long is overwritten in a batch with others of its
// folder; a batch holds at most kBatchFiles files and kBatchBytes of their
// data, so that a pass over it stays short and its files stay open only
// briefly.
constexpr std::uint64_t kSmallFileBytes = 64 * 1024;
constexpr std::size_t kBatchFiles = 64;
constexpr std::uint64_t kBatchBytes = 4 * 1024 * 1024;
// A batch whose passes took longer than this (a slow device, many passes)
// makes the next one half as large, and a quick one lets it grow back: a
// cancel then finds few files half done, however slow the disk.
constexpr std::chrono::milliseconds kBatchTime{2000};

const char kMountPointNamed[] = "is a mount point: its content was destroyed, the folder itself stays";

// On FAT and exFAT an entry that kept its name through the renames is spoken
// for by the fill of its folder's free entries (a tree's own folders as
// they go, the item's folder once the run is over): its name is overwritten
// there, or the fill's own warning says that names may remain.
void dropNamesOverwritten(ShredOutcome& out) {
    std::erase_if(out.warnings, [](const ShredError& w) { return w.action == detail::kNameMayStay; });
}

}  // namespace

ShredResult TreeShredder::shredItemInto(const std::string& path, const ItemRequest& request,
                                        ShredOutcome& out) {
    const auto admitted = admitItem(path, out);
    if (!admitted) {
        return ShredResult::failure;
    }
    const pf::Result<std::string>& resolved = *admitted;
    const std::string item = resolved ? *resolved : path;
    const std::uint32_t attributes = getFileAttributes(item, os());
    const auto clearAttributes = [&] {
        if (attributes != attr::kInvalid) {
            (void)setFileAttributes(
                item, attributes & ~(attr::kReadOnly | attr::kHidden | attr::kSystem), os());
        }
    };
    // A path that names nothing reports every bit set, and takes this branch.
    if ((attributes & attr::kDirectory) != 0) {
        return shredFolderInto(item, path, request, clearAttributes, out);
    }
    const std::string shortPath = ToShortPath(item, os());
    if (context_.settings.internalFiles) {
        // Looked at while the file is still there to be looked at.
        const std::string fileSystem = request.keepFile || !resolved ? std::string() : fileSystemOf(item);
        // The overwrite clears a file's read-only attribute itself, and puts
        // it back when the file cannot be opened. A block device is
        // overwritten only when it is itself the item.
        ShredOutcome overwrite =
            Overwriter(context_).overwritePath(resolved ? shortPath : path,
                                               {.shown = path,
                                                .origin = EntryOrigin::namedItem,
                                                .segmentOnly = request.segmentOnly,
                                                .silent = request.silent,
                                                .keepFile = request.keepFile});
        const ShredResult result = overwrite.result;
        out.absorb(std::move(overwrite));
        // Its name is overwritten with the others removed from its folder
        // once the run is over (FreeEntryFill).
        if (result == ShredResult::success && keepsNamesInFreeSlots(fileSystem)) {
            dropNamesOverwritten(out);
        }
        return result;
    }
    clearAttributes();
    startExternal(os(), context_.settings.extFileExe, shortPath);
    return ShredResult::success;
}



ShredOutcome TreeShredder::checkItem(const std::string& path, const ItemRequest& request) {
    ShredOutcome out;
    out.result = ShredResult::failure;
    const auto admitted = admitItem(path, out);
    if (!admitted) {
        return out;
    }
    const pf::Result<std::string>& resolved = *admitted;
    if (!resolved) {
        out.fail(path, "cannot open", resolved.error());
        return out;
    }
    pf::Folder parent;
    std::string name;
    pf::EntryInfo info;
    std::error_code ec = os().openParentOf(*resolved, parent, name);
    if (!ec) {
        ec = parent.statAt(name, info);
    }
    if (ec) {
        out.fail(path, "cannot open", ec);
        return out;
    }
    if (const std::string refusal = detail::refusalOf(parent, name, info); !refusal.empty()) {
        out.fail(path, refusal, {});
        return out;
    }
    if (info.type == pf::EntryType::directory) {
        if (info.mountRoot) {
            out.fail(path, kMountPointNamed, {});
            return out;
        }
        if (!detail::mayRemove(parent, info, path, out)) {
            return out;
        }
    } else if (info.mountRoot) {
        detail::leaveMountPoint(out, path);
        return out;
    } else if (info.type == pf::EntryType::blockDevice) {
        if (const auto refusal = detail::deviceRefusal(os(), info.deviceNumber, {})) {
            out.fail(path, refusal->action, refusal->code);
            return out;
        }
    } else if (!request.keepFile && !detail::mayRemove(parent, info, path, out)) {
        return out;
    }
    if (info.type == pf::EntryType::regular) {
        // Opened for writing and closed at once, nothing written: an
        // immutable or append-only file refuses here (EPERM) as it would
        // refuse the run's first pass. Mode bits are left to the run, which
        // lifts a read-only one itself before it opens the file.
        pf::File file;
        const std::error_code opened =
            parent.openFileAt(name, pf::FileOpening{.expected = &info.id, .writeThrough = false}, file);
        if (opened == std::errc::operation_not_permitted) {
            out.fail(path, "cannot open for writing", opened);
            return out;
        }
        if (!opened) {
            (void)file.close();
        }
    }
    out.result = ShredResult::success;
    return out;
}

struct TreeShredder::TreeWalk {
    std::string root;   // where the walk's paths begin
    std::string shown;  // the tree as the user named it
    pf::FileId start;
    // The start folder is a mount point: the volume named, whose content
    // goes while the folder stays.
    bool mountPoint = false;
    // The file system of the tree, where removed names stay in free slots
    // (FAT, exFAT); empty elsewhere.
    std::string namesInFreeSlots = {};
    // How a batch of its small files gets each pass to the device.
    BatchFlush flush = BatchFlush::eachFile;
    // The UTF-16 lengths of the names removed from each folder of the tree,
    // by its identity: what its free slots are filled for before it goes.
    mutable std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> removedNames = {};
    void noteRemoved(const pf::FileId& folder, const std::string& name) const {
        if (!namesInFreeSlots.empty()) {
            removedNames[{folder.device, folder.inode}].push_back(utf16Length(name));
        }
    }
    std::string display(const std::string& path) const;
    // Both walks stay in this very tree, see inside dot-folders, and open
    // up the user's own folders to remove what they hold.
    template <typename Walker>
    void bind(Walker& walker) const {
        walker.startId = start;
        walker.IncludeHiddenDirs = true;
        walker.AddOwnerAccess = true;
    }
};

ShredResult TreeShredder::shredFolderInto(const std::string& root, const std::string& given,
                                          const ItemRequest& request,
                                          const std::function<void()>& beforeWalk,
                                          ShredOutcome& out) {
    const ShredSettings& settings = context_.settings;
    const bool external = !settings.internalFiles && !settings.extDirExe.empty();
    if (external && !settings.extFilesThenDir) {
        if (beforeWalk) {
            beforeWalk();
        }
        startExternal(os(), settings.extDirExe, ToShortPath(given, os()));
        return ShredResult::success;
    }
    if (root.empty()) {
        return ShredResult::success;  // nothing named: nothing to walk
    }
    // The start folder is opened once: it must not be the root of the
    // system, and both walks must find this very folder, so that nothing
    // swapped on its path meanwhile can lead them elsewhere.
    pf::Folder parent;
    pf::Folder start;
    std::string name;
    const bool rootPath = pf::isRootPath(root);
    std::error_code ec = rootPath ? std::error_code() : os().openParentOf(root, parent, name);
    if (!ec && !rootPath) {
        ec = parent.openAt(name, start, nullptr, pf::OtherFileSystem::allowed);
    }
    if (const RootRefusal refusal = rootRefusal(
            root, {root, rootPath || ec ? std::nullopt : std::optional<bool>(os().isSystemRoot(start.id()))});
        refusal == RootRefusal::rootFolder) {
        out.fail(given, rootRefusalText(refusal), {});
        return ShredResult::failure;
    }
    if (ec) {
        out.fail(given, "cannot open", ec);
        return ShredResult::failure;
    }
    // Before anything in it is touched: a folder named that is never
    // shredded, or that this user could not remove in the end. A folder
    // something is mounted on is never removed: what it holds is the volume
    // named, and goes.
    pf::EntryInfo info;
    ec = parent.statAt(name, info);
    if (!ec && info.id != start.id()) {
        ec = pf::staleEntryError();  // another folder took its name meanwhile
    }
    if (ec) {
        out.fail(given, "cannot open", ec);
        return ShredResult::failure;
    }
    if (const std::string refusal = detail::refusalOf(parent, name, info); !refusal.empty()) {
        out.fail(given, refusal, {});
        return ShredResult::failure;
    }
    if (!info.mountRoot && !detail::mayRemove(parent, info, given, out)) {
        return ShredResult::failure;
    }
    if (beforeWalk) {
        beforeWalk();
    }
    TreeWalk walk{root, pf::trimTrailingSeparators(given), start.id(), info.mountRoot};
    if (settings.internalFiles && !external) {
        std::string fileSystem = fileSystemOf(root);
        if (syncfsWritesEverything(fileSystem)) {
            walk.flush = BatchFlush::fileSystem;
        }
        if (keepsNamesInFreeSlots(fileSystem)) {
            walk.namesInFreeSlots = std::move(fileSystem);
        }
    }
    // Counted first, so that the windows show the way through the folder
    // from its first file on.
    FolderTally tally;
    if (settings.internalFiles) {
        const ItemSize size = countTreeFiles(os(), root, start.id(), true);
        tally.files = size.files;
        tally.work = size.bytes * settings.passCount;
    }
    const ShredResult files = shredTreeFiles(walk, request, tally, out);
    const ShredResult result = files == ShredResult::success ? removeTreeFolders(walk, external, out) : files;
    if (result == ShredResult::success && !walk.mountPoint && !walk.namesInFreeSlots.empty()) {
        dropNamesOverwritten(out);
    }
    return result;
}

std::string TreeShredder::TreeWalk::display(const std::string& path) const {
    // Paths of the walk begin with `root`; messages name them from `shown`.
    return path.size() >= root.size() ? shown + path.substr(root.size()) : path;
}

ShredResult TreeShredder::walkFailed(const TreeWalk& walk, const WalkError& e, ShredOutcome& out) {
    out.fail(walk.display(e.path), e.path == walk.root ? "cannot open" : "cannot read the folder", e.code);
    return ShredResult::failure;
}

ItemSize countTreeFiles(pf::Os& os, const std::string& root, const pf::FileId& start,
                        bool addOwnerAccess) {
    // The walk of shredTreeFiles, with a look at each file and nothing read.
    TKVXFileIterator files(os);
    files.startId = start;
    files.IncludeHiddenDirs = true;
    files.AddOwnerAccess = addOwnerAccess;
    files.RecurseSubDirs = true;
    files.IncludeDirNames = false;
    files.SetDirectory(root);  // and reads it: each folder is listed once
    ItemSize size;
    for (std::string file = files.Next(); !file.empty(); file = files.Next()) {
        // As the listing told it: a count, nothing is done with the file.
        const pf::EntryInfo& info = files.currentInfo();
        if (info.type == pf::EntryType::regular && !info.mountRoot) {
            ++size.files;
            size.bytes += static_cast<std::int64_t>(info.size);
        }
    }
    return size;
}

ShredResult TreeShredder::shredTreeFiles(const TreeWalk& walk, const ItemRequest& request,
                                         FolderTally& tally, ShredOutcome& out) {
    TKVXFileIterator files(os());
    walk.bind(files);
    files.SetDirectory(walk.root);
    files.RecurseSubDirs = true;
    files.IncludeDirNames = false;
    files.OmitStartDirPrefix = false;
    files.Reset();
    // Small files of the folder at work, overwritten together once the
    // batch is full or the folder's last entry was met, while the walk still
    // holds the folder open.
    std::vector<BatchEntry> batch;
    std::uint64_t batchBytes = 0;
    std::size_t batchFiles = kBatchFiles;
    const auto runBatch = [&] {
        ShredResult result = ShredResult::success;
        if (batch.empty()) {
            return result;
        }
        const auto started = std::chrono::steady_clock::now();
        std::vector<ShredOutcome> outcomes =
            Overwriter(context_).overwriteBatch(files.currentFolder(), batch, walk.flush);
        const auto took = std::chrono::steady_clock::now() - started;
        if (took > kBatchTime) {
            batchFiles = std::max<std::size_t>(1, batchFiles / 2);
        } else if (took < kBatchTime / 4) {
            batchFiles = std::min(kBatchFiles, batchFiles * 2);
        }
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i].result == ShredResult::success) {
                walk.noteRemoved(files.currentFolder().id(), batch[i].name);
            } else if (result == ShredResult::success) {
                result = outcomes[i].result;
            }
            out.absorb(std::move(outcomes[i]));
        }
        batch.clear();
        batchBytes = 0;
        return result;
    };
    for (std::string file = files.Next();; file = files.Next()) {
        if (!files.error().empty()) {
            return walkFailed(walk, files.error(), out);
        }
        if (file.empty()) {
            return ShredResult::success;
        }
        // A file bind mounted in the tree is another's: left alone, as a
        // folder mounted in it is, and the walk goes on; the folders holding
        // it stay.
        // As the listing told it, a moment ago: it chooses the way the entry
        // goes, and the overwrite looks at the entry again before it acts.
        const pf::EntryInfo& info = files.currentInfo();
        ShredResult result = ShredResult::success;
        if (info.mountRoot) {
            detail::leaveMountPoint(out, walk.display(file));
        } else if (context_.settings.internalFiles) {
            if (info.type == pf::EntryType::regular) {
                ++tally.file;  // only what was counted
            }
            OverwriteRequest overwrite{.shown = walk.display(file),
                                       .origin = EntryOrigin::walked,
                                       .silent = request.silent,
                                       .tally = &tally,
                                       .fileNumber = tally.file};
            // A file with other names goes its own way (only its name is
            // removed), and a large one has passes long enough on its own.
            if (info.type == pf::EntryType::regular && info.links == 1 &&
                info.size <= kSmallFileBytes) {
                batch.push_back({files.currentName(), std::move(overwrite)});
                batchBytes += info.size;
            } else {
                result = runBatch();
                if (result == ShredResult::success) {
                    ShredOutcome one = Overwriter(context_).overwriteAt(files.currentFolder(),
                                                                        files.currentName(), overwrite);
                    result = one.result;
                    out.absorb(std::move(one));
                    if (result == ShredResult::success) {
                        walk.noteRemoved(files.currentFolder().id(), files.currentName());
                    }
                }
            }
        } else {
            startExternal(os(), context_.settings.extFileExe, file);
        }
        if (result == ShredResult::success &&
            (files.lastInFolder() || batch.size() >= batchFiles || batchBytes >= kBatchBytes)) {
            result = runBatch();
        }
        if (result != ShredResult::success) {
            return result;
        }
    }
}

ShredResult TreeShredder::removeTreeFolders(const TreeWalk& walk, bool external,
                                            ShredOutcome& out) {
    ShredResult result = ShredResult::success;
    TKVXDirIterator folders(os());
    walk.bind(folders);
    folders.ReverseFormat = true;
    folders.IncludeStartDir = true;
    folders.SetDirectory(walk.root);
    for (std::string folder = folders.Next(); !folder.empty(); folder = folders.Next()) {
        if (!folders.error().empty()) {
            return walkFailed(walk, folders.error(), out);
        }
        if (external) {
            startExternal(os(), context_.settings.extDirExe, ToShortPath(folder, os()));
            continue;
        }
        const pf::FileId walked = folders.folder().id();
        // Filled before the folder goes, and the root of a volume named too,
        // which stays.
        if (!walk.namesInFreeSlots.empty() && folders.folder().isOpen()) {
            const auto found = walk.removedNames.find({walked.device, walked.inode});
            if (found != walk.removedNames.end()) {
                overwriteRemovedNames(folders.parentFolder(), folders.name(), walk.display(folder),
                                      walk.namesInFreeSlots, found->second, out);
            }
        }
        if (walk.mountPoint && folders.folder().isOpen() && walked == walk.start) {
            out.fail(walk.shown, kMountPointNamed, {});
            return ShredResult::failure;
        }
        ShredOutcome removed = EntryRemover(context_).removeAt(
            folders.parentFolder(), folders.name(), walk.display(folder), FolderContent::emptyFilesOnly,
            folders.folder().isOpen() ? &walked : nullptr);
        result = removed.result;
        out.absorb(std::move(removed));
        if (result == ShredResult::success) {
            walk.noteRemoved(folders.parentFolder().id(), folders.name());
        }
        // The folders above one that stays cannot go either: they keep their
        // names.
        if (result != ShredResult::success) {
            break;
        }
    }
    return result;
}

std::string TreeShredder::fileSystemOf(const std::string& path) const {
    const auto facts = os().storageFacts(path);
    return facts ? facts->fileSystem : std::string();
}

void TreeShredder::overwriteRemovedNames(const pf::Folder& parent, const std::string& name,
                                         const std::string& shown, const std::string& fileSystem,
                                         const std::vector<std::size_t>& lengths, ShredOutcome& out) {
    // The item is destroyed whatever happens here: a name that may remain is
    // a warning, not a failure.
    const NameSlotsResult filled = NameSlots(os(), context_.cancel, fileSystem).overwriteRemoved(parent, name, lengths);
    if (filled.error) {
        out.warn(shown, kNamesMayRemain);
    }
}

void startExternal(pf::Os& os, const std::string& pattern, const std::string& path) {
    const std::vector<std::string> argv = formatCommand(pattern, path);
    if (!argv.empty()) {
        // The outcome is not examined: the program is not waited for.
        (void)os.startProgram(argv);
    }
}

}  // namespace nirvok
