// Windows implementation of the OS layer: the text of paths, the items a
// user names, and whole files named by a path. A user may write either
// separator; paths the layer gives back use '\'.
#include <algorithm>

#include "sys/platform/windows/Win.h"

namespace nirvok::platform {

// Splits and joins path text, then turns a user's path into a full one and opens, describes,
// changes, reads or writes the entry it names. The text helpers rest on rootLength, which marks
// the part that trimming must not eat into. Most of the file calls go through fullPathOf, then
// openPath, then work on the handle; shortPath and device paths skip the first step. openParentOf
// builds on resolveItemPath and openFolder, so the folder's links are resolved before it is
// opened. Failures come back as error codes, and the helpers keep no state between calls.
const char kPathSeparator = '\\';

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the root a path begins with: "X:\" (3), "X:" (2), "\" (1),
// "\\server\share\" (all of it), "\\?\X:\" (7); 0 for a relative path.
std::size_t rootLength(std::string_view path) {
    // Two leading separators must be tested before the drive and single-separator cases below, or
    // "\\server\share" would be taken for a path with the root "\".
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        std::size_t at = 2;
        if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && isSeparator(path[3])) {
            // "\\?\X:\", "\\?\UNC\server\share\", "\\.\X:"
            at = 4;
            if (path.size() >= at + 2 && path[at + 1] == ':') {
                // The comparison adds 1 only when a separator follows the colon: "\\?\C:\a" gives
                // 6 + 1 = 7, while "\\?\C:" gives 6.
                return std::min(path.size(), at + 2 + (path.size() > at + 2 && isSeparator(path[at + 2])));
            }
            // With "UNC\" skipped, the loop below finds the server and share just as it does in
            // the short form.
            if (path.substr(at, 4) == "UNC\\") {
                at += 4;
            } else {
                // Other names after the prefix are one component: "\\.\PhysicalDrive0" is root to
                // its end, and "\\?\name\x" has a root that ends after "name\".
                const auto end = path.find_first_of("\\/", at);
                return end == std::string_view::npos ? path.size() : end + 1;
            }
        }
        // server, then share
        for (int part = 0; part < 2; ++part) {
            // For "\\server\share\x" the first pass finds the separator at 8 and moves to 9, the
            // second finds 14 and moves to 15, which is the root's length. A path that ends before
            // either separator is all root.
            const auto end = path.find_first_of("\\/", at);
            if (end == std::string_view::npos) {
                return path.size();
            }
            at = end + 1;
        }
        return at;
    }
    if (path.size() >= 2 && path[1] == ':') {
        return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
    }
    return !path.empty() && isSeparator(path[0]) ? 1 : 0;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            // Only a to z are folded. The bytes of longer UTF-8 characters are 0x80 or above, so
            // they pass through whole.
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

// Matches without recursion by remembering only the latest '*'. On a mismatch that star takes one
// more byte of the name and matching resumes just after it. With "*AB" and "AAB", the star first
// takes nothing, fails at the second A, then takes one A and the rest fits. Both arguments must
// already be in one case.
bool globMatch(std::string_view mask, std::string_view name) {
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            // starName moves forward on each retry, so the loop ends even when nothing fits.
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the mask may only be stars, which match nothing.
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // "X:" gets no separator: "C:" and "a" give "C:a", relative to that drive's current folder,
    // where "C:\a" would be another place.
    if (out.empty() || (!isSeparator(out.back()) && !(out.size() == 2 && out[1] == ':'))) {
        out += kPathSeparator;
    }
    out += name;
    return out;
}

// Takes off all trailing separators but stops at the root: "C:\a\\" becomes "C:\a", and "C:\"
// stays as it is, since "C:" means something else.
std::string trimTrailingSeparators(std::string_view path) {
    const std::size_t root = rootLength(path);
    while (path.size() > std::max<std::size_t>(root, 1) && isSeparator(path.back())) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// Takes off one separator at most, unlike trimTrailingSeparators: "a\\" becomes "a\".
std::string stripTrailingSeparator(std::string_view path) {
    if (path.size() > std::max<std::size_t>(rootLength(path), 1) && isSeparator(path.back())) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

// Keeps the last separator, so that folderPart followed by namePart gives the path again: "C:\a\b"
// splits into "C:\a\" and "b", "D:x" into "D:" and "x". A bare name has an empty folder part.
std::string folderPart(std::string_view path) {
    const auto pos = path.find_last_of("\\/");
    if (pos == std::string_view::npos) {
        return path.size() >= 2 && path[1] == ':' ? std::string(path.substr(0, 2)) : std::string();
    }
    return std::string(path.substr(0, pos + 1));
}

// Empty when the path ends in a separator, so callers that want the last component trim the path
// first.
std::string namePart(std::string_view path) {
    const auto pos = path.find_last_of("\\/");
    if (pos == std::string_view::npos) {
        return std::string(path.size() >= 2 && path[1] == ':' ? path.substr(2) : path);
    }
    return std::string(path.substr(pos + 1));
}

std::string drivePath(std::string_view drive) {
    std::string letter(drive.substr(0, 1));
    if (!letter.empty() && letter[0] >= 'a' && letter[0] <= 'z') {
        letter[0] = static_cast<char>(letter[0] - 32);
    }
    return "\\\\.\\" + letter + ":";
}

// Names are compared without regard to case on Windows, and so are masks.
bool matchesMask(std::string_view mask, std::string_view name) {
    if (mask == "*" || mask == "*.*") {
        return true;
    }
    const std::string m = upper(mask);
    const std::string n = upper(name);
    if (globMatch(m, n)) {
        return true;
    }
    // A mask ending in ".*" also takes names without a dot: "README.*" fails on "README" above,
    // then matches here as "README".
    if (m.size() >= 2 && m.substr(m.size() - 2) == ".*") {
        return globMatch(std::string_view(m).substr(0, m.size() - 2), n);
    }
    return false;
}

namespace windows {

namespace {

// Others may go on reading, writing, renaming or deleting the entry while a handle from here is
// open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;


// Opens an entry by its path; the last component is never followed unless
// `follow`.
std::error_code openPath(const std::wstring& full, DWORD access, DWORD flags, Handle& out,
                         bool follow = false) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed for CreateFileW to open a folder at all.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target.
    out = Handle(::CreateFileW(longPath(full).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                               flags | FILE_FLAG_BACKUP_SEMANTICS |
                                   (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                               nullptr));
    return out.valid() ? std::error_code() : lastWin32Error();
}

// "\\.\D:", "\\.\PhysicalDrive0": a device, not a file.
bool isDevicePath(std::string_view path) {
    return path.size() > 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '.' &&
           isSeparator(path[3]);
}

// Compares against the trimmed text so that extra separators after a root don't hide it. Empty
// text is no root.
bool isRootText(std::wstring_view path) {
    const std::string text = toUtf8(path);
    return !text.empty() && rootLength(text) >= trimTrailingSeparators(text).size();
}

}  // namespace

// Makes a path absolute by its text and the current folder, without asking whether the entry
// exists. `out` is set only on success.
std::error_code fullPathOf(const std::string& path, std::wstring& out) {
    if (path.empty()) {
        return win32Error(ERROR_FILE_NOT_FOUND);
    }
    const auto wide = toWide(path);
    if (!wide) {
        return win32Error(ERROR_INVALID_NAME);
    }
    std::wstring buffer(wide->size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(wide->c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0) {
            return lastWin32Error();
        }
        // On success the count leaves out the closing NUL, so it is below the buffer's size.
        // Otherwise it is the size needed, and the call is repeated in a loop because another
        // thread may change the current folder in between.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n + 1);
    }
    out = std::move(buffer);
    return {};
}

// Resolves links in the folder part but leaves the last component as named, so a link stays the
// item itself. The folder must exist; the item need not.
Result<std::string> WindowsOs::resolveItemPath(const std::string& path) {
    // GetFullPathNameW stops at the first NUL, so the text after one could be dropped and another
    // item named.
    if (path.find('\0') != std::string::npos) {
        return win32Error(ERROR_INVALID_NAME);
    }
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    // Noted now because trimming removes the separator that says a folder is meant.
    const bool wantsFolder = !path.empty() && isSeparator(path.back());
    const std::string fullText = trimTrailingSeparators(toUtf8(full));
    if (rootLength(fullText) >= fullText.size()) {
        // A drive's root, or a share's: named as Windows writes it.
        std::string root = fullText;
        // "X:" alone would mean the drive's current folder, so a root is given back as "X:\".
        if (root.size() == 2 && root[1] == ':') {
            root += kPathSeparator;
        }
        if (root.size() >= 1 && root[0] >= 'a' && root[0] <= 'z' && root[1] == ':') {
            root[0] = static_cast<char>(root[0] - 32);
        }
        return root;
    }
    const std::string name = namePart(fullText);
    const std::string folder = folderPart(fullText);
    // The folder part with its links resolved, as the system finds it.
    Handle h;
    const auto wideFolder = toWide(folder);
    if (!wideFolder) {
        return win32Error(ERROR_INVALID_NAME);
    }
    if (const std::error_code ec = openPath(*wideFolder, FILE_READ_ATTRIBUTES, 0, h, true)) {
        return ec;
    }
    std::wstring finalFolder;
    std::string item;
    if (!finalPathOf(h.get(), finalFolder)) {
        item = joinPath(toUtf8(finalFolder), name);
    } else {
        // Where the system gives no final path, the unresolved folder text is used instead of
        // failing.
        item = joinPath(folder, name);
    }
    if (path.size() >= 2 && (path.ends_with(".") || path.ends_with("..")) &&
        (namePart(trimTrailingSeparators(path)) == "." || namePart(trimTrailingSeparators(path)) == "..")) {
        // GetFullPathName took them by their text; the folder they name is
        // what the item is.
        return item;
    }
    if (wantsFolder) {
        Handle entry;
        const auto wideItem = toWide(item);
        EntryInfo info;
        // Only an item that opens and proves to be no directory is refused; one that can't be
        // opened or queried is let through.
        if (wideItem && !openPath(*wideItem, FILE_READ_ATTRIBUTES, 0, entry) &&
            !infoOf(entry.get(), info) && info.type != EntryType::directory) {
            return win32Error(ERROR_DIRECTORY);
        }
    }
    return item;
}

Result<EntryInfo> WindowsOs::entryInfo(const std::string& path) {
    if (isDevicePath(path)) {
        // A volume or a disk named by its device ("\\.\D:"): its blocks,
        // whatever file system they hold.
        const auto wide = toWide(path);
        // Access 0 asks for no right to read or write the device, only for a handle that shows it
        // is there.
        const Handle h(wide ? ::CreateFileW(wide->c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)
                            : INVALID_HANDLE_VALUE);
        if (!h.valid()) {
            // The last error means something only if CreateFileW ran, which it did not when the
            // conversion failed.
            return wide ? lastWin32Error() : win32Error(ERROR_INVALID_NAME);
        }
        EntryInfo info;
        info.type = EntryType::blockDevice;
        info.links = 1;
        info.mode = 0600;
        return info;
    }
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    Handle h;
    if (const std::error_code ec = openPath(full, FILE_READ_ATTRIBUTES, 0, h)) {
        return ec;
    }
    EntryInfo info;
    if (const std::error_code ec = infoOf(h.get(), info)) {
        return ec;
    }
    // A drive's root is the root of a mount, as a mount point is on Linux;
    // so is a folder another volume is mounted on.
    std::wstring root;
    // A volume mounted on "C:\mnt" has that folder as its volume root, so "C:\mnt" plus a
    // backslash is compared with `root`, without regard to case.
    info.mountRoot = isRootText(full) ||
                     (info.type == EntryType::directory && !volumeRootOf(full, root) &&
                      _wcsicmp(root.c_str(), (full + (full.ends_with(L'\\') ? L"" : L"\\")).c_str()) == 0);
    return info;
}

std::error_code WindowsOs::setReadOnly(const std::string& path, bool readOnly) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    Handle h;
    if (const std::error_code ec = openPath(full, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, h)) {
        return ec;
    }
    return setReadOnlyOf(h.get(), readOnly);
}

// Sets the read-only, hidden, system and archive bits from `word`; other bits in it are ignored,
// and the entry's other attributes stay.
std::error_code WindowsOs::setAttributeWord(const std::string& path, std::uint32_t word) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    Handle h;
    if (const std::error_code ec = openPath(full, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, h)) {
        return ec;
    }
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic) == 0) {
        return lastWin32Error();
    }
    // A link is left untouched and counts as success.
    if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return {};
    }
    constexpr DWORD kSettable =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    // An entry that is a read-only directory (0x11), given the hidden bit (0x2), becomes 0x12:
    // read-only is cleared, the directory bit kept.
    const DWORD wanted = (basic.FileAttributes & ~kSettable) | (word & kSettable);
    if (wanted == basic.FileAttributes) {
        return {};
    }
    // Zero in this field tells Windows to leave the attributes alone, so clearing the last bit has
    // to be asked for as FILE_ATTRIBUTE_NORMAL.
    basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    // A zero time means no change, so the entry keeps its timestamps.
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    basic.LastWriteTime.QuadPart = 0;
    basic.ChangeTime.QuadPart = 0;
    if (::SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic) == 0) {
        return lastWin32Error();
    }
    return {};
}

Result<std::string> WindowsOs::shortPath(const std::string& path) {
    const auto wide = toWide(path);
    if (!wide || wide->empty()) {
        return win32Error(wide ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
    }
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetShortPathNameW(wide->c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return lastWin32Error();
        }
        // Same rule for the returned length as in fullPathOf: smaller than the buffer means done,
        // otherwise it is the size needed.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n + 1);
    }
    std::string out = toUtf8(buffer);
    if (out.size() >= 2 && out[1] == ':' && out[0] >= 'a' && out[0] <= 'z') {
        out[0] = static_cast<char>(out[0] - 32);
    }
    return out;
}

std::error_code WindowsOs::openFolder(const std::string& path, Folder& out) {
    // Cleared first, so after a failure the caller holds an empty Folder and not an earlier one.
    out = Folder();
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    Handle h;
    if (const std::error_code ec =
            openPath(full, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, h)) {
        return ec;
    }
    EntryInfo info;
    if (const std::error_code ec = infoOf(h.get(), info)) {
        return ec;
    }
    // The open flags accept files as well as folders, and FILE_LIST_DIRECTORY is the same bit as
    // the right to read a file's data, so the type has to be checked here.
    if (info.type != EntryType::directory) {
        return win32Error(ERROR_DIRECTORY);
    }
    out = makeFolder(std::move(h), info.id);
    return {};
}

// Opens the folder that holds an item and gives the item's name in it: "C:\a\b" yields a handle on
// "C:\a\" and "b". `name` stays empty on failure.
std::error_code WindowsOs::openParentOf(const std::string& path, Folder& parent, std::string& name) {
    parent = Folder();
    name.clear();
    // Links are resolved first because openFolder doesn't follow one in the last component.
    auto resolved = resolveItemPath(path);
    if (!resolved) {
        return resolved.error();
    }
    // A root has no parent folder and no name within one.
    if (rootLength(*resolved) >= resolved->size()) {
        return win32Error(ERROR_INVALID_PARAMETER);
    }
    const std::string item = trimTrailingSeparators(*resolved);
    if (const std::error_code ec = openFolder(folderPart(item), parent)) {
        return ec;
    }
    name = namePart(item);
    return {};
}

// Gives the identity of the root folder of the volume that holds Windows, which may be on any
// drive letter.
Result<FileId> WindowsOs::systemRoot() {
    wchar_t windowsFolder[MAX_PATH + 1] = {};
    const UINT n = ::GetSystemWindowsDirectoryW(windowsFolder, MAX_PATH);
    // A count above MAX_PATH is the size needed, not a length written, so the buffer holds no
    // usable path.
    if (n == 0 || n > MAX_PATH) {
        return lastWin32Error();
    }
    std::wstring root;
    if (const std::error_code ec = volumeRootOf(windowsFolder, root)) {
        return ec;
    }
    Handle h;
    if (const std::error_code ec = openPath(root, FILE_READ_ATTRIBUTES, 0, h)) {
        return ec;
    }
    EntryInfo info;
    if (const std::error_code ec = infoOf(h.get(), info)) {
        return ec;
    }
    return info.id;
}

Result<std::string> WindowsOs::readWholeFile(const std::string& path, std::size_t limit) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    // Opened without openPath's flags, so a link is followed to its target and a folder is
    // refused.
    const Handle h(::CreateFileW(longPath(full).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        return lastWin32Error();
    }
    std::string text;
    char buffer[1 << 14];
    // Goes on at exactly `limit` bytes to see whether more follows: with a limit of 100, a file of
    // 100 bytes ends at the next, empty read, while one of 101 leaves the loop and is refused. The
    // text exceeds the limit by one buffer at most.
    while (text.size() <= limit) {
        DWORD n = 0;
        if (::ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr) == 0) {
            const DWORD error = ::GetLastError();
            // A pipe whose writer has closed reports its end as an error; what was read until then
            // is the whole content.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                return text;
            }
            return win32Error(error);
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, n);
    }
    return win32Error(ERROR_FILE_TOO_LARGE);
}

std::error_code WindowsOs::writeWholeFile(const std::string& path, std::string_view data) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    // CREATE_ALWAYS empties an existing file on opening, so empty data leaves an empty file.
    // Others may read it meanwhile but not write.
    Handle h(::CreateFileW(longPath(full).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        return lastWin32Error();
    }
    while (!data.empty()) {
        DWORD n = 0;
        // WriteFile takes a 32-bit length, so larger data goes in pieces of at most 1 GiB; 3 GiB
        // takes at least three writes.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        if (::WriteFile(h.get(), data.data(), chunk, &n, nullptr) == 0) {
            return lastWin32Error();
        }
        // Success with nothing written would otherwise repeat for ever.
        if (n == 0) {
            return win32Error(ERROR_WRITE_FAULT);
        }
        data.remove_prefix(n);
    }
    // Closed here and not by the destructor, so that an error in closing reaches the caller.
    return h.close();
}

}  // namespace windows

}  // namespace nirvok::platform
