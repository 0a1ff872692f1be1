#include "front/ItemTally.h"

#include <set>
#include <system_error>
#include <utility>

namespace nirvok {

namespace {

class Tally {
public:
    explicit Tally(platform::Os& os) : os_(os) {}

    void item(const std::string& path) {
        const auto info = os_.entryInfo(path);
        if (!info) {
            out_.complete = false;
            return;
        }
        if (!firstSight(info->id)) {
            return;
        }
        switch (info->type) {
            case platform::EntryType::directory: folder(path); return;
            case platform::EntryType::regular: out_.bytes += info->size; break;
            case platform::EntryType::blockDevice:
                if (const auto length = os_.blockDeviceLength(path)) {
                    out_.bytes += *length;
                } else {
                    out_.complete = false;
                }
                break;
            case platform::EntryType::symlink:
            case platform::EntryType::other: break;
        }
        ++out_.files;
    }

    ItemTally result() const { return out_; }

private:
    struct Level {
        platform::Folder folder;
        std::vector<platform::DirEntry> entries;
        std::size_t next = 0;
    };

    bool firstSight(const platform::FileId& id) { return seen_.insert({id.device, id.inode}).second; }

    // Depth first, one open folder per level below the item and its entries
    // listed once, so that a wide tree holds no more handles than a deep one.
    void folder(const std::string& path) {
        std::vector<Level> levels(1);
        if (os_.openFolder(path, levels[0].folder)) {
            out_.complete = false;
            return;
        }
        ++out_.folders;
        list(levels.back());
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.entries.size()) {
                levels.pop_back();
                continue;
            }
            const platform::DirEntry& entry = level.entries[level.next++];
            if (entry.info.mountRoot || !firstSight(entry.info.id)) {
                continue;
            }
            if (entry.info.type != platform::EntryType::directory) {
                ++out_.files;
                out_.bytes += entry.info.type == platform::EntryType::regular ? entry.info.size : 0;
                continue;
            }
            Level below;
            if (const std::error_code error = level.folder.openAt(entry.name, below.folder, &entry.info.id)) {
                // Another file system is left alone by the shredder; anything
                // else is a part the count could not see.
                out_.complete = out_.complete && error == std::errc::cross_device_link;
                continue;
            }
            ++out_.folders;
            list(below);
            levels.push_back(std::move(below));
        }
    }

    void list(Level& level) {
        if (level.folder.list(level.entries)) {
            out_.complete = false;  // what was read is still counted
        }
    }

    platform::Os& os_;
    ItemTally out_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

}  // namespace

ItemTally tallyItems(platform::Os& os, const std::vector<std::string>& items) {
    Tally tally(os);
    for (const std::string& item : items) {
        tally.item(item);
    }
    return tally.result();
}

}  // namespace nirvok
