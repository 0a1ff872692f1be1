// The free-space wipe of TShredder.
#include <algorithm>
#include <cctype>

#include "engine/Shredder.h"
#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Platform.h"
#include "ui/Application.h"
#include "ui/KVXDialogs.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {

namespace pf = platform;

namespace {

const char kFolderPrefix[] = "~QRWfree";
const char kFolderSuffix[] = ".tmp";

// "~QRWfree" + digits + ".tmp": a folder of this program's wipes.
bool isWipeFolderName(const std::string& name) {
    const std::size_t prefix = sizeof kFolderPrefix - 1;
    const std::size_t suffix = sizeof kFolderSuffix - 1;
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kFolderPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kFolderSuffix) != 0) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix),
                       name.end() - static_cast<std::ptrdiff_t>(suffix),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::error_code errc(std::errc e) { return std::make_error_code(e); }

}  // namespace

std::string TShredder::FreeSpaceFileName(const std::string& folder, std::int32_t k) {
    return pf::joinPath(folder, "~QRWtmp." + std::to_string(k));
}

std::int64_t TShredder::FillFileSize(std::int64_t freeSpace, bool smart, std::int32_t maxSize) {
    if (!smart) {
        return maxSize;
    }
    return std::min<std::int64_t>(maxSize, std::max<std::int64_t>(freeSpace / 10, 5242880));
}

ShredResult TShredder::CreateFillFile(const std::string& path, const TShredFreeSpaceBlockObj& block,
                                      std::int64_t size, const TKVXProgressDialog* window) {
    pf::Folder folder;
    std::string name;
    pf::File file;
    std::error_code ec = pf::openParentOf(path, folder, name);
    if (!ec) {
        ec = folder.createFileAt(name, file);
    }
    if (ec) {
        noteError(path, "cannot create a fill file", ec);
        return ShredResult::failure;
    }
    bool userCancelled = false;
    std::int64_t written = 0;
    std::size_t last = 1;
    while (written < size && last != 0) {
        const auto n = static_cast<std::size_t>(
            std::min({static_cast<std::int64_t>(IntFreeSpcFileCreationBlkSize), size - written,
                      static_cast<std::int64_t>(block.Block.size())}));
        // A full disk ends the file early: it still counts as made.
        if (pf::writeAt(file, block.Block.data(), n, static_cast<std::uint64_t>(written), last)) {
            last = 0;
        }
        written += static_cast<std::int64_t>(last);
        Application().ProcessMessages();
        if (window != nullptr && window->UserCancelled()) {
            throw EUserCancelled();
        }
        pollCancel(userCancelled);
    }
    return ShredResult::success;
}

void TShredder::removeLeftoverFolders(const std::string& volume) {
    pf::Folder top;
    std::vector<pf::DirEntry> entries;
    if (pf::Folder::open(volume, top) || top.list(entries)) {
        return;
    }
    for (const pf::DirEntry& e : entries) {
        if (e.info.type != pf::EntryType::directory || e.info.mountRoot ||
            !isWipeFolderName(e.name)) {
            continue;
        }
        // A folder another wipe holds locked is in use, not left over.
        pf::Folder folder;
        if (!top.openAt(e.name, folder, &e.info.id) && !folder.lock()) {
            (void)deleteEntry(top, e.name, pf::joinPath(volume, e.name), FolderContent::anything);
        }
    }
}

// The fill phase: fill files while the free space exceeds one, then one for
// the rest, each overwritten in place and kept until the folder goes.
ShredResult TShredder::fillFreeSpace(const std::string& volume, const std::string& folder,
                                     const TShredFreeSpaceBlockObj& block, std::int64_t freeSpace,
                                     TKVXProgressDialog& dialog) {
    bool userCancelled = false;
    const std::int64_t size = FillFileSize(freeSpace, IntFreeSpcSmartFileSize, IntFreeSpcFileSize);
    auto overwrite = [&](const std::string& path) {
        const ShredResult r = OverwriteFile(path, false, true, &dialog, true);
        if (r == ShredResult::cancelled) {
            throw EUserCancelled();
        }
        return r;
    };
    std::int32_t k = 0;
    while (freeSpace > size) {
        Application().ProcessMessages();
        const std::string path = FreeSpaceFileName(folder, ++k);
        if (CreateFillFile(path, block, size, &dialog) == ShredResult::failure) {
            return ShredResult::failure;
        }
        pollCancel(userCancelled);
        if (overwrite(path) == ShredResult::failure) {
            return ShredResult::failure;
        }
        pollCancel(userCancelled);
        freeSpace = static_cast<std::int64_t>(pf::freeBytesAvailable(volume).value_or(0));
        dialog.SetPositionFromEnd64(freeSpace);
        Application().ProcessMessages();
        if (dialog.UserCancelled()) {
            throw EUserCancelled();
        }
        pollCancel(userCancelled);
    }
    const std::string last = FreeSpaceFileName(folder, k + 1);
    if (CreateFillFile(last, block, freeSpace, &dialog) == ShredResult::failure) {
        return ShredResult::failure;
    }
    pollCancel(userCancelled);
    const ShredResult r = overwrite(last);
    pollCancel(userCancelled);
    return r;
}

ShredResult TShredder::ShredFreeSpace(const std::string& volume, bool silent) {
    if (!FreeUseInt) {
        const std::vector<std::string> argv = FormatCommand(ExtFreeSpaceExe, volume);
        const std::error_code ec =
            argv.empty() ? errc(std::errc::no_such_file_or_directory) : pf::startProgram(argv);
        if (ec) {
            noteError(volume, "cannot start the external free-space shredder", ec);
            TaskMessageDlg(TranslateText("Error running external (3rd party) free space shredder"),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return ShredResult::failure;
        }
        return ShredResult::success;
    }
    if (IntFreeSpcFileSize <= 0 || IntFreeSpcFileCreationBlkSize <= 0) {
        // The fill loop only ends because every fill file takes room.
        noteError(volume, "fill-file sizes must be positive", errc(std::errc::invalid_argument));
        return ShredResult::failure;
    }
    TKVXProgressDialog dialog;
    dialog.SetShowTimeRemaining(true);
    TShredFreeSpaceBlockObj block;
    block.Block.assign(static_cast<std::size_t>(IntFreeSpcFileCreationBlkSize), 0);

    // The number first, so that it does not depend on leftovers being found.
    const std::string folder = pf::joinPath(
        volume, kFolderPrefix + std::to_string(RandomInt(10000)) + kFolderSuffix);
    if (!pf::directoryExists(volume)) {
        noteError(volume, "not a folder of a mounted file system",
                  errc(std::errc::no_such_file_or_directory));
        return ShredResult::failure;
    }
    // Measured once leftovers have given their room back.
    removeLeftoverFolders(volume);
    const auto measured = pf::freeBytesAvailable(volume);
    if (!measured) {
        noteError(volume, "cannot read the free space", measured.error);
        return ShredResult::failure;
    }
    const auto freeSpace = static_cast<std::int64_t>(*measured);
    if (freeSpace <= 0) {
        noteError(volume, "no free space to wipe", errc(std::errc::no_space_on_device));
        return ShredResult::failure;
    }
    // A new folder only this user can enter: nothing in it is someone
    // else's, so no entry in it can lead the fill files elsewhere.
    pf::Folder top;
    pf::Folder lock;
    std::error_code ec = pf::Folder::open(volume, top);
    if (!ec) {
        ec = top.mkdirAt(pf::namePart(folder), 0700);
    }
    if (ec) {
        noteError(folder, "cannot create the temporary folder", ec);
        return ShredResult::failure;
    }
    if (!top.openAt(pf::namePart(folder), lock)) {
        (void)lock.lock();
    }

    dialog.SetCaption(SubstituteParams(TranslateText("Очистка свободного места на диске %1:"),
                                       {volume}));
    dialog.SetMax64(freeSpace);
    dialog.SetMin64(0);
    dialog.SetPosition64(0);
    const TCursor savedCursor = Screen().Cursor();
    if (!silent) {
        Screen().SetCursor(TCursor::crAppStart);
        dialog.Show();
    }
    ShredResult result = ShredResult::success;
    try {
        result = fillFreeSpace(volume, folder, block, freeSpace, dialog);
    } catch (...) {
        // The cancellation, or anything else raised on the way.
        result = ShredResult::cancelled;
    }
    // Whatever happened, the fill files and the folder are destroyed.
    (void)destroyPath(folder, FolderContent::anything);
    if (!silent) {
        Screen().SetCursor(savedCursor);
    }
    return result;
}

}  // namespace nirvok
