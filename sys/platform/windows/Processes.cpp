// Windows implementation of the OS layer: the process, the programs it
// starts, time, the console and Ctrl-C.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "sys/platform/windows/Win.h"
// After windows.h, whose types it uses.
#include <bcrypt.h>

namespace nirvok::platform {

Os& Os::standard() {
    static windows::WindowsOs os;
    return os;
}

namespace windows {

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochIn1601 = 116444736000000000LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;

std::int64_t ticksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// One argument as the C runtime of the started program splits the command
// line back: quoted when it holds a blank or a quote, backslashes before a
// quote doubled.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

HANDLE streamHandle(Stream stream) {
    return ::GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// --- Ctrl-C ---

std::atomic<int> interrupts{0};
std::atomic<int> endEvent{-1};

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        interrupts.fetch_add(1);
        return TRUE;
    case CTRL_BREAK_EVENT:
        // A request to end the program, as a terminal's signal is: the work
        // at hand is cancelled and nothing more starts.
        endEvent.store(static_cast<int>(event));
        interrupts.fetch_add(2);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        endEvent.store(static_cast<int>(event));
        interrupts.fetch_add(2);
        // Returning would end the process at once; the program ends in order
        // instead, within the time the system grants.
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

class ConsoleInterrupts final : public InterruptCounter {
public:
    ConsoleInterrupts() {
        interrupts.store(0);
        endEvent.store(-1);
        ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    }
    ~ConsoleInterrupts() override {
        if (interrupts.load() == 0) {
            ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        }
    }
    ConsoleInterrupts(const ConsoleInterrupts&) = delete;
    ConsoleInterrupts& operator=(const ConsoleInterrupts&) = delete;

    int count() const override { return interrupts.load(); }

    std::optional<EndRequest> endRequest() const override {
        const int event = endEvent.load();
        if (event < 0) {
            return std::nullopt;
        }
        static constexpr const char* kNames[] = {"CTRL_C_EVENT", "CTRL_BREAK_EVENT", "CTRL_CLOSE_EVENT", "", "",
                                                 "CTRL_LOGOFF_EVENT", "CTRL_SHUTDOWN_EVENT"};
        // What a program the console's event ended answers.
        constexpr auto kControlCExit = static_cast<int>(0xC000013AUL);
        return EndRequest{event < 7 ? kNames[event] : "CTRL_CLOSE_EVENT", kControlCExit};
    }
};

}  // namespace

FILETIME fileTimeOf(std::int64_t secondsSinceEpoch) {
    const std::int64_t ticks = std::max<std::int64_t>(0, secondsSinceEpoch * kTicksPerSecond + kEpochIn1601);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks));
    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return time;
}

std::int64_t epochOf(const FILETIME& time) {
    const std::int64_t ticks = ticksOf(time) - kEpochIn1601;
    return ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
}

std::uint32_t WindowsOs::currentUser() {
    // The relative id of the user's account (1000 for the first user of a
    // machine, 500 for its Administrator): Windows has no user numbers, and
    // none of these is 0, which stands for root above this layer.
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
        return 1;
    }
    const Handle owned(token);
    std::vector<unsigned char> buffer(256);
    DWORD n = 0;
    if (::GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &n) == 0) {
        return 1;
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    PSID sid = user->User.Sid;
    const UCHAR count = *::GetSidSubAuthorityCount(sid);
    if (count == 0) {
        return 1;
    }
    const DWORD rid = *::GetSidSubAuthority(sid, count - 1u);
    return rid == 0 ? 1 : rid;
}

Result<std::string> WindowsOs::userName(std::uint32_t uid) {
    if (uid != currentUser()) {
        return win32Error(ERROR_NONE_MAPPED);
    }
    wchar_t name[257] = {};
    DWORD n = 257;
    if (::GetUserNameW(name, &n) == 0) {
        return lastWin32Error();
    }
    return toUtf8(name);
}

Result<std::string> WindowsOs::hostName() {
    wchar_t name[256] = {};
    DWORD n = 256;
    if (::GetComputerNameExW(ComputerNameDnsHostname, name, &n) == 0) {
        return lastWin32Error();
    }
    return toUtf8(std::wstring_view(name, n));
}

SystemRelease WindowsOs::systemRelease() {
    // RtlGetVersion tells the release as it is; GetVersionEx answers what
    // the program's manifest claims to know.
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto get = ntdll != nullptr
                         ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
    if (get == nullptr || get(&info) != 0) {
        return SystemRelease{true, 10, 0, true};
    }
    return SystemRelease{info.dwPlatformId == VER_PLATFORM_WIN32_NT, info.dwMajorVersion, info.dwMinorVersion,
                         info.wProductType == VER_NT_WORKSTATION};
}

std::error_code WindowsOs::raiseOpenFileLimit() {
    // Handles have no limit of their own to raise.
    return {};
}

std::error_code WindowsOs::startProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return win32Error(ERROR_INVALID_PARAMETER);
    }
    std::wstring line;
    for (const std::string& arg : argv) {
        const auto wide = toWide(arg);
        if (!wide) {
            return win32Error(ERROR_INVALID_PARAMETER);
        }
        if (!line.empty()) {
            line += L' ';
        }
        appendQuoted(line, *wide);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // The program is looked up as the system looks up a command; nothing of
    // it is waited for, and its handles are let go at once.
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                         &startup, &started) == 0) {
        return lastWin32Error();
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return {};
}

std::error_code WindowsOs::randomBytes(void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    while (size > 0) {
        const auto piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        const NTSTATUS status = ::BCryptGenRandom(nullptr, out, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) {
            return ntError(status);
        }
        out += piece;
        size -= piece;
    }
    return {};
}

std::optional<std::string> WindowsOs::environmentVariable(const char* name) {
    const auto wide = toWide(name);
    if (!wide) {
        return std::nullopt;
    }
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD n = ::GetEnvironmentVariableW(wide->c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (n < value.size()) {
            value.resize(n);
            return toUtf8(value);
        }
        value.resize(n);
    }
}

std::error_code WindowsOs::setEnvironmentVariable(const char* name, const std::string& value) {
    const auto wideName = toWide(name);
    const auto wideValue = toWide(value);
    if (!wideName || !wideValue) {
        return win32Error(ERROR_INVALID_PARAMETER);
    }
    if (::SetEnvironmentVariableW(wideName->c_str(), wideValue->c_str()) == 0) {
        return lastWin32Error();
    }
    return {};
}

Result<std::int64_t> WindowsOs::localTimeToEpoch(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    local.wSecond = static_cast<WORD>(second);
    SYSTEMTIME utc{};
    FILETIME time{};
    if (::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) == 0 || ::SystemTimeToFileTime(&utc, &time) == 0) {
        return lastWin32Error();
    }
    return epochOf(time);
}

Result<LocalTime> WindowsOs::localTime(std::int64_t secondsSinceEpoch) {
    const FILETIME time = fileTimeOf(secondsSinceEpoch);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (::FileTimeToSystemTime(&time, &utc) == 0 || ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0) {
        return lastWin32Error();
    }
    FILETIME localAsUtc{};
    if (::SystemTimeToFileTime(&local, &localAsUtc) == 0) {
        return lastWin32Error();
    }
    LocalTime out;
    out.year = local.wYear;
    out.month = local.wMonth;
    out.day = local.wDay;
    out.hour = local.wHour;
    out.minute = local.wMinute;
    out.second = local.wSecond;
    out.utcOffsetSeconds = epochOf(localAsUtc) - secondsSinceEpoch;
    return out;
}

std::string WindowsOs::utcTimestampNow() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    SYSTEMTIME utc{};
    ::FileTimeToSystemTime(&now, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", utc.wYear, utc.wMonth, utc.wDay,
                  utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds);
    return text;
}

bool WindowsOs::isTerminal(Stream stream) {
    DWORD mode = 0;
    return ::GetConsoleMode(streamHandle(stream), &mode) != 0;
}

Result<unsigned> WindowsOs::terminalColumns(Stream stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(streamHandle(stream), &info) == 0) {
        return systemError(std::errc::inappropriate_io_control_operation);
    }
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return static_cast<unsigned>(std::max(columns, 1));
}

std::error_code WindowsOs::writeAll(Stream stream, std::string_view data) {
    const HANDLE h = streamHandle(stream);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        return win32Error(ERROR_INVALID_HANDLE);
    }
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode) != 0) {
        // The console shows UTF-16 whatever its code page.
        if (const auto wide = toWide(data)) {
            std::wstring_view rest(*wide);
            do {
                DWORD n = 0;
                const auto piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
                if (::WriteConsoleW(h, rest.data(), piece, &n, nullptr) == 0) {
                    return lastWin32Error();
                }
                rest.remove_prefix(std::min<std::size_t>(n, rest.size()));
                if (n == 0 && piece != 0) {
                    return win32Error(ERROR_WRITE_FAULT);
                }
            } while (!rest.empty());
            return {};
        }
    }
    // A file or a pipe gets the UTF-8 bytes.
    do {
        DWORD n = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
        if (::WriteFile(h, data.data(), piece, &n, nullptr) == 0) {
            return lastWin32Error();
        }
        if (n == 0 && piece != 0) {
            return win32Error(ERROR_WRITE_FAULT);
        }
        data.remove_prefix(n);
    } while (!data.empty());
    return {};
}

std::unique_ptr<InterruptCounter> WindowsOs::countInterrupts() { return std::make_unique<ConsoleInterrupts>(); }

}  // namespace windows

}  // namespace nirvok::platform
