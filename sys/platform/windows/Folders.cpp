// Windows implementation of the OS layer: an open folder. Every entry is
// reached by NtCreateFile relative to the folder's handle, and renamed by
// NtSetInformationFile relative to it too, so a folder moved or replaced
// meanwhile leads nowhere else; a reparse point (link, junction) is opened
// as itself, never followed.
#include <cerrno>
#include <vector>

#include "sys/platform/windows/Win.h"

namespace nirvok::platform::windows {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// A checked name as UTF-16.
std::error_code wideName(std::string_view name, std::wstring& out) {
    if (const std::error_code ec = checkName(name)) {
        return ec;
    }
    auto wide = toWide(name);
    if (!wide) {
        return win32Error(ERROR_INVALID_NAME);
    }
    out = std::move(*wide);
    return {};
}

std::error_code markDeleted(HANDLE h) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    if (::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) == 0) {
        return lastWin32Error();
    }
    return {};
}

class WinFolder final : public FolderHandle {
public:
    WinFolder(Handle h, const FileId& id) : h_(std::move(h)), id_(id) {}

    const FileId& id() const override { return id_; }

    std::error_code openAt(std::string_view name, Folder& out, const FileId* expected,
                           bool otherFileSystem) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        Handle h;
        if (const std::error_code ec =
                openRelative(h_.get(), wide, kFolderAccess, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE, h)) {
            return ec;
        }
        EntryInfo info;
        if (const std::error_code ec = infoOf(h.get(), info)) {
            return ec;
        }
        if (info.type != EntryType::directory) {
            return win32Error(ERROR_DIRECTORY);
        }
        if (info.id.device != id_.device && !otherFileSystem) {
            return win32Error(ERROR_NOT_SAME_DEVICE);
        }
        if (expected != nullptr && !(info.id == *expected)) {
            return staleEntryError();
        }
        out = makeFolder(std::move(h), info.id);
        return {};
    }

    std::error_code statAt(std::string_view name, EntryInfo& out) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        return statWide(wide, out);
    }

    std::error_code list(std::vector<DirEntry>& out) const override {
        std::vector<unsigned char> buffer(64 * 1024);
        bool restart = true;
        for (;;) {
            if (::GetFileInformationByHandleEx(
                    h_.get(), restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo,
                    buffer.data(), static_cast<DWORD>(buffer.size())) == 0) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_NO_MORE_FILES) {
                    return {};
                }
                return win32Error(error);
            }
            restart = false;
            std::size_t offset = 0;
            for (;;) {
                const auto* entry =
                    reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
                const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
                if (name != L"." && name != L"..") {
                    DirEntry listed;
                    listed.name = toUtf8(name);
                    const std::error_code ec = statWide(std::wstring(name), listed.info);
                    if (!ec) {
                        out.push_back(std::move(listed));
                    } else if (ec != std::errc::no_such_file_or_directory) {
                        // What the listing itself tells, where the entry
                        // cannot be opened even to read its attributes.
                        const DWORD attributes = entry->FileAttributes;
                        listed.info = EntryInfo();
                        listed.info.type = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                               ? EntryType::symlink
                                               : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                                     ? EntryType::directory
                                                     : EntryType::regular;
                        listed.info.id = {id_.device, static_cast<std::uint64_t>(entry->FileId.QuadPart)};
                        listed.info.size = static_cast<std::uint64_t>(entry->EndOfFile.QuadPart);
                        listed.info.links = 1;
                        listed.info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
                        out.push_back(std::move(listed));
                    }
                }
                if (entry->NextEntryOffset == 0) {
                    break;
                }
                offset += entry->NextEntryOffset;
            }
        }
    }

    std::error_code openFileAt(std::string_view name, const FileOpening& how, File& out) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        EntryInfo checked;
        if (const std::error_code ec = statWide(wide, checked)) {
            return ec;
        }
        if (const std::error_code ec = refusedForWriting(checked)) {
            return ec;
        }
        if (how.expected != nullptr && !(checked.id == *how.expected)) {
            return staleEntryError();
        }
        if (how.checked) {
            if (const std::error_code ec = how.checked(name)) {
                return ec;
            }
        }
        // No sharing: while the overwrite goes on, no other program can read,
        // write or remove the file; one that has it open already makes this
        // open fail with a sharing violation.
        Handle h;
        if (const std::error_code ec =
                openRelative(h_.get(), wide, GENERIC_READ | GENERIC_WRITE | DELETE, 0, FILE_OPEN,
                             FILE_NON_DIRECTORY_FILE | (how.writeThrough ? FILE_WRITE_THROUGH : 0), h)) {
            return ec;
        }
        EntryInfo opened;
        if (const std::error_code ec = infoOf(h.get(), opened)) {
            return ec;
        }
        if (opened.type == EntryType::symlink) {
            return systemError(std::errc::too_many_symbolic_link_levels);
        }
        if (!(opened.id == checked.id)) {
            return staleEntryError();
        }
        out = File(makeFile(std::move(h), false));
        return {};
    }

    std::error_code createFileAt(std::string_view name, File& out, bool writeThrough) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        Handle h;
        if (const std::error_code ec =
                openRelative(h_.get(), wide, GENERIC_READ | GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                             FILE_NON_DIRECTORY_FILE | (writeThrough ? FILE_WRITE_THROUGH : 0), h)) {
            return ec;
        }
        out = File(makeFile(std::move(h), false));
        return {};
    }

    std::error_code unlinkAt(std::string_view name) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        Handle h;
        if (const std::error_code ec =
                openRelative(h_.get(), wide, DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, h)) {
            return ec;
        }
        EntryInfo info;
        if (const std::error_code ec = infoOf(h.get(), info)) {
            return ec;
        }
        // A link to a folder is a folder to Windows, and is removed as a
        // link; a real folder is not this call's.
        if (info.type == EntryType::directory) {
            return systemError(std::errc::is_a_directory);
        }
        if (info.readOnly) {
            return win32Error(ERROR_ACCESS_DENIED);
        }
        if (const std::error_code ec = markDeleted(h.get())) {
            return ec;
        }
        return h.close();
    }

    std::error_code rmdirAt(std::string_view name) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        Handle h;
        if (const std::error_code ec = openRelative(h_.get(), wide, DELETE | FILE_READ_ATTRIBUTES, kShareAll,
                                                    FILE_OPEN, FILE_DIRECTORY_FILE, h)) {
            return ec;
        }
        EntryInfo info;
        if (const std::error_code ec = infoOf(h.get(), info)) {
            return ec;
        }
        if (info.type != EntryType::directory) {
            return win32Error(ERROR_DIRECTORY);
        }
        if (const std::error_code ec = markDeleted(h.get())) {
            return ec;
        }
        return h.close();
    }

    std::error_code renameAtNoReplace(std::string_view from, std::string_view to) const override {
        return rename(from, to, false);
    }

    std::error_code renameAtReplacing(std::string_view from, std::string_view to) const override {
        std::wstring wideTo;
        if (const std::error_code ec = wideName(to, wideTo)) {
            return ec;
        }
        EntryInfo target;
        if (!statWide(wideTo, target) && target.type == EntryType::directory) {
            return systemError(std::errc::is_a_directory);
        }
        return rename(from, to, true);
    }

    std::error_code setReadOnlyAt(std::string_view name, bool readOnly) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        Handle h;
        if (const std::error_code ec = openRelative(h_.get(), wide, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                                    kShareAll, FILE_OPEN, 0, h)) {
            return ec;
        }
        return setReadOnlyOf(h.get(), readOnly);
    }

    std::error_code chmodAt(std::string_view name, unsigned mode) const override {
        // Of the bits, Windows has the owner's write bit as the read-only
        // attribute; an entry open to no one else gets the access list of
        // a folder made so (see mkdirAt).
        if (const std::error_code ec = setReadOnlyAt(name, (mode & 0200) == 0)) {
            return ec;
        }
        if ((mode & 077) != 0) {
            return {};
        }
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        Handle h;
        if (const std::error_code ec =
                openRelative(h_.get(), wide, READ_CONTROL | WRITE_DAC, kShareAll, FILE_OPEN, 0, h)) {
            return ec;
        }
        return makeOwnerOnly(h.get());
    }

    std::error_code readFileAt(std::string_view name, std::size_t limit, std::string& out) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        Handle h;
        if (const std::error_code ec = openRelative(h_.get(), wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    FILE_OPEN, FILE_NON_DIRECTORY_FILE, h)) {
            return ec;
        }
        EntryInfo info;
        if (const std::error_code ec = infoOf(h.get(), info)) {
            return ec;
        }
        if (info.type == EntryType::symlink) {
            return systemError(std::errc::too_many_symbolic_link_levels);
        }
        if (info.size > limit) {
            return win32Error(ERROR_FILE_TOO_LARGE);
        }
        out.resize(static_cast<std::size_t>(info.size));
        std::size_t done = 0;
        while (done < out.size()) {
            DWORD n = 0;
            if (::ReadFile(h.get(), out.data() + done, static_cast<DWORD>(out.size() - done), &n, nullptr) == 0) {
                return lastWin32Error();
            }
            if (n == 0) {
                break;
            }
            done += n;
        }
        out.resize(done);
        return {};
    }

    std::error_code mkdirAt(std::string_view name, unsigned mode) const override {
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        // A folder for its owner alone (0700) gets an access list for its
        // owner alone; where it does not take, the folder is made all the
        // same, and Folder::privacyAt tells who else may enter it.
        const bool ownerOnly = (mode & 077) == 0;
        Handle h;
        if (const std::error_code ec = openRelative(h_.get(), wide, FILE_LIST_DIRECTORY | (ownerOnly ? WRITE_DAC : 0),
                                                    kShareAll, FILE_CREATE, FILE_DIRECTORY_FILE, h)) {
            return ec;
        }
        if (ownerOnly) {
            (void)makeOwnerOnly(h.get());
        }
        return {};
    }

    std::error_code addOwnerAccess() const override {
        // A folder's read-only attribute never kept its entries from being
        // removed; access lists are the system's to decide on.
        return {};
    }

    std::error_code lock() const override {
        // Windows locks no folder; a named object per folder stands for the
        // lock, held while it exists, which is while this handle is open.
        const std::wstring name = L"Local\\nirvok-folder-" + std::to_wstring(id_.device) + L"-" +
                                  std::to_wstring(id_.inode);
        Handle mutex(::CreateMutexW(nullptr, FALSE, name.c_str()));
        if (!mutex.valid()) {
            return lastWin32Error();
        }
        if (::GetLastError() == ERROR_ALREADY_EXISTS) {
            return win32Error(ERROR_BUSY);
        }
        lock_ = std::move(mutex);
        return {};
    }

    std::error_code flushFileSystem() const override {
        std::wstring path;
        std::wstring root;
        if (const std::error_code ec = finalPathOf(h_.get(), path)) {
            return ec;
        }
        if (const std::error_code ec = volumeRootOf(path, root)) {
            return ec;
        }
        if (root.size() != 3 || root[1] != L':') {
            return win32Error(ERROR_NOT_SUPPORTED);
        }
        // The volume's own handle flushes all of it; that takes an
        // administrator.
        const std::wstring volume = L"\\\\.\\" + root.substr(0, 2);
        const Handle h(::CreateFileW(volume.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
        if (!h.valid()) {
            return lastWin32Error();
        }
        if (::FlushFileBuffers(h.get()) == 0) {
            return lastWin32Error();
        }
        return {};
    }

    RemovalCheck removalCheck(const EntryInfo& /*entry*/) const override {
        // Access lists decide, which only the attempt tells.
        return {};
    }

    std::error_code privacyAt(std::string_view name, const EntryInfo& /*entry*/,
                              EntryPrivacy& out) const override {
        return windows::privacyAt(h_.get(), name, out);
    }

    std::error_code pseudoFileSystemAt(std::string_view name, std::string& kind) const override {
        // Windows shows no kernel objects as files in a folder.
        kind.clear();
        std::wstring wide;
        if (const std::error_code ec = wideName(name, wide)) {
            return ec;
        }
        EntryInfo info;
        return statWide(wide, info);
    }

private:
    std::error_code statWide(const std::wstring& name, EntryInfo& out) const {
        Handle h;
        if (const std::error_code ec =
                openRelative(h_.get(), name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, h)) {
            return ec;
        }
        if (const std::error_code ec = infoOf(h.get(), out)) {
            return ec;
        }
        out.mountRoot = out.id.device != id_.device;
        return {};
    }

    // Why an entry cannot be opened for the overwrite, as the open itself
    // would answer, before anything is asked of it.
    static std::error_code refusedForWriting(const EntryInfo& info) {
        switch (info.type) {
        case EntryType::symlink:
            return systemError(std::errc::too_many_symbolic_link_levels);
        case EntryType::directory:
            return systemError(std::errc::is_a_directory);
        case EntryType::regular:
            return info.readOnly ? win32Error(ERROR_ACCESS_DENIED) : std::error_code();
        default:
            return win32Error(ERROR_INVALID_PARAMETER);
        }
    }

    std::error_code rename(std::string_view from, std::string_view to, bool replace) const {
        std::wstring wideFrom;
        std::wstring wideTo;
        if (const std::error_code ec = wideName(from, wideFrom)) {
            return ec;
        }
        if (const std::error_code ec = wideName(to, wideTo)) {
            return ec;
        }
        // A file this process holds open for its overwrite shares nothing,
        // not even with a second handle of ours: it is renamed through the
        // handle it is open by.
        Handle h;
        HANDLE renamed = nullptr;
        EntryInfo info;
        if (!statWide(wideFrom, info) && info.type == EntryType::regular) {
            renamed = openHandleOf(info.id);
        }
        if (renamed == nullptr) {
            if (const std::error_code ec = openRelative(h_.get(), wideFrom, DELETE | FILE_READ_ATTRIBUTES,
                                                        kShareAll, FILE_OPEN, 0, h)) {
                return ec;
            }
            renamed = h.get();
        }
        // The new name is relative to this folder's handle, as the old one.
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + wideTo.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
        rename->ReplaceIfExists = replace ? TRUE : FALSE;
        rename->RootDirectory = h_.get();
        rename->FileNameLength = static_cast<ULONG>(wideTo.size() * sizeof(wchar_t));
        std::copy(wideTo.begin(), wideTo.end(), rename->FileName);
        IO_STATUS_BLOCK io{};
        const NTSTATUS status = ::NtSetInformationFile(renamed, &io, rename, static_cast<ULONG>(buffer.size()),
                                                       FileRenameInformation);
        if (status < 0) {
            return ntError(status);
        }
        return h.close();
    }

    Handle h_;
    FileId id_;
    mutable Handle lock_;
};

}  // namespace

Folder makeFolder(Handle h, const FileId& id) { return Folder(std::make_unique<WinFolder>(std::move(h), id)); }

}  // namespace nirvok::platform::windows
