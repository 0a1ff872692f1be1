// Honesty about what an overwrite in place can reach: the checks made of
// each item before a run, and the journal scrub after it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "front/Language.h"
#include "sys/platform/Os.h"

namespace nirvok {

// Something that keeps an overwrite in place from reaching, or from
// promising to reach, every copy of an item's data.
enum class ReachWarning {
    copyOnWrite,     // each pass goes to new blocks
    sharedExtents,   // blocks shared with other files or snapshots
    encodedExtents,  // stored compressed or encrypted
    inlineData,      // kept inside the file system's own records
    unknownExtents,  // where the data lies cannot be checked
    hardLinks,       // other names of the same file
    flash,           // flash storage remaps its cells
    memory,          // tmpfs: pages may be in swap
    network,         // another machine or program decides
    loopDevice,      // a loop device: its data is a file on another file system
    journalledData,  // copies of its content stay in a journal this run cannot scrub
    namesKept,       // the file system keeps removed names where no pass reaches
};

struct ItemReach {
    // The name of the file system the data lies on, as the system gives it:
    // the item's own, or for a loop device its backing file's ("" when that
    // cannot be told); none for another block device, written raw.
    std::string fileSystem;
    std::uint32_t otherNames = 0;
    std::vector<ReachWarning> warnings;
    // A block device named itself, judged by its own facts, never by the
    // file system that holds its node.
    bool device = false;
    // The medium under the item (for a device, the device), as far as the
    // system tells it; none when it could not be examined.
    std::optional<platform::MediumFacts> medium;
};

// The warnings for one item as the run would meet it, and its medium, asked
// of `os`. A folder is judged by its file system and the device under it; its
// files are not listed. A block device is judged by what it is: flash or
// spinning (its discard support says what helps with flash), a loop device
// over a file (whose file system then holds the data).
ItemReach checkReach(const std::string& item, platform::Os& os = platform::Os::defaultOs());

// Whether `fileSystem` (as StorageFacts names it) keeps the names of what is
// removed from it where nothing this program writes reaches them.
bool keepsRemovedNames(const std::string& fileSystem);

// One warning in words, and all of an item's joined with "; ".
std::string describeReach(ReachWarning warning, const ItemReach& reach, Language language);
std::string describeReach(const ItemReach& reach, Language language);

// The file systems a run removed names on, scrubbed of their journals once
// the run is over (as root, on ext4), so that the names are gone from there
// too.
class JournalScrub {
public:
    // Looks the folders up and scrubs through `os` (the process's default
    // unless given).
    explicit JournalScrub(platform::Os& os = platform::Os::defaultOs()) : os_(&os) {}
    // The item's folder is where its names were removed.
    void noteItem(const std::string& item);
    // Also for a free-space wipe: the folder it worked in.
    void noteFolder(const std::string& folder);
    // Scrubs each file system once; answers a line for each whose journal
    // may still hold names, with the reason.
    std::vector<std::string> scrub(Language language);

private:
    platform::Os* os_;
    // By device, every folder noted on it in the order noted: a later item
    // may have removed the first (e/f, then e), and the scrub goes through
    // one that is still there.
    std::map<std::uint64_t, std::vector<std::string>> folders_;
    std::set<std::string> noted_;                    // folders asked about
};

}  // namespace nirvok
