#include "fswalk/KVXFileIterator_U.h"

#include <algorithm>

namespace nirvok {

namespace pf = platform;

TKVXFileIterator::TKVXFileIterator() = default;

void TKVXFileIterator::SetDirectory(std::string directory) {
    directory_ = std::move(directory);
    Reset();
}

void TKVXFileIterator::SetFileMask(const std::string& mask) {
    const std::string folder = pf::folderPart(mask);
    if (!folder.empty()) {
        SetDirectory(folder);
    }
    fileMask_ = pf::namePart(mask);
    Reset();
}

void TKVXFileIterator::SetSorted(bool sorted) {
    sorted_ = sorted;
    sortFiles();
}

void TKVXFileIterator::sortFiles() {
    if (sorted_) {
        std::stable_sort(FFiles.begin(), FFiles.end(), [](const std::string& a, const std::string& b) {
            return pf::compareTextIgnoreCase(a, b) < 0;
        });
    }
}

void TKVXFileIterator::readFolder(const std::string& folder) {
    FFiles.clear();
    if (!folder.empty()) {
        pf::DirSearch search;
        pf::FindData data;
        for (bool found = search.findFirst(folder, fileMask_, pf::attr::kAnyFile, data); found;
             found = search.findNext(data)) {
            if ((IncludeDirNames || (data.attributes & pf::attr::kDirectory) == 0) &&
                data.name != "." && data.name != "..") {
                FFiles.push_back(data.name);
            }
        }
    }
    sortFiles();
    FCurrIdx = 0;
    FCurrDir = folder;
}

void TKVXFileIterator::Reset() {
    FDirIterator.IncludeHiddenDirs = IncludeHiddenDirs;
    FDirIterator.SetDirectory(directory_);
    readFolder(FDirIterator.Next());
}

std::string TKVXFileIterator::Next() {
    for (;;) {
        if (FCurrIdx < FFiles.size()) {
            std::string path = pf::joinPath(FCurrDir, FFiles[FCurrIdx]);
            ++FCurrIdx;
            if (OmitStartDirPrefix) {
                path.erase(0, std::min(path.size(), directory_.size()));
                if (!path.empty() && path.front() == pf::kPathSeparator) {
                    path.erase(0, 1);
                }
                if (path.empty()) {
                    path = "ZZZZ";
                }
            }
            return path;
        }
        if (!RecurseSubDirs) {
            return {};
        }
        const std::string folder = FDirIterator.Next();
        if (folder.empty()) {
            return {};
        }
        readFolder(folder);
    }
}

}  // namespace nirvok
