// What the Windows files of the OS layer share among themselves; nothing
// above the layer includes it. Each file holds one concern:
//   Win.h          text between UTF-8 and UTF-16, the error of a Win32 code
//                  or an NTSTATUS, the owner of a handle, WindowsOs
//   Errors.cpp     the error category of Win32 codes
//   Text.cpp       UTF-8 and UTF-16, the locale's text
//   Paths.cpp      path text, the items a user names, whole files
//   Entries.cpp    what an open handle tells of its object, relative opens
//   Files.cpp      an open file (WinFile)
//   Folders.cpp    an open folder (WinFolder) and the opening of folders
//   Volumes.cpp    drives: free space, cluster size, storage facts, the
//                  drive list, write access
//   Processes.cpp  the process, programs, time, the console and Ctrl-C
//
// Paths above the layer are UTF-8; a name Windows holds that is not valid
// UTF-16 (a lone surrogate) is carried as WTF-8, so that every name the
// system lists can be named back to it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, whose types they use.
#include <winioctl.h>
#include <winternl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "sys/platform/Os.h"

namespace nirvok::platform::windows {

// --- Errors.cpp ---

// The category of Win32 error codes: its messages are the system's own
// (FormatMessage, in the user's language), and its conditions the portable
// ones the layers above compare with (ERROR_SHARING_VIOLATION is
// std::errc::device_or_resource_busy, ERROR_DISK_FULL no_space_on_device).
const std::error_category& win32Category();
inline std::error_code win32Error(DWORD code) {
    return {static_cast<int>(code), win32Category()};
}
inline std::error_code lastWin32Error() { return win32Error(::GetLastError()); }
// An NTSTATUS as the Win32 code the system gives it.
std::error_code ntError(NTSTATUS status);

// --- Text.cpp ---

// UTF-8 (WTF-8: a lone surrogate is kept) to UTF-16; none when `text` holds
// bytes that are no such text, or a NUL.
std::optional<std::wstring> toWide(std::string_view text);
// UTF-16 to UTF-8, a lone surrogate kept as WTF-8.
std::string toUtf8(std::wstring_view text);

// --- Owner of a handle ---

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return h_ != nullptr; }
    HANDLE get() const { return h_; }
    void reset() {
        if (h_ != nullptr) {
            ::CloseHandle(h_);
            h_ = nullptr;
        }
    }
    // Closes the handle and answers the reason when that fails.
    std::error_code close() {
        if (h_ == nullptr) {
            return {};
        }
        const bool ok = ::CloseHandle(std::exchange(h_, nullptr)) != 0;
        return ok ? std::error_code() : lastWin32Error();
    }

private:
    HANDLE h_ = nullptr;
};

// --- Entries.cpp ---

// A name relative to a folder handle must be one plain component: nothing
// in it may be resolved on the way (EINVAL otherwise). Windows also refuses
// the characters no name may hold, and a name that ends in a dot or a blank,
// which Win32 would quietly trim to another entry's name.
std::error_code checkName(std::string_view name);

// What GetFileInformationByHandle tells of the object `h` is open on.
std::error_code infoOf(HANDLE h, EntryInfo& out);

// Makes the object `h` is open on read-only (the attribute) or not; a
// reparse point is left as it is, and so is an object already as asked.
std::error_code setReadOnlyOf(HANDLE h, bool readOnly);

// Opens `name` relative to the folder `folder` (or the absolute NT path
// `name` when `folder` is null) through NtCreateFile: a reparse point is
// opened itself, never followed.
std::error_code openRelative(HANDLE folder, std::wstring_view name, ACCESS_MASK access,
                             ULONG share, ULONG disposition, ULONG options, Handle& out,
                             ULONG attributes = FILE_ATTRIBUTE_NORMAL);

// The path with the "\\?\" prefix that takes it past MAX_PATH and past
// Win32's rewriting of names ("\\?\UNC\" for a share); a path that has it,
// or a device path ("\\.\"), is kept.
std::wstring longPath(std::wstring_view path);

// The absolute form of a path a user gave, "." and ".." taken away as
// Windows does, by their text (GetFullPathNameW).
std::error_code fullPathOf(const std::string& path, std::wstring& out);

// The final path of the object `h` is open on, as Win32 writes it ("D:\x",
// "\\server\share\x"), without the "\\?\" prefix.
std::error_code finalPathOf(HANDLE h, std::wstring& out);

// The root of the volume that holds `path` ("D:\", "\\server\share\").
std::error_code volumeRootOf(const std::wstring& path, std::wstring& root);

// Whether the drive of the root `root` is a network drive.
bool isNetworkRoot(const std::wstring& root);

// --- Files.cpp ---
std::unique_ptr<FileHandle> makeFile(Handle h, bool noBuffering);

// The handle of the file `id` while this layer holds it open, or null. A
// file opened for the overwrite is shared with no one, this process
// included: it is renamed through its own handle while it is open.
HANDLE openHandleOf(const FileId& id);

// --- Folders.cpp ---
Folder makeFolder(Handle h, const FileId& id);

// --- Volumes.cpp ---
// The file system of the volume `h` lies on ("NTFS", "FAT32") and its kind.
void fileSystemOf(HANDLE h, std::string& name, FileSystemKind& kind);

// ---------------------------------------------------------------------------

// The Windows implementation of the interface; its methods are defined in
// the file of their concern.
class WindowsOs final : public Os {
public:
    Result<std::string> resolveItemPath(const std::string& path) override;
    Result<EntryInfo> entryInfo(const std::string& path) override;
    std::error_code setReadOnly(const std::string& path, bool readOnly) override;
    std::error_code setAttributeWord(const std::string& path, std::uint32_t word) override;
    Result<std::string> shortPath(const std::string& path) override;
    std::error_code openFolder(const std::string& path, Folder& out) override;
    std::error_code openParentOf(const std::string& path, Folder& parent,
                                 std::string& name) override;
    Result<FileId> systemRoot() override;
    Result<std::string> readWholeFile(const std::string& path, std::size_t limit) override;
    std::error_code writeWholeFile(const std::string& path, std::string_view data) override;

    Result<std::uint32_t> blockSize(const std::string& path) override;
    Result<VolumeSpace> volumeSpace(const std::string& path) override;
    Result<StorageFacts> storageFacts(const std::string& path) override;
    Result<MediumFacts> mediumFacts(const std::string& path) override;
    std::error_code scrubJournal(const std::string& path) override;
    Result<std::uint64_t> blockDeviceLength(const std::string& path) override;
    Result<std::vector<DeviceUser>> blockDeviceUsers(std::uint64_t device) override;
    Result<std::vector<MountEntry>> mountedFileSystems() override;
    std::error_code writeAccess(const std::string& path) override;

    std::uint32_t currentUser() override;
    Result<std::string> userName(std::uint32_t uid) override;
    Result<std::string> hostName() override;
    SystemRelease systemRelease() override;
    std::error_code raiseOpenFileLimit() override;
    std::error_code startProgram(const std::vector<std::string>& argv) override;
    std::error_code randomBytes(void* data, std::size_t size) override;
    std::optional<std::string> environmentVariable(const char* name) override;
    std::error_code setEnvironmentVariable(const char* name, const std::string& value) override;

    Result<std::int64_t> localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                          int second) override;
    Result<LocalTime> localTime(std::int64_t secondsSinceEpoch) override;
    std::string utcTimestampNow() override;

    bool isTerminal(Stream stream) override;
    Result<unsigned> terminalColumns(Stream stream) override;
    std::error_code writeAll(Stream stream, std::string_view data) override;
    std::unique_ptr<InterruptCounter> countInterrupts() override;

    int compareTextIgnoreCase(std::string_view a, std::string_view b) override;
    char decimalSeparator() override;
    std::optional<std::string> userInterfaceLanguage() override;

    // Port.cpp
    Result<std::string> readStandardInput(std::size_t limit) override;
    std::vector<std::string> programArguments(int argc, char** argv) override;
    bool isNameText(std::string_view text) override;
    std::string textFileContent(std::string bytes) override;
};

// --- Port.cpp ---
// How the entry `name` of `folder` (or the object `h` is open on) stands to
// this process's user, by its owner and access list (Folder::privacyAt).
std::error_code privacyAt(HANDLE folder, std::string_view name, EntryPrivacy& out);
std::error_code privacyOf(HANDLE h, EntryPrivacy& out);
// Gives the object `h` (open with WRITE_DAC) a protected access list for
// this user, the system and administrators alone, handed down to what it
// will hold: a folder made with mode 0700.
std::error_code makeOwnerOnly(HANDLE h);

// Seconds since the epoch to a FILETIME and back.
FILETIME fileTimeOf(std::int64_t secondsSinceEpoch);
std::int64_t epochOf(const FILETIME& time);

}  // namespace nirvok::platform::windows
