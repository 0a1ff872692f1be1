// POSIX (Linux) implementation of the OS layer: the process (its user, its
// limits, the programs it starts, its environment), time, and the terminal
// and signals of a command-line front end. Also the process's standard Os.
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

extern char** environ;

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <vector>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform {

Os& Os::standard() {
    static posix::PosixOs os;
    return os;
}

namespace posix {

std::uint32_t PosixOs::currentUser() { return ::geteuid(); }

std::vector<std::string> PosixOs::programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

Result<std::string> PosixOs::userName(std::uint32_t uid) {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(hint > 0 ? hint : 1024));
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0) {
            return std::error_code(rc, std::generic_category());
        }
        if (found == nullptr) {
            return std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return std::string(entry.pw_name);
    }
}

Result<std::string> PosixOs::hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return lastPosixError();
    }
    return std::string(name);
}

SystemRelease PosixOs::systemRelease() { return SystemRelease{true, 10, 0, true}; }

std::error_code PosixOs::raiseOpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return lastPosixError();
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return lastPosixError();
        }
    }
    return {};
}

namespace {

// The program file for argv[0]: itself when it names a path, else the first
// executable match in PATH. Resolved before spawning so that no shell and no
// search rule of the C library is involved.
std::optional<std::string> resolveProgram(const std::string& name) {
    if (name.find(kPathSeparator) != std::string::npos) {
        return name;
    }
    const char* env = std::getenv("PATH");
    const std::string_view dirs = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate =
            joinPath(end > start ? dirs.substr(start, end - start) : ".", name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Programs started and not yet reaped.
std::vector<pid_t>& children() {
    static std::vector<pid_t> pids;
    return pids;
}

// Collects the exit status of every child that has ended, without waiting.
void reapChildren() {
    auto& pids = children();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace

std::error_code PosixOs::startProgram(const std::vector<std::string>& argv) {
    // The list exists before the handler is registered, so that it is
    // destroyed only after the handler ran.
    static const bool reapAtExit = (children(), std::atexit(reapChildren) == 0);
    (void)reapAtExit;
    reapChildren();
    if (argv.empty() || argv.front().empty()) {
        return posixError(ENOENT);
    }
    const auto program = resolveProgram(argv.front());
    if (!program) {
        return posixError(ENOENT);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        return posixError(rc);
    }
    children().push_back(pid);
    return {};
}

Result<std::int64_t> PosixOs::localTimeToEpoch(int year, int month, int day, int hour, int minute,
                                      int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    errno = 0;
    const time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1) && errno != 0) {
        return lastPosixError();
    }
    return static_cast<std::int64_t>(t);
}

std::optional<std::string> PosixOs::environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

std::error_code PosixOs::setEnvironmentVariable(const char* name, const std::string& value) {
    if (::setenv(name, value.c_str(), 1) != 0) {
        return std::error_code(errno, std::system_category());
    }
    return {};
}

Result<LocalTime> PosixOs::localTime(std::int64_t secondsSinceEpoch) {
    const time_t t = static_cast<time_t>(secondsSinceEpoch);
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr) {
        return posix::lastPosixError();
    }
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min,         tm.tm_sec,     tm.tm_gmtoff};
}

std::string PosixOs::utcTimestampNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

namespace {

int descriptorOf(Stream stream) { return stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO; }

}  // namespace

bool PosixOs::isTerminal(Stream stream) { return ::isatty(descriptorOf(stream)) != 0; }

Result<unsigned> PosixOs::terminalColumns(Stream stream) {
    winsize ws{};
    if (::ioctl(descriptorOf(stream), TIOCGWINSZ, &ws) != 0) {
        return lastPosixError();
    }
    return static_cast<unsigned>(ws.ws_col);
}

std::error_code PosixOs::writeAll(Stream stream, std::string_view data) {
    // A reader that went away is an error the caller reports, not a SIGPIPE
    // that ends the program: the signal is held back while writing, and one
    // the write raised is taken off again.
    sigset_t brokenPipe;
    sigset_t previous;
    ::sigemptyset(&brokenPipe);
    ::sigaddset(&brokenPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous);
    std::error_code failed;
    // At least one write, even of no bytes: that tells a closed stream.
    bool first = true;
    while (!failed && (first || !data.empty())) {
        first = false;
        const ssize_t n = ::write(descriptorOf(stream), data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            first = data.empty();
            continue;
        }
        if (n < 0 || (n == 0 && !data.empty())) {
            failed = n < 0 ? lastPosixError() : posixError(EIO);
            break;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    if (failed == std::errc::broken_pipe && ::sigismember(&previous, SIGPIPE) == 0) {
        const timespec now{};
        while (::sigtimedwait(&brokenPipe, nullptr, &now) == SIGPIPE) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return failed;
}

namespace {

volatile std::sig_atomic_t g_interrupts = 0;
volatile std::sig_atomic_t g_endSignal = 0;  // the first SIGTERM or SIGHUP
constexpr int kCountedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previousHandlers[std::size(kCountedSignals)] {};

extern "C" void countInterrupt(int signal) {
    // The handler runs with all three blocked, so no two counts interleave.
    const int weight = signal == SIGINT ? 1 : 2;
    if (signal != SIGINT && g_endSignal == 0) {
        g_endSignal = signal;
    }
    if (g_interrupts < 1000) {
        g_interrupts = g_interrupts + weight;
    }
}

class PosixInterruptCounter final : public InterruptCounter {
public:
    PosixInterruptCounter() {
        g_interrupts = 0;
        g_endSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = countInterrupt;
        sigemptyset(&sa.sa_mask);
        for (const int signal : kCountedSignals) {
            sigaddset(&sa.sa_mask, signal);
        }
        for (std::size_t i = 0; i < std::size(kCountedSignals); ++i) {
            ::sigaction(kCountedSignals[i], nullptr, &g_previousHandlers[i]);
            // A signal ignored from the start stays ignored: nohup's hang-up, a
            // background job's Ctrl-C are meant not to reach the program.
            if (g_previousHandlers[i].sa_handler != SIG_IGN) {
                ::sigaction(kCountedSignals[i], &sa, nullptr);
            }
        }
    }

    ~PosixInterruptCounter() override {
        // Once the user asked to stop, the program ends with a status of its
        // own: a further signal while it ends (its report written, its memory
        // checked) must not end it by the signal instead.
        if (g_interrupts > 0) {
            return;
        }
        for (std::size_t i = 0; i < std::size(kCountedSignals); ++i) {
            ::sigaction(kCountedSignals[i], &g_previousHandlers[i], nullptr);
        }
    }

    PosixInterruptCounter(const PosixInterruptCounter&) = delete;
    PosixInterruptCounter& operator=(const PosixInterruptCounter&) = delete;

    int count() const override { return g_interrupts; }

    std::optional<EndRequest> endRequest() const override {
        const int signal = g_endSignal;
        if (signal == 0) {
            return std::nullopt;
        }
        return EndRequest{signal == SIGHUP ? "SIGHUP" : "SIGTERM", 128 + signal};
    }
};

}  // namespace

std::unique_ptr<InterruptCounter> PosixOs::countInterrupts() {
    return std::make_unique<PosixInterruptCounter>();
}

}  // namespace posix

}  // namespace nirvok::platform
