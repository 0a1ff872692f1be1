// The entry remover: renames, empties and removes what was overwritten.
#include "engine/EntryRemover.h"

#include <exception>

#include "engine/ShredderInternal.h"
#include "sys/KVXi18n.h"
#include "sys/KVXGeneral.h"
#include "sys/FileAttributes.h"
#include "sys/platform/Os.h"

namespace nirvok {

platform::Os& EntryRemover::os() const { return context_.os; }

namespace pf = platform;

namespace {

// The candidate loop of RandomFileName: scrambles the name again until
// `taken` says no file has it, and gives up (the empty string) after five
// candidates that were taken. Every character but the last dot becomes a
// random capital, drawn from the end of the name towards its start.
template <typename Taken>
std::string randomName(std::string candidate, Taken taken) {
    for (int attempts = 0; !candidate.empty() && attempts < 5; ++attempts) {
        bool keptDot = false;
        for (std::size_t i = candidate.size(); i-- > 0;) {
            if (candidate[i] == '.' && !keptDot) {
                keptDot = true;  // the last dot stays where it is
                continue;
            }
            candidate[i] = static_cast<char>('A' + RandomInt(26));
        }
        if (!taken(candidate)) {
            return candidate;
        }
    }
    return {};
}

// True when `name` in `dir` is a folder: asked only of a name a rename
// found taken.
bool isFolder(const pf::Folder& dir, const std::string& name) {
    pf::EntryInfo info;
    return !dir.statAt(name, info) && info.type == pf::EntryType::directory;
}

}  // namespace

std::string TShredder::RandomFileName(const std::string& folder, const std::string& name) {
    return randomName(name, [&](const std::string& c) {
        return pf::Os::defaultOs().fileExists(folder + c);
    });
}

ShredOutcome EntryRemover::removePath(const std::string& path, FolderContent content) {
    pf::Folder dir;
    std::string name;
    if (const std::error_code ec = os().openParentOf(path, dir, name)) {
        ShredOutcome out;
        out.fail(path, "cannot delete", ec);
        out.result = ShredResult::failure;
        return out;
    }
    return removeAt(dir, name, path, content);
}

std::string detail::renameAway(const pf::Folder& dir, std::string name, bool* renamed) {
    // Each candidate is tried by a rename that never replaces: a name that is
    // taken answers EEXIST and the next one is drawn, with no look at the
    // folder before.
    std::error_code tried;
    const std::string random = randomName(name, [&](const std::string& c) {
        tried = dir.renameAtNoReplace(name, c);
        return tried == std::errc::file_exists && !isFolder(dir, c);
    });
    const bool done = !random.empty() && !tried;
    if (done) {
        name = random;
    }
    if (renamed != nullptr) {
        *renamed = done;
    }
    std::string target = name;
    if (osVersionInfo().ntPlatform) {
        // Relative to the folder, the long name always fits: no whole path
        // limit applies.
        if (!dir.renameAtNoReplace(name, kLongName)) {
            target = kLongName;
            // The first one-letter name no file has; a folder's name counts
            // as free, and the rename to it fails. When every letter is a
            // file's, the entry goes back to the name it had.
            std::string letter = "a";
            std::error_code ec = pf::systemError(std::errc::file_exists);
            bool folderMet = false;
            for (char c = 'a'; c <= 'z' && ec == std::errc::file_exists && !folderMet; ++c) {
                letter[0] = c;
                ec = dir.renameAtNoReplace(kLongName, letter);
                folderMet = ec == std::errc::file_exists && isFolder(dir, letter);
            }
            if (!ec) {
                target = letter;
            } else if (ec == std::errc::file_exists && !folderMet &&
                       !dir.renameAtNoReplace(kLongName, name)) {
                target = name;
            }
        }
    }
    return target;
}

ShredOutcome EntryRemover::removeAt(const pf::Folder& dir, const std::string& name,
                                    const std::string& shown, FolderContent content,
                                    const pf::FileId* expected, pf::File* open) {
    ShredOutcome out;
    out.result = removeEntry(dir, name, shown, content, expected, open, out);
    return out;
}

ShredResult EntryRemover::removeEntry(const pf::Folder& dir, const std::string& name,
                                      const std::string& shown, FolderContent content,
                                      const pf::FileId* expected, pf::File* open,
                                      ShredOutcome& out) {
    try {
        pf::EntryInfo info;
        if (const std::error_code ec = dir.statAt(name, info)) {
            out.fail(shown, "cannot delete", ec);
            return ShredResult::failure;
        }
        if (expected != nullptr && info.id != *expected) {
            out.fail(shown, "changed while being shredded, left alone", pf::staleEntryError());
            return ShredResult::failure;
        }
        if (info.mountRoot) {
            detail::leaveMountPoint(out, shown);  // never entered, renamed, emptied or removed
            return ShredResult::failure;
        }
        // A folder that cannot go keeps its name and all it holds.
        if (info.type == pf::EntryType::directory &&
            !folderMayGo(dir, name, info, shown, content, out)) {
            return ShredResult::failure;
        }
        return destroyEntry(dir, name, shown, content, info, open, out);
    } catch (const std::exception& x) {
        // Not removed: the exception says why.
        out.fail(shown, x.what());
        return ShredResult::failure;
    } catch (...) {
        out.fail(shown, "unexpected error");
        return ShredResult::failure;
    }
}

ShredOutcome EntryRemover::destroyAt(const pf::Folder& dir, const std::string& name,
                                     const std::string& shown, FolderContent content,
                                     const pf::EntryInfo& info, pf::File* open) {
    ShredOutcome out;
    out.result = destroyEntry(dir, name, shown, content, info, open, out);
    return out;
}

ShredResult EntryRemover::destroyEntry(const pf::Folder& dir, const std::string& name,
                                       const std::string& shown, FolderContent content,
                                       const pf::EntryInfo& info, pf::File* open, ShredOutcome& out) {
    bool renamed = false;
    const std::string target = detail::renameAway(dir, name, &renamed);
    // Told only of an entry that is gone: one that stays keeps its name
    // anyway, and its failure says so.
    const auto nameMayStay = [&] {
        if (!renamed) {
            out.warn(shown, detail::kNameMayStay);
        }
    };
    pf::EntryInfo now;
    std::error_code ec = dir.statAt(target, now);
    if (!ec && now.id != info.id) {
        ec = pf::staleEntryError();  // another entry took its place during the renames
    }
    if (ec) {
        out.fail(shown, "cannot delete", ec);
        return ShredResult::failure;
    }
    if (now.mountRoot) {
        detail::leaveMountPoint(out, shown);  // mounted on the name since it was checked
        return ShredResult::failure;
    }
    if (now.type == pf::EntryType::directory) {
        const ShredResult result = removeFolder(dir, target, now, shown, content, out);
        if (result == ShredResult::success) {
            nameMayStay();
        }
        return result;
    }
    pf::File reopened;
    pf::File& file = open != nullptr && open->isOpen() ? *open : reopened;
    if (file.isOpen() || !dir.openFileAt(target, pf::FileOpening{.expected = &now.id}, file)) {
        (void)file.truncate(0);
        (void)SetFileDosDate(file, kDosDate1Jan1980, os());
        (void)file.close();
    }
    if (const std::error_code removed = dir.unlinkAt(target)) {
        out.fail(shown, "cannot delete", removed);
        return ShredResult::failure;
    }
    nameMayStay();
    context_.settings.destroyed(shown, now.type == pf::EntryType::regular   ? DestroyedEntry::file
                                       : now.type == pf::EntryType::symlink ? DestroyedEntry::link
                                                                            : DestroyedEntry::other);
    return ShredResult::success;
}

bool EntryRemover::openForRemoval(const pf::Folder& dir, const std::string& name,
                                  const pf::EntryInfo& info, const std::string& shown,
                                  FolderContent content, pf::Folder& folder,
                                  std::vector<pf::DirEntry>& entries, ShredOutcome& out) {
    if (info.mountRoot) {
        // The root of another mount: never entered, never removed.
        detail::leaveMountPoint(out, shown);
        return false;
    }
    if (const std::error_code ec = dir.openAt(name, folder, &info.id)) {
        out.fail(shown, "cannot open the folder", ec);
        return false;
    }
    (void)folder.addOwnerAccess();
    if (const std::error_code ec = folder.list(entries)) {
        out.fail(shown, "cannot read the folder", ec);
        return false;
    }
    for (const pf::DirEntry& e : entries) {
        // A file bind mounted here as well as a folder: what the mount
        // holds is another's, and the folder holding it stays.
        if (e.info.mountRoot) {
            detail::leaveMountPoint(out, pf::joinPath(shown, e.name));
            return false;
        }
        // Data still here was not overwritten by this run: removing it would
        // leave it readable on the disk.
        if (content == FolderContent::emptyFilesOnly && e.info.type == pf::EntryType::regular &&
            e.info.size > 0) {
            out.fail(pf::joinPath(shown, e.name), "not overwritten, so not removed", {});
            return false;
        }
    }
    return true;
}

bool EntryRemover::folderMayGo(const pf::Folder& dir, const std::string& name,
                               const pf::EntryInfo& info, const std::string& shown,
                               FolderContent content, ShredOutcome& out) {
    pf::Folder folder;
    std::vector<pf::DirEntry> entries;
    if (!openForRemoval(dir, name, info, shown, content, folder, entries, out)) {
        return false;
    }
    for (const pf::DirEntry& e : entries) {
        if (e.info.type == pf::EntryType::directory &&
            !folderMayGo(folder, e.name, e.info, pf::joinPath(shown, e.name), content, out)) {
            return false;
        }
    }
    return true;
}

ShredResult EntryRemover::removeFolder(const pf::Folder& dir, const std::string& name,
                                       const pf::EntryInfo& info, const std::string& shown,
                                       FolderContent content, ShredOutcome& out) {
    // Checked once more, as the folder may have changed since it was checked.
    pf::Folder folder;
    std::vector<pf::DirEntry> entries;
    if (!openForRemoval(dir, name, info, shown, content, folder, entries, out)) {
        return ShredResult::failure;
    }
    for (const pf::DirEntry& e : entries) {
        const ShredResult r =
            destroyEntry(folder, e.name, pf::joinPath(shown, e.name), content, e.info, nullptr, out);
        if (r != ShredResult::success) {
            return r;
        }
    }
    // Flush the whole file system, not just the folder: on ext4 an fsync
    // leaves the emptied folder block in the journal only, and the freed
    // block at home would keep the old names.
    (void)folder.flushFileSystem();
    if (const std::error_code ec = dir.rmdirAt(name)) {
        out.fail(shown, "cannot remove the folder", ec);
        return ShredResult::failure;
    }
    context_.settings.destroyed(shown, DestroyedEntry::folder);
    return ShredResult::success;
}

void detail::leaveMountPoint(ShredOutcome& out, const std::string& shown) {
    out.fail(shown, "is a mount point, left alone", {});
}

bool detail::mayRemove(const pf::Folder& dir, const pf::EntryInfo& info, const std::string& shown,
                       ShredOutcome& out) {
    return mayRemove(dir.removalCheck(info), shown, out);
}

bool detail::mayRemove(const pf::RemovalCheck& check, const std::string& shown, ShredOutcome& out) {
    switch (check.bar) {
        case pf::RemovalBar::none: return true;
        case pf::RemovalBar::folderAccess:
            out.fail(shown, "cannot be removed (no write access to its folder), left as it was",
                      check.error);
            break;
        case pf::RemovalBar::stickyFolder:
            out.fail(shown, "cannot be removed (another user's, in a sticky folder), left as it was",
                      check.error);
            break;
        case pf::RemovalBar::folderImmutable:
            out.fail(shown,
                      "cannot be removed (its folder is immutable or append-only), left as it was",
                      check.error);
            break;
    }
    return false;
}

}  // namespace nirvok
