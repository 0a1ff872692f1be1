// Windows implementation of the OS layer: what an open handle tells of its
// object, names, and opens relative to a folder handle.
#include "sys/platform/windows/Win.h"

namespace nirvok::platform::windows {

std::error_code checkName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return win32Error(ERROR_INVALID_NAME);
    }
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // A separator would lead elsewhere, ':' into a stream or a drive;
        // the others no Windows name may hold.
        if (b < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|') {
            return win32Error(ERROR_INVALID_NAME);
        }
    }
    return {};
}

std::error_code infoOf(HANDLE h, EntryInfo& out) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) == 0) {
        return lastWin32Error();
    }
    out = EntryInfo();
    const DWORD attributes = info.dwFileAttributes;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.type = folder ? EntryType::directory : EntryType::regular;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link or junction names another object, which is never followed;
        // other reparse points (deduplicated or cloud files) hold data of
        // their own and are what they look like.
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) == 0 ||
            IsReparseTagNameSurrogate(tag.ReparseTag)) {
            out.type = EntryType::symlink;
        }
    }
    out.id.device = info.dwVolumeSerialNumber;
    out.id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    out.size = folder ? 0 : (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out.links = info.nNumberOfLinks;
    out.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0 && !folder;
    out.attributeWord = attributes;
    // Windows has no permission bits: the read-only attribute is the owner's
    // write bit, and everything else is what an owner has.
    out.mode = out.readOnly ? 0444 : 0666;
    if (folder) {
        out.mode |= 0111;
    }
    out.owner = 0;
    return {};
}

std::error_code setReadOnlyOf(HANDLE h, bool readOnly) {
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) == 0) {
        return lastWin32Error();
    }
    if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) == readOnly) {
        return {};
    }
    basic.FileAttributes ^= FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    // Times of zero are left as they are.
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    basic.LastWriteTime.QuadPart = 0;
    basic.ChangeTime.QuadPart = 0;
    if (::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) == 0) {
        return lastWin32Error();
    }
    return {};
}

std::error_code openRelative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share,
                             ULONG disposition, ULONG options, Handle& out, ULONG attributes) {
    out.reset();
    if (name.size() * sizeof(wchar_t) > 0xFFFE) {
        return win32Error(ERROR_FILENAME_EXCED_RANGE);
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    const NTSTATUS status = ::NtCreateFile(
        &h, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
        options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT,
        nullptr, 0);
    if (status < 0) {
        return ntError(status);
    }
    out = Handle(h);
    return {};
}

std::wstring longPath(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) {
        return std::wstring(path);
    }
    if (path.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + std::wstring(path.substr(2));
    }
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
        return L"\\\\?\\" + std::wstring(path);
    }
    return std::wstring(path);
}

std::error_code finalPathOf(HANDLE h, std::wstring& out) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            return lastWin32Error();
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n + 1);
    }
    if (buffer.starts_with(L"\\\\?\\UNC\\")) {
        out = L"\\\\" + buffer.substr(8);
    } else if (buffer.starts_with(L"\\\\?\\")) {
        out = buffer.substr(4);
    } else {
        out = buffer;
    }
    return {};
}

std::error_code volumeRootOf(const std::wstring& path, std::wstring& root) {
    std::wstring buffer(path.size() + MAX_PATH + 2, L'\0');
    if (::GetVolumePathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())) == 0) {
        return lastWin32Error();
    }
    root = buffer.c_str();
    if (root.starts_with(L"\\\\?\\") && root.size() > 6 && root[5] == L':') {
        root = root.substr(4);
    }
    if (!root.empty() && root.back() != L'\\') {
        root += L'\\';
    }
    return {};
}

bool isNetworkRoot(const std::wstring& root) {
    return root.starts_with(L"\\\\") || ::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

}  // namespace nirvok::platform::windows
