/*
 * Reports on the streams it is given what a run with the same options would destroy and how much
 * it would write. With the free-space option set, one volume is examined and the item list is not
 * read. Otherwise each item is first checked by the shredder, then looked up through its Os, then
 * counted by one tallier shared by all items, and a grand total closes the report. Findings go to
 * the out stream, failures and warnings to the err stream, and a failure turns the returned status
 * to 1.
 */
#include "cli/DryRun.h"

#include <string>

#include "front/ItemTally.h"
#include "front/VisibleText.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"

namespace nirvok::cli {

namespace {

// Every line of the report, on either stream, goes out through here, so item names and paths from
// the file system pass through visibleText before they are printed.
void say(StandardStream& stream, const std::string& line) { stream.line(visibleText(line)); }

void complain(StandardStream& err, const std::string& line) {
    say(err, "nirvok-cli: " + line);
}

// A warning leaves the exit status alone; only failures change it.
void warn(StandardStream& err, const std::string& item, const std::string& what) {
    complain(err, TranslateText("warning: %1: %2", {item, what}));
}

// The text is a plural form with %1 for the number, so callers pass the singular pattern, such as
// "%1 file", and get a finished phrase to place in a longer sentence.
std::string count(const char* text, std::uint64_t n) {
    return TranslatePlural(text, static_cast<std::int64_t>(n));
}

// The line a run prints for its first failure, as the run says it.
std::string failureLine(const ShredError& e, const std::string& item) {
    // The action is a translatable phrase, and an empty one becomes "failed". The path in the
    // error wins over the item, since the failure may lie at another path than the one named. With
    // no path, action or code, item "a" gives "a: failed".
    std::string text = TranslateText(e.action.empty() ? std::string("failed") : e.action);
    text = (e.path.empty() ? item : e.path) + ": " + text;
    if (e.code) {
        text += ": " + e.code.message();
    }
    return text;
}

// One item's line: what it is and what it holds.
std::string itemLine(const std::string& item, const platform::EntryInfo& info, const ItemTally& t) {
    // This comes before the type is looked at, so an item already covered by an earlier one gets
    // this line whatever it is.
    if (t.countedBefore) {
        return TranslateText("%1: counted with an item before", {item});
    }
    switch (info.type) {
        case platform::EntryType::directory:
            return TranslateText("%1: folder with %2, %3, %4, %5",
                                 {item, count("%1 file", t.regularFiles()),
                                  count("%1 subfolder", t.folders > 0 ? t.folders - 1 : 0),
                                  count("%1 symbolic link", t.links), count("%1 byte", t.bytes)}) +
                   (t.devices > 0 ? ", " + count("%1 special file", t.devices) : std::string());
        case platform::EntryType::regular:
            return TranslateText("%1: file, %2", {item, count("%1 byte", t.bytes)});
        case platform::EntryType::blockDevice:
            return TranslateText("%1: block device, %2, overwritten whole and left in place",
                                 {item, count("%1 byte", t.bytes)});
        case platform::EntryType::symlink:
            return TranslateText("%1: symbolic link, never followed: only the entry would go", {item});
        // Leaves the switch for the special-file line below, which also serves a type that no case
        // names.
        case platform::EntryType::other: break;
    }
    return TranslateText("%1: special file: only the entry would go", {item});
}

int freeSpace(TShredder& shredder, const std::string& volume, StandardStream& out, StandardStream& err) {
    platform::Os& os = shredder.os();
    platform::Folder folder;
    // The folder is opened only to prove that the volume can be opened as one; the handle is not
    // used afterwards.
    if (const std::error_code ec = os.openFolder(volume, folder)) {
        complain(err, failureLine({volume, "not a folder of a mounted file system", ec}, volume));
        return 1;
    }
    const auto available = os.freeBytesAvailable(volume);
    if (!available) {
        complain(err, failureLine({volume, "cannot read the free space", available.error()}, volume));
        return 1;
    }
    // These facts only enrich the text. Without them the file system shows as "?" and the device
    // is left out of the sentence.
    const auto medium = os.mediumFacts(volume);
    const std::string fileSystem = medium ? medium->fileSystem : std::string("?");
    const std::string device = medium ? medium->device : std::string();
    // This must come before the zero check on the available bytes below, or a file system that
    // reports no total could be taken for a full one and fail with status 1.
    if (const auto space = os.volumeSpace(volume); space && space->totalBytes == 0) {
        // A file system that counts no blocks (FAT32 through fusefat): the
        // wipe writes until it is full, however much that is.
        const std::string passes = count("%1 pass", static_cast<std::uint64_t>(shredder.PassCount()));
        say(out, device.empty()
                     ? TranslateText("%1: free space of the %2 file system: not known; all of it to write in %3",
                                     {volume, fileSystem, passes})
                     : TranslateText("%1: free space of the %2 file system on %3: not known; all of it to "
                                     "write in %4",
                                     {volume, fileSystem, device, passes}));
        return 0;
    }
    const std::string space = count("%1 byte", *available);
    // Each pass writes the free space once over: 1000 bytes available and 3 passes give 3000 bytes
    // to write.
    const std::string toWrite = count("%1 byte", *available * static_cast<std::uint64_t>(shredder.PassCount()));
    const std::string passes = count("%1 pass", static_cast<std::uint64_t>(shredder.PassCount()));
    say(out, device.empty()
                 ? TranslateText("%1: free space of the %2 file system: %3; %4 to write in %5",
                                 {volume, fileSystem, space, toWrite, passes})
                 : TranslateText("%1: free space of the %2 file system on %3: %4; %5 to write in %6",
                                 {volume, fileSystem, device, space, toWrite, passes}));
    // The line with the zero figures has already been printed; the failure follows it and sets the
    // status.
    if (*available == 0) {
        complain(err, failureLine({volume, "no free space to wipe",
                                   platform::systemError(std::errc::no_space_on_device)},
                                  volume));
        return 1;
    }
    return 0;
}

}  // namespace

int dryRun(TShredder& shredder, const Options& options, StandardStream& out, StandardStream& err) {
    if (options.freeSpace) {
        return freeSpace(shredder, *options.freeSpace, out, err);
    }
    platform::Os& os = shredder.os();
    const ItemRequest request{.segmentOnly = options.segmentOnly, .silent = true, .keepFile = options.keep};
    // One tallier serves the whole list, which is what lets it recognise an item counted before
    // and give a total over all items.
    ItemTallier tallier(os);
    int status = 0;
    for (const std::string& item : options.items) {
        // Cleared for each item, so that lastError() below cannot still hold the failure of an
        // earlier one.
        shredder.clearLastError();
        const ShredResult checked = shredder.CheckItem(item, request);
        const auto info = os.entryInfo(item);
        // A mounted folder gets its own message and is still tallied, even though its check did
        // not succeed; the status becomes 1 all the same.
        const bool mountPoint = info && info->type == platform::EntryType::directory && info->mountRoot;
        if (checked != ShredResult::success) {
            complain(err, mountPoint ? TranslateText("%1: its content would be destroyed, the folder itself "
                                                     "would stay (a mount point)",
                                                     {item})
                                     : failureLine(shredder.lastError(), item));
            status = 1;
        }
        // What cannot be looked at is not there to list; a folder mounted
        // on is listed, as its content would go.
        if (!info || (checked != ShredResult::success && !mountPoint)) {
            continue;
        }
        const ItemTally tally = tallier.add(item);
        say(out, itemLine(item, *info, tally));
        if (!tally.complete) {
            warn(err, item, TranslateText("part of it could not be looked at: it is counted as far as it "
                                          "could be seen"));
        }
        if (tally.sharedFiles > 0) {
            warn(err, item,
                 TranslateText("%1 with names (hard links) outside it: only the names inside would go, the "
                               "content would stay under the others",
                               {count("%1 file", tally.sharedFiles)}));
        }
    }
    // Folders here include the named ones: a single item with 2 subfolders adds 3 to this figure,
    // while its own line says 2.
    const ItemTally total = tallier.total();
    const auto passes = static_cast<std::uint64_t>(shredder.PassCount());
    const std::vector<ParamValue> common{count("%1 file", total.regularFiles()), count("%1 folder", total.folders),
                                         count("%1 symbolic link", total.links), count("%1 byte", total.bytes)};
    // With segments only, the amount depends on each file's size, so a limit per file is given in
    // place of a product of bytes and passes.
    if (options.segmentOnly) {
        say(out, TranslateText("in all: %1, %2, %3, %4; at most %5 of each file to write in %6",
                               {common[0], common[1], common[2], common[3],
                                count("%1 byte", static_cast<std::uint64_t>(options.segmentLength)),
                                count("%1 pass", passes)}));
    } else {
        say(out, TranslateText("in all: %1, %2, %3, %4; %5 to write in %6",
                               {common[0], common[1], common[2], common[3], count("%1 byte", total.bytes * passes),
                                count("%1 pass", passes)}));
    }
    if (options.keep) {
        say(out, TranslateText("files would be overwritten and kept in place"));
    }
    return status;
}

}  // namespace nirvok::cli
