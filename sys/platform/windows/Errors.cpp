// Windows implementation of the OS layer: the errors. Calls answer Win32
// codes in a category of their own, so that a message is the system's text
// and a comparison with a portable condition still holds.
#include <cerrno>

#include "sys/platform/windows/Win.h"

namespace nirvok::platform {

namespace windows {

namespace {

// The portable condition of a Win32 code, where the layers above compare
// with one; others have none of their own.
std::errc conditionOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return std::errc::no_such_file_or_directory;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_NOACCESS:
        return std::errc::permission_denied;
    case ERROR_PRIVILEGE_NOT_HELD:
        return std::errc::operation_not_permitted;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return std::errc::file_exists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_BUSY_DRIVE:
    case ERROR_USER_MAPPED_FILE:
        return std::errc::device_or_resource_busy;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
    case ERROR_DIR_NOT_EMPTY:
        return std::errc::directory_not_empty;
    case ERROR_DIRECTORY:
        return std::errc::not_a_directory;
    case ERROR_WRITE_PROTECT:
        return std::errc::read_only_file_system;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_FUNCTION:
        return std::errc::invalid_argument;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        // The one the layers above compare with, as Linux has the two as one.
        return std::errc::operation_not_supported;
    case ERROR_FILENAME_EXCED_RANGE:
        return std::errc::filename_too_long;
    case ERROR_NOT_SAME_DEVICE:
        return std::errc::cross_device_link;
    case ERROR_TOO_MANY_OPEN_FILES:
        return std::errc::too_many_files_open;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return std::errc::not_enough_memory;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return std::errc::broken_pipe;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_FILE_TOO_LARGE:
        return std::errc::file_too_large;
    case ERROR_OPERATION_ABORTED:
        return std::errc::operation_canceled;
    case ERROR_CANT_RESOLVE_FILENAME:
        return std::errc::too_many_symbolic_link_levels;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
        return std::errc::io_error;
    default:
        return std::errc();
    }
}

// Errors the layer itself answers for conditions Windows has no code of its
// own for: a code of the customer range (bit 29), so that none can clash
// with a system's code.
constexpr DWORD kCustom = 0x20000000;
constexpr DWORD kStaleEntry = kCustom | 1;
// A portable condition as such a code: kCustom | 0x100 | its errno.
constexpr DWORD kCondition = kCustom | 0x100;

class Win32Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int value) const override {
        const auto code = static_cast<DWORD>(value);
        if (code == kStaleEntry) {
            return "The entry is no longer the one that was listed";
        }
        if ((code & ~0xFFu) == kCondition) {
            return std::generic_category().message(static_cast<int>(code & 0xFFu));
        }
        wchar_t* text = nullptr;
        const DWORD n = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::string out;
        if (n != 0 && text != nullptr) {
            out = toUtf8(std::wstring_view(text, n));
        }
        if (text != nullptr) {
            ::LocalFree(text);
        }
        // The system's texts end in a full stop and a line break.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' ||
                                out.back() == '.')) {
            out.pop_back();
        }
        return out.empty() ? "Windows error " + std::to_string(code) : out;
    }

    std::error_condition default_error_condition(int value) const noexcept override {
        const auto code = static_cast<DWORD>(value);
        if ((code & ~0xFFu) == kCondition) {
            return {static_cast<int>(code & 0xFFu), std::generic_category()};
        }
        const std::errc condition = conditionOf(code);
        if (condition == std::errc()) {
            return {value, *this};
        }
        return condition;
    }
};

}  // namespace

const std::error_category& win32Category() {
    static const Win32Category category;
    return category;
}

std::error_code ntError(NTSTATUS status) { return win32Error(::RtlNtStatusToDosError(status)); }

}  // namespace windows

std::error_code systemError(std::errc condition) {
    using windows::win32Error;
    switch (condition) {
    case std::errc::no_such_file_or_directory:
        return win32Error(ERROR_FILE_NOT_FOUND);
    case std::errc::permission_denied:
        return win32Error(ERROR_ACCESS_DENIED);
    case std::errc::file_exists:
        return win32Error(ERROR_FILE_EXISTS);
    case std::errc::device_or_resource_busy:
        return win32Error(ERROR_SHARING_VIOLATION);
    case std::errc::no_space_on_device:
        return win32Error(ERROR_DISK_FULL);
    case std::errc::directory_not_empty:
        return win32Error(ERROR_DIR_NOT_EMPTY);
    case std::errc::invalid_argument:
        return win32Error(ERROR_INVALID_PARAMETER);
    case std::errc::not_supported:
    case std::errc::operation_not_supported:
        return win32Error(ERROR_NOT_SUPPORTED);
    case std::errc::read_only_file_system:
        return win32Error(ERROR_WRITE_PROTECT);
    case std::errc::operation_canceled:
        return win32Error(ERROR_OPERATION_ABORTED);
    default: {
        const int value = static_cast<int>(condition);
        if (value > 0 && value < 0x100) {
            return win32Error(windows::kCondition | static_cast<DWORD>(value));
        }
        return win32Error(ERROR_INVALID_PARAMETER);
    }
    }
}

std::error_code staleEntryError() { return windows::win32Error(windows::kStaleEntry); }

bool isQuotaExceeded(const std::error_code& error) {
    return error.category() == windows::win32Category() &&
           static_cast<DWORD>(error.value()) == ERROR_NOT_ENOUGH_QUOTA;
}

}  // namespace nirvok::platform
