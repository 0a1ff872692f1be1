#include "front/ItemTally.h"

#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace nirvok {

namespace {

using Key = std::pair<std::uint64_t, std::uint64_t>;

}  // namespace

class ItemTallier::Walk {
public:
    explicit Walk(platform::Os& os) : os_(os) {}

    ItemTally item(const std::string& path) {
        const ItemTally before = out_;
        const std::size_t linkedBefore = linked_.size();
        itemInto(path);
        ItemTally added;
        added.files = out_.files - before.files;
        added.folders = out_.folders - before.folders;
        added.bytes = out_.bytes - before.bytes;
        added.links = out_.links - before.links;
        added.devices = out_.devices - before.devices;
        added.complete = complete_;
        added.countedBefore = countedBefore_;
        // The files with other names first met in this item whose names were
        // not all met by now.
        for (const auto& [key, names] : linked_) {
            if (names.order >= linkedBefore && names.seen < names.links) {
                ++added.sharedFiles;
            }
        }
        return added;
    }

    ItemTally result() const {
        ItemTally total = out_;
        for (const auto& [key, names] : linked_) {
            total.sharedFiles += names.seen < names.links ? 1 : 0;
        }
        return total;
    }

private:
    struct Level {
        platform::Folder folder;
        std::vector<platform::DirEntry> entries;
        std::size_t next = 0;
    };
    // A regular file met in a folder under one of several names.
    struct Names {
        std::size_t order;   // when it was first met
        std::uint32_t links;  // the names it has
        std::uint32_t seen;   // those met
    };

    void itemInto(const std::string& path) {
        complete_ = true;
        countedBefore_ = false;
        const auto info = os_.entryInfo(path);
        if (!info) {
            incomplete();
            return;
        }
        // A name of a file met in a folder before, named itself: that name
        // goes too.
        if (const auto at = linked_.find({info->id.device, info->id.inode}); at != linked_.end()) {
            ++at->second.seen;
        }
        if (!firstSight(info->id)) {
            countedBefore_ = true;
            return;
        }
        switch (info->type) {
            case platform::EntryType::directory: folder(path); return;
            case platform::EntryType::regular: out_.bytes += info->size; break;
            case platform::EntryType::blockDevice:
                ++out_.devices;
                if (const auto length = os_.blockDeviceLength(path)) {
                    out_.bytes += *length;
                } else {
                    incomplete();
                }
                break;
            case platform::EntryType::symlink: ++out_.links; break;
            case platform::EntryType::other: ++out_.devices; break;
        }
        ++out_.files;
    }

    void incomplete() {
        complete_ = false;
        out_.complete = false;
    }

    bool firstSight(const platform::FileId& id) { return seen_.insert({id.device, id.inode}).second; }

    // A name of a regular file met in a folder.
    void nameMet(const platform::EntryInfo& info) {
        if (info.type != platform::EntryType::regular || info.links < 2) {
            return;
        }
        const auto [at, inserted] =
            linked_.try_emplace({info.id.device, info.id.inode}, Names{linked_.size(), info.links, 0});
        ++at->second.seen;
    }

    // Depth first, one open folder per level below the item and its entries
    // listed once, so that a wide tree holds no more handles than a deep one.
    void folder(const std::string& path) {
        std::vector<Level> levels(1);
        if (os_.openFolder(path, levels[0].folder)) {
            incomplete();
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
            if (entry.info.mountRoot) {
                continue;
            }
            nameMet(entry.info);
            if (!firstSight(entry.info.id)) {
                continue;
            }
            if (entry.info.type != platform::EntryType::directory) {
                ++out_.files;
                switch (entry.info.type) {
                    case platform::EntryType::regular: out_.bytes += entry.info.size; break;
                    case platform::EntryType::symlink: ++out_.links; break;
                    default: ++out_.devices; break;
                }
                continue;
            }
            Level below;
            if (const std::error_code error = level.folder.openAt(entry.name, below.folder, &entry.info.id)) {
                // Another file system is left alone by the shredder; anything
                // else is a part the count could not see.
                if (error != std::errc::cross_device_link) {
                    incomplete();
                }
                continue;
            }
            ++out_.folders;
            list(below);
            levels.push_back(std::move(below));
        }
    }

    void list(Level& level) {
        if (level.folder.list(level.entries)) {
            incomplete();  // what was read is still counted
        }
    }

    platform::Os& os_;
    ItemTally out_;
    bool complete_ = true;
    bool countedBefore_ = false;
    std::set<Key> seen_;
    std::map<Key, Names> linked_;
};

ItemTallier::ItemTallier(platform::Os& os) : walk_(std::make_unique<Walk>(os)) {}

ItemTallier::~ItemTallier() = default;

ItemTally ItemTallier::add(const std::string& item) { return walk_->item(item); }

ItemTally ItemTallier::total() const { return walk_->result(); }

ItemTally tallyItems(platform::Os& os, const std::vector<std::string>& items) {
    ItemTallier tally(os);
    for (const std::string& item : items) {
        (void)tally.add(item);
    }
    return tally.total();
}

}  // namespace nirvok
