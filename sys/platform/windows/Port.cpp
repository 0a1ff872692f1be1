// Windows implementation of the OS layer: the text of paths that the layers
// above ask about (separators, roots, what lies inside what, device paths),
// and the text of a list of names someone wrote. Pure functions: nothing
// here asks the system about its files.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "sys/platform/Path.h"

namespace nirvok::platform {

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:" followed by a separator.
bool startsWithDriveRoot(std::string_view path) {
    return path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isPathSeparator(path[2]);
}

// The length of a long-form or device prefix ("\\?\", "\\.\"), or 0.
std::size_t longPrefixLength(std::string_view path) {
    return path.size() >= 4 && isPathSeparator(path[0]) && isPathSeparator(path[1]) &&
                   (path[2] == '?' || path[2] == '.') && isPathSeparator(path[3])
               ? 4
               : 0;
}

// Whether `path` is a share's root: "server\share", with at most one
// separator after the share's name.
bool isShareRoot(std::string_view path) {
    const auto server = std::find_if(path.begin(), path.end(), isPathSeparator);
    if (server == path.begin() || server == path.end()) {
        return false;
    }
    const std::string_view share = path.substr(static_cast<std::size_t>(server - path.begin()) + 1);
    const auto end = std::find_if(share.begin(), share.end(), isPathSeparator);
    return end != share.begin() && (end == share.end() || end + 1 == share.end());
}

std::wstring wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // A lone surrogate comes out as ED A0..BF xx: no UTF-8, which the
        // check of each line then refuses.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

bool isAbsolutePath(std::string_view path) {
    return startsWithDriveRoot(path) ||
           (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]));
}

bool isRootPath(std::string_view path) {
    if (const std::size_t prefix = longPrefixLength(path); prefix > 0) {
        path.remove_prefix(prefix);
        if (path.size() >= 4 && (path.substr(0, 3) == "UNC" || path.substr(0, 3) == "unc") &&
            isPathSeparator(path[3])) {
            return isShareRoot(path.substr(4));
        }
        return path.size() == 3 && startsWithDriveRoot(path);
    }
    if (path.size() == 3 && startsWithDriveRoot(path)) {
        return true;
    }
    return path.size() > 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]) &&
           isShareRoot(path.substr(2));
}

bool isWithinPath(std::string_view path, std::string_view folder) {
    // Compared as NTFS compares names: unit by unit, without regard to case.
    const std::wstring p = wide(path);
    const std::wstring f = wide(folder);
    if (p.size() < f.size() ||
        (!f.empty() && ::CompareStringOrdinal(p.data(), static_cast<int>(f.size()), f.data(),
                                              static_cast<int>(f.size()), TRUE) != CSTR_EQUAL)) {
        return false;
    }
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    return p.size() == f.size() || (!f.empty() && separator(f.back())) || separator(p[f.size()]);
}

std::string devicePath(std::string_view name) { return "\\\\.\\" + std::string(name); }

namespace windows {

// Os::isNameText: names are given to the system as UTF-8.
bool isUtf8(std::string_view text) {
    return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0) > 0;
}

// Os::textFileContent: a text with a UTF-16 byte-order mark as UTF-8,
// without the mark; anything else as it is. An odd last byte is kept as a
// byte that is no UTF-8, so that its line is refused rather than cut.
std::string textFileAsUtf8(std::string bytes) {
    const bool little = bytes.starts_with("\xFF\xFE");
    const bool big = bytes.starts_with("\xFE\xFF");
    if (!little && !big) {
        return bytes;
    }
    const auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]);
        const auto b = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 2;
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t cp = unit(at);
        if (cp >= 0xD800 && cp < 0xDC00 && at + 3 < bytes.size()) {
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        appendUtf8(out, cp);
    }
    if (at < bytes.size()) {
        out += '\xFF';
    }
    return out;
}

}  // namespace windows

}  // namespace nirvok::platform
