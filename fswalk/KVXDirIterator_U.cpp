#include "fswalk/KVXDirIterator_U.h"

#include <utility>

namespace nirvok {

namespace pf = platform;

TKVXDirIterator::TKVXDirIterator() = default;

void TKVXDirIterator::SetDirectory(std::string directory) {
    directory_ = std::move(directory);
    Reset();
}

void TKVXDirIterator::SetDirMask(std::string mask) {
    dirMask_ = std::move(mask);
    Reset();
}

void TKVXDirIterator::Reset() {
    FLevels.clear();
    if (directory_.empty()) {
        return;
    }
    Level start;
    start.DirPath = pf::stripTrailingSeparator(directory_);
    start.SubDirs.emplace_back();
    start.ids.emplace_back();
    FLevels.push_back(std::move(start));
}

void TKVXDirIterator::pushListing(const std::string& folder, const pf::FileId* expected) {
    Level level;
    level.DirPath = folder;
    std::uint32_t filter = pf::attr::kDirectory;
    if (IncludeHiddenDirs) {
        filter |= pf::attr::kHidden | pf::attr::kSystem;
    }
    pf::DirSearch search;
    pf::FindData data;
    for (bool found = search.findFirst(folder, dirMask_, filter, data, expected); found;
         found = search.findNext(data)) {
        if ((data.attributes & pf::attr::kDirectory) == 0 ||
            (data.attributes & pf::attr::kReparsePoint) != 0 || data.name == "." ||
            data.name == "..") {
            continue;
        }
        level.SubDirs.push_back(data.name);
        level.ids.push_back(data.id);
    }
    FLevels.push_back(std::move(level));
}

std::string TKVXDirIterator::Next() {
    for (;;) {
        if (FLevels.empty()) {
            return {};
        }
        Level& top = FLevels.back();
        ++top.CurrIdx;
        if (top.CurrIdx >= static_cast<int>(top.SubDirs.size())) {
            FLevels.pop_back();
            if (!ReverseFormat) {
                continue;  // back to the parent's next subfolder
            }
            if (FLevels.empty()) {
                return {};
            }
            // The parent's current entry is the folder just finished.
            const Level& parent = FLevels.back();
            return pf::stripTrailingSeparator(
                pf::joinPath(parent.DirPath, parent.SubDirs[parent.CurrIdx]));
        }
        const std::size_t idx = static_cast<std::size_t>(top.CurrIdx);
        std::string path = pf::joinPath(top.DirPath, top.SubDirs[idx]);
        // Only the start level holds an empty name; its folder was named by
        // the caller, not listed by the walk, so it has no identity to check.
        const bool isStart = top.SubDirs[idx].empty();
        const pf::FileId expected = top.ids[idx];
        pushListing(path, isStart ? nullptr : &expected);
        if (!ReverseFormat) {
            return pf::stripTrailingSeparator(path);
        }
        // Reverse order: go on down to the deepest first folder.
    }
}

}  // namespace nirvok
