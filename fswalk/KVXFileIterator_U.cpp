#include "fswalk/KVXFileIterator_U.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace nirvok {

namespace pf = platform;

TKVXFileIterator::TKVXFileIterator(pf::Os& os) : os_(os), FDirIterator(os) {}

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
        std::vector<std::size_t> order(FFiles.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            return os_.compareTextIgnoreCase(FFiles[a], FFiles[b]) < 0;
        });
        std::vector<std::string> files;
        std::vector<pf::EntryInfo> infos;
        for (const std::size_t i : order) {
            files.push_back(std::move(FFiles[i]));
            infos.push_back(FInfos[i]);
        }
        FFiles = std::move(files);
        FInfos = std::move(infos);
    }
}

void TKVXFileIterator::readFolder(const std::string& folder, const pf::Folder& handle) {
    FFiles.clear();
    FInfos.clear();
    // A folder the walk could not enter has no handle; its error is the
    // directory walk's.
    if (!folder.empty() && handle.isOpen()) {
        // The folder walk has just listed this folder (and noted a failure
        // to): its listing serves, each entry looked at once.
        std::optional<std::vector<pf::DirEntry>> listed;
        if (&handle == &FDirIterator.folder()) {
            listed = FDirIterator.takeListing();
        }
        if (!listed) {
            listed.emplace();
            if (const std::error_code ec = handle.list(*listed); ec && error_.empty()) {
                error_ = WalkError{folder, ec};
            }
        }
        for (pf::DirEntry& e : *listed) {
            if ((IncludeDirNames || e.info.type != pf::EntryType::directory) &&
                pf::matchesMask(fileMask_, e.name)) {
                FFiles.push_back(std::move(e.name));
                FInfos.push_back(e.info);
            }
        }
    }
    sortFiles();
    FCurrIdx = 0;
    FCurrDir = folder;
    folder_ = &handle;
}

void TKVXFileIterator::Reset() {
    error_ = {};
    FDirIterator.IncludeHiddenDirs = IncludeHiddenDirs;
    FDirIterator.startId = startId;
    FDirIterator.AddOwnerAccess = AddOwnerAccess;
    FDirIterator.SetDirectory(directory_);
    const std::string start = FDirIterator.Next();
    readFolder(start, FDirIterator.folder());
}

const pf::Folder& TKVXFileIterator::currentFolder() const {
    static const pf::Folder closed;
    return folder_ != nullptr ? *folder_ : closed;
}

const std::string& TKVXFileIterator::currentName() const {
    static const std::string none;
    return FCurrIdx > 0 && FCurrIdx <= FFiles.size() ? FFiles[FCurrIdx - 1] : none;
}

const pf::EntryInfo& TKVXFileIterator::currentInfo() const {
    static const pf::EntryInfo none;
    return FCurrIdx > 0 && FCurrIdx <= FInfos.size() ? FInfos[FCurrIdx - 1] : none;
}

const WalkError& TKVXFileIterator::error() const {
    return error_.empty() ? FDirIterator.error() : error_;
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
            // The walk is over: its last folder's handle is gone with it.
            FFiles.clear();
            FInfos.clear();
            FCurrIdx = 0;
            folder_ = nullptr;
            return {};
        }
        readFolder(folder, FDirIterator.folder());
    }
}

}  // namespace nirvok
