// Windows implementation of the OS layer: the text of paths that the layers
// above ask about (separators, roots, what lies inside what, device paths);
// the program's words, its standard input and the text of a list of names
// someone wrote; whose an entry is and who else may use it, by its owner
// and access list.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "sys/platform/Path.h"
#include "sys/platform/windows/Win.h"

// After windows.h (Win.h), whose types they use; Win.h leaves them out.
#include <aclapi.h>
#include <shellapi.h>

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

std::wstring wide(std::string_view text) { return windows::toWide(text).value_or(std::wstring()); }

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

namespace {

// A security descriptor the system allocated, freed when it goes.
struct LocalMemory {
    void* p = nullptr;
    ~LocalMemory() {
        if (p != nullptr) {
            ::LocalFree(p);
        }
    }
};

// The user this process runs as, and the owner its new objects get (for an
// elevated administrator the Administrators group, not the user).
struct ProcessSids {
    std::vector<BYTE> user;
    std::vector<BYTE> owner;
};

std::vector<BYTE> tokenSid(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    (void)::GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, what, buffer.data(), size, &size)) {
        return {};
    }
    // TOKEN_USER and TOKEN_OWNER both start with the pointer to the SID.
    const PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    std::vector<BYTE> out(::GetLengthSid(sid));
    ::CopySid(static_cast<DWORD>(out.size()), out.data(), sid);
    return out;
}

const ProcessSids& processSids() {
    static const ProcessSids sids = [] {
        ProcessSids s;
        HANDLE token = nullptr;
        if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            s.user = tokenSid(token, TokenUser);
            s.owner = tokenSid(token, TokenOwner);
            ::CloseHandle(token);
        }
        return s;
    }();
    return sids;
}

bool sameSid(PSID sid, const std::vector<BYTE>& known) {
    return sid != nullptr && !known.empty() && ::EqualSid(sid, const_cast<BYTE*>(known.data()));
}

// This user, the owner its objects get, or one who may do anything anyway
// (the system, administrators, the owner of the entry as such).
bool trusted(PSID sid) {
    const ProcessSids& mine = processSids();
    return sameSid(sid, mine.user) || sameSid(sid, mine.owner) || ::IsWellKnownSid(sid, WinLocalSystemSid) ||
           ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
}

// Rights that change a file or what a folder holds, or who may.
constexpr ACCESS_MASK kChanging = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                  DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Whether the volume that holds `h` keeps access lists (FAT and exFAT keep
// none: anyone who may enter the volume may do anything there).
bool keepsAccessLists(HANDLE h) {
    DWORD flags = 0;
    return ::GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_PERSISTENT_ACLS) != 0;
}

}  // namespace

std::error_code privacyOf(HANDLE h, EntryPrivacy& out) {
    out = {};
    if (!keepsAccessLists(h)) {
        // As Linux shows such a volume: every entry the user's, open to all.
        out.own = true;
        out.othersMayWrite = true;
        out.othersMayEnter = true;
        return {};
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    LocalMemory descriptor;
    if (const DWORD rc = ::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                           &owner, nullptr, &dacl, nullptr, &descriptor.p);
        rc != ERROR_SUCCESS) {
        return win32Error(rc);
    }
    const ProcessSids& mine = processSids();
    out.own = sameSid(owner, mine.user) || sameSid(owner, mine.owner);
    if (dacl == nullptr) {
        // No access list at all: everyone may do everything.
        out.othersMayWrite = true;
        out.othersMayEnter = true;
        return {};
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            return lastWin32Error();
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Only what is granted counts; an entry that is only handed down to
        // what the folder will hold grants nothing on the folder itself.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (trusted(const_cast<DWORD*>(&allowed->SidStart))) {
            continue;
        }
        out.othersMayEnter = out.othersMayEnter || allowed->Mask != 0;
        out.othersMayWrite = out.othersMayWrite || (allowed->Mask & kChanging) != 0;
    }
    return {};
}

std::error_code privacyAt(HANDLE folder, std::string_view name, EntryPrivacy& out) {
    out = {};
    if (const std::error_code ec = checkName(name)) {
        return ec;
    }
    const auto wideName = toWide(name);
    if (!wideName) {
        return systemError(std::errc::invalid_argument);
    }
    Handle h;
    if (const std::error_code ec = openRelative(folder, *wideName, READ_CONTROL,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                                FILE_OPEN_REPARSE_POINT, h)) {
        return ec;
    }
    return privacyOf(h.get(), out);
}

std::error_code makeOwnerOnly(HANDLE h) {
    const ProcessSids& mine = processSids();
    if (mine.user.empty()) {
        return win32Error(ERROR_NO_TOKEN);
    }
    BYTE system[SECURITY_MAX_SID_SIZE];
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof system;
    DWORD administratorsSize = sizeof administrators;
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize) ||
        !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &administratorsSize)) {
        return lastWin32Error();
    }
    const PSID sids[] = {const_cast<BYTE*>(mine.user.data()), system, administrators};
    DWORD size = sizeof(ACL);
    for (const PSID sid : sids) {
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(sid);
    }
    std::vector<BYTE> buffer(size);
    auto* acl = reinterpret_cast<PACL>(buffer.data());
    if (!::InitializeAcl(acl, size, ACL_REVISION)) {
        return lastWin32Error();
    }
    for (const PSID sid : sids) {
        if (!::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                     sid)) {
            return lastWin32Error();
        }
    }
    // Protected: nothing the folder above hands down is added to it.
    const DWORD rc = ::SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, acl, nullptr);
    return rc == ERROR_SUCCESS ? std::error_code() : win32Error(rc);
}

// ---------------------------------------------------------------------------

Result<std::string> WindowsOs::readStandardInput(std::size_t limit) {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        return win32Error(ERROR_INVALID_HANDLE);
    }
    std::string text;
    char buffer[1 << 14];
    // One byte more than allowed tells a list that is too large from one
    // that is not.
    while (text.size() <= limit) {
        DWORD n = 0;
        if (!::ReadFile(in, buffer, sizeof buffer, &n, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                return text;  // the writer closed its end: all is read
            }
            return win32Error(error);
        }
        if (n == 0) {
            return text;
        }
        text.append(buffer, n);
    }
    return systemError(std::errc::file_too_large);
}

std::vector<std::string> WindowsOs::programArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(toUtf8(words[i]));
    }
    ::LocalFree(words);
    return out;
}

// Names are given as UTF-8, a lone surrogate of a name Windows holds as
// WTF-8: what toWide takes.
bool WindowsOs::isNameText(std::string_view text) {
    // UTF-8 proper: a surrogate written on its own (WTF-8, as a name the
    // layer lists may be) is no text someone wrote.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
            return false;
        }
    }
    return text.empty() || toWide(text).has_value();
}

std::string WindowsOs::textFileContent(std::string bytes) {
    const bool little = bytes.starts_with("\xFF\xFE");
    const bool big = bytes.starts_with("\xFE\xFF");
    if (!little && !big) {
        return bytes;
    }
    std::wstring units;
    units.reserve(bytes.size() / 2);
    std::size_t at = 2;
    for (; at + 1 < bytes.size(); at += 2) {
        const auto a = static_cast<unsigned char>(bytes[at]);
        const auto b = static_cast<unsigned char>(bytes[at + 1]);
        units += static_cast<wchar_t>(little ? a | (b << 8) : (a << 8) | b);
    }
    // A lone surrogate comes out as WTF-8, as the name it may stand for.
    std::string out = toUtf8(units);
    if (at < bytes.size()) {
        // Half a unit at the end: a byte that is no UTF-8, so that the last
        // line is refused rather than cut.
        out += '\xFF';
    }
    return out;
}

}  // namespace windows

}  // namespace nirvok::platform
