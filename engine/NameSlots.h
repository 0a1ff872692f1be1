// Name slots: the free entries of a folder on FAT and exFAT, which keep the
// names of what was removed from it.
//
// Removing an entry there only marks its slots free (FAT sets the first byte
// of each to 0xE5, exFAT clears the in-use bit of each entry of the set): the
// long name stays, in UTF-16, until a new entry takes the slots. Both the
// kernel's drivers and the FUSE ones give a new entry the first run of free
// slots long enough for it. So creating entries whose names are as long as
// the removed ones (the same number of slots) lands them on the old slots,
// and removing them again leaves only their random names behind.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/ShredContext.h"
#include "sys/platform/Os.h"

namespace nirvok {

// What is said of a folder whose free entries could not be filled.
inline constexpr char kNamesMayRemain[] =
    "the names removed from this folder may remain in its free entries: they could not be overwritten";

// Whether the file system `fileSystem` (StorageFacts::fileSystem) keeps the
// names of removed entries in free slots a new entry of the same length
// reuses: FAT and exFAT.
bool keepsNamesInFreeSlots(std::string_view fileSystem);

// The length of the byte string `name` in UTF-16 code units, as FAT and
// exFAT store long names (a byte that is not UTF-8 counts as one).
std::size_t utf16Length(std::string_view name);

// What one overwrite of a folder's free slots did.
struct NameSlotsResult {
    std::size_t made = 0;   // entries created; every one removed again unless `error` says otherwise
    std::error_code error;  // the first failure; empty when none
    bool sizeKnown = false; // the folder's size told how many free slots it has
};

class NameSlots {
public:
    // `fileSystem` names the file system of every folder given
    // (keepsNamesInFreeSlots must hold for it).
    NameSlots(platform::Os& os, const CancelToken& cancel, std::string fileSystem)
        : os_(os), cancel_(cancel), fileSystem_(std::move(fileSystem)) {}

    // After entries named with `lengths` (UTF-16 units each) were removed
    // from the folder `name` of `parent`: creates entries with random names
    // of those lengths in it until its free slots are taken (a new entry
    // lands in the first free run that fits it, so the holes earlier
    // removals left come first), at most twice the removed count (a rename
    // that moved an entry left its old slots free too) and a fixed number
    // more, then removes them.
    // Never grows the folder: where its size tells the free slots, no entry
    // is made that would not fit them, and the fill stops as soon as the
    // folder grew. Stops at the first failure and at a cancel (which it
    // raises again once the entries made are gone). Answers what it did; a
    // failure never leaves an entry of its own that it could remove.
    NameSlotsResult overwriteRemoved(const platform::Folder& parent, const std::string& name,
                                     const std::vector<std::size_t>& lengths);

    // Fills every free slot of the folder `name` of `parent` with small
    // entries (two slots on FAT, three on exFAT), then removes them: for a
    // free-space wipe, which does not know the names removed. Bounded as
    // overwriteRemoved is; where the folder's size is not told, only the
    // slots up to the end of the smallest folder its entries fit are filled.
    NameSlotsResult overwriteFree(const platform::Folder& parent, const std::string& name);

private:
    NameSlotsResult fill(const platform::Folder& parent, const std::string& name,
                         const std::vector<std::size_t>& lengths, std::size_t cap, bool removed);
    // Slots one entry named with `length` UTF-16 units takes.
    std::size_t slotsFor(std::size_t length) const;
    std::size_t slotsForName(const std::string& name, bool sizeKnown) const;
    std::error_code randomName(std::size_t length, std::string& out);

    platform::Os& os_;
    const CancelToken& cancel_;
    std::string fileSystem_;
};

// The last step of a free-space wipe of `volume`: on FAT and exFAT, the
// free entries of the folder `volume` names and of the root of its volume
// are filled and emptied again (overwriteFree), so that the names of files
// removed before are gone too; a folder that could not be done is a warning
// in `out`. On another file system that keeps folders on the disk, a
// warning says that names of removed files may remain there. Answers
// cancelled when the user cancelled meanwhile (no entry of its own is left),
// success otherwise.
ShredResult overwriteFreeNameSlots(platform::Os& os, const CancelToken& cancel, const std::string& volume,
                                   ShredOutcome& out);

// The folders a run removed items from on FAT and exFAT, whose freed
// entries keep the items' long names: each is filled once the run is over,
// with all the names removed from it at once. Filled item by item, a long
// list of files from one folder would refill the holes of every item before
// it each time.
class FreeEntryFill {
public:
    explicit FreeEntryFill(platform::Os& os) : os_(os) {}
    // The item, now gone, was removed from its folder.
    void noteItem(const std::string& item);
    // Fills each folder noted; answers, for each whose names may remain,
    // the folder and what could not be done (a text of the catalogue).
    std::vector<ShredError> fill();

private:
    struct Noted {
        std::string fileSystem;            // empty: its free entries need nothing
        std::vector<std::size_t> lengths;  // of the names removed from it
    };
    platform::Os& os_;
    std::map<std::string, Noted> folders_;
};

}  // namespace nirvok
