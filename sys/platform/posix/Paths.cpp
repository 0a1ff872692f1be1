// POSIX (Linux) implementation of the OS layer: the text of paths, the
// items a user names, whole files named by a path, and the locale's text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <optional>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform {

const char kPathSeparator = '/';

namespace {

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
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

}  // namespace

bool isPathSeparator(char c) { return c == kPathSeparator; }

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

bool isRootPath(std::string_view path) { return path == "/"; }

bool isWithinPath(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder)) {
        return false;
    }
    return path.size() == folder.size() || (!folder.empty() && folder.back() == kPathSeparator) ||
           path[folder.size()] == kPathSeparator;
}

std::string devicePath(std::string_view name) { return "/dev/" + std::string(name); }

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != kPathSeparator) {
        out += kPathSeparator;
    }
    out += name;
    return out;
}

std::string trimTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == kPathSeparator) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

std::string stripTrailingSeparator(std::string_view path) {
    if (path.size() > 1 && path.back() == kPathSeparator) {
        path.remove_suffix(1);
    }
    return std::string(path);
}

std::string folderPart(std::string_view path) {
    const auto pos = path.rfind(kPathSeparator);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string namePart(std::string_view path) {
    const auto pos = path.rfind(kPathSeparator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string drivePath(std::string_view drive) { return std::string(drive); }

bool matchesMask(std::string_view mask, std::string_view name) {
    if (mask == "*" || mask == "*.*") {
        return true;
    }
    if (globMatch(mask, name)) {
        return true;
    }
    // "report.*" names "report" as well, as it always has with these masks.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*") {
        return globMatch(mask.substr(0, mask.size() - 2), name);
    }
    return false;
}

namespace posix {

namespace {

Result<std::string> canonicalPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return lastPosixError();
    }
    return std::string(resolved.get());
}

// Lower-cased wide form of a name in the current locale; empty when the
// bytes are not valid text there.
std::optional<std::wstring> foldedWide(std::string_view text) {
    std::wstring out;
    std::mbstate_t state{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, p, static_cast<std::size_t>(end - p), &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            return std::nullopt;
        }
        if (n == 0) {  // an embedded NUL: names have none, stop there
            break;
        }
        out.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))));
        p += n;
    }
    return out;
}

}  // namespace

Result<std::string> PosixOs::resolveItemPath(const std::string& path) {
    if (path.empty()) {
        return posixError(ENOENT);
    }
    // The system would read the path only up to the NUL: another file.
    if (path.find('\0') != std::string::npos) {
        return posixError(EINVAL);
    }
    const std::string entry = trimTrailingSeparators(path);
    const std::string name = namePart(entry);
    if (name == "." || name == "..") {
        return canonicalPath(entry);
    }
    const std::string folder = folderPart(entry);
    auto resolved = canonicalPath(folder.empty() ? std::string(".") : folder);
    if (!resolved) {
        return resolved;
    }
    std::string item = joinPath(*resolved, name);
    if (name.empty()) {
        item = stripTrailingSeparator(item);
    }
    EntryInfo info;
    if (entry.size() < path.size() && !name.empty() &&
        !statxEntry(AT_FDCWD, item.c_str(), 0, info) && info.type != EntryType::directory) {
        return posixError(ENOTDIR);
    }
    return item;
}

Result<EntryInfo> PosixOs::entryInfo(const std::string& path) {
    const std::string entry = trimTrailingSeparators(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    EntryInfo info;
    if (const std::error_code ec = statxEntry(AT_FDCWD, entry.c_str(), 0, info)) {
        return ec;
    }
    if (info.type == EntryType::directory && !info.mountRoot) {
        // The root of a mount of the same device (a bind mount) that statx
        // does not mark: its parent, found through "..", is elsewhere.
        struct stat parent {};
        info.mountRoot = ::stat((entry + "/..").c_str(), &parent) == 0 &&
                         static_cast<std::uint64_t>(parent.st_dev) != info.id.device;
    }
    return info;
}

std::error_code PosixOs::setReadOnly(const std::string& path, bool readOnly) {
    const std::string entry = trimTrailingSeparators(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    return posix::setReadOnly(AT_FDCWD, entry, readOnly);
}

std::error_code PosixOs::setAttributeWord(const std::string& path, std::uint32_t word) {
    // Only the read-only bit (FILE_ATTRIBUTE_READONLY) has a counterpart.
    return setReadOnly(path, (word & 0x01u) != 0);
}

Result<std::string> PosixOs::shortPath(const std::string& path) {
    // Linux file systems keep no second, short name.
    EntryInfo info;
    if (const std::error_code ec = statxEntry(AT_FDCWD, trimTrailingSeparators(path).c_str(), 0, info)) {
        return ec;
    }
    return path;
}

Result<FileId> PosixOs::systemRoot() {
    EntryInfo root;
    if (const std::error_code ec = statxEntry(AT_FDCWD, "/", 0, root)) {
        return ec;
    }
    return root.id;
}

namespace {

// What `fd` gives until its end; EFBIG past `limit` bytes.
Result<std::string> readToEnd(int fd, std::size_t limit) {
    std::string text;
    char buffer[1 << 14];
    // One byte more than allowed tells a file that is too large (or endless,
    // such as /dev/zero) from one that is not.
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return lastPosixError();
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return posixError(EFBIG);
}

}  // namespace

Result<std::string> PosixOs::readWholeFile(const std::string& path, std::size_t limit) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return lastPosixError();
    }
    return readToEnd(fd.get(), limit);
}

Result<std::string> PosixOs::readStandardInput(std::size_t limit) {
    return readToEnd(STDIN_FILENO, limit);
}

std::error_code PosixOs::writeWholeFile(const std::string& path, std::string_view data) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return lastPosixError();
    }
    while (!data.empty()) {
        const ssize_t n = ::write(fd.get(), data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? lastPosixError() : posixError(EIO);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd.close();
}

int PosixOs::compareTextIgnoreCase(std::string_view a, std::string_view b) {
    const auto wa = foldedWide(a);
    const auto wb = foldedWide(b);
    if (wa && wb) {
        return std::wcscoll(wa->c_str(), wb->c_str());
    }
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::optional<std::string> PosixOs::userInterfaceLanguage() { return std::nullopt; }

char PosixOs::decimalSeparator() {
    const std::lconv* lc = std::localeconv();
    return (lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != '\0')
               ? lc->decimal_point[0]
               : '.';
}

bool PosixOs::isNameText(std::string_view text) {
    if (MB_CUR_MAX == 1) {
        return true;
    }
    std::mbstate_t state{};
    for (std::size_t i = 0; i < text.size();) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

// Names are the bytes a text holds, in whatever encoding its writer's
// locale had: nothing to convert.
std::string PosixOs::textFileContent(std::string bytes) { return bytes; }

}  // namespace posix

}  // namespace nirvok::platform
