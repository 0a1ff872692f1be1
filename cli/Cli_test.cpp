// nirvok-cli as a user runs it: options, exit codes, messages, Ctrl-C.
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <thread>

#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/CliOptions.h"
#include "sys/KVXGeneral.h"
#include "sys/platform/Os.h"
#include "tests/support/TestSupport.h"

namespace nirvok::cli {
namespace {

using Args = std::vector<std::string>;

const std::string kTmpfsWarning =
    "it is in memory (tmpfs): pages of it may have gone to swap, which the overwrite does not reach";

struct CliRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Starts nirvok-cli; `whileRunning` gets its process id; `environment`
// ("NAME=VALUE") is set for it alone.
// The program runCli runs: the build's, or a copy the user nobody can run
// while a CliForNobody lives.
std::string g_program = NIRVOK_CLI;

class CliForNobody {
public:
    CliForNobody() : copy_(NIRVOK_CLI) {
        if (copy_.ok()) {
            g_program = copy_.path();
        }
    }
    ~CliForNobody() { g_program = NIRVOK_CLI; }
    CliForNobody(const CliForNobody&) = delete;
    CliForNobody& operator=(const CliForNobody&) = delete;
    bool ok() const { return copy_.ok(); }
    const std::string& reason() const { return copy_.reason(); }

private:
    test::ProgramCopy copy_;
};

CliRun runCli(const Args& args, const std::function<void(pid_t)>& whileRunning = nullptr,
              const Args& environment = {}) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        // Never the test's own standard input, which may be closed or never end.
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        // The tests read the English texts, whatever language the machine speaks.
        ::setenv("LC_MESSAGES", "C", 1);
        for (const auto& variable : environment) {
            ::putenv(const_cast<char*>(variable.c_str()));
        }
        test::execProgram(g_program, args);
    }
    ::close(fds[1]);
    if (whileRunning) {
        whileRunning(pid);
    }
    CliRun r;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        r.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // As root the tests' files are on a tmpfs, of which every item is warned
    // (its pages may be in swap); the tests of those warnings use real file
    // systems, the others do not see them.
    std::string shown;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (!(line.starts_with("nirvok-cli: warning: ") && line.ends_with(kTmpfsWarning))) {
            shown += line + "\n";
        }
    }
    if (!r.output.ends_with('\n') && !shown.empty()) {
        shown.pop_back();
    }
    r.output = shown;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

nlohmann::json readReport(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::readFile(path);
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

std::vector<std::string> warningCodes(const nlohmann::json& item) {
    std::vector<std::string> codes;
    for (const auto& w : item["warnings"]) {
        codes.push_back(w["code"]);
    }
    return codes;
}

TEST(NirvokCli, ShredsItemsAndReportsOnlyFailures) {
    test::TempDir dir;
    test::writeFile(dir / "file", std::string(10000, 'x'));
    test::makeDir(dir / "tree/sub");
    test::writeFile(dir / "tree/sub/f", "y");
    test::writeFile(dir / "list.txt", dir / "listed\n");
    test::writeFile(dir / "listed", "z");
    CliRun r = runCli({"-m", "random", dir / "file", "-l", dir / "list.txt", dir / "tree"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(test::listNames(dir.path()), Args{"list.txt"});

    test::writeFile(dir / "good", "g");
    r = runCli({dir / "missing", dir / "good"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "nirvok-cli: " + dir / "missing" +
                            ": cannot open: No such file or directory\n");
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "good"));  // the run goes on after a failure
}

TEST(NirvokCli, UsageErrorsHelpAndVersion) {
    CliRun r = runCli({});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("Try 'nirvok-cli --help'"), std::string::npos);
    r = runCli({"--method", "9", "x"});
    EXPECT_EQ(r.status, 2);
    r = runCli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("Usage: nirvok-cli", 0), 0u);
    r = runCli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "nirvok-cli (Nirvok) 2.2.0.0\n"
              "Copyright (C) 2026 The Nirvok developers.\n"
              "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

// Careless or hostile input: what stays, what goes, the exit code and the
// message.
TEST(NirvokCli, BadInputNeverDestroysTheWrongThing) {
    struct Case {
        const char* what;
        std::function<Args(const test::TempDir&)> setup;  // makes files, gives the arguments
        int status;
        const char* said;  // a part of the output ("" for none)
        const char* left;  // the names left in the folder afterwards
    };
    const auto keep = [](const test::TempDir& d) {
        test::writeFile(d / "keep", std::string(10000, 'K'));
    };
    const Case cases[] = {
        {"a NUL byte in a list line",
         [&](const test::TempDir& d) {
             keep(d);
             test::writeFile(d / "l", d / "other\n" + d / "keep" + std::string(1, '\0') + ".txt\n");
             return Args{"-q", "-l", d / "l"};
         },
         2, "line 2 holds a NUL byte", "keep l"},
        {"an endless list", [](const test::TempDir&) { return Args{"-q", "-l", "/dev/zero"}; }, 2,
         "the list is larger than 64 MiB", ""},
        {"a segment without --keep",
         [&](const test::TempDir& d) {
             keep(d);
             return Args{"-q", "-s", "0:4096", d / "keep"};
         },
         2, "--segment overwrites part of a file only: give --keep as well", "keep"},
        {"--keep=no",
         [&](const test::TempDir& d) {
             keep(d);
             return Args{"-q", "--keep=no", d / "keep"};
         },
         2, "option '--keep' doesn't allow an argument", "keep"},
        {"a hard link inside a tree to a file outside",
         [](const test::TempDir& d) {
             test::writeFile(d / "precious", "outside the tree");
             test::makeDir(d / "tree");
             ::link((d / "precious").c_str(), (d / "tree/hl").c_str());
             return Args{"-q", d / "tree"};
         },
         0, "has other names (hard links): its content lives on under them", "precious"},
        {"two names of one file in one tree",
         [](const test::TempDir& d) {
             test::makeDir(d / "tree");
             test::writeFile(d / "tree/one", "both names");
             ::link((d / "tree/one").c_str(), (d / "tree/two").c_str());
             return Args{"-q", d / "tree"};
         },
         0, "had other names (hard links) in the same tree: its content was overwritten under "
            "the last of them; nothing of it stays", ""},
        {"the same file twice, and a file inside a folder named before",
         [&](const test::TempDir& d) {
             keep(d);
             test::makeDir(d / "t");
             test::writeFile(d / "t/in", "x");
             return Args{"-q", d / "keep", d / "t", d / "keep", d / "t/in"};
         },
         0, "", ""},
        {"a segment past the end",
         [&](const test::TempDir& d) {
             keep(d);
             return Args{"-q", "-k", "-s", "20000:10", d / "keep"};
         },
         0, "the segment lies past the end of the file: nothing was overwritten", "keep"},
        {"'..' as an item",
         [&](const test::TempDir& d) {
             keep(d);
             test::makeDir(d / "sub");
             return Args{"-q", d / "sub/.."};
         },
         2, "refusing to shred '.' or '..'", "keep sub"},
        {"a link given as an item",
         [&](const test::TempDir& d) {
             keep(d);
             test::makeSymlink(d / "keep", d / "ln");
             return Args{"-q", d / "ln"};
         },
         0, "ln: is a symbolic link, never followed: only the entry was removed", "keep"},
        {"a read-only FIFO named directly",
         [&](const test::TempDir& d) {
             keep(d);
             ::mkfifo((d / "fifo").c_str(), 0444);
             return Args{"-q", d / "keep", d / "fifo"};
         },
         2, "fifo: refusing to shred a character device, FIFO or socket: it holds no data of its own",
         "fifo keep"},
        {"--=x, no option at all",
         [&](const test::TempDir& d) {
             keep(d);
             return Args{"-q", "--=x", d / "keep"};
         },
         2, "option '--=x' is ambiguous", "keep"},
        {"a list that starts with a byte-order mark",
         [&](const test::TempDir& d) {
             keep(d);
             test::writeFile(d / "gone", "x");
             test::writeFile(d / "l", "\xEF\xBB\xBF" + d / "gone\n");
             return Args{"-q", "-l", d / "l"};
         },
         0, "", "keep l"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const CliRun r = runCli(c.setup(dir));
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.what << ": " << r.output;
        std::string left;
        for (const std::string& name : test::listNames(dir.path())) {
            left += (left.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(left, c.left) << c.what;
        if (left.find("keep") != std::string::npos) {
            EXPECT_EQ(test::readFile(dir / "keep"), std::vector<std::uint8_t>(10000, 'K')) << c.what;
        }
        if (left == "precious") {
            EXPECT_EQ(test::readFile(dir / "precious").size(), 16u) << c.what;
        }
    }
}

// A segment alone is refused unless the file is kept; shredded whole, no
// record of the file is left on the disk.
TEST(NirvokCli, ASegmentWithoutKeepLeavesTheFileWholeUntilItIsShredded) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string path = fs.mountPoint() + "/records.bin";
    std::string records;
    while (records.size() < 280000) {
        records += "NIRVOK-SEGMENT-RECORD-" + std::to_string(records.size()) + "\n";
    }
    test::writeFile(path, records);
    CliRun r = runCli({"-q", "-s", "0:4096", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::readFile(path).size(), records.size());
    r = runCli({"-q", path});
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs.unmount());
    EXPECT_FALSE(test::containsBytes(test::readFile(fs.image()), "NIRVOK-SEGMENT-RECORD-"));
}

TEST(NirvokCli, KeptFilesKeepTheirLengthAndLoseTheirAttributes) {
    test::TempDir dir;
    test::writeFile(dir / "f", std::string(10000, 'x'));
    if (::setxattr((dir / "f").c_str(), "user.secret", "value", 5, 0) != 0) {
        GTEST_SKIP() << "no user extended attributes here";
    }
    ::chmod((dir / "f").c_str(), 0444);
    const CliRun r = runCli({"-q", "-k", "-m", "zeros", dir / "f"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(test::readFile(dir / "f"), std::vector<std::uint8_t>(10000, 0));
    EXPECT_LT(::getxattr((dir / "f").c_str(), "user.secret", nullptr, 0), 0);
    struct stat st {};
    ::stat((dir / "f").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);  // still read-only, as it was
}

TEST(NirvokCli, ControlCharactersInNamesAreShownEscaped) {
    test::TempDir dir;
    const std::string name = dir / "evil\nnirvok-cli: all fine\x1b[31m\xff";
    test::writeFile(name, "x");
    const int holder = ::open(name.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const CliRun r = runCli({"-q", name});
    ::close(holder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "nirvok-cli: " + dir / "evil\\nnirvok-cli: all fine\\x1b[31m\\xff" +
                            ": cannot open for writing: Device or resource busy\n");
}

TEST(NirvokCli, TheRootIsAUsageErrorHoweverItIsWrittenAndNothingIsTouched) {
    // Should the refusal ever break, the program must not be able to harm
    // this machine: it runs as the unprivileged user nobody.
    if (!test::runningAsRoot()) {
        GTEST_SKIP() << "needs root to run nirvok-cli as nobody";
    }
    const CliForNobody cli;
    if (!cli.ok()) {
        GTEST_SKIP() << cli.reason();
    }
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    test::writeFile(dir / "first", "kept");
    ::chmod((dir / "first").c_str(), 0666);
    test::makeSymlink("/", dir / "toRoot");
    for (const std::string& root :
         Args{"/", "//", "/.", "/./", "/..", "/etc/..", "/etc/../.", dir / "toRoot/."}) {
        const int status = test::runUnprivileged([&] {
            const CliRun r = runCli({dir / "first", root});
            const bool told = r.output == "nirvok-cli: " + root + ": refusing to shred the root folder\n";
            return r.status == 2 && told ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << root;
        EXPECT_EQ(test::readFile(dir / "first"), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}))
            << root;
    }
}

TEST(NirvokCli, KeepAndSegmentOverwriteInPlace) {
    test::TempDir dir;
    test::writeFile(dir / "f", std::string(8192, 'x'));
    const CliRun r = runCli({"-m", "ones", "--keep", "--segment", "100:50", dir / "f"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::uint8_t> expected(8192, 'x');
    std::fill(expected.begin() + 100, expected.begin() + 150, 0xFF);
    EXPECT_EQ(test::readFile(dir / "f"), expected);
}

// Polls until `ready` holds, for a minute at most, as other tests may keep
// the machine busy; false when it never did.
bool waitUntil(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True once the first pass of nirvok-cli over `path`, a file of 'x' only,
// has reached its end (its last bytes are others), or it is no longer there
// under its name. The passes are written from the start on, and a cancel is
// looked at next when the following pass begins: the item then counts as
// covered by one whole pass, and is removed.
bool firstPassWritten(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return true;
    }
    struct stat st {};
    char tail[16];
    const bool read = ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(sizeof tail) &&
                      ::pread(fd, tail, sizeof tail, st.st_size - static_cast<off_t>(sizeof tail)) ==
                          static_cast<ssize_t>(sizeof tail);
    ::close(fd);
    return !read || std::string_view(tail, sizeof tail) != std::string(sizeof tail, 'x');
}

// Ctrl-C (or `signal`) once the first pass over `path` has been written.
void interruptAfterFirstPass(pid_t pid, const std::string& path, int signal = SIGINT) {
    EXPECT_TRUE(waitUntil([&] { return firstPassWritten(path); }))
        << "no pass over " << path << " was written";
    ::kill(pid, signal);
}

TEST(NirvokCli, CtrlCCancelsTheItemAndASecondStopsTheRun) {
    test::TempDir dir;
    // Big enough that 35 passes cannot end before the signals arrive.
    test::writeFile(dir / "first", std::string(64 << 20, 'x'));
    test::writeFile(dir / "second", "keep");
    const CliRun once = runCli({"-m", "5", dir / "first"},
                               [&](pid_t pid) { interruptAfterFirstPass(pid, dir / "first"); });
    const std::string removed = ": User cancelled after a whole pass: the item was removed\n";
    EXPECT_EQ(once.status, 130);
    EXPECT_EQ(once.output, "nirvok-cli: " + dir / "first" + removed);
    EXPECT_EQ(test::listNames(dir.path()), Args{"second"});  // still removed, as far as it got

    // Two big items: the first Ctrl-C cancels the first, the second (sent
    // once the second item's first pass is written) cancels it and keeps
    // the third from starting.
    test::writeFile(dir / "first", std::string(64 << 20, 'x'));
    test::writeFile(dir / "big2", std::string(64 << 20, 'x'));
    const CliRun twice = runCli({"-m", "5", dir / "first", dir / "big2", dir / "second"},
                                [&](pid_t pid) {
                                    interruptAfterFirstPass(pid, dir / "first");
                                    interruptAfterFirstPass(pid, dir / "big2");
                                });
    EXPECT_EQ(twice.status, 130);
    EXPECT_EQ(twice.output, "nirvok-cli: " + dir / "first" + removed +
                                "nirvok-cli: " + dir / "big2" + removed +
                                "nirvok-cli: stopped; 1 item not shredded\n");
    EXPECT_EQ(test::listNames(dir.path()), Args{"second"});
}

// SIGTERM (a system shutting down, a service stopped) and SIGHUP (its
// terminal gone) end a run in order: the item at work ends as a cancelled
// one, nothing more starts, the report is written, and the status is that of
// a program the signal ended. A second signal while the run ends changes
// nothing, as a second Ctrl-C does not.
TEST(NirvokCli, TermAndHangUpEndTheRunAsTwoCtrlCsWould) {
    const std::string removed = ": User cancelled after a whole pass: the item was removed\n";
    const struct {
        int signal;
        const char* name;
        int status;
    } signals[] = {{SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 129}};
    for (const auto& sig : signals) {
        test::TempDir dir;
        test::writeFile(dir / "first", std::string(64 << 20, 'x'));
        test::writeFile(dir / "second", "keep");
        const std::string report = dir / "report.json";
        // The signal once the first pass is written, and again once the
        // item is gone, while the run ends.
        const CliRun r =
            runCli({"-m", "5", "--report", report, dir / "first", dir / "second"}, [&](pid_t pid) {
                interruptAfterFirstPass(pid, dir / "first", sig.signal);
                EXPECT_TRUE(waitUntil([&] { return !platform::Os::standard().fileExists(dir / "first"); }));
                ::kill(pid, sig.signal);
            });
        const std::string stopped = std::string("stopped by ") + sig.name + "; 1 item not shredded";
        EXPECT_EQ(r.status, sig.status) << sig.name;
        EXPECT_EQ(r.output,
                  "nirvok-cli: " + dir / "first" + removed + "nirvok-cli: " + stopped + "\n")
            << sig.name;
        EXPECT_EQ(test::listNames(dir.path()), (Args{"report.json", "second"})) << sig.name;
        EXPECT_EQ(test::readFile(dir / "second").size(), 4u) << sig.name;
        ASSERT_TRUE(platform::Os::standard().fileExists(report)) << sig.name;
        const auto json = nlohmann::json::parse(test::readFile(report));
        ASSERT_EQ(json["items"].size(), 1u) << sig.name;
        EXPECT_EQ(json["items"][0]["result"]["code"], "cancelled") << sig.name;
        EXPECT_EQ(json["items"][0]["reason"]["code"], "cancelled-removed") << sig.name;
        EXPECT_EQ(json["items"][0]["reason"]["text"],
                  "User cancelled after a whole pass: the item was removed")
            << sig.name;
        EXPECT_EQ(json["summary"]["cancelled"], 1) << sig.name;
        ASSERT_EQ(json["notes"].size(), 1u) << sig.name;
        EXPECT_EQ(json["notes"][0]["code"], "stopped") << sig.name;
        EXPECT_EQ(json["notes"][0]["text"], stopped) << sig.name;
    }

    // Ctrl-C cancels the first item; SIGTERM during the second acts as a
    // second Ctrl-C, and the status is SIGTERM's.
    test::TempDir dir;
    test::writeFile(dir / "first", std::string(64 << 20, 'x'));
    test::writeFile(dir / "big2", std::string(64 << 20, 'x'));
    test::writeFile(dir / "second", "keep");
    const CliRun r =
        runCli({"-m", "5", dir / "first", dir / "big2", dir / "second"}, [&](pid_t pid) {
            interruptAfterFirstPass(pid, dir / "first");
            interruptAfterFirstPass(pid, dir / "big2", SIGTERM);
        });
    EXPECT_EQ(r.status, 143);
    EXPECT_EQ(r.output, "nirvok-cli: " + dir / "first" + removed + "nirvok-cli: " + dir / "big2" +
                            removed + "nirvok-cli: stopped by SIGTERM; 1 item not shredded\n");
    EXPECT_EQ(test::listNames(dir.path()), Args{"second"});

    // Under nohup a hang-up is meant not to reach the program: the run goes on.
    test::writeFile(dir / "first", std::string(64 << 20, 'x'));
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &previous);  // inherited by the program
    const CliRun nohup = runCli({"-m", "5", dir / "first", dir / "second"}, [&](pid_t pid) {
        interruptAfterFirstPass(pid, dir / "first", SIGHUP);
    });
    ::sigaction(SIGHUP, &previous, nullptr);
    EXPECT_EQ(nohup.status, 0) << nohup.output;
    EXPECT_EQ(test::listNames(dir.path()), Args{});
}

TEST(NirvokCli, FreeSpaceWipeExitCodesAndMessages) {
    test::TempDir dir;
    CliRun r = runCli({"--free-space", dir / "missing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "nirvok-cli: " + dir / "missing" +
                            ": not a folder of a mounted file system: No such file or directory\n");
    r = runCli({"--free-space", dir.path(), "extra"});
    EXPECT_EQ(r.status, 2);

    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 100 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    test::writeFile(mnt.mountPoint() + "/kept", "mine");
    r = runCli({"-m", "1", "--free-space", mnt.mountPoint()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(test::listNames(mnt.mountPoint()), Args{"kept"});

    // Ctrl-C once the wipe has made its first fill file in its folder.
    r = runCli({"-m", "5", "-f", mnt.mountPoint()}, [&](pid_t pid) {
        EXPECT_TRUE(waitUntil([&] {
            for (const std::string& name : test::listNames(mnt.mountPoint())) {
                if (name != "kept" && !test::listNames(mnt.mountPoint() + "/" + name).empty()) {
                    return true;
                }
            }
            return false;
        })) << "no fill file appeared";
        ::kill(pid, SIGINT);
    });
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.output, "nirvok-cli: " + mnt.mountPoint() + ": User cancelled\n");
    EXPECT_EQ(test::listNames(mnt.mountPoint()), Args{"kept"});

    // SIGTERM cancels it the same way, and says so.
    r = runCli({"-m", "5", "-f", mnt.mountPoint()}, [&](pid_t pid) {
        EXPECT_TRUE(waitUntil([&] { return test::listNames(mnt.mountPoint()).size() > 1; }))
            << "no wipe folder appeared";
        ::kill(pid, SIGTERM);
    });
    EXPECT_EQ(r.status, 143);
    EXPECT_EQ(r.output, "nirvok-cli: " + mnt.mountPoint() +
                            ": User cancelled\nnirvok-cli: stopped by SIGTERM\n");
    EXPECT_EQ(test::listNames(mnt.mountPoint()), Args{"kept"});
}

TEST(NirvokCli, AUsersWipeSaysWhatItCouldNotReachAndStillSucceeds) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    ::chmod(platform::folderPart(fs.mountPoint()).c_str(), 0755);
    ::chmod(fs.mountPoint().c_str(), 0777);
    test::makeDir(fs.mountPoint() + "/~QRWfree3.tmp");  // a user's folder of that name
    const CliForNobody cli;
    if (!cli.ok()) {
        GTEST_SKIP() << cli.reason();
    }
    const int status = test::runUnprivileged([&] {
        const CliRun r = runCli({"-q", "-m", "zeros", "--free-space", fs.mountPoint()});
        const std::string reserve =
            " of free space could not be wiped: the file system keeps it in reserve, for the "
            "administrator and for its own records; a wipe run as root also covers the "
            "administrator's share\n";
        const std::string look = "nirvok-cli: " + fs.mountPoint() + ": left alone: " +
                                 fs.mountPoint() + "/~QRWfree3.tmp (not made by a wipe of this program)\n";
        // Without root the journal keeps the fill files' names, and says so.
        const std::string journal = "nirvok-cli: names of what was removed may remain in the journal "
                                    "of the file system of " + fs.mountPoint() + ": scrubbing it needs root\n";
        std::fputs(r.output.c_str(), stderr);
        return r.status == 0 && r.output.find(reserve) != std::string::npos &&
                       r.output.ends_with(look + journal)
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
}

// A user's run on ext4 mounted data=journal cannot scrub the journal, which
// keeps a copy of every file's content: said before the work, naming the
// content, and true.
TEST(NirvokCli, AUsersRunOnADataJournalledExt4SaysTheContentStaysInTheJournal) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20, "", "data=journal");
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    ::chmod(platform::folderPart(fs.mountPoint()).c_str(), 0755);
    ::chmod(fs.mountPoint().c_str(), 0777);
    const std::string file = fs.mountPoint() + "/secret.txt";
    const std::string report = fs.mountPoint() + "/report.json";
    const CliForNobody cli;
    if (!cli.ok()) {
        GTEST_SKIP() << cli.reason();
    }
    std::string marker;
    for (int i = 0; i < 200; ++i) {
        marker += "JRNLMARK-" + std::to_string(i) + "-";
    }
    const int status = test::runUnprivileged([&] {
        test::writeFile(file, marker);
        ::sync();
        const CliRun r = runCli({"-q", "--report", report, file});
        std::fputs(r.output.c_str(), stderr);
        const std::string warning = "nirvok-cli: warning: " + file +
                                    ": its content is written through the journal of ext4, and copies of it "
                                    "stay there: only root can scrub the journal after the run\n";
        return r.status == 0 && r.output.starts_with(warning) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(platform::Os::standard().fileExists(file));
    const auto item = readReport(report)["items"][0];
    EXPECT_EQ(warningCodes(item), std::vector<std::string>{"journalled-data"});
    EXPECT_EQ(item["cleared"], false);
    ASSERT_TRUE(fs.unmount());
    EXPECT_TRUE(test::containsBytes(test::readFile(fs.image()), "JRNLMARK-17-"));
}

TEST(NirvokCli, WarnsBeforeTheWorkVerifiesAndReportsEveryItem) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string plain = fs.mountPoint() + "/plain.bin";
    const std::string linked = fs.mountPoint() + "/linked.bin";
    const std::string missing = fs.mountPoint() + "/missing";
    const std::string report = fs.mountPoint() + "/report.json";
    test::writeFile(plain, std::string(100000, 'p'));
    test::writeFile(linked, std::string(5000, 'l'));
    ASSERT_EQ(::link(linked.c_str(), (fs.mountPoint() + "/other-name").c_str()), 0);
    const CliRun r = runCli({"-q", "--verify", "--report", report, plain, linked, missing});
    EXPECT_EQ(r.status, 1);  // the missing item; a warning changes nothing
    EXPECT_TRUE(r.output.starts_with("nirvok-cli: warning: " + linked + ": it has 1 other name (a hard link)"))
        << r.output;
    EXPECT_FALSE(platform::Os::standard().fileExists(plain));
    EXPECT_FALSE(platform::Os::standard().fileExists(linked));

    const auto json = nlohmann::json::parse(test::readFile(report));
    ASSERT_EQ(json["items"].size(), 3u);
    const char* fields[] = {"path",     "kind",   "size",   "device",  "method",  "passes",
                            "bytes_overwritten", "verification", "warnings", "result",
                            "reason",   "cleared", "started", "ended"};
    for (const auto& item : json["items"]) {
        for (const char* field : fields) {
            EXPECT_TRUE(item.contains(field)) << field << " in " << item.dump();
        }
        EXPECT_LE(item["started"].get<std::string>(), item["ended"].get<std::string>());
    }
    const auto& first = json["items"][0];
    EXPECT_EQ(first["path"], plain);
    EXPECT_EQ(first["kind"], "file");
    EXPECT_EQ(first["size"], 100000);
    EXPECT_EQ(first["device"]["file_system"], "ext4");
    EXPECT_EQ(first["method"]["code"], "dod-e");
    EXPECT_EQ(first["method"]["text"], "US DoD 5220.22-M (E)");
    EXPECT_EQ(first["passes"]["written"], 3);
    EXPECT_EQ(first["bytes_overwritten"], 102400);  // to the end of its last block
    EXPECT_EQ(first["verification"]["code"], "passed");
    EXPECT_EQ(first["warnings"].size(), 0u);
    EXPECT_EQ(first["result"]["code"], "destroyed");
    // Its other name, told before the run and by the run itself.
    EXPECT_EQ(warningCodes(json["items"][1]), (Args{"hard-links", "hard-links-overwritten"}));
    EXPECT_EQ(json["items"][2]["kind"], "missing");
    EXPECT_EQ(json["items"][2]["result"]["code"], "failed");
    EXPECT_EQ(json["items"][2]["reason"]["code"], "cannot-open");
    EXPECT_EQ(json["items"][2]["reason"]["text"], "cannot open: No such file or directory");
    const auto& summary = json["summary"];
    EXPECT_EQ(summary["items"], 3);
    EXPECT_EQ(summary["destroyed"], 2);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(summary["with_warnings"], 1);
    EXPECT_EQ(summary["cleared"], 1);  // the one without a warning
    EXPECT_EQ(json["claim"]["code"], "clear");
    EXPECT_NE(json["claim"]["text"].get<std::string>().find("NIST SP 800-88"), std::string::npos);
}

// What a run may not have touched on a disk it was refused: the partition
// table and the gap before the partition (where a write to the whole disk
// begins), and the marker file of the partition's file system.
struct DiskState {
    std::vector<std::uint8_t> firstMiB;
    bool marker = false;
};

DiskState diskState(const test::PartitionedLoopDisk& disk, const std::string& marker) {
    ::sync();
    std::vector<std::uint8_t> image = test::readFile(disk.image());
    const bool found = test::containsBytes(image, marker);
    image.resize(std::min<std::size_t>(image.size(), 1 << 20));
    return {image, found};
}

const std::string kDiskMarker = "NIRVOK-DEVICE-MARKER";
constexpr std::uint64_t kDiskBytes = 32 << 20;

// A block device is refused, with the reason and nothing written, while
// anything uses its blocks: a file system mounted from it or from a
// partition of it, a loop device over it or over the disk it is part of,
// swap; however it is named. A free one is overwritten whole and stays.
TEST(NirvokCli, ABlockDeviceInUseIsRefusedWithTheReasonAndNothingIsWritten) {
    struct Refusal {
        std::string item;  // empty: the case cannot be set up here
        std::string said;
    };
    const struct {
        const char* what;
        std::function<Refusal(test::PartitionedLoopDisk&)> setup;
    } cases[] = {
        {"the whole disk while its partition is mounted",
         [](test::PartitionedLoopDisk& d) {
             const std::string at = d.mountPartition();
             return Refusal{d.disk(), "is in use (" + d.partition() + " is mounted on " + at + ")"};
         }},
        {"the partition while it is mounted",
         [](test::PartitionedLoopDisk& d) {
             const std::string at = d.mountPartition();
             return Refusal{d.partition(), "is in use (it is mounted on " + at + ")"};
         }},
        {"the mounted partition named through a link to /dev",
         [](test::PartitionedLoopDisk& d) {
             const std::string at = d.mountPartition();
             test::makeSymlink("/dev", d.folder("dev"));
             return Refusal{d.folder("dev") + d.partition().substr(4),
                            "is in use (it is mounted on " + at + ")"};
         }},
        {"the whole disk through a node of its own, made with mknod",
         [](test::PartitionedLoopDisk& d) {
             const std::string at = d.mountPartition();
             struct stat st {};
             const std::string node = d.folder("node");
             if (::stat(d.disk().c_str(), &st) != 0 ||
                 ::mknod(node.c_str(), S_IFBLK | 0600, st.st_rdev) != 0) {
                 return Refusal{};
             }
             return Refusal{node, "is in use (" + d.partition() + " is mounted on " + at + ")"};
         }},
        {"the partition while a loop device is set up over the disk",
         [](test::PartitionedLoopDisk& d) {
             const std::string loop = d.loopOver(d.disk());
             return Refusal{loop.empty() ? "" : d.partition(),
                            "is in use (the loop device " + loop + " is set up over " + d.disk() + ")"};
         }},
        {"the whole disk while a loop device is set up over its partition",
         [](test::PartitionedLoopDisk& d) {
             const std::string loop = d.loopOver(d.partition());
             return Refusal{loop.empty() ? "" : d.disk(),
                            "is in use (the loop device " + loop + " is set up over " +
                                d.partition() + ")"};
         }},
        {"the whole disk while its partition is swap space",
         [](test::PartitionedLoopDisk& d) {
             return Refusal{d.swapOn(d.partition()) ? d.disk() : "",
                            "is in use (" + d.partition() + " is swap space)"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::PartitionedLoopDisk disk(kDiskBytes, kDiskMarker);
        if (!disk.ok()) {
            GTEST_SKIP() << disk.reason();
        }
        const Refusal refusal = c.setup(disk);
        if (refusal.item.empty()) {
            std::printf("[  SKIPPED ] %s: %s\n", c.what, disk.reason().c_str());
            continue;
        }
        const DiskState before = diskState(disk, kDiskMarker);
        ASSERT_TRUE(before.marker);
        const CliRun r = runCli({"-q", "-m", "1", refusal.item});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("nirvok-cli: " + refusal.item + ": " + refusal.said +
                                ", nothing was written: Device or resource busy\n"),
                  std::string::npos)
            << r.output;
        const DiskState after = diskState(disk, kDiskMarker);
        EXPECT_TRUE(after.firstMiB == before.firstMiB);
        EXPECT_TRUE(after.marker);
        EXPECT_TRUE(platform::Os::standard().isBlockDevice(refusal.item));
    }

    test::PartitionedLoopDisk unused(kDiskBytes, kDiskMarker);
    ASSERT_TRUE(unused.ok()) << unused.reason();
    const CliRun r = runCli({"-q", "-m", "ones", unused.disk()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(platform::Os::standard().isBlockDevice(unused.disk()));
    ::sync();
    EXPECT_TRUE(test::readFile(unused.image()) == std::vector<std::uint8_t>(kDiskBytes, 0xFF));
}

// A loop device is warned of as what it is before anything is written, not
// as the file system of /dev: its data is a file, named with its own.
TEST(NirvokCli, ALoopDeviceIsWarnedOfAsTheDeviceItIsBeforeTheRun) {
    test::LoopDevice loop(1 << 20);
    if (!loop.ok()) {
        GTEST_SKIP() << loop.reason();
    }
    const CliRun r = runCli({"-q", "-m", "ones", loop.device()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "nirvok-cli: warning: " + loop.device() +
                            ": it is a loop device: its data is the file " + loop.image() +
                            " (on tmpfs), so the old data is reached only as far as an overwrite "
                            "of that file reaches it on its file system\n");
    ::sync();
    EXPECT_TRUE(test::readFile(loop.image()) == std::vector<std::uint8_t>(1 << 20, 0xFF));
}

// The kernel refuses the exclusive claim of a device mounted in another
// mount namespace, which this program's mount table does not show.
TEST(NirvokCli, ADeviceMountedOutOfTheProgramsSightIsRefusedAllTheSame) {
    test::PartitionedLoopDisk disk(kDiskBytes, kDiskMarker);
    if (!disk.ok()) {
        GTEST_SKIP() << disk.reason();
    }
    const std::string at = disk.folder("elsewhere");
    test::makeDir(at);
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        const char ok = ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(disk.partition().c_str(), at.c_str(), "ext4", 0, nullptr) == 0
                            ? '1'
                            : '0';
        (void)!::write(ready[1], &ok, 1);
        char end = 0;
        (void)!::read(hold[0], &end, 1);  // until the test closes its end
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_TRUE(test::listNames(at).empty());  // not mounted here
    const DiskState before = diskState(disk, kDiskMarker);
    const CliRun r = runCli({"-q", "-m", "1", disk.partition()});
    ::close(hold[1]);
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("nirvok-cli: " + disk.partition() +
                            ": is in use by the system or another program, nothing was written: "
                            "Device or resource busy\n"),
              std::string::npos)
        << r.output;
    const DiskState after = diskState(disk, kDiskMarker);
    EXPECT_TRUE(after.firstMiB == before.firstMiB);
    EXPECT_TRUE(after.marker);
}

// A device stacked on a partition (device mapper) holds the disk it is on.
TEST(NirvokCli, ADiskWithADeviceStackedOnItsPartitionIsRefused) {
    test::PartitionedLoopDisk disk(kDiskBytes, kDiskMarker);
    if (!disk.ok()) {
        GTEST_SKIP() << disk.reason();
    }
    if (test::run("command -v dmsetup >/dev/null") != 0) {
        GTEST_SKIP() << "dmsetup is not installed (Debian package dmsetup)";
    }
    const std::string name = "nirvok-test-" + std::to_string(::getpid());
    if (test::run("dmsetup create --noudevsync " + name + " --table '0 2048 linear " +
                  disk.partition() + " 0' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no device mapper in this kernel (dmsetup create failed)";
    }
    struct Removal {
        std::string name;
        ~Removal() { test::run("dmsetup remove --noudevsync " + name + " >/dev/null 2>&1"); }
    } removal{name};
    const std::vector<std::string> holders =
        test::listNames("/sys/class/block/" + disk.partition().substr(5) + "/holders");
    ASSERT_EQ(holders.size(), 1u);
    const DiskState before = diskState(disk, kDiskMarker);
    const CliRun r = runCli({"-q", "-m", "1", disk.disk()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("nirvok-cli: " + disk.disk() + ": is in use (the device /dev/" +
                            holders[0] + " is stacked on " + disk.partition() + ")"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(diskState(disk, kDiskMarker).firstMiB == before.firstMiB);
}

TEST(NirvokCli, SpeaksRussianUnderARussianLocaleAndEnglishUnderAnyOther) {
    const struct {
        Args environment;
        const char* helpStart;
        const char* errorLine;
    } cases[] = {
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}, "Использование: nirvok-cli",
         "nirvok-cli: нераспознанный параметр «--bogus»\nПодробнее: «nirvok-cli --help».\n"},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, "Usage: nirvok-cli",
         "nirvok-cli: unrecognized option '--bogus'\nTry 'nirvok-cli --help' for more information.\n"},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"}, "Usage: nirvok-cli", nullptr},
        {{"LC_ALL=C.UTF-8", "LANG=ru_RU.UTF-8"}, "Usage: nirvok-cli", nullptr},  // LC_ALL first
        {{"LC_ALL=", "LC_MESSAGES=ru_RU.UTF-8", "LANG=C"}, "Использование: nirvok-cli", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.back());
        const CliRun help = runCli({"--help"}, nullptr, c.environment);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.output.starts_with(c.helpStart)) << help.output.substr(0, 80);
        // The refusal of an option too, in getopt's words.
        if (c.errorLine != nullptr) {
            const std::string said = runCli({"--bogus"}, nullptr, c.environment).output;
            EXPECT_TRUE(said.starts_with("nirvok-cli: ") && said.ends_with(c.errorLine) &&
                        said.find("--bogus") != std::string::npos)
                << said;
        }
    }
    // So do the licence lines of --version.
    EXPECT_NE(runCli({"--version"}, nullptr, cases[0].environment).output.find("Лицензия GPLv3+"),
              std::string::npos);
}

// The program's texts and the C library's reasons come in one language,
// chosen as the C library chooses its messages, even where LANGUAGE names a
// language the program does not speak.
TEST(NirvokCli, ItsTextsAndTheSystemsSpeakOneLanguage) {
    test::TempDir dir;
    const std::string missing = dir / "missing";
    const std::string locales = std::string("LOCPATH=") + NIRVOK_TEST_LOCALES;
    const struct {
        Args environment;
        const char* line;
    } cases[] = {
        {{"LANG=en_US.UTF-8", "LANGUAGE=ru"}, ": не удалось открыть: Нет такого файла или каталога"},
        {{"LANG=ru_RU.UTF-8", "LANGUAGE=en"}, ": cannot open: No such file or directory"},
        {{"LANG=ru_RU.UTF-8", "LANGUAGE="}, ": не удалось открыть: Нет такого файла или каталога"},
        {{"LANG=en_US.UTF-8", "LANGUAGE=de:ru"}, ": не удалось открыть: Нет такого файла или каталога"},
        {{"LANG=ru_RU.UTF-8", "LANGUAGE=de"}, ": не удалось открыть: Нет такого файла или каталога"},
        {{"LANG=C.UTF-8", "LANGUAGE=ru"}, ": не удалось открыть: Нет такого файла или каталога"},
        {{"LANG=C", "LANGUAGE=ru"}, ": cannot open: No such file or directory"},
    };
    for (const auto& c : cases) {
        Args environment{"LC_ALL=", "LC_MESSAGES=", locales};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        SCOPED_TRACE(c.environment[0] + " " + c.environment[1]);
        const CliRun r = runCli({"-q", missing}, nullptr, environment);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find("nirvok-cli: " + missing + c.line), std::string::npos) << r.output;
    }
}

// Whatever is mounted on a name in a tree, a file as well as a folder, is
// another's: it is left alone before anything is written to it, the rest of
// the tree goes, and the folders holding it stay. The line names the mount
// point itself.
TEST(NirvokCli, MountPointsInATreeAreLeftAloneAndNamed) {
    test::ScratchMount other(test::ScratchMount::Kind::tmpfs, 4 << 20);
    if (!other.ok()) {
        GTEST_SKIP() << other.reason();
    }
    const std::string marker(1 << 20, 'P');
    struct Case {
        const char* what;
        const char* source;  // below the test folder, or "other" for the other file system
        const char* mountedOn;
        const char* named;
        const char* said;  // after "nirvok-cli: " and the test folder
    };
    const Case cases[] = {
        {"a file mounted in the tree from outside it", "outside/precious", "tree/x/file", "tree",
         "tree/x/file: is a mount point, left alone"},
        {"a file mounted from another file system", "other", "tree/x/file", "tree",
         "tree/x/file: is a mount point, left alone"},
        {"the mounted file named itself", "outside/precious", "tree/x/file", "tree/x/file",
         "tree/x/file: is a mount point, left alone"},
        {"a folder mounted in the tree", "outside", "tree/c", "tree",
         "tree/c: is a mount point, left alone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::makeDir(dir / "tree/x");
        test::makeDir(dir / "tree/c");
        test::makeDir(dir / "outside");
        test::writeFile(dir / "tree/x/own", "own");
        test::writeFile(dir / "tree/x/file", "");
        test::writeFile(dir / "outside/precious", marker);
        test::writeFile(other.mountPoint() + "/precious", marker);
        const std::string source =
            std::string(c.source) == "other" ? other.mountPoint() + "/precious" : dir / c.source;
        struct stat before {};
        ASSERT_EQ(::stat(source.c_str(), &before), 0);
        ASSERT_EQ(::mount(source.c_str(), (dir / c.mountedOn).c_str(), nullptr, MS_BIND, nullptr), 0);
        const CliRun r = runCli({"-q", dir / c.named});
        for (const std::string& m : test::mountPointsUnder(dir.path())) {
            EXPECT_EQ(::umount(m.c_str()), 0) << m;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "nirvok-cli: " + dir / c.said + "\n");
        // The mounted file: its content, and no 1980 stamp.
        const std::string precious =
            std::string(c.source) == "other" ? source : dir / "outside/precious";
        EXPECT_EQ(test::readFile(precious), std::vector<std::uint8_t>(marker.begin(), marker.end()));
        struct stat after {};
        ASSERT_EQ(::stat(precious.c_str(), &after), 0);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
        // The tree went as far as it could: its own file is gone, the folder
        // holding the mount point stays.
        EXPECT_EQ(platform::Os::standard().fileExists(dir / "tree/x/own"), std::string(c.named) != "tree");
        EXPECT_TRUE(platform::Os::standard().fileExists(dir / c.mountedOn) ||
                    platform::Os::standard().directoryExists(dir / c.mountedOn));
    }
}

// What can be known before the first write is checked before it: an item
// this user could not remove in the end is left exactly as it was, with the
// reason.
TEST(NirvokCli, AnItemThisUserCouldNotRemoveIsLeftAsItWas) {
    if (!test::runningAsRoot()) {
        GTEST_SKIP() << "needs root to make files of another user";
    }
    const CliForNobody cli;
    if (!cli.ok()) {
        GTEST_SKIP() << cli.reason();
    }
    const std::string marker(100000, 'S');
    // A folder of root's, or of nobody's, with `mode`.
    const auto folder = [](const std::string& path, bool nobodys, unsigned mode) {
        test::makeDir(path);
        if (nobodys) {
            ::chown(path.c_str(), test::kNobody, test::kNobody);
        }
        ::chmod(path.c_str(), mode);
    };
    const auto file = [&](const std::string& path, bool nobodys) {
        test::writeFile(path, marker);
        ::chmod(path.c_str(), 0666);
        if (nobodys) {
            ::chown(path.c_str(), test::kNobody, test::kNobody);
        }
    };
    struct Case {
        const char* what;
        std::function<void(const test::TempDir&)> setup;
        const char* item;
        const char* data;  // the file holding the marker
        bool asNobody;
        bool keep;  // --keep: overwritten in place, never removed
        int status;
        std::string said;  // after "nirvok-cli: " and the test folder; "" for nothing
    };
    const std::string sticky = ": cannot be removed (another user's, in a sticky folder), left as "
                               "it was: Operation not permitted";
    const std::string access = ": cannot be removed (no write access to its folder), left as it "
                               "was: Permission denied";
    const Case cases[] = {
        {"root's file in a sticky folder",
         [&](const test::TempDir& d) {
             folder(d / "box", false, 01777);
             file(d / "box/item", false);
         },
         "box/item", "box/item", true, false, 1, "box/item" + sticky},
        {"a file in a folder this user cannot write",
         [&](const test::TempDir& d) {
             folder(d / "box", false, 0755);
             file(d / "box/item", false);
         },
         "box/item", "box/item", true, false, 1, "box/item" + access},
        {"root's file in root's sticky folder inside this user's tree",
         [&](const test::TempDir& d) {
             folder(d / "box", true, 0755);
             folder(d / "box/sub", false, 01777);
             file(d / "box/sub/item", false);
         },
         "box", "box/sub/item", true, false, 1, "box/sub/item" + sticky},
        {"this user's tree in a folder it cannot write",
         [&](const test::TempDir& d) {
             folder(d / "box", false, 0755);
             folder(d / "box/item", true, 0755);
             file(d / "box/item/f", true);
         },
         "box/item", "box/item/f", true, false, 1, "box/item" + access},
        {"a file in an immutable folder, even for root",
         [&](const test::TempDir& d) {
             folder(d / "box", false, 0755);
             file(d / "box/item", false);
             const int fd = ::open((d / "box").c_str(), O_RDONLY | O_DIRECTORY);
             int flags = FS_IMMUTABLE_FL;
             ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
             ::close(fd);
         },
         "box/item", "box/item", false, false, 1,
         "box/item: cannot be removed (its folder is immutable or append-only), left as it was: "
         "Operation not permitted"},
        {"a kept file in a sticky folder, which need not be removed",
         [&](const test::TempDir& d) {
             folder(d / "box", false, 01777);
             file(d / "box/item", false);
         },
         "box/item", "box/item", true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        c.setup(dir);
        Args args{"-q", "-m", "zeros"};
        if (c.keep) {
            args.push_back("--keep");
        }
        args.push_back(dir / c.item);
        const std::string expected = c.said.empty() ? "" : "nirvok-cli: " + dir / c.said + "\n";
        const auto check = [&] {
            const CliRun r = runCli(args);
            std::fputs(r.output.c_str(), stderr);
            return r.status == c.status && r.output == expected ? 0 : 1;
        };
        EXPECT_EQ(c.asNobody ? test::runUnprivileged(check) : check(), 0);
        const int fd = ::open((dir / "box").c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
        EXPECT_EQ(test::readFile(dir / c.data),
                  c.keep ? std::vector<std::uint8_t>(marker.size(), 0)
                         : std::vector<std::uint8_t>(marker.begin(), marker.end()));
    }
}

// A character device, FIFO or socket holds no data of its own, and what lies
// on a kernel's file system (proc, sysfs...) is the kernel's: named, each is
// a slip refused before anything is touched, as the root is. Run as nobody,
// so that nothing of the kernel could change were the refusal to break.
TEST(NirvokCli, DeviceNodesAndKernelFileSystemsNamedAreRefusedBeforeAnythingIsTouched) {
    if (!test::runningAsRoot()) {
        GTEST_SKIP() << "needs root to make device nodes and mount proc and sysfs";
    }
    const CliForNobody cli;
    if (!cli.ok()) {
        GTEST_SKIP() << cli.reason();
    }
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    test::makeDir(dir / "proc");
    test::makeDir(dir / "sys");
    ASSERT_EQ(::mount("proc", (dir / "proc").c_str(), "proc", 0, nullptr), 0);
    ASSERT_EQ(::mount("sysfs", (dir / "sys").c_str(), "sysfs", 0, nullptr), 0);
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "sock";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::chmod(socketPath.c_str(), 0666);
    test::writeFile(dir / "keep", "kept");
    ::chmod((dir / "keep").c_str(), 0666);
    const std::string device = "refusing to shred a character device, FIFO or socket: it holds no "
                               "data of its own";
    const struct {
        std::string item;
        std::string reason;
    } cases[] = {
        {dir / "null", device},
        {dir / "fifo", device},
        {dir / "sock", device},
        {dir / "proc/self/root", "refusing to shred an entry of proc, the kernel's own file system"},
        {dir / "proc/version", "refusing to shred an entry of proc, the kernel's own file system"},
        {dir / "sys/kernel", "refusing to shred an entry of sysfs, the kernel's own file system"},
        {dir / "sys", "refusing to shred an entry of sysfs, the kernel's own file system"},
    };
    for (const auto& c : cases) {
        const int status = test::runUnprivileged([&] {
            // A file named before it stays too: the whole run is refused.
            const CliRun r = runCli({"-q", dir / "keep", c.item});
            std::fputs(r.output.c_str(), stderr);
            return r.status == 2 && r.output == "nirvok-cli: " + c.item + ": " + c.reason + "\n" ? 0
                                                                                                 : 1;
        });
        EXPECT_EQ(status, 0) << c.item;
    }
    ::close(sock);
    EXPECT_EQ(test::listNames(dir.path()),
              (Args{"fifo", "keep", "null", "proc", "sock", "sys"}));
    EXPECT_EQ(test::readFile(dir / "keep"), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "proc/version"));
    EXPECT_EQ(::umount((dir / "proc").c_str()), 0);
    EXPECT_EQ(::umount((dir / "sys").c_str()), 0);
}

// As for rm, an empty argument is a slip, not a name; a blank line of a
// list names nothing and is no item of the run.
TEST(NirvokCli, AnEmptyPathIsAUsageErrorAndBlankListLinesNameNothing) {
    test::TempDir dir;
    test::writeFile(dir / "keep", "kept");
    for (const Args& args : {Args{"-q", dir / "keep", ""}, Args{"-q", "--", "", dir / "keep"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.output, "nirvok-cli: an empty PATH names nothing\n"
                            "Try 'nirvok-cli --help' for more information.\n");
    }
    EXPECT_EQ(test::listNames(dir.path()), Args{"keep"});

    test::writeFile(dir / "list", "\n" + dir / "keep" + "\n\n\r\n");
    const CliRun r = runCli({"-q", "--report", dir / "report.json", "-l", dir / "list"});
    EXPECT_EQ(r.status, 0) << r.output;
    const auto json = nlohmann::json::parse(test::readFile(dir / "report.json"));
    EXPECT_EQ(json["summary"]["items"], 1);
    EXPECT_EQ(json["items"][0]["path"], dir / "keep");
    EXPECT_EQ(test::listNames(dir.path()), (Args{"list", "report.json"}));
}

std::string repeated(const std::string& text, std::size_t size) {
    std::string out;
    while (out.size() < size) {
        out += text;
    }
    out.resize(size);
    return out;
}

// Writes `text` over the blocks that hold `length` bytes of `path` from
// `offset` on, straight into `image`, the volume's image: the bytes an
// earlier file left in blocks that this one has been given but has not
// written. False when the blocks cannot be found or written.
bool plantInBlocks(const std::string& path, std::uint64_t offset, std::uint64_t length,
                   const std::string& image, const std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<std::uint8_t> buffer(sizeof(fiemap) + 32 * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = offset;
    map->fm_length = length;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 32;
    const bool mapped = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents > 0;
    ::close(fd);
    const int out = ::open(image.c_str(), O_WRONLY);
    bool planted = mapped && out >= 0;
    for (std::uint32_t i = 0; planted && i < map->fm_mapped_extents; ++i) {
        const fiemap_extent& e = map->fm_extents[i];
        const std::uint64_t from = std::max<std::uint64_t>(offset, e.fe_logical);
        const std::uint64_t to = std::min<std::uint64_t>(offset + length, e.fe_logical + e.fe_length);
        const std::string bytes = repeated(text, to - from);
        planted = ::pwrite(out, bytes.data(), bytes.size(),
                           static_cast<off_t>(e.fe_physical + (from - e.fe_logical))) ==
                  static_cast<ssize_t>(bytes.size());
    }
    planted = planted && ::fdatasync(out) == 0;
    if (out >= 0) {
        ::close(out);
    }
    return planted;
}

// A sparse file far larger than the free space of its volume, with data at
// its start and end: the passes write every block it has, allocated but
// never written ones and those past its end included (a raw read of the
// disk finds what an earlier file left in them), and leave its holes alone.
TEST(NirvokCli, OverwritesEveryBlockASparseFileHasAndLeavesItsHoles) {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    const std::string marker = "NIRVOK-SPARSE-MARKER-";
    const struct {
        const char* what;
        Args options;
        int fallocateMode;    // blocks it is given besides its data:
        std::uint64_t start;  // where, and how many bytes (none when 0),
        std::uint64_t length; // with an earlier file's bytes in them
    } cases[] = {
        {"removed", {"-q", "-m", "1"}, 0, 0, 0},
        {"kept and read back", {"-q", "-k", "--verify", "-m", "1"}, 0, 0, 0},
        {"an extent allocated and never written", {"-q", "-m", "1"}, 0, kGiB / 2, 256 << 10},
        {"blocks allocated past its end, kept", {"-q", "-k", "-m", "1"}, FALLOC_FL_KEEP_SIZE, kGiB,
         256 << 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchMount fs(test::ScratchMount::Kind::ext4, 48 << 20);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string path = fs.mountPoint() + "/sparse";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        const std::string ends = repeated(marker, 1000);
        ASSERT_EQ(::pwrite(fd, ends.data(), ends.size(), 0), 1000);
        ASSERT_EQ(::pwrite(fd, ends.data(), ends.size(), static_cast<off_t>(kGiB - 1000)), 1000);
        if (c.length > 0) {
            ASSERT_EQ(::fallocate(fd, c.fallocateMode, static_cast<off_t>(c.start),
                                  static_cast<off_t>(c.length)), 0);
        }
        ASSERT_EQ(::fsync(fd), 0);
        ::close(fd);
        if (c.length > 0) {
            ASSERT_TRUE(plantInBlocks(path, c.start, c.length, fs.image(), "EARLIER-" + marker));
            ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), "EARLIER-" + marker));
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        Args args = c.options;
        args.push_back(path);
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "");
        if (std::find(args.begin(), args.end(), "-k") != args.end()) {
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_size, static_cast<off_t>(kGiB));
            EXPECT_LE(after.st_blocks, before.st_blocks);  // no hole was filled
        } else {
            EXPECT_FALSE(platform::Os::standard().fileExists(path));
        }
        ASSERT_TRUE(fs.unmount());
        EXPECT_FALSE(test::containsBytes(test::readFile(fs.image()), marker));
    }
}

// A segment overwrites the blocks within its range and leaves the holes in
// it alone; one that lies in a hole alone says that nothing was overwritten.
TEST(NirvokCli, ASegmentOverwritesTheBlocksInItsRangeAndLeavesItsHoles) {
    constexpr off_t kSecond = 1 << 20;  // where the second block of data lies
    const struct {
        const char* segment;
        const char* said;
        bool overwritten;
    } cases[] = {
        {"0:2097152", "", true},
        {"8192:4096",
         "nirvok-cli: %: the segment lies in a hole of the file, which holds no data: nothing was "
         "overwritten\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segment);
        test::TempDir dir;
        const std::string path = dir / "sparse";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        const std::string a(4096, 'A'), b(4096, 'B');
        ASSERT_EQ(::pwrite(fd, a.data(), a.size(), 0), 4096);
        ASSERT_EQ(::pwrite(fd, b.data(), b.size(), kSecond), 4096);
        ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
        ASSERT_EQ(::fsync(fd), 0);
        ::close(fd);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const CliRun r = runCli({"-q", "-k", "-m", "ones", "-s", c.segment, path});
        EXPECT_EQ(r.status, 0) << r.output;
        std::string said = c.said;
        if (const auto at = said.find('%'); at != std::string::npos) {
            said.replace(at, 1, path);
        }
        EXPECT_EQ(r.output, said);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, 64 << 20);
        EXPECT_EQ(after.st_blocks, before.st_blocks);  // the holes are still holes
        const std::vector<std::uint8_t> content = test::readFile(path);
        for (const off_t at : {off_t{0}, kSecond}) {
            const std::vector<std::uint8_t> block(content.begin() + at, content.begin() + at + 4096);
            EXPECT_EQ(block, std::vector<std::uint8_t>(4096, c.overwritten ? 0xFF : (at == 0 ? 'A' : 'B')))
                << "at " << at;
        }
    }
}


// The report claims no more than was written: an item is cleared only when
// every byte of its data was overwritten in place with no warning, and each
// warning the terminal showed is in the report under its code.
TEST(NirvokCliReport, ClaimsOnlyWhatWasWritten) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string m = fs.mountPoint();
    const std::string report = m + "/report.json";
    const struct {
        Args options;
        const char* item;
        const char* result;
        std::vector<std::string> warnings;
    } cases[] = {
        {{}, "/plain", "destroyed", {}},
        {{"-k"}, "/plain", "overwritten", {}},
        {{"-k", "-s", "20000:100"}, "/plain", "nothing-written", {"segment-past-end"}},
        {{"-k", "-s", "0:0"}, "/plain", "nothing-written", {"segment-empty"}},
        {{"-k", "-s", "0:4096"}, "/plain", "overwritten-in-part", {}},
        {{}, "/link", "nothing-written", {"symbolic-link"}},
        {{}, "/tree", "nothing-written", {"hard-links-content-kept"}},
    };
    for (const auto& c : cases) {
        const std::string item = m + c.item;
        SCOPED_TRACE(item + " " + testing::PrintToString(c.options));
        test::writeFile(m + "/plain", std::string(10000, 'p'));
        ::unlink((m + "/link").c_str());
        ASSERT_EQ(::symlink("plain", (m + "/link").c_str()), 0);
        test::makeDir(m + "/tree");
        test::writeFile(m + "/tree/linked", std::string(5000, 'l'));
        ::unlink((m + "/outside").c_str());
        ASSERT_EQ(::link((m + "/tree/linked").c_str(), (m + "/outside").c_str()), 0);

        Args args{"-q", "--report", report};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(item);
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.output;
        const auto json = readReport(report);
        const auto& entry = json["items"][0];
        EXPECT_EQ(entry["result"]["code"], c.result);
        EXPECT_EQ(warningCodes(entry), c.warnings);
        const bool cleared = c.warnings.empty() && (std::string(c.result) == "destroyed" ||
                                                    std::string(c.result) == "overwritten");
        EXPECT_EQ(entry["cleared"], cleared);
        EXPECT_EQ(json["summary"]["cleared"], cleared ? 1 : 0);
        EXPECT_EQ(json["claim"]["code"], cleared ? "clear" : "none");
        // Each warning line on the terminal has its text in the report.
        for (const auto& w : entry["warnings"]) {
            EXPECT_NE(r.output.find(w["text"].get<std::string>()), std::string::npos) << r.output;
        }
        std::filesystem::remove_all(m + "/tree");
    }
}

// A report that could not be written refuses the run before anything is
// touched, with the reason; one that can goes under its name only when the
// run is over, replacing what had it, and nothing else is left beside it.
TEST(NirvokCliReport, ABadReportPathRefusesTheRunBeforeAnythingIsTouched) {
    test::TempDir dir;
    test::makeDir(dir / "tree");
    test::writeFile(dir / "tree/a", "aaaa");
    test::writeFile(dir / "file", "ffff");
    const struct {
        std::string report;
        std::string reason;
    } cases[] = {
        {"", "the report path is empty"},
        {dir.path(), "it is a folder"},
        {dir / "no/such/r.json", "No such file or directory"},
        {"/dev/full", "it is not a regular file"},
        {dir / "tree/r.json", "it lies inside " + dir / "tree" + ", which this run destroys"},
        {dir / "file", "it lies inside " + dir / "file" + ", which this run destroys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        const CliRun r = runCli({"-q", "--report", c.report, dir / "file", dir / "tree"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.output, "nirvok-cli: cannot write the report " + c.report + ": " + c.reason + "\n");
        EXPECT_EQ(test::listNames(dir.path()), (Args{"file", "tree"}));
        EXPECT_EQ(test::listNames(dir / "tree"), Args{"a"});
        EXPECT_EQ(test::readFile(dir / "file").size(), 4u);
    }

    test::writeFile(dir / "r.json", "an older report");
    const CliRun r = runCli({"-q", "--report", dir / "r.json", dir / "file", dir / "tree"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(test::listNames(dir.path()), Args{"r.json"});
    EXPECT_EQ(readReport(dir / "r.json")["summary"]["items"], 2);
}

// What a script keys on is the same in every language; only the texts
// beside the codes change.
TEST(NirvokCliReport, CodesAreTheSameInRussianAndEnglish) {
    test::TempDir dir;
    nlohmann::json reports[2];
    const Args environments[2] = {{"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"},
                                  {"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}};
    for (int k = 0; k < 2; ++k) {
        test::writeFile(dir / "plain", std::string(3000, 'p'));
        ::unlink((dir / "link").c_str());
        ASSERT_EQ(::symlink("plain", (dir / "link").c_str()), 0);
        const CliRun r = runCli({"-q", "-m", "gutmann", "--report", dir / "r.json", dir / "plain",
                                 dir / "link", dir / "missing"},
                                nullptr, environments[k]);
        EXPECT_EQ(r.status, 1) << r.output;
        reports[k] = readReport(dir / "r.json");
    }
    const auto codes = [](const nlohmann::json& report) {
        std::vector<std::string> out{report["claim"]["code"]};
        for (const auto& item : report["items"]) {
            out.push_back(item["method"]["code"]);
            out.push_back(item["result"]["code"]);
            out.push_back(item["verification"]["code"]);
            out.push_back(item["reason"].is_null() ? "-" : item["reason"]["code"].get<std::string>());
            for (const std::string& w : warningCodes(item)) {
                out.push_back(w);
            }
        }
        return out;
    };
    EXPECT_EQ(codes(reports[0]), codes(reports[1]));
    EXPECT_EQ(reports[0]["items"][0]["method"]["code"], "gutmann");
    EXPECT_EQ(reports[0]["items"][2]["reason"]["code"], "cannot-open");
    EXPECT_EQ(reports[0]["language"], "en");
    EXPECT_EQ(reports[1]["language"], "ru");
    EXPECT_NE(reports[0]["items"][2]["result"]["text"], reports[1]["items"][2]["result"]["text"]);
}

std::string fromBase64(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(digits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// A name that is not UTF-8 can be had back from the report byte for byte.
TEST(NirvokCliReport, ANameThatIsNotUtf8IsKeptExactly) {
    test::TempDir dir;
    const std::string odd = dir / "caf\xe9-\xff\xfe";
    test::writeFile(odd, "data");
    test::writeFile(dir / "plain", "data");
    const CliRun r = runCli({"-q", "--report", dir / "r.json", odd, dir / "plain"});
    EXPECT_EQ(r.status, 0) << r.output;
    const auto json = readReport(dir / "r.json");
    EXPECT_EQ(fromBase64(json["items"][0]["path_base64"]), odd);
    EXPECT_FALSE(json["items"][1].contains("path_base64"));
    EXPECT_EQ(json["items"][1]["path"], dir / "plain");
    EXPECT_EQ(fromBase64(json["command_line_base64"][4]), odd);
}


// The fields doc/report-schema.md documents: their types, whether they may
// be missing, and the codes they may hold.
struct SchemaField {
    std::set<std::string> types;
    bool optional = false;
    std::set<std::string> codes;
};

std::map<std::string, SchemaField> readSchema() {
    const std::vector<std::uint8_t> bytes = test::readFile(NIRVOK_REPORT_SCHEMA);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, SchemaField> fields;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("| `")) {
            continue;
        }
        for (std::size_t at = 0; (at = line.find("\\|", at)) != std::string::npos;) {
            line.replace(at, 2, "/");
        }
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            cells.push_back(cell);
        }
        EXPECT_GE(cells.size(), 4u) << line;
        if (cells.size() < 4) {
            continue;
        }
        const auto quoted = [](const std::string& text) {
            std::set<std::string> out;
            for (std::size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at)) {
                const std::size_t end = text.find('`', at + 1);
                out.insert(text.substr(at + 1, end - at - 1));
                at = end + 1;
            }
            return out;
        };
        SchemaField f;
        f.optional = cells[1].find("optional") != std::string::npos;
        for (const char* type : {"integer", "string", "boolean", "object", "array", "null"}) {
            if (cells[1].find(type) != std::string::npos) {
                f.types.insert(type);
            }
        }
        f.codes = quoted(cells[3]);
        fields[*quoted(cells[0]).begin()] = f;
    }
    return fields;
}

std::string typeOf(const nlohmann::json& value) {
    return value.is_number_integer() ? "integer"
           : value.is_string()       ? "string"
           : value.is_boolean()      ? "boolean"
           : value.is_object()       ? "object"
           : value.is_array()        ? "array"
           : value.is_null()         ? "null"
                                     : "other";
}

// Checks `value`, found at `path`, and all it holds against the schema.
void checkAgainst(const std::map<std::string, SchemaField>& schema, const nlohmann::json& value,
                  const std::string& path) {
    if (value.is_object()) {
        const std::string prefix = path.empty() ? "" : path + ".";
        for (const auto& [name, field] : schema) {
            const bool child = name.starts_with(prefix) &&
                               name.find_first_of(".[", prefix.size()) == std::string::npos;
            if (child && !field.optional) {
                EXPECT_TRUE(value.contains(name.substr(prefix.size()))) << name << " missing";
            }
        }
        for (const auto& [key, inner] : value.items()) {
            checkAgainst(schema, inner, prefix + key);
        }
    }
    if (path.empty()) {
        return;
    }
    const auto field = schema.find(path);
    if (field == schema.end()) {
        ADD_FAILURE() << path << " is not in the schema";
        return;
    }
    EXPECT_TRUE(field->second.types.contains(typeOf(value))) << path << " is " << typeOf(value);
    if (value.is_string() && !field->second.codes.empty()) {
        EXPECT_TRUE(field->second.codes.contains(value.get<std::string>())) << path << " = " << value;
    }
    if (value.is_array()) {
        for (const auto& element : value) {
            checkAgainst(schema, element, path + "[]");
        }
    }
}

// Every kind of run writes a report that follows the schema document: a
// file, a tree, a link, a missing item, a segment, a device, and a
// free-space wipe, which also tells the leftovers of a killed wipe it
// destroyed and the look-alike it left alone.
// On volume `m`: the folder of a wipe that was killed (~QRWfree7.tmp, with
// its marker) and one that only looks like it (~QRWfree8.tmp, a user's file
// in it).
void makeWipeLeftovers(const std::string& m) {
    const std::string leftover = m + "/~QRWfree7.tmp";
    ASSERT_EQ(::mkdir(leftover.c_str(), 0700), 0);
    test::writeFile(leftover + "/.nirvok-free-space",
                    "Nirvok free-space wipe: fill files only, destroyed when the wipe ends.\n");
    test::makeDir(m + "/~QRWfree8.tmp");
    test::writeFile(m + "/~QRWfree8.tmp/mine", "a user's own");
}

TEST(NirvokCliReport, EveryReportFollowsItsSchema) {
    const auto schema = readSchema();
    ASSERT_GT(schema.size(), 50u);
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 16 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string m = fs.mountPoint();
    const std::string report = m + "/report.json";
    test::LoopDevice device(1 << 20);
    std::vector<Args> runs = {
        {"-q", "--verify", m + "/file", m + "/tree", m + "/link", m + "/missing", m + "/\xff"},
        {"-q", "-k", "-s", "0:4096", m + "/kept"},
        {"-q", "-m", "zeros", "-f", m},
    };
    if (device.ok()) {
        runs.push_back({"-q", "-m", "zeros", device.device()});
    }
    test::writeFile(m + "/file", std::string(9000, 'f'));
    test::writeFile(m + "/kept", std::string(9000, 'k'));
    test::writeFile(m + "/\xff", "odd");
    test::makeDir(m + "/tree");
    test::writeFile(m + "/tree/a", "aaaa");
    ASSERT_EQ(::symlink("file", (m + "/link").c_str()), 0);
    makeWipeLeftovers(m);
    for (Args args : runs) {
        SCOPED_TRACE(testing::PrintToString(args));
        args.insert(args.begin() + 1, {"--report", report});
        const CliRun r = runCli(args);
        EXPECT_NE(r.status, 2) << r.output;
        const auto json = readReport(report);
        checkAgainst(schema, json, "");
        EXPECT_EQ(json["program"]["name"], "nirvok-cli");
        EXPECT_EQ(json["user"]["uid"], ::geteuid());
        EXPECT_EQ(json["command_line"].size(), args.size() + 1);
        EXPECT_LE(json["started"].get<std::string>(), json["ended"].get<std::string>());
    }
    if (device.ok()) {  // the last run: the device itself, judged as the loop device it is
        const auto item = readReport(report)["items"][0];
        EXPECT_EQ(item["result"]["code"], "overwritten");
        EXPECT_EQ(item["device"]["node"], device.device());
        EXPECT_EQ(item["device"]["name"], platform::namePart(device.device()));
        EXPECT_TRUE(item["device"]["backing_file"].is_string());
        EXPECT_EQ(item["device"]["file_system_kind"], "unknown");
        bool loopWarned = false;
        for (const auto& w : item["warnings"]) {
            loopWarned = loopWarned || w["code"] == "loop-device";
            EXPECT_NE(w["code"], "memory");
        }
        EXPECT_TRUE(loopWarned) << item["warnings"].dump();
    }
}

// A free-space wipe tells what it wrote, what it could not reach, the
// leftovers it destroyed and what it left alone.
TEST(NirvokCliReport, AFreeSpaceWipeWritesItsReportToo) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 16 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string m = fs.mountPoint();
    makeWipeLeftovers(m);
    const std::string leftover = m + "/~QRWfree7.tmp";
    const CliRun r = runCli({"-q", "-m", "zeros", "--report", m + "/w.json", "-f", m});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(test::listNames(m), (Args{"lost+found", "w.json", "~QRWfree8.tmp"}));
    const auto json = readReport(m + "/w.json");
    EXPECT_EQ(json["kind"], "free-space");
    const auto& wipe = json["free_space"];
    EXPECT_EQ(wipe["volume"], m);
    EXPECT_EQ(wipe["device"]["file_system"], "ext4");
    EXPECT_EQ(wipe["result"]["code"], "wiped");
    EXPECT_GT(wipe["bytes_overwritten"].get<std::uint64_t>(), 8u << 20);  // most of the 16 MiB
    EXPECT_EQ(wipe["leftovers_removed"], nlohmann::json::array({{{"path", leftover}}}));
    EXPECT_EQ(wipe["left_alone"], nlohmann::json::array({{{"path", m + "/~QRWfree8.tmp"}}}));
    EXPECT_EQ(json["items"].size(), 0u);
}


// A folder lists each of its files with what became of it, and their totals.
TEST(NirvokCliReport, AFolderListsItsFilesAndTheirTotals) {
    test::TempDir dir;
    test::makeDir(dir / "tree");
    test::makeDir(dir / "tree/sub");
    test::writeFile(dir / "tree/a", "aaaa");
    test::writeFile(dir / "tree/sub/b", std::string(5000, 'b'));
    const CliRun r = runCli({"-q", "--report", dir / "r.json", dir / "tree"});
    EXPECT_EQ(r.status, 0) << r.output;
    const auto item = readReport(dir / "r.json")["items"][0];
    std::map<std::string, std::pair<std::uint64_t, std::string>> files;
    for (const auto& f : item["files"]) {
        files[f["path"]] = {f["size"], f["result"]["code"]};
    }
    EXPECT_EQ(files, (std::map<std::string, std::pair<std::uint64_t, std::string>>{
                         {dir / "tree/a", {4, "destroyed"}}, {dir / "tree/sub/b", {5000, "destroyed"}}}));
    EXPECT_EQ(item["totals"]["files"], 2);
    EXPECT_EQ(item["totals"]["size"], 5004);
    EXPECT_EQ(item["totals"]["failed"], 0);
    EXPECT_EQ(item["totals"]["bytes_overwritten"], item["bytes_overwritten"]);
}


// --- Options in the GNU forms, lists from standard input, the report on
// standard output, names told apart.

// What a command line sees: every output of the program apart, fed what the
// test gives its standard input (/dev/null when nothing).
struct CliStreams {
    int status = -1;
    std::string out;
    std::string err;  // without the warnings every tmpfs item gets
};

enum class StandardOutput { pipe, closed, readerGone };

CliStreams runCliStreams(const Args& args, const std::string* input = nullptr,
                         StandardOutput output = StandardOutput::pipe) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        return {};
    }
    if (output == StandardOutput::readerGone) {
        ::close(out[0]);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(input != nullptr ? in[0] : nothing, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (output == StandardOutput::closed) {
            ::close(1);
        }
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1], nothing}) {
            if (fd > 2) {
                ::close(fd);
            }
        }
        ::setenv("LC_MESSAGES", "C", 1);
        test::execProgram(g_program, args);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (input != nullptr) {
        (void)!::write(in[1], input->data(), input->size());  // small: the pipe holds it
    }
    ::close(in[1]);
    const auto readAll = [](int fd) {
        std::string text;
        char buf[4096];
        for (ssize_t n = 0; (n = ::read(fd, buf, sizeof buf)) > 0;) {
            text.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return text;
    };
    CliStreams r;
    r.err = readAll(err[0]);
    if (output != StandardOutput::readerGone) {
        r.out = readAll(out[0]);
    }
    std::string shown;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
        if (!(line.starts_with("nirvok-cli: warning: ") && line.ends_with(kTmpfsWarning))) {
            shown += line + "\n";
        }
    }
    r.err = shown;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(NirvokCli, UsageErrorsAreOneLineAndTheHelpLine) {
    test::TempDir dir;
    test::writeFile(dir / "keep", "k");
    const std::string keep = dir / "keep";
    const struct {
        Args args;
        const char* line;
    } cases[] = {
        {{"--ver", keep}, "option '--ver' is ambiguous; possibilities: '--version' '--verify' '--verbose'"},
        {{keep, "--bogus"}, "unrecognized option '--bogus'"},
        {{"-kx", keep}, "invalid option -- 'x'"},
        {{keep, "-m"}, "option requires an argument -- 'm'"},
        {{keep, "--list"}, "option '--list' requires an argument"},
        {{"--keep=no", keep}, "option '--keep' doesn't allow an argument"},
        {{"-q", "-l", "-", "-l", "-"},
         "the standard input is given as a list twice: it can be read only once"},
        // A name is shown as every name is, escapes and all.
        {{"--bad\nname", keep}, "unrecognized option '--bad\\nname'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliStreams r = runCliStreams(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("nirvok-cli: ") + c.line +
                             "\nTry 'nirvok-cli --help' for more information.\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(test::listNames(dir.path()), Args{"keep"});
    // The long forms the help names, each line of it within 80 columns.
    for (const Language language : {Language::english, Language::russian}) {
        const std::string help = usageText(language);
        for (const char* option : {"-0, --null", "-n, --dry-run", "-v, --verbose"}) {
            EXPECT_NE(help.find(option), std::string::npos) << option;
        }
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            // Columns: the UTF-8 bytes that start a character.
            const auto columns = std::count_if(line.begin(), line.end(), [](char ch) {
                return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            });
            EXPECT_LE(columns, 80) << line;
        }
    }
}

TEST(NirvokCli, ListsComeFromStandardInputAndMayBeNulSeparated) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        Args args;          // after -q; LIST is the list file
        std::string input;  // standard input; PATH stands for the folder
        std::string list;   // the list file's content
        int status;
        const char* said;  // part of the standard error ("" for nothing)
        Args left;
    };
    const Case cases[] = {
        {"lines on standard input", {"-l", "-"}, "PATH/b\nPATH/c\n", "", 0, "", {"a\nb", "keep", "list"}},
        {"-0 before the list", {"-0", "-l", "-"}, "PATH/a\nb\0PATH/c\0"s, "", 0, "",
         {"b", "keep", "list"}},
        {"-0 after the list", {"-l", "-", "--null"}, "PATH/a\nb\0PATH/b"s, "", 0, "",
         {"c", "keep", "list"}},
        {"-0 for a list file too", {"-l", "LIST", "-0", "PATH/c"}, "", "PATH/a\nb\0"s, 0, "",
         {"b", "keep", "list"}},
        {"a NUL in a list of lines", {"-l", "-"}, "PATH/b\0PATH/c\0"s, "", 2, "line 1 holds a NUL byte",
         {"a\nb", "b", "c", "keep", "list"}},
        {"an empty entry", {"-0", "-l", "-"}, "PATH/b\0\0PATH/c\0"s, "", 2,
         "refusing list -: entry 2 is empty", {"a\nb", "b", "c", "keep", "list"}},
        {"standard input twice", {"-l", "-", "-0", "-l", "-"}, "PATH/b\0"s, "", 2,
         "the standard input is given as a list twice", {"a\nb", "b", "c", "keep", "list"}},
        {"an empty standard input", {"-l", "-"}, "", "", 2, "nothing to shred",
         {"a\nb", "b", "c", "keep", "list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const char* name : {"a\nb", "b", "c", "keep"}) {
            test::writeFile(dir / name, std::string(3000, 'x'));
        }
        const auto fill = [&](std::string text) { return replaceAll(text, "PATH", dir.path()); };
        test::writeFile(dir / "list", fill(c.list));
        Args args{"-q"};
        for (const std::string& a : c.args) {
            args.push_back(a == "LIST" ? dir / "list" : fill(a));
        }
        const std::string input = fill(c.input);
        const CliStreams r = runCliStreams(args, &input);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.said == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
        EXPECT_EQ(test::listNames(dir.path()), c.left);
    }
}

TEST(NirvokCliReport, ADashWritesTheReportToStandardOutput) {
    test::TempDir dir;
    test::writeFile(dir / "f", std::string(5000, 'x'));
    test::writeFile(dir / "other", "y");
    // Run from the folder, so that a file named "-" would show there.
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const CliStreams r = runCliStreams({"-q", "--report", "-", "f", "gone"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nirvok-cli: gone: cannot open: No such file or directory\n");
    const auto json = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << r.out;
    ASSERT_EQ(json["items"].size(), 2u);
    EXPECT_EQ(json["items"][0]["path"], "f");
    EXPECT_EQ(json["items"][0]["result"]["code"], "destroyed");
    EXPECT_EQ(test::listNames(dir.path()), Args{"other"});

    // A standard output that is closed refuses the run before anything is
    // touched; one whose reader went away fails the report at the end.
    const CliStreams closed = runCliStreams({"-q", "--report", "-", "other"}, nullptr,
                                            StandardOutput::closed);
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.err, "nirvok-cli: cannot write the report -: Bad file descriptor\n");
    EXPECT_EQ(test::listNames(dir.path()), Args{"other"});
    const CliStreams gone = runCliStreams({"-q", "--report", "-", "other"}, nullptr,
                                          StandardOutput::readerGone);
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "nirvok-cli: cannot write the report -: Broken pipe\n");
    EXPECT_EQ(test::listNames(dir.path()), Args{});
    std::filesystem::current_path(here);
}

// What was asked for on a standard output that cannot take it fails the
// exit status, or a lost listing would pass for a saved one; a dry run still
// touches nothing.
TEST(NirvokCli, AnOutputThatCannotBeWrittenIsAWriteError) {
    test::TempDir dir;
    test::writeFile(dir / "f", std::string(5000, 'x'));
    for (const Args& args : {Args{"--help"}, Args{"--version"}, Args{"-n", dir / "f"}}) {
        SCOPED_TRACE(args[0]);
        const CliStreams r = runCliStreams(args, nullptr, StandardOutput::closed);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.ends_with("nirvok-cli: write error: Bad file descriptor\n")) << r.err;
        EXPECT_EQ(test::listNames(dir.path()), Args{"f"});
    }
}

TEST(NirvokCli, ANameWithALineBreakAndOneWithABackslashPrintApart) {
    test::TempDir dir;
    const CliStreams r = runCliStreams({"-q", dir / "x\ny", dir / "x\\ny"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nirvok-cli: " + dir / "x\\ny" + ": cannot open: No such file or directory\n" +
                         "nirvok-cli: " + dir / "x\\\\ny" + ": cannot open: No such file or directory\n");
}

}  // namespace
}  // namespace nirvok::cli
