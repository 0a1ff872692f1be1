// Removing overwritten items, folder trees and external programs.
#include <cctype>
#include <cerrno>

#include "engine/RootPolicy.h"
#include "engine/Shredder.h"
#include "engine/ShredderInternal.h"
#include "fswalk/KVXDirIterator_U.h"
#include "fswalk/KVXFileIterator_U.h"
#include "sys/FileAttributes.h"
#include "sys/KVXGeneral.h"
#include "sys/platform/Os.h"

namespace nirvok {

namespace pf = platform;

namespace {

// The candidate loop of RandomFileName: scrambles the name again until
// `taken` says no file has it, and gives up (the empty string) after five
// candidates that were taken. Every character but the last dot becomes a
// random capital, drawn from the end of the name towards its start.
template <typename Taken>
std::string randomName(std::string candidate, Taken taken) {
    for (int attempts = 0; !candidate.empty() && attempts < 5; ++attempts) {
        bool keptDot = false;
        for (std::size_t i = candidate.size(); i-- > 0;) {
            if (candidate[i] == '.' && !keptDot) {
                keptDot = true;  // the last dot stays where it is
                continue;
            }
            candidate[i] = static_cast<char>('A' + RandomInt(26));
        }
        if (!taken(candidate)) {
            return candidate;
        }
    }
    return {};
}

// True when `name` in `dir` is an entry that is not a folder.
bool fileExistsIn(const pf::Folder& dir, const std::string& name) {
    pf::EntryInfo info;
    return !dir.statAt(name, info) && info.type != pf::EntryType::directory;
}

}  // namespace

std::string TShredder::RandomFileName(const std::string& folder, const std::string& name) {
    return randomName(name, [&](const std::string& c) { return pf::Os::defaultOs().fileExists(folder + c); });
}

ShredResult TShredder::DeleteOverwritten(const std::string& item) {
    return destroyPath(item, FolderContent::emptyFilesOnly);
}

ShredResult TShredder::destroyPath(const std::string& path, FolderContent content) {
    pf::Folder dir;
    std::string name;
    if (const std::error_code ec = os().openParentOf(path, dir, name)) {
        noteError(path, "cannot delete", ec);
        return ShredResult::failure;
    }
    return deleteEntry(dir, name, path, content);
}

std::string detail::renameAway(const pf::Folder& dir, std::string name) {
    const std::string random =
        randomName(name, [&](const std::string& c) { return fileExistsIn(dir, c); });
    if (!random.empty() && !dir.renameAtNoReplace(name, random)) {
        name = random;
    }
    std::string target = name;
    if (osVersionInfo().ntPlatform) {
        for (char c = 'a'; c <= 'z'; ++c) {
            if (!fileExistsIn(dir, std::string(1, c))) {
                target = std::string(1, c);
                break;
            }
        }
        // Relative to the folder, the long name always fits: no whole path
        // limit applies.
        if (dir.renameAtNoReplace(name, kLongName)) {
            target = name;  // the chosen letter is dropped
        } else if (dir.renameAtNoReplace(kLongName, target)) {
            target = kLongName;
        }
    }
    return target;
}

ShredResult TShredder::deleteEntry(const pf::Folder& dir, const std::string& name,
                                   const std::string& shown, FolderContent content,
                                   const pf::FileId* expected, pf::File* open) {
    try {
        pf::EntryInfo info;
        if (const std::error_code ec = dir.statAt(name, info)) {
            noteError(shown, "cannot delete", ec);
            return ShredResult::failure;
        }
        if (expected != nullptr && info.id != *expected) {
            noteError(shown, "changed while being shredded, left alone", pf::staleEntryError());
            return ShredResult::failure;
        }
        if (info.mountRoot) {
            leaveMountPoint(shown);  // never entered, renamed, emptied or removed
            return ShredResult::failure;
        }
        // A folder that cannot go keeps its name and all it holds.
        if (info.type == pf::EntryType::directory &&
            !folderMayGo(dir, name, info, shown, content)) {
            return ShredResult::failure;
        }
        return destroyEntry(dir, name, shown, content, info, open);
    } catch (...) {
        return ShredResult::failure;
    }
}

ShredResult TShredder::destroyEntry(const pf::Folder& dir, const std::string& name,
                                    const std::string& shown, FolderContent content,
                                    const pf::EntryInfo& info, pf::File* open) {
    const std::string target = detail::renameAway(dir, name);
    pf::EntryInfo now;
    std::error_code ec = dir.statAt(target, now);
    if (!ec && now.id != info.id) {
        ec = pf::staleEntryError();  // another entry took its place during the renames
    }
    if (ec) {
        noteError(shown, "cannot delete", ec);
        return ShredResult::failure;
    }
    if (now.mountRoot) {
        leaveMountPoint(shown);  // mounted on the name since it was checked
        return ShredResult::failure;
    }
    if (now.type == pf::EntryType::directory) {
        return removeFolder(dir, target, now, shown, content);
    }
    pf::File reopened;
    pf::File& file = open != nullptr && open->isOpen() ? *open : reopened;
    if (file.isOpen() || !dir.openFileAt(target, false, file, &now.id)) {
        (void)file.truncate(0);
        (void)SetFileDosDate(file, kDosDate1Jan1980);
        (void)file.close();
    }
    if (const std::error_code removed = dir.unlinkAt(target)) {
        noteError(shown, "cannot delete", removed);
        return ShredResult::failure;
    }
    return ShredResult::success;
}

bool TShredder::openForRemoval(const pf::Folder& dir, const std::string& name,
                               const pf::EntryInfo& info, const std::string& shown,
                               FolderContent content, pf::Folder& folder,
                               std::vector<pf::DirEntry>& entries) {
    if (info.mountRoot) {
        // The root of another mount: never entered, never removed.
        leaveMountPoint(shown);
        return false;
    }
    if (const std::error_code ec = dir.openAt(name, folder, &info.id)) {
        noteError(shown, "cannot open the folder", ec);
        return false;
    }
    (void)folder.addOwnerAccess();
    if (const std::error_code ec = folder.list(entries)) {
        noteError(shown, "cannot read the folder", ec);
        return false;
    }
    for (const pf::DirEntry& e : entries) {
        // A file bind mounted here as well as a folder: what the mount
        // holds is another's, and the folder holding it stays.
        if (e.info.mountRoot) {
            leaveMountPoint(pf::joinPath(shown, e.name));
            return false;
        }
        // Data still here was not overwritten by this run: removing it would
        // leave it readable on the disk.
        if (content == FolderContent::emptyFilesOnly && e.info.type == pf::EntryType::regular &&
            e.info.size > 0) {
            noteError(pf::joinPath(shown, e.name), "not overwritten, so not removed", {});
            return false;
        }
    }
    return true;
}

bool TShredder::folderMayGo(const pf::Folder& dir, const std::string& name,
                            const pf::EntryInfo& info, const std::string& shown,
                            FolderContent content) {
    pf::Folder folder;
    std::vector<pf::DirEntry> entries;
    if (!openForRemoval(dir, name, info, shown, content, folder, entries)) {
        return false;
    }
    for (const pf::DirEntry& e : entries) {
        if (e.info.type == pf::EntryType::directory &&
            !folderMayGo(folder, e.name, e.info, pf::joinPath(shown, e.name), content)) {
            return false;
        }
    }
    return true;
}

ShredResult TShredder::removeFolder(const pf::Folder& dir, const std::string& name,
                                    const pf::EntryInfo& info, const std::string& shown,
                                    FolderContent content) {
    // Checked once more, as the folder may have changed since it was checked.
    pf::Folder folder;
    std::vector<pf::DirEntry> entries;
    if (!openForRemoval(dir, name, info, shown, content, folder, entries)) {
        return ShredResult::failure;
    }
    for (const pf::DirEntry& e : entries) {
        const ShredResult r =
            destroyEntry(folder, e.name, pf::joinPath(shown, e.name), content, e.info);
        if (r != ShredResult::success) {
            return r;
        }
    }
    // Flush the whole file system, not just the folder: on ext4 an fsync
    // leaves the emptied folder block in the journal only, and the freed
    // block at home would keep the old names.
    (void)folder.flushFileSystem();
    if (const std::error_code ec = dir.rmdirAt(name)) {
        noteError(shown, "cannot remove the folder", ec);
        return ShredResult::failure;
    }
    return ShredResult::success;
}

ShredResult TShredder::ShredFolder(const std::string& path, bool silent) {
    const auto resolved = os().resolveItemPath(path);
    return shredFolder(resolved ? *resolved : path, path, silent, {});
}

struct TShredder::TreeWalk {
    std::string root;   // where the walk's paths begin
    std::string shown;  // the tree as the user named it
    pf::FileId start;
    std::string display(const std::string& path) const;
    // Both walks stay in this very tree, see inside dot-folders, and open
    // up the user's own folders to remove what they hold.
    template <typename Walker>
    void bind(Walker& walker) const {
        walker.StartId = start;
        walker.IncludeHiddenDirs = true;
        walker.AddOwnerAccess = true;
    }
};

ShredResult TShredder::shredFolder(const std::string& root, const std::string& given, bool silent,
                                   const std::function<void()>& beforeWalk) {
    const bool external = !FileDirUseInt && !ExtDirExe.empty();
    if (external && !ExtShredFilesThenDir) {
        if (beforeWalk) {
            beforeWalk();
        }
        startExternal(ExtDirExe, ToShortPath(given));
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
    std::error_code ec = root == "/" ? std::error_code() : os().openParentOf(root, parent, name);
    if (!ec && root != "/") {
        ec = parent.openAt(name, start, nullptr, true);
    }
    if (const RootRefusal refusal = rootRefusal(
            root, {root, root == "/" || ec ? std::nullopt : std::optional<bool>(os().isSystemRoot(start.id()))});
        refusal == RootRefusal::rootFolder) {
        noteError(given, rootRefusalText(refusal), {});
        return ShredResult::failure;
    }
    if (ec) {
        noteError(given, "cannot open", ec);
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
        noteError(given, "cannot open", ec);
        return ShredResult::failure;
    }
    if (const std::string refusal = detail::refusalOf(parent, name, info); !refusal.empty()) {
        noteError(given, refusal, {});
        return ShredResult::failure;
    }
    if (!info.mountRoot && !mayRemove(parent, info, given)) {
        return ShredResult::failure;
    }
    if (beforeWalk) {
        beforeWalk();
    }
    const TreeWalk walk{root, pf::trimTrailingSeparators(given), start.id()};
    const ShredResult files = shredTreeFiles(walk, silent);
    return files == ShredResult::success ? removeTreeFolders(walk, external) : files;
}

std::string TShredder::TreeWalk::display(const std::string& path) const {
    // Paths of the walk begin with `root`; messages name them from `shown`.
    return path.size() >= root.size() ? shown + path.substr(root.size()) : path;
}

ShredResult TShredder::walkFailed(const TreeWalk& walk, const WalkError& e) {
    noteError(walk.display(e.path), e.path == walk.root ? "cannot open" : "cannot read the folder", e.code);
    return ShredResult::failure;
}

ShredResult TShredder::shredTreeFiles(const TreeWalk& walk, bool silent) {
    TKVXFileIterator files(os());
    walk.bind(files);
    files.SetDirectory(walk.root);
    files.RecurseSubDirs = true;
    files.IncludeDirNames = false;
    files.OmitStartDirPrefix = false;
    files.Reset();
    for (std::string file = files.Next();; file = files.Next()) {
        if (!files.Error().empty()) {
            return walkFailed(walk, files.Error());
        }
        if (file.empty()) {
            return ShredResult::success;
        }
        // A file bind mounted in the tree is another's: left alone, as a
        // folder mounted in it is, and the walk goes on; the folders holding
        // it stay.
        if (pf::EntryInfo info;
            !files.currentFolder().statAt(files.currentName(), info) && info.mountRoot) {
            leaveMountPoint(walk.display(file));
            continue;
        }
        ShredResult result = ShredResult::success;
        if (FileDirUseInt) {
            result = overwriteEntry(files.currentFolder(), files.currentName(), walk.display(file), false,
                                    silent, nullptr, false, false);
        } else {
            startExternal(ExtFileExe, file);
        }
        if (result != ShredResult::success) {
            return result;
        }
    }
}

ShredResult TShredder::removeTreeFolders(const TreeWalk& walk, bool external) {
    ShredResult result = ShredResult::success;
    TKVXDirIterator folders(os());
    walk.bind(folders);
    folders.ReverseFormat = true;
    folders.IncludeStartDir = true;
    folders.SetDirectory(walk.root);
    for (std::string folder = folders.Next(); !folder.empty(); folder = folders.Next()) {
        if (!folders.Error().empty()) {
            return walkFailed(walk, folders.Error());
        }
        if (external) {
            startExternal(ExtDirExe, ToShortPath(folder));
            continue;
        }
        const pf::FileId walked = folders.Folder().id();
        result = deleteEntry(folders.parentFolder(), folders.Name(), walk.display(folder),
                             FolderContent::emptyFilesOnly, folders.Folder().isOpen() ? &walked : nullptr);
        // The folders above one that stays cannot go either: they keep their
        // names.
        if (result != ShredResult::success) {
            break;
        }
    }
    return result;
}

std::vector<std::string> formatCommand(const std::string& pattern, const std::string& path) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool usedPath = false;
    char quote = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%') {
            const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
            if (next == '%') {
                current += '%';
            } else if (next == 's' || next == 'S') {
                if (usedPath) {
                    throw EFormatError("Format '" + pattern + "': no argument for a second %s");
                }
                usedPath = true;
                current += path;
            } else {
                throw EFormatError("Format '" + pattern +
                                   "' invalid or incompatible with its one string argument");
            }
            ++i;
            inArg = true;
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArg = true;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (inArg) {
                args.push_back(std::move(current));
                current.clear();
                inArg = false;
            }
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quote != 0) {
        throw EFormatError("Format '" + pattern + "': unclosed quote");
    }
    if (inArg) {
        args.push_back(std::move(current));
    }
    return args;
}

void TShredder::startExternal(const std::string& pattern, const std::string& path) {
    const std::vector<std::string> argv = formatCommand(pattern, path);
    if (!argv.empty()) {
        // The outcome is not examined: the program is not waited for.
        (void)os().startProgram(argv);
    }
}

}  // namespace nirvok
