// What a run over listed items is about to destroy, counted before it
// begins, so that a question can name it and a run can show progress over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/platform/Os.h"

namespace nirvok {

struct ItemTally {
    // Every entry that is not a folder (a link, a FIFO, a device node named
    // itself are destroyed as well), each object once however many names it
    // has or however often it is listed.
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    // Of the regular files, and of a block device named as an item.
    std::uint64_t bytes = 0;
    // False when part of it could not be looked at (an item that is not
    // there, a folder that cannot be read): the counts are then only what
    // could be seen.
    bool complete = true;
    // Of `files`: the symbolic links (removed as entries, never followed)
    // and the device nodes, FIFOs and sockets (a block device named itself
    // included), which hold no file content.
    std::uint64_t links = 0;
    std::uint64_t devices = 0;
    // Regular files met in a folder that have names (hard links) outside
    // everything counted: only the names inside go, their content stays.
    std::uint64_t sharedFiles = 0;
    // The item was counted before (listed twice, or inside a folder listed
    // before): it adds nothing.
    bool countedBefore = false;

    // The regular files among `files`.
    std::uint64_t regularFiles() const { return files - links - devices; }

    friend bool operator==(const ItemTally&, const ItemTally&) = default;
};

// Counts items one after another by the rules of tallyItems, so that each
// item's own share can be told: an object counted for an earlier item adds
// nothing to a later one.
class ItemTallier {
public:
    explicit ItemTallier(platform::Os& os);
    ~ItemTallier();
    ItemTallier(const ItemTallier&) = delete;
    ItemTallier& operator=(const ItemTallier&) = delete;

    // Counts `item` and answers what it added. Its sharedFiles are those
    // whose names outside it were not met so far.
    ItemTally add(const std::string& item);
    // Everything counted so far, sharedFiles over all of it.
    ItemTally total() const;

private:
    class Walk;
    std::unique_ptr<Walk> walk_;
};

// Counts `items` in one walk through folder handles, by the rules the
// shredder walks by: a link is never followed and a file system mounted
// below a listed folder is not entered (it is left alone, so it is not
// counted). An item inside another listed folder counts once.
ItemTally tallyItems(platform::Os& os, const std::vector<std::string>& items);

}  // namespace nirvok
