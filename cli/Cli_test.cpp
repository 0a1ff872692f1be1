// nirvok-cli as a user runs it: options, exit codes, messages, Ctrl-C.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <thread>

#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/CliOptions.h"
#include "sys/platform/Platform.h"
#include "tests/support/TestSupport.h"

namespace nirvok::cli {
namespace {

using Args = std::vector<std::string>;

TEST(parseOptions, MethodsListsAndSegments) {
    test::TempDir dir;
    test::writeFile(dir / "list.txt", "/l1\r\n/l2\n");
    std::string error;
    auto o = parseOptions({"a", "--method", "gutmann", "-l", dir / "list.txt", "b", "--", "-c"},
                          error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->method, TShredMethod::smGutmann);
    EXPECT_EQ(o->items, (Args{"a", "/l1", "/l2", "b", "-c"}));

    o = parseOptions({"--method=1", "--passes=3", "--keep", "--segment", "10:20", "-q", "x"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->method, TShredMethod::smPseudorandom);
    EXPECT_EQ(o->passes, 3);
    EXPECT_TRUE(o->keep && o->quiet && o->segmentOnly);
    EXPECT_EQ(o->segmentOffset, 10);
    EXPECT_EQ(o->segmentLength, 20);

    o = parseOptions({"x"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->method, TShredMethod::smUSDOD_E);  // value 3 by default

    const struct {
        Args args;
        const char* message;
    } bad[] = {
        {{}, "nothing to shred"},
        {{"--bogus", "x"}, "unknown option --bogus"},
        {{"-m", "6", "x"}, "unknown method '6'"},
        {{"-m"}, "needs a value"},
        {{"-m", "2", "-p", "2", "x"}, "--passes applies only"},
        {{"-p", "0", "x"}, "at least 1"},
        {{"-s", "5", "x"}, "OFFSET:LENGTH"},
        {{"-l", dir / "missing", "x"}, "cannot read list"},
        {{"-f", "/a", "-f", "/b"}, "takes one folder"},
        {{"-f", "/a", "--keep"}, "takes no PATH"},
        {{"-f", "/a", "--report", "r.json"}, "--report"},
        {{"a", "--report"}, "option --report needs a value"},
        {{"a", "--verify=yes"}, "option --verify takes no value"},
    };
    for (const auto& c : bad) {
        error.clear();
        EXPECT_FALSE(parseOptions(c.args, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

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
        // The tests read the English texts, whatever language the machine speaks.
        ::setenv("LC_MESSAGES", "C", 1);
        for (const auto& variable : environment) {
            ::putenv(const_cast<char*>(variable.c_str()));
        }
        std::vector<char*> argv{const_cast<char*>(g_program.c_str())};
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(g_program.c_str(), argv.data());
        ::_exit(127);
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
    EXPECT_FALSE(platform::fileExists(dir / "good"));  // the run goes on after a failure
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
         2, "option --keep takes no value", "keep"},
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
             return Args{"-q", d / "fifo"};
         },
         0, "fifo: has no content of its own (a FIFO, socket or device node): only the entry "
            "was removed",
         "keep"},
        {"--=x, no option at all",
         [&](const test::TempDir& d) {
             keep(d);
             return Args{"-q", "--=x", d / "keep"};
         },
         2, "unknown option --=x", "keep"},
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
                                "nirvok-cli: stopped; 1 item(s) not shredded\n");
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
                EXPECT_TRUE(waitUntil([&] { return !platform::fileExists(dir / "first"); }));
                ::kill(pid, sig.signal);
            });
        const std::string stopped =
            std::string("stopped by ") + sig.name + "; 1 item(s) not shredded";
        EXPECT_EQ(r.status, sig.status) << sig.name;
        EXPECT_EQ(r.output,
                  "nirvok-cli: " + dir / "first" + removed + "nirvok-cli: " + stopped + "\n")
            << sig.name;
        EXPECT_EQ(test::listNames(dir.path()), (Args{"report.json", "second"})) << sig.name;
        EXPECT_EQ(test::readFile(dir / "second").size(), 4u) << sig.name;
        ASSERT_TRUE(platform::fileExists(report)) << sig.name;
        const auto json = nlohmann::json::parse(test::readFile(report));
        ASSERT_EQ(json["items"].size(), 1u) << sig.name;
        EXPECT_EQ(json["items"][0]["result"], "cancelled") << sig.name;
        EXPECT_EQ(json["items"][0]["reason"],
                  "User cancelled after a whole pass: the item was removed")
            << sig.name;
        EXPECT_EQ(json["summary"]["cancelled"], 1) << sig.name;
        EXPECT_EQ(json["summary"]["notes"], nlohmann::json::array({stopped})) << sig.name;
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
                            removed + "nirvok-cli: stopped by SIGTERM; 1 item(s) not shredded\n");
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
    EXPECT_TRUE(r.output.starts_with("nirvok-cli: warning: " + linked + ": it has 1 other name(s)"))
        << r.output;
    EXPECT_FALSE(platform::fileExists(plain));
    EXPECT_FALSE(platform::fileExists(linked));

    const auto json = nlohmann::json::parse(test::readFile(report));
    ASSERT_EQ(json["items"].size(), 3u);
    const char* fields[] = {"path", "kind", "size", "method", "passes", "verification",
                            "warnings", "result", "reason", "started", "ended"};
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
    EXPECT_EQ(first["method"], "US DoD 5220.22-M (E)");
    EXPECT_EQ(first["passes"], 3);
    EXPECT_EQ(first["verification"], "passed");
    EXPECT_EQ(first["warnings"].size(), 0u);
    EXPECT_EQ(first["result"], "destroyed");
    EXPECT_EQ(json["items"][1]["warnings"].size(), 1u);
    EXPECT_EQ(json["items"][2]["kind"], "missing");
    EXPECT_EQ(json["items"][2]["result"], "failed");
    EXPECT_EQ(json["items"][2]["reason"], "cannot open: No such file or directory");
    const auto& summary = json["summary"];
    EXPECT_EQ(summary["items"], 3);
    EXPECT_EQ(summary["destroyed"], 2);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(summary["with_warnings"], 1);
    EXPECT_EQ(summary["cleared"], 1);  // the one without a warning
    EXPECT_NE(summary["claim"].get<std::string>().find("NIST SP 800-88"), std::string::npos);
}

TEST(NirvokCli, SpeaksRussianUnderARussianLocaleAndEnglishUnderAnyOther) {
    const struct {
        Args environment;
        const char* helpStart;
        const char* errorLine;
    } cases[] = {
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}, "Использование: nirvok-cli",
         "nirvok-cli: неизвестный параметр --bogus\nПодробнее: «nirvok-cli --help».\n"},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, "Usage: nirvok-cli",
         "nirvok-cli: unknown option --bogus\nTry 'nirvok-cli --help' for more information.\n"},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"}, "Usage: nirvok-cli", nullptr},
        {{"LC_ALL=C.UTF-8", "LANG=ru_RU.UTF-8"}, "Usage: nirvok-cli", nullptr},  // LC_ALL first
        {{"LC_ALL=", "LC_MESSAGES=ru_RU.UTF-8", "LANG=C"}, "Использование: nirvok-cli", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.back());
        const CliRun help = runCli({"--help"}, nullptr, c.environment);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.output.starts_with(c.helpStart)) << help.output.substr(0, 80);
        if (c.errorLine != nullptr) {
            EXPECT_EQ(runCli({"--bogus"}, nullptr, c.environment).output, c.errorLine);
        }
    }
    // So do the licence lines of --version.
    EXPECT_NE(runCli({"--version"}, nullptr, cases[0].environment).output.find("Лицензия GPLv3+"),
              std::string::npos);
}

}  // namespace
}  // namespace nirvok::cli
