// nirvok-cli's progress line as it is drawn on a terminal and not on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/TerminalFrontEnd.h"
#include "tests/support/TestSupport.h"

namespace nirvok::cli {
namespace {

using Args = std::vector<std::string>;

// Splits `line` at the two spaces between fields.
std::vector<std::string> piecesOf(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at = line.find("  "); at != std::string::npos; at = line.find("  ", from)) {
        pieces.push_back(line.substr(from, at - from));
        from = at + 2;
    }
    pieces.push_back(line.substr(from));
    return pieces;
}

// What nirvok-cli wrote on its standard error (and output), and how it ended.
struct CliRun {
    std::string output;
    int status = -1;
};

// Runs nirvok-cli with standard input from /dev/null and its output on a
// terminal `columns` wide (a pseudo-terminal in raw mode, so the bytes come
// as written) or, with no columns, on a pipe. However the program behaves,
// the run ends: the reading is bounded, and a program still going then is
// killed.
CliRun runCli(const Args& args, std::optional<unsigned short> columns) {
    CliRun run;
    int reader = -1;
    int writer = -1;
    if (columns) {
        reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (reader < 0 || ::grantpt(reader) != 0 || ::unlockpt(reader) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return run;
        }
        writer = ::open(::ptsname(reader), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        ::tcgetattr(writer, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(writer, TCSANOW, &raw);
        const winsize size{.ws_row = 24, .ws_col = *columns, .ws_xpixel = 0, .ws_ypixel = 0};
        ::ioctl(reader, TIOCSWINSZ, &size);
    } else {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return run;
        }
        reader = fds[0];
        writer = fds[1];
    }
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input, 0);
        ::dup2(writer, 1);
        ::dup2(writer, 2);
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", "C.UTF-8", 1);
        test::execProgram(NIRVOK_CLI, args);
    }
    ::close(input);
    ::close(writer);
    // A pseudo-terminal tells that its other side closed with EIO.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{reader, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) {
            continue;
        }
        char buf[4096];
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n > 0) {
            run.output.append(buf, static_cast<std::size_t>(n));
        } else {
            ended = true;
        }
    }
    if (!ended) {
        ADD_FAILURE() << "nirvok-cli did not end";
        ::kill(pid, SIGKILL);
    }
    ::close(reader);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The frames of the line: what each "\r, erase the line" began, up to the
// next one.
std::vector<std::string> framesOf(const std::string& output) {
    std::vector<std::string> frames;
    const std::string redraw = "\r\033[K";
    for (std::size_t at = output.find(redraw); at != std::string::npos;) {
        const std::size_t next = output.find(redraw, at + redraw.size());
        frames.push_back(output.substr(at + redraw.size(), next == std::string::npos
                                                               ? std::string::npos
                                                               : next - at - redraw.size()));
        at = next;
    }
    return frames;
}

TEST(NirvokCliProgress, ATerminalSeesOneLineRedrawnInPlaceWithinItsWidth) {
    test::TempDir dir;
    test::writeFile(dir / "first", std::string(1 << 20, 'a'));
    test::writeFile(dir / "second", std::string(1 << 20, 'b'));
    const CliRun run = runCli({"-m", "random", "-p", "3", dir / "first", dir / "second"}, 60);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::listNames(dir.path()), Args{});
    // Warnings before the run come on lines of their own; from the first
    // frame on, nothing but the line.
    const std::size_t first = run.output.find('\r');
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n', first), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with("\r\033[K")) << "the line is left on the screen";
    std::set<std::string> seen;
    for (const std::string& frame : framesOf(run.output)) {
        EXPECT_LE(textColumns(frame), 59u) << frame;
        const std::vector<std::string> pieces = piecesOf(frame);
        for (const char* item : {"item 1/2", "item 2/2"}) {
            for (const char* pass : {"pass 1/3", "pass 2/3", "pass 3/3"}) {
                if (std::find(pieces.begin(), pieces.end(), item) != pieces.end() &&
                    std::find(pieces.begin(), pieces.end(), pass) != pieces.end()) {
                    seen.insert(std::string(item) + " " + pass);
                }
            }
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"item 1/2 pass 1/3", "item 1/2 pass 2/3",
                                           "item 1/2 pass 3/3", "item 2/2 pass 1/3",
                                           "item 2/2 pass 2/3", "item 2/2 pass 3/3"}))
        << run.output;

    // Quiet: nothing drawn.
    test::writeFile(dir / "third", std::string(1 << 20, 'c'));
    const CliRun quiet = runCli({"-q", "-m", "random", "-p", "3", dir / "third"}, 60);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output.find('\r'), std::string::npos) << quiet.output;
    EXPECT_EQ(test::listNames(dir.path()), Args{});
}

TEST(NirvokCliProgress, APipeGetsNoProgressLine) {
    test::TempDir dir;
    test::writeFile(dir / "file", std::string(1 << 20, 'a'));
    const CliRun run =
        runCli({"-m", "random", "-p", "3", dir / "file", dir / "missing"}, std::nullopt);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\033'), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(dir / "missing"), std::string::npos) << run.output;
}

// The bytes a frame says were written.
std::optional<double> bytesIn(const std::string& frame) {
    static const std::regex size(R"(^(\d+(\.\d)?) (bytes?|KiB|MiB|GiB)$)");
    for (const std::string& piece : piecesOf(frame)) {
        std::smatch m;
        if (std::regex_match(piece, m, size)) {
            const std::string unit = m[3];
            const double scale = unit.starts_with("byte") ? 1
                                 : unit == "KiB"          ? 1024
                                 : unit == "MiB"          ? 1 << 20
                                                          : 1 << 30;
            return std::stod(m[1]) * scale;
        }
    }
    return std::nullopt;
}

// A free-space wipe names the fill file and the pass at work, and its bytes
// written only ever grow.
TEST(NirvokCliProgress, AFreeSpaceWipeHasItsLineToo) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 8 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    const CliRun run = runCli({"-m", "random", "-p", "2", "--free-space", mnt.mountPoint()}, 100);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(test::listNames(mnt.mountPoint()), Args{});
    std::set<std::string> passes;
    double bytes = 0;
    for (const std::string& frame : framesOf(run.output)) {
        EXPECT_LE(textColumns(frame), 99u) << frame;
        const std::vector<std::string> pieces = piecesOf(frame);
        const auto has = [&](const std::string& piece) {
            return std::find(pieces.begin(), pieces.end(), piece) != pieces.end();
        };
        for (const char* pass : {"pass 1/2", "pass 2/2"}) {
            if (has(pass) && has("file 1")) {
                passes.insert(pass);
            }
        }
        if (const auto written = bytesIn(frame)) {
            EXPECT_GE(*written, bytes) << frame;
            bytes = *written;
        }
    }
    EXPECT_EQ(passes, (std::set<std::string>{"pass 1/2", "pass 2/2"})) << run.output;
    EXPECT_GT(bytes, 0) << run.output;
}

}  // namespace
}  // namespace nirvok::cli
