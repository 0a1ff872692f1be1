// The free-space wiper.
#include "engine/FreeSpaceWiper.h"

#include "engine/NameSlots.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>

#include "engine/Overwriter.h"
#include "engine/EntryRemover.h"
#include "engine/ShredderInternal.h"
#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"
#include "sys/FileAttributes.h"
#include "sys/platform/Os.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {

platform::Os& FreeSpaceWiper::os() const { return context_.os; }

namespace pf = platform;

namespace {

const char kFolderPrefix[] = "~QRWfree";
const char kFolderSuffix[] = ".tmp";
const char kFillPrefix[] = "~QRWtmp.";
// Written first into every wipe folder and removed last: a later wipe takes a
// folder it finds for a killed wipe's only when it holds this file with this
// text, so a user's own folder is never mistaken for one, whatever its name.
const char kMarkerName[] = ".nirvok-free-space";
const std::string kMarkerText =
    "Nirvok free-space wipe: fill files only, destroyed when the wipe ends.\n";

bool allOf(std::string_view s, int (*test)(int)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [test](char c) {
        return test(static_cast<unsigned char>(c)) != 0;
    });
}

bool hasAround(std::string_view name, std::string_view prefix, std::string_view suffix) {
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

// "~QRWfree" + digits + ".tmp": the name a wipe gives its folder.
bool isWipeFolderName(std::string_view name) {
    return hasAround(name, kFolderPrefix, kFolderSuffix) &&
           allOf(name.substr(sizeof kFolderPrefix - 1,
                             name.size() - (sizeof kFolderPrefix - 1) - (sizeof kFolderSuffix - 1)),
                 std::isdigit);
}

// A fill file under any name it has while it is destroyed: its own
// ("~QRWtmp." + digits), a random one of that shape (seven capitals, a dot,
// capitals), the long name, or a single letter.
bool isFillFileName(std::string_view name) {
    const std::size_t prefix = sizeof kFillPrefix - 1;
    if (hasAround(name, kFillPrefix, "") && allOf(name.substr(prefix), std::isdigit)) {
        return true;
    }
    if (name.size() > prefix && name[prefix - 1] == '.' &&
        allOf(name.substr(0, prefix - 1), std::isupper) &&
        allOf(name.substr(prefix), std::isupper)) {
        return true;
    }
    return name == detail::kLongName ||
           (name.size() == 1 && std::islower(static_cast<unsigned char>(name[0])) != 0);
}

// A name for a new wipe folder, "~QRWfree" + a number + ".tmp", the number
// drawn from the system's random source: another user who could guess the
// names would make them first, and keep every wipe from its folder. (The
// pass data keeps to its own generator.)
std::error_code drawFolderName(pf::Os& os, std::string& name) {
    std::uint64_t number = 0;
    const std::error_code ec = os.randomBytes(&number, sizeof number);
    if (!ec) {
        name = kFolderPrefix + std::to_string(number) + kFolderSuffix;
    }
    return ec;
}

bool isFull(std::error_code ec) {
    return ec == std::errc::no_space_on_device || pf::isQuotaExceeded(ec);
}

// fusefat answers a write or a new entry on a full FAT volume with EPERM.
// The kernel's driver never refuses either so, to a file it just opened for
// writing or in a folder it just made, so on FAT that answer means full.
bool isFullOn(std::error_code ec, bool fat) {
    return isFull(ec) || (fat && ec == std::errc::operation_not_permitted);
}

// The marker is padded with zeros to a whole block of the file system: a
// driver that does not clear the rest of a file's last cluster (exfat-fuse)
// would keep there what a deleted file left, out of the fill's reach while
// the marker lives. Its size is bounded: a leftover's is read whole.
constexpr std::size_t kMarkerLimit = 1 << 20;

bool isMarker(const std::string& text) {
    return text.starts_with(kMarkerText) &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(kMarkerText.size()), text.end(),
                       [](char c) { return c == 0; });
}

std::error_code writeMarker(const pf::Folder& folder, std::size_t block) {
    std::string text = kMarkerText;
    text.resize(std::clamp(block, kMarkerText.size(), kMarkerLimit), '\0');
    pf::File file;
    std::size_t wrote = 0;
    std::error_code ec = folder.createFileAt(kMarkerName, file);
    if (!ec) {
        const auto took = file.writeAt(text.data(), text.size(), 0);
        ec = took.error();
        wrote = took.value_or(0);
    }
    if (!ec && wrote != text.size()) {
        ec = pf::systemError(std::errc::no_space_on_device);
    }
    const std::error_code closed = file.close();
    return ec ? ec : closed;
}

// A file a wipe made: regular, the user's, and named nowhere else (a second
// name, a hard link, could be a file of the user's outside the folder; a
// file bind mounted on its name is another's).
bool isOwnFill(const pf::Folder& folder, const pf::DirEntry& f) {
    pf::EntryPrivacy privacy;
    return f.info.type == pf::EntryType::regular && f.info.links == 1 && !f.info.mountRoot &&
           !folder.privacyAt(f.name, f.info, privacy) && privacy.own;
}

// What a folder found at the top of the volume is to a new wipe.
enum class Found { other, leftover, inUse, lookAlike };

// A leftover is certainly a killed wipe's: this user's folder holding the
// marker and nothing but fill files, all of them this user's. One another
// wipe holds locked is in use. One with a wipe's name, or with the marker,
// that fails a test is a look-alike: left alone, and said.
Found classify(const pf::Folder& top, const pf::DirEntry& e, bool keepsModes, pf::Folder& folder) {
    if (e.info.type != pf::EntryType::directory || e.info.mountRoot) {
        return Found::other;
    }
    const Found unlike = isWipeFolderName(e.name) ? Found::lookAlike : Found::other;
    std::string marker;
    pf::EntryPrivacy privacy;
    if (top.privacyAt(e.name, e.info, privacy) || !privacy.own || top.openAt(e.name, folder, &e.info.id) ||
        folder.readFileAt(kMarkerName, kMarkerLimit, marker)) {
        return unlike;
    }
    // A wipe's folder is the user's alone: no one else could have put
    // anything in it. A file system that keeps no permissions shows every
    // folder open to all; there the marker and the contents alone tell.
    if (keepsModes && privacy.othersMayWrite) {
        return Found::lookAlike;
    }
    if (!isMarker(marker)) {
        return Found::lookAlike;
    }
    if (folder.lock()) {
        return Found::inUse;
    }
    std::vector<pf::DirEntry> entries;
    if (folder.list(entries)) {
        return Found::lookAlike;
    }
    for (const pf::DirEntry& f : entries) {
        if (!isOwnFill(folder, f) || (f.name != kMarkerName && !isFillFileName(f.name))) {
            return Found::lookAlike;
        }
    }
    return Found::leftover;
}

}  // namespace

std::string TShredder::FreeSpaceFileName(const std::string& folder, std::int32_t k) {
    return pf::joinPath(folder, kFillPrefix + std::to_string(k));
}

std::int64_t TShredder::FillFileSize(std::int64_t freeSpace, bool smart, std::int32_t maxSize) {
    if (!smart) {
        return maxSize;
    }
    return std::min<std::int64_t>(maxSize, std::max<std::int64_t>(freeSpace / 10, 5242880));
}

ShredResult FreeSpaceWiper::CreateFillFile(const pf::Folder& folder, const std::string& name,
                                           const std::string& shown, const TShredFreeSpaceBlockObj& block,
                                           std::int64_t size, std::int64_t unit,
                                           const TKVXProgressDialog* window, FillFile& made) {
    made = {};
    pf::File file;
    if (const std::error_code ec = folder.createFileAt(name, file, pf::WriteThrough::off)) {
        made.stop = ec;
        // A file system that gives no new file is full, not failed.
        if (!isFullOn(ec, fat_)) {
            out_.fail(shown, "cannot create a fill file", ec);
        }
        return ShredResult::failure;
    }
    made.created = true;
    detail::RequestWriter writer(file);
    const std::size_t blockSize = std::min(static_cast<std::size_t>(context_.settings.fillBlockSize),
                                           block.Block.size());
    // Requests repeat the zero block up to the request size; when the file
    // system gives less, ever smaller ones, down to one unit, take what is
    // left. A request of one unit that fails ends the file, which still
    // counts as made.
    std::int64_t chunk = static_cast<std::int64_t>(detail::largestRequest(blockSize));
    while (made.taken < size) {
        const std::uint64_t n =
            writer.requestLength(static_cast<std::uint64_t>(std::min(chunk, size - made.taken)), blockSize);
        std::uint64_t last = 0;
        const std::error_code wrote = writer.write(block.Block.data(), blockSize, n,
                                                   static_cast<std::uint64_t>(made.taken), last);
        made.taken += static_cast<std::int64_t>(last);
        if (wrote || last == 0) {
            made.stop = wrote ? wrote : pf::systemError(std::errc::no_space_on_device);
            // Only a full file system or quota ends a file early; any other
            // error is a failure of the wipe.
            if (!isFullOn(made.stop, fat_)) {
                out_.fail(shown, "cannot write a fill file", made.stop);
                return ShredResult::failure;
            }
            if (chunk <= unit) {
                break;
            }
            chunk = std::max(unit, chunk / 2 / unit * unit);
        }
        context_.ui.processMessages();
        context_.cancel.check(window);
    }
    // The overwrite covers the file's size rounded up to its block, and
    // must not grow it on a full volume: fusefat refuses that, and counts a
    // write it refused for lack of room into the size all the same. So the
    // file ends where its data does, on a whole block; the part of a block
    // at the end, filled with zeros already, is given back, and the next
    // fill file, or none, takes it.
    // The volume's unit, not the file's preferred size of a request, which
    // may be larger than all that was written.
    const std::int64_t whole = made.taken / std::max<std::int64_t>(1, unit) * std::max<std::int64_t>(1, unit);
    if (const auto length = file.size(); !length || static_cast<std::int64_t>(*length) != whole) {
        if (const std::error_code ec = file.truncate(static_cast<std::uint64_t>(whole))) {
            out_.fail(shown, "cannot write a fill file", ec);
            return ShredResult::failure;
        }
        made.taken = whole;
    }
    // On the device before its overwrite starts, as a write-through file
    // would be.
    (void)file.flushData();
    return ShredResult::success;
}

ShredResult FreeSpaceWiper::removeLeftoverFolders(const pf::Folder& top, const std::string& volume,
                                                  bool silent) {
    std::vector<pf::DirEntry> entries;
    if (top.list(entries)) {
        return ShredResult::success;
    }
    for (const pf::DirEntry& e : entries) {
        pf::Folder folder;  // holds the lock while a leftover is destroyed
        switch (classify(top, e, keepsModes_, folder)) {
            case Found::leftover:
                // One that cannot go stays marked for the next wipe; a
                // cancelled one ends this wipe.
                switch (destroyWipeFolder(top, e.name, e.info.id, pf::joinPath(volume, e.name),
                                          silent ? FillFiles::overwriteSilently : FillFiles::overwrite)) {
                    case ShredResult::cancelled: return ShredResult::cancelled;
                    case ShredResult::success:
                        out_.report.leftoversRemoved.push_back(pf::joinPath(volume, e.name));
                        break;
                    case ShredResult::failure: break;
                }
                break;
            case Found::lookAlike:
                out_.report.foreignFolders.push_back(pf::joinPath(volume, e.name));
                break;
            case Found::inUse:
            case Found::other:
                break;
        }
    }
    return ShredResult::success;
}

ShredResult FreeSpaceWiper::destroyWipeFolder(const pf::Folder& top, const std::string& name,
                                              const pf::FileId& id, const std::string& shown,
                                              FillFiles fills) {
    pf::EntryInfo now;
    std::error_code ec = top.statAt(name, now);
    if (!ec && now.id != id) {
        ec = pf::staleEntryError();  // not the folder it was
    }
    pf::Folder folder;
    std::vector<pf::DirEntry> entries;
    std::string target = name;
    if (!ec) {
        target = detail::renameAway(top, name);
        ec = top.openAt(target, folder, &id);
    }
    if (!ec) {
        ec = folder.list(entries);
    }
    if (ec) {
        out_.fail(shown, "cannot remove the temporary folder", ec);
        return ShredResult::failure;
    }
    ShredResult result = ShredResult::success;
    for (const pf::DirEntry& e : entries) {
        if (e.name == kMarkerName) {
            continue;
        }
        // Only what the wipe made goes; anything else stays, and so does the
        // folder with it.
        const std::string file = pf::joinPath(shown, e.name);
        if (!isOwnFill(folder, e)) {
            out_.fail(file, "not a fill file, left alone", {});
            result = ShredResult::failure;
            continue;
        }
        // A folder that looks like a leftover in every way may still hold a
        // user's data under a fill file's name: emptied alone, that data
        // would stay on the disk. A cancel keeps the file as an item's
        // cancel does, and ends the destruction.
        ShredOutcome gone =
            fills == FillFiles::remove
                ? EntryRemover(context_).destroyAt(folder, e.name, file, FolderContent::anything, e.info)
                : Overwriter(context_).overwriteAt(
                      folder, e.name,
                      {.shown = file,
                       .origin = EntryOrigin::walked,
                       .silent = fills == FillFiles::overwriteSilently});
        const ShredResult r = gone.result;
        out_.absorb(std::move(gone));
        if (r == ShredResult::cancelled) {
            return r;
        }
        if (r != ShredResult::success) {
            result = ShredResult::failure;
        }
    }
    if (result != ShredResult::success) {
        return result;  // still marked: the next wipe finishes it
    }
    (void)folder.flushFileSystem();
    if ((ec = folder.unlinkAt(kMarkerName)) || (ec = top.rmdirAt(target))) {
        out_.fail(shown, "cannot remove the temporary folder", ec);
        return ShredResult::failure;
    }
    return ShredResult::success;
}

// The fill phase: fill files while the free space exceeds one, then one for
// the rest, then more, each taking what the file system still gives, until
// one takes nothing. Each is overwritten in place and kept until the folder
// goes. `last` receives what the last fill file took, whether it was made,
// and the error that ended it.
ShredResult FreeSpaceWiper::fillFreeSpace(const std::string& volume, const pf::Folder& work,
                                          const std::string& folder, const TShredFreeSpaceBlockObj& block,
                                          std::int64_t freeSpace, TKVXProgressDialog& dialog,
                                          FillFile& last) {
    const ShredSettings& settings = context_.settings;
    const CancelToken& cancel = context_.cancel;
    // Not known (-1): files of the largest size, until one is cut short.
    const bool known = freeSpace >= 0;
    const std::int64_t size = TShredder::FillFileSize(
        known ? freeSpace : std::numeric_limits<std::int64_t>::max(), settings.smartFillFileSize,
        settings.fillFileSize);
    const std::int64_t unit = std::max<std::int64_t>(1, os().blockSize(volume).value_or(4096));
    std::int32_t k = 0;
    // Makes and overwrites fill file k+1, always through the folder's handle;
    // false when the file system gave it nothing (or no file at all): the
    // fill is over.
    const auto fill = [&](std::int64_t want, ShredResult& result) {
        const std::string shown = TShredder::FreeSpaceFileName(folder, ++k);
        const std::string name = pf::namePart(shown);
        result = CreateFillFile(work, name, shown, block, want, unit, &dialog, last);
        filled_ += last.taken;
        if (result == ShredResult::failure) {
            if (!last.created && isFullOn(last.stop, fat_)) {
                result = ShredResult::success;
            }
            return false;
        }
        cancel.check();
        ShredOutcome overwrite = Overwriter(context_).overwriteAt(
            work, name,
            {.shown = shown,
             .origin = EntryOrigin::walked,
             .silent = true,
             .keepFile = true,
             .parentDialog = &dialog});
        result = overwrite.result;
        out_.absorb(std::move(overwrite));
        if (result == ShredResult::cancelled) {
            throw EUserCancelled();
        }
        cancel.check();
        return result == ShredResult::success && last.taken > 0;
    };
    const auto progress = [&] {
        if (known) {
            freeSpace = static_cast<std::int64_t>(os().freeBytesAvailable(volume).value_or(0));
            dialog.SetPositionFromEnd64(freeSpace);
        }
        context_.ui.processMessages();
        cancel.check(&dialog);
    };
    ShredResult result = ShredResult::success;
    while (known ? freeSpace > size : true) {
        context_.ui.processMessages();
        if (!fill(size, result)) {
            return result;
        }
        progress();
        if (!known && last.taken < size) {
            break;  // the file system said it is full
        }
    }
    // The rest, then whatever the file system still gives once what it held
    // back for the files before is released.
    for (std::int64_t want = known ? std::max(freeSpace, unit) : std::numeric_limits<std::int64_t>::max();
         fill(want, result);
         want = std::numeric_limits<std::int64_t>::max()) {
        progress();
    }
    return result;
}

void FreeSpaceWiper::measureUnreached(const std::string& volume, const FillFile& last) {
    // The fill files hold all the space the wipe could take: what is still
    // free is what it could not reach.
    const auto space = os().volumeSpace(volume);
    if (!space || space->freeBytes == 0) {
        return;
    }
    using U = FreeSpaceReport::Unreached;
    out_.report.unreachedBytes = space->freeBytes;
    if (pf::isQuotaExceeded(last.stop)) {
        out_.report.reason = U::quota;
    } else if (!last.created && space->freeFiles == 0) {
        out_.report.reason = U::files;
    } else if (os().currentUser() != 0 && space->freeBytes > space->availableBytes) {
        // Counted free, but not available to a user: the reserve.
        out_.report.reason = U::reserved;
    } else {
        out_.report.reason = U::refused;
    }
}

ShredResult FreeSpaceWiper::startExternalFreeSpaceShredder(const std::string& volume) {
    const std::vector<std::string> argv = formatCommand(context_.settings.extFreeSpaceExe, volume);
    const std::error_code ec =
        argv.empty() ? pf::systemError(std::errc::no_such_file_or_directory) : os().startProgram(argv);
    if (ec) {
        out_.fail(volume, "cannot start the external free-space shredder", ec);
        context_.ui.showError(TranslateText("Error running external (3rd party) free space shredder"));
        return ShredResult::failure;
    }
    return ShredResult::success;
}

bool FreeSpaceWiper::makeWipeFolder(const pf::Folder& top, const std::string& volume, std::string& name,
                               pf::Folder& work) {
    // A new folder only this user can enter, locked while the wipe runs and
    // marked first: nothing in it is someone else's, no entry in it can lead
    // the fill files elsewhere, and no other wipe takes it for a leftover. A
    // name that is taken (another wipe's, or anyone's) is drawn again.
    std::string action = "cannot create the temporary folder";
    std::error_code ec = top.mkdirAt(name, 0700);
    for (int tries = 1; ec == std::errc::file_exists && tries < 100; ++tries) {
        if ((ec = drawFolderName(os(), name))) {
            action = "cannot draw a name for the temporary folder";
            break;
        }
        ec = top.mkdirAt(name, 0700);
    }
    const bool made = !ec;
    // Why a check of the wipe's own refused the folder; no system error
    // stands behind it, and none is shown.
    const char* refusal = nullptr;
    // Still the folder just made, and the user's.
    pf::EntryInfo madeInfo;
    pf::EntryPrivacy privacy;
    if (!ec && !(ec = top.statAt(name, madeInfo)) && !(ec = top.privacyAt(name, madeInfo, privacy)) &&
        !privacy.own) {
        refusal = "the new temporary folder belongs to another user";
    }
    // Open to no one else. A mode left open (by a default ACL, say) is
    // closed, and must then read closed. FAT, exFAT and NTFS keep no modes:
    // every folder shows the mount's, often 0777, and a chmod does not take;
    // there anyone who may enter the volume may enter any folder, and the
    // folder is judged by being new instead: made by this mkdir, the same
    // object when opened, empty once locked, and then marked.
    if (!ec && refusal == nullptr && keepsModes_ && privacy.othersMayEnter) {
        pf::EntryInfo now;
        const std::error_code changed = top.chmodAt(name, 0700);
        if (changed && changed != std::errc::function_not_supported &&
            changed != std::errc::operation_not_permitted) {
            ec = changed;
        } else if (!(ec = top.statAt(name, now)) && now.id != madeInfo.id) {
            refusal = "the new temporary folder was replaced";
        } else if (!ec && !changed && !(ec = top.privacyAt(name, now, privacy)) && privacy.othersMayEnter) {
            refusal = "the new temporary folder stays open to other users";
        }
        // A chmod that does not take: a file system that keeps no modes.
    }
    if (!ec && refusal == nullptr) {
        ec = top.openAt(name, work, &madeInfo.id);
    }
    if (!ec && refusal == nullptr && (ec = work.lock())) {
        action = "cannot lock the temporary folder";
    }
    std::vector<pf::DirEntry> inside;
    if (!ec && refusal == nullptr && !(ec = work.list(inside)) && !inside.empty()) {
        refusal = "the new temporary folder is not empty";
    }
    if (!ec && refusal == nullptr) {
        ec = writeMarker(work, os().blockSize(volume).value_or(0));
    }
    if (refusal != nullptr) {
        // Its contents are left as they are: it is not certainly the folder
        // this wipe made. Only an empty one goes.
        out_.fail(pf::joinPath(volume, name), refusal);
        if (made) {
            (void)top.rmdirAt(name);
        }
        return false;
    }
    if (ec) {
        if (isFullOn(ec, fat_) && !spaceKnown_) {
            // The file system would not say how much was free: now it has.
            out_.fail(volume, "no free space to wipe", ec);
        } else {
            out_.fail(pf::joinPath(volume, name), action, ec);
        }
        if (made) {
            (void)work.unlinkAt(kMarkerName);
            (void)top.rmdirAt(name);
        }
        return false;
    }
    return true;
}

WipeOutcome FreeSpaceWiper::wipe(const std::string& volume, bool silent) {
    out_ = {};
    filled_ = 0;
    spaceKnown_ = true;
    keepsModes_ = true;
    fat_ = false;
    out_.result = wipeVolume(volume, silent);
    // Every entry a wipe removes is its own, named by it (fill files, its
    // folder, a killed wipe's leftovers): a name of those that stays tells
    // nothing of the user's.
    std::erase_if(out_.warnings, [](const ShredError& w) { return w.action == detail::kNameMayStay; });
    return std::move(out_);
}

ShredResult FreeSpaceWiper::wipeVolume(const std::string& volume, bool silent) {
    const ShredSettings& settings = context_.settings;
    UserInterface& ui = context_.ui;
    if (!settings.internalFreeSpace) {
        return startExternalFreeSpaceShredder(volume);
    }
    if (settings.fillFileSize <= 0 || settings.fillBlockSize <= 0) {
        // The fill loop only ends because every fill file takes room.
        out_.fail(volume, "fill-file sizes must be positive", pf::systemError(std::errc::invalid_argument));
        return ShredResult::failure;
    }
    const std::unique_ptr<TKVXProgressDialog> window = ui.newProgressDialog();
    TKVXProgressDialog& dialog = *window;
    dialog.SetShowTimeRemaining(true);
    TShredFreeSpaceBlockObj block;
    block.Block.assign(static_cast<std::size_t>(settings.fillBlockSize), 0);

    std::string name;
    if (const std::error_code ec = drawFolderName(os(), name)) {
        out_.fail(volume, "cannot draw a name for the temporary folder", ec);
        return ShredResult::failure;
    }
    pf::Folder top;
    if (const std::error_code ec = os().openFolder(volume, top)) {
        out_.fail(volume, "not a folder of a mounted file system", ec);
        return ShredResult::failure;
    }
    if (const auto facts = os().storageFacts(volume)) {
        // FAT and exFAT store no permissions, nor does NTFS as Linux's
        // drivers show it: every entry has the mount's modes, often 0777,
        // and a chmod changes nothing (or fails).
        keepsModes_ = facts->permissionsKept;
        fat_ = facts->fileSystem == "vfat";
    }
    // Measured once leftovers have given their room back.
    if (removeLeftoverFolders(top, volume, silent) == ShredResult::cancelled) {
        return ShredResult::cancelled;
    }
    const auto space = os().volumeSpace(volume);
    if (!space) {
        out_.fail(volume, "cannot read the free space", space.error());
        return ShredResult::failure;
    }
    // A file system that counts no blocks at all (FAT32 through fusefat)
    // does not know its free space; the fill then writes until it says no.
    spaceKnown_ = space->totalBytes > 0;
    const auto freeSpace = static_cast<std::int64_t>(
        os().currentUser() == 0 ? space->freeBytes : space->availableBytes);
    if (spaceKnown_ && freeSpace <= 0) {
        // Nothing this user may write: all there is to do is to say so.
        measureUnreached(volume, {});
        if (out_.report.unreachedBytes > 0) {
            return ShredResult::success;
        }
        out_.fail(volume, "no free space to wipe", pf::systemError(std::errc::no_space_on_device));
        return ShredResult::failure;
    }
    pf::Folder work;
    if (!makeWipeFolder(top, volume, name, work)) {
        return ShredResult::failure;
    }
    const std::string folder = pf::joinPath(volume, name);

    dialog.SetCaption(
        TranslateText("Wiping the free space of %1", {volume}));
    dialog.SetMax64(spaceKnown_ ? freeSpace : 0);  // 0: the bar stays as it is
    dialog.SetMin64(0);
    dialog.SetPosition64(0);
    // The cursor comes back however the wipe ends.
    const TCursor savedCursor = ui.cursor();
    struct CursorBack {
        UserInterface& ui;
        bool active;
        TCursor saved;
        ~CursorBack() {
            if (active) {
                ui.setCursor(saved);
            }
        }
    } cursorBack{ui, !silent, savedCursor};
    if (!silent) {
        ui.setCursor(TCursor::crAppStart);
        dialog.Show();
    }
    ShredResult result = ShredResult::success;
    FillFile last;
    try {
        result = fillFreeSpace(volume, work, folder, block, spaceKnown_ ? freeSpace : -1, dialog, last);
    } catch (const EUserCancelled&) {
        result = ShredResult::cancelled;
    } catch (const std::exception& x) {
        // Anything else (a handler's exception, a failed allocation) is no
        // cancel: the wipe failed, and the exception says why.
        out_.fail(volume, x.what());
        result = ShredResult::failure;
    } catch (...) {
        out_.fail(volume, "unexpected error");
        result = ShredResult::failure;
    }
    if (result == ShredResult::success && !spaceKnown_ && filled_ == 0) {
        out_.fail(volume, "no free space to wipe", pf::systemError(std::errc::no_space_on_device));
        result = ShredResult::failure;
    } else if (result == ShredResult::success) {
        measureUnreached(volume, last);
    }
    // Blocks the file system took for its own records of the fill files (an
    // extent tree, say) reach their home on the disk only after a commit and
    // a write-out; were the files removed before, those blocks would go back
    // to the free space still holding what they held before the wipe.
    (void)work.flushFileSystem();
    // Whatever happened, the fill files and the folder are destroyed; a wipe
    // that leaves them behind has not succeeded.
    if (destroyWipeFolder(top, name, work.id(), folder, FillFiles::remove) != ShredResult::success &&
        result == ShredResult::success) {
        result = ShredResult::failure;
    }
    // The free space holds nothing of what was removed now; the names of
    // removed files may still be in the free entries of the folders.
    if (result == ShredResult::success) {
        result = overwriteFreeNameSlots(os(), context_.cancel, volume, out_);
    }
    return result;
}

}  // namespace nirvok
