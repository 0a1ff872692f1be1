// What a run over listed items is about to destroy, counted before it
// begins, so that a question can name it and a run can show progress over it.
#pragma once

#include <cstdint>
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

    friend bool operator==(const ItemTally&, const ItemTally&) = default;
};

// Counts `items` in one walk through folder handles, by the rules the
// shredder walks by: a link is never followed and a file system mounted
// below a listed folder is not entered (it is left alone, so it is not
// counted). An item inside another listed folder counts once.
ItemTally tallyItems(platform::Os& os, const std::vector<std::string>& items);

}  // namespace nirvok
