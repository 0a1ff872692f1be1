// Removing overwritten items, folder trees and external programs.
#include <cctype>

#include "engine/Shredder.h"
#include "fswalk/KVXDirIterator_U.h"
#include "fswalk/KVXFileIterator_U.h"
#include "sys/KVXGeneral.h"
#include "sys/platform/Platform.h"

namespace nirvok {

namespace pf = platform;

namespace {

// 245 letters a and ".aaa": 249 characters, within any name limit.
const std::string kLongName = std::string(245, 'a') + ".aaa";

std::error_code errc(std::errc e) { return std::make_error_code(e); }

}  // namespace

std::string TShredder::RandomFileName(const std::string& folder, const std::string& name) {
    std::string candidate = name;
    int attempts = 0;
    for (;;) {
        bool keptDot = false;
        for (std::size_t i = candidate.size(); i-- > 0;) {
            if (candidate[i] == '.' && !keptDot) {
                keptDot = true;  // the last dot stays where it is
                continue;
            }
            candidate[i] = static_cast<char>('A' + RandomInt(26));
        }
        if (!pf::fileExists(folder + candidate)) {
            return candidate;
        }
        if (++attempts == 5) {
            candidate.clear();
        }
    }
}

ShredResult TShredder::DeleteOverwritten(const std::string& item) {
    ShredResult result = ShredResult::failure;
    try {
        // Named without a trailing separator, so that the name part is the
        // item's own name.
        std::string path = item;
        while (path.size() > 1 && path.back() == pf::kPathSeparator) {
            path.pop_back();
        }
        const std::string folder = pf::folderPart(path);
        const std::string random = RandomFileName(folder, pf::namePart(path));
        if (!random.empty() && !pf::moveFileNoReplace(path, folder + random)) {
            path = folder + random;
        }
        std::string target = path;
        if (pf::osVersionInfo().ntPlatform) {
            for (char c = 'a'; c <= 'z'; ++c) {
                if (!pf::fileExists(folder + c)) {
                    target = folder + c;
                    break;
                }
            }
            std::string longPath = folder + kLongName;
            if (longPath.size() > pf::kMaxPath - 1) {
                longPath.resize(pf::kMaxPath - 2);
            }
            if (pf::moveFileNoReplace(path, longPath)) {
                target = path;  // the chosen letter is dropped
            } else if (pf::moveFileNoReplace(longPath, target)) {
                target = longPath;
            }
        }

        const std::uint32_t attributes = pf::getFileAttributes(target);
        if (attributes != pf::attr::kInvalid && (attributes & pf::attr::kDirectory) != 0) {
            if ((attributes & pf::attr::kReparsePoint) != 0) {
                // The root of another mount: never entered, never removed.
                noteError(target, "is a mount point, left alone", errc(std::errc::device_or_resource_busy));
                return ShredResult::failure;
            }
            TKVXFileIterator entries;
            entries.SetDirectory(target);
            entries.RecurseSubDirs = false;
            entries.IncludeDirNames = true;
            entries.OmitStartDirPrefix = false;
            entries.Reset();
            result = ShredResult::success;
            for (std::string entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
                result = DeleteOverwritten(entry);
                if (result != ShredResult::success) {
                    break;
                }
            }
            if (result == ShredResult::success) {
                // Flush the whole file system, not just the folder: on ext4 an
                // fsync leaves the emptied folder block in the journal only,
                // and the freed block at home would keep the old names.
                (void)pf::flushFileSystemOf(target);
                const std::error_code ec = pf::removeDirectory(target);
                if (ec) {
                    noteError(target, "cannot remove the folder", ec);
                    result = ShredResult::failure;
                }
            }
        } else {
            pf::File file;
            if (!pf::openExclusive(target, false, file)) {
                (void)pf::truncateFile(file, 0);
                (void)SetFileDosDate(file.fd(), kDosDate1Jan1980);
                file.close();
            }
            const std::error_code ec = pf::deleteFile(target);
            if (ec) {
                noteError(target, "cannot delete", ec);
            } else {
                result = ShredResult::success;
            }
        }
    } catch (...) {
        result = ShredResult::failure;
    }
    return result;
}

ShredResult TShredder::ShredFolder(const std::string& path, bool silent) {
    const bool external = !FileDirUseInt && !ExtDirExe.empty();
    if (external && !ExtShredFilesThenDir) {
        startExternal(ExtDirExe, ToShortPath(path));
        return ShredResult::success;
    }
    ShredResult result = ShredResult::success;
    {
        TKVXFileIterator files;
        files.SetDirectory(path);
        files.RecurseSubDirs = true;
        files.IncludeDirNames = false;
        files.OmitStartDirPrefix = false;
        // Files inside dot-folders are overwritten like every other file.
        files.IncludeHiddenDirs = true;
        files.Reset();
        for (std::string file = files.Next(); !file.empty(); file = files.Next()) {
            result = shredItem(file, false, silent, false, true);
            if (result != ShredResult::success) {
                return result;
            }
        }
    }
    TKVXDirIterator folders;
    folders.ReverseFormat = true;
    folders.IncludeStartDir = true;
    folders.IncludeHiddenDirs = true;
    folders.SetDirectory(path);
    for (std::string folder = folders.Next(); !folder.empty(); folder = folders.Next()) {
        if (external) {
            startExternal(ExtDirExe, ToShortPath(folder));
        } else {
            result = DeleteOverwritten(folder);
        }
    }
    return result;
}

std::vector<std::string> FormatCommand(const std::string& pattern, const std::string& path) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool usedPath = false;
    char quote = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%') {
            const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
            if (next == '%') {
                current += '%';
            } else if (next == 's' || next == 'S') {
                if (usedPath) {
                    throw EFormatError("Format '" + pattern + "': no argument for a second %s");
                }
                usedPath = true;
                current += path;
            } else {
                throw EFormatError("Format '" + pattern +
                                   "' invalid or incompatible with its one string argument");
            }
            ++i;
            inArg = true;
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArg = true;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (inArg) {
                args.push_back(std::move(current));
                current.clear();
                inArg = false;
            }
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quote != 0) {
        throw EFormatError("Format '" + pattern + "': unclosed quote");
    }
    if (inArg) {
        args.push_back(std::move(current));
    }
    return args;
}

void TShredder::startExternal(const std::string& pattern, const std::string& path) {
    const std::vector<std::string> argv = FormatCommand(pattern, path);
    if (!argv.empty()) {
        // The outcome is not examined: the program is not waited for.
        (void)pf::startProgram(argv);
    }
}

}  // namespace nirvok
