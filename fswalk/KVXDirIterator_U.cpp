/*
 * Walks a folder tree with a stack of open folders, FLevels, in place of recursion. Next advances
 * the top level's index, enters the subfolder there through pushListing, and pops a level when its
 * subfolders run out. Normal order reports a folder as it is pushed, reverse order as it is
 * popped. Subfolders are opened from their parent's handle with the identity noted at listing
 * time. A failure is noted and the walk goes on with the remaining folders.
 */
#include "fswalk/KVXDirIterator_U.h"

#include <utility>

namespace nirvok {

namespace pf = platform;

namespace {

const pf::Folder& orClosed(const pf::Folder* folder) {
    // Static because a reference to it is returned and must outlive the call.
    static const pf::Folder closed;
    return folder != nullptr ? *folder : closed;
}

}  // namespace

TKVXDirIterator::TKVXDirIterator(pf::Os& os) : os_(os) {}

void TKVXDirIterator::SetDirectory(std::string directory) {
    directory_ = std::move(directory);
    Reset();
}

void TKVXDirIterator::SetDirMask(std::string mask) {
    dirMask_ = std::move(mask);
    Reset();
}

const pf::Folder& TKVXDirIterator::folder() const {
    return orClosed(folder_);
}

const pf::Folder& TKVXDirIterator::parentFolder() const {
    return orClosed(parent_);
}

void TKVXDirIterator::Reset() {
    FLevels.clear();
    error_ = {};
    listed_ = false;
    listing_.clear();
    finished_ = pf::Folder();
    folder_ = parent_ = nullptr;
    name_.clear();
    if (directory_.empty()) {
        return;
    }
    // The start level holds one empty name, which stands for the start
    // folder; its handle is the folder that holds the start folder.
    Level start;
    start.DirPath = pf::stripTrailingSeparator(directory_);
    start.SubDirs.emplace_back();
    // Keeps ids parallel to SubDirs. This blank identity is not compared: the start is checked
    // against startId in openStart.
    start.ids.emplace_back();
    FLevels.push_back(std::move(start));
}

void TKVXDirIterator::noteError(const std::string& path, std::error_code code) {
    if (error_.empty()) {
        error_ = WalkError{pf::stripTrailingSeparator(path), code};
    }
}

void TKVXDirIterator::openStart(pf::Folder& out) {
    Level& start = FLevels.front();
    // Named without any trailing separator, so that its last part is its name.
    const std::string path = pf::trimTrailingSeparators(start.DirPath);
    const std::string name = pf::namePart(path);
    // These starts have no name to open from a parent folder, so they are opened by path, the
    // start level's own handle stays closed, and startId is compared by hand.
    if (name.empty() || name == "." || name == "..") {
        std::error_code ec = os_.openFolder(path, out);
        if (!ec && startId && out.id() != *startId) {
            // Closing the handle makes pushListing treat the folder as one that could not be
            // entered.
            out = pf::Folder();
            ec = pf::staleEntryError();
        }
        if (ec) {
            noteError(path, ec);
        }
        return;
    }
    const std::string folder = pf::folderPart(path);
    // A bare relative name such as "T" has no folder part, so its parent is the current folder.
    std::error_code ec = os_.openFolder(folder.empty() ? std::string(".") : folder, start.folder);
    // The start folder may be a mount point (a whole volume); its subfolders
    // may not.
    if (!ec) {
        ec = start.folder.openAt(name, out, startId ? &*startId : nullptr, pf::OtherFileSystem::allowed);
    }
    if (ec) {
        noteError(path, ec);
    }
}

void TKVXDirIterator::pushListing(const std::string& path) {
    // This reference points into FLevels and may dangle after the push_back at the end, so it is
    // used only before that.
    Level& parent = FLevels.back();
    const auto idx = static_cast<std::size_t>(parent.CurrIdx);
    Level level;
    level.DirPath = path;
    // Only the start level holds an empty name.
    if (parent.SubDirs[idx].empty()) {
        openStart(level.folder);
    } else if (const std::error_code ec =
                   parent.folder.openAt(parent.SubDirs[idx], level.folder, &parent.ids[idx])) {
        noteError(path, ec);
    }
    if (level.folder.isOpen()) {
        if (AddOwnerAccess) {
            (void)level.folder.addOwnerAccess();
        }
        std::vector<pf::DirEntry>& entries = listing_;
        entries.clear();
        // After a failed listing, the entries read so far are still used below.
        if (const std::error_code ec = level.folder.list(entries)) {
            noteError(path, ec);
        }
        for (const pf::DirEntry& e : entries) {
            const bool hidden = !e.name.empty() && e.name.front() == '.';
            if (e.info.type == pf::EntryType::directory && !e.info.mountRoot &&
                (IncludeHiddenDirs || !hidden) && pf::matchesMask(dirMask_, e.name)) {
                level.SubDirs.push_back(e.name);
                level.ids.push_back(e.info.id);
            }
        }
        // In reverse order one call may push several folders before it returns one, so listing_
        // would not belong to the folder returned.
        listed_ = !ReverseFormat;
    }
    // Pushed even when the folder could not be opened: with no subfolders it is still returned
    // once, then popped.
    FLevels.push_back(std::move(level));
}

std::optional<std::vector<pf::DirEntry>> TKVXDirIterator::takeListing() {
    if (!listed_) {
        return std::nullopt;
    }
    listed_ = false;
    return std::exchange(listing_, {});
}

// For T holding A (holding A1) and B, listed in that order, normal order gives T, A, A1, B.
// Reverse order pushes T, A and A1 in the first call, then gives A1, A, B, T.
std::string TKVXDirIterator::Next() {
    // Cleared first, since the pushes and pops below can move or destroy the folders these
    // pointers refer to.
    folder_ = parent_ = nullptr;
    name_.clear();
    listed_ = false;
    listing_.clear();
    for (;;) {
        if (FLevels.empty()) {
            return {};
        }
        Level& top = FLevels.back();
        // Levels start at -1, so the first step lands on entry 0.
        ++top.CurrIdx;
        if (top.CurrIdx >= static_cast<int>(top.SubDirs.size())) {
            // The handle is moved out before pop_back destroys the level; `top` must not be used
            // after that.
            pf::Folder done = std::move(top.folder);
            FLevels.pop_back();
            if (!ReverseFormat) {
                continue;  // back to the parent's next subfolder
            }
            if (FLevels.empty()) {
                return {};
            }
            // The parent's current entry is the folder just finished.
            const Level& parent = FLevels.back();
            const std::string& name = parent.SubDirs[static_cast<std::size_t>(parent.CurrIdx)];
            // Kept in a member so that folder() stays open for the caller after its level is gone.
            finished_ = std::move(done);
            folder_ = &finished_;
            parent_ = &parent.folder;
            name_ = name.empty() ? pf::namePart(parent.DirPath) : name;
            return pf::stripTrailingSeparator(pf::joinPath(parent.DirPath, name));
        }
        const std::string path =
            pf::joinPath(top.DirPath, top.SubDirs[static_cast<std::size_t>(top.CurrIdx)]);
        pushListing(path);
        if (!ReverseFormat) {
            // Looked up anew, because pushListing may have reallocated the stack and left `top`
            // dangling.
            const Level& parent = FLevels[FLevels.size() - 2];
            const std::string& name = parent.SubDirs[static_cast<std::size_t>(parent.CurrIdx)];
            folder_ = &FLevels.back().folder;
            parent_ = &parent.folder;
            name_ = name.empty() ? pf::namePart(parent.DirPath) : name;
            return pf::stripTrailingSeparator(path);
        }
        // Reverse order: go on down to the deepest first folder.
    }
}

}  // namespace nirvok
