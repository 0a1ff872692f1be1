// Deleting overwritten items, folder shredding and external programs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "sys/platform/FaultOs.h"
#include "sys/platform/Os.h"
#include "tests/support/ScopedChdir.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Names = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

TEST(RandomFileName, KeepsTheShapeAndOnlyTheLastDot) {
    test::TempDir dir;
    const struct {
        const char* name;
        const char* shape;
    } cases[] = {
        {"report.docx", "[A-Z]{6}\\.[A-Z]{4}"},
        {"noext", "[A-Z]{5}"},
        {"a.b.c", "[A-Z]{3}\\.[A-Z]"},
        {".profile", "\\.[A-Z]{7}"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string got = TShredder::RandomFileName(dir.path() + "/", c.name);
        EXPECT_TRUE(std::regex_match(got, std::regex(c.shape))) << c.name << " -> " << got;
    }
}

// The name an item ends under when its deletion fails: shows which of the
// three renames took place.
TEST(DeleteOverwritten, RenameSequenceAndWhereItStops) {
    const struct {
        const char* setup;  // letters that already exist as files ("*" = all), or "dir a"
        const char* finalShape;
    } cases[] = {
        {"", "a"},                          // random, long, then the letter a
        {"abc", "d"},                        // the first free letter
        {"dir a", "a{245}\\.aaa"},           // a folder a is no file: the rename to it fails
        {"*", "[A-Z]{6}\\.[A-Z]{4}"},        // no letter free: back to the random name
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string setup = c.setup;
        if (setup == "dir a") {
            test::makeDir(dir / "a");
        } else {
            for (char l = 'a'; l <= 'z'; ++l) {
                if (setup == "*" || setup.find(l) != std::string::npos) {
                    test::writeFile(dir / std::string(1, l), "");
                }
            }
        }
        Names before = test::listNames(dir.path());
        test::writeFile(dir / "report.docx", "secret");
        ::chmod((dir / "report.docx").c_str(), 0444);  // read-only: never emptied nor deleted
        TShredder s;
        EXPECT_EQ(s.DeleteOverwritten(dir / "report.docx"), ShredResult::failure) << c.setup;
        Names after = test::listNames(dir.path());
        Names added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        ASSERT_EQ(added.size(), 1u) << c.setup;
        EXPECT_TRUE(std::regex_match(added[0], std::regex(c.finalShape)))
            << c.setup << " -> " << added[0];
        EXPECT_EQ(test::readFile(dir / added[0]), Bytes({'s', 'e', 'c', 'r', 'e', 't'}));
    }
}

// An entry no rename could move (a file system that refuses them all) is
// still removed, and the user is told its name may stay; one whose renames
// worked, or whose later renames alone failed, is not mentioned.
TEST(DeleteOverwritten, AnEntryRemovedUnderItsOwnNameIsToldAsAWarning) {
    test::TempDir dir;
    test::makeDir(dir / "tree/stuck");
    test::writeFile(dir / "tree/stuck.txt", "s");
    test::writeFile(dir / "tree/stuck/inner.txt", "i");
    test::writeFile(dir / "tree/moved.txt", "m");
    test::writeFile(dir / "tree/halfway.txt", "h");
    // Only the first rename of an entry starts from its own name; the long
    // name's rename failing alone still leaves the random one in place.
    const std::string longName = std::string(245, 'a') + ".aaa";
    platform::FaultOs os([&](platform::Call call, std::string_view name) {
        const bool refused = call == platform::Call::rename &&
                             (name == "stuck.txt" || name == "stuck" || name == longName);
        return refused ? std::error_code(EINVAL, std::generic_category()) : std::error_code();
    });
    TShredder s(os);
    s.IntMethod = TShredMethod::smOnes;
    ASSERT_EQ(s.ShredItem(dir / "tree", false, true, false), ShredResult::success);
    EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
    Names warned;
    for (const ShredError& w : s.warnings()) {
        EXPECT_EQ(w.action,
                  "could not be renamed before it was removed: its original name may stay on the disk");
        warned.push_back(w.path);
    }
    std::sort(warned.begin(), warned.end());
    EXPECT_EQ(warned, (Names{dir / "tree/stuck", dir / "tree/stuck.txt"}));
}

TEST(DeleteOverwritten, EmptiesStampsAndRemovesAFile) {
    test::TempDir dir;
    test::makeDir(dir / "d");
    test::writeFile(dir / "d/report.docx", "secret data");
    // A second name for the same file outside the folder shows what happened
    // to its content and times.
    ASSERT_EQ(::link((dir / "d/report.docx").c_str(), (dir / "witness").c_str()), 0);
    // The stamp is 1 January 1980 in local time: three hours east of UTC here.
    const test::ScopedTimeZone tz("MSK-3");
    TShredder s;
    EXPECT_EQ(s.DeleteOverwritten(dir / "d/report.docx"), ShredResult::success);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "witness").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mtime, 315532800 - 3 * 3600);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(test::listNames(dir / "d"), Names{});
    EXPECT_EQ(s.DeleteOverwritten(dir / "missing"), ShredResult::failure);
}

// The stamp's local time is asked of the shredder's own Os: when it cannot
// tell it, the file is emptied and removed all the same, and keeps the time
// of its emptying.
TEST(DeleteOverwritten, TheStampIsDatedByTheShreddersOwnOs) {
    test::TempDir dir;
    test::writeFile(dir / "report.docx", "secret data");
    ASSERT_EQ(::link((dir / "report.docx").c_str(), (dir / "witness").c_str()), 0);
    platform::FaultOs noClock(platform::FaultOs::failCall(platform::Call::localTimeToEpoch, "", EIO));
    TShredder s(noClock);
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(s.DeleteOverwritten(dir / "report.docx"), ShredResult::success);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "witness").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_GE(st.st_mtime, before);
    EXPECT_EQ(test::listNames(dir.path()), Names{"witness"});
}

TEST(DeleteOverwritten, RemovesAFolderWithHiddenSubfoldersWithoutOverwriting) {
    test::TempDir dir;
    test::makeDir(dir / "T/.hidden/deeper");
    // What a shred run leaves: entries without content.
    test::writeFile(dir / "T/.hidden/f", "");
    test::writeFile(dir / "T/.hidden/deeper/g", "");
    test::writeFile(dir / "T/.dotfile", "");
    test::makeSymlink(dir / "T/.dotfile", dir / "T/.hidden/link");
    TShredder s;
    EXPECT_EQ(s.DeleteOverwritten(dir / "T/"), ShredResult::success);
    EXPECT_EQ(test::listNames(dir.path()), Names{});

    test::makeDir(dir / "U");
    test::writeFile(dir / "U/ro", "keep");
    ::chmod((dir / "U/ro").c_str(), 0444);
    EXPECT_EQ(s.DeleteOverwritten(dir / "U"), ShredResult::failure);
    EXPECT_EQ(test::listNames(dir.path()).size(), 1u);  // the folder stays, renamed
}

// A tree with dot-folders and non-ASCII names: Cyrillic, and bytes that are
// no UTF-8 at all (an overlong '/' among them), which must reach the file
// system as they are.
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        T = dir / "T";
        for (const char* d : {"T/A/A1", "T/B", "T/.dot/inner", "T/Документы/\xc0\xaf\xff"}) {
            test::makeDir(dir / d);
        }
        for (const std::string& f : files) {
            test::writeFile(T + f, std::string(5000, 'M'));
        }
    }
    test::TempDir dir;
    std::string T;
    const Names files = {"/top", "/.hiddenfile", "/A/a", "/A/A1/deep", "/B/b", "/.dot/secret",
                         "/.dot/inner/secret2", "/Документы/Отчёт №1.txt",
                         "/Документы/\xc0\xaf\xff/\xd0\xe9.bin"};
};

TEST_F(TreeFixture, EveryFileIncludingThoseInDotFoldersIsOverwrittenThenFoldersGo) {
    TShredder s;
    std::vector<std::string> overwritten;
    s.OnStartingFileOverwritePass = [&](TShredder&, const std::string& item, std::int32_t,
                                        std::int32_t) { overwritten.push_back(item); };
    EXPECT_EQ(s.ShredFolder(T, true), ShredResult::success);
    Names expected;
    for (const std::string& f : files) {
        expected.push_back(T + f);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(overwritten.begin(), overwritten.end());
    EXPECT_EQ(overwritten, expected);
    EXPECT_EQ(test::listNames(dir.path()), Names{});
}

TEST_F(TreeFixture, ALockedFileStopsTheFilePhaseAndKeepsEveryFolder) {
    const int fd = ::open((T + "/A/A1/deep").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    TShredder s;
    EXPECT_EQ(s.ShredFolder(T, true), ShredResult::failure);
    ::close(fd);
    EXPECT_EQ(s.lastError().code, std::errc::device_or_resource_busy);
    EXPECT_FALSE(platform::Os::standard().fileExists(T + "/top"));  // the start folder's files come first
    for (const char* d : {"", "/A", "/A/A1", "/B", "/.dot", "/Документы"}) {
        EXPECT_TRUE(platform::Os::standard().directoryExists(T + d)) << d;
    }
}

TEST_F(TreeFixture, ALinkToAFileOutsideLeavesThatFileIntact) {
    test::TempDir outside;
    test::writeFile(outside / "precious", std::string(5000, 'P'));
    test::makeSymlink(outside / "precious", T + "/A/link");
    test::makeSymlink(outside.path(), T + "/B/dirlink");
    ASSERT_EQ(::mkfifo((T + "/fifo").c_str(), 0600), 0);
    TShredder s;
    EXPECT_EQ(s.ShredFolder(T, true), ShredResult::success);
    EXPECT_EQ(test::readFile(outside / "precious"), Bytes(5000, 'P'));
    EXPECT_EQ(test::listNames(outside.path()), Names{"precious"});
    EXPECT_EQ(test::listNames(dir.path()), Names{});
}

TEST_F(TreeFixture, AMountPointInsideIsNeitherEnteredNorRemoved) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 1 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    test::writeFile(mnt.mountPoint() + "/other", "other file system");
    test::makeDir(T + "/B/mnt");
    ASSERT_EQ(::mount(mnt.mountPoint().c_str(), (T + "/B/mnt").c_str(), nullptr, MS_BIND, nullptr),
              0);
    TShredder s;
    EXPECT_EQ(s.ShredFolder(T, true), ShredResult::failure);
    EXPECT_EQ(s.lastError().path, T + "/B/mnt");
    EXPECT_EQ(s.lastError().action, "is a mount point, left alone");
    // The folders holding it stay under their names: the mount is where it
    // was mounted, with its content.
    const Names mounts = test::mountPointsUnder(dir.path());
    for (const auto& m : mounts) {
        ::umount(m.c_str());
    }
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0], T + "/B/mnt");
    EXPECT_EQ(test::listNames(mnt.mountPoint()), Names{"other"});
    EXPECT_EQ(test::listNames(dir.path()).size(), 1u);
    EXPECT_FALSE(platform::Os::standard().fileExists(T + "/top"));
}

TEST(ShredFolder, EmptyAndMissingFolders) {
    test::TempDir dir;
    test::makeDir(dir / "empty");
    TShredder s;
    EXPECT_EQ(s.ShredFolder(dir / "empty", true), ShredResult::success);
    EXPECT_EQ(s.ShredFolder(dir / "missing", true), ShredResult::failure);
    EXPECT_EQ(test::listNames(dir.path()), Names{});
}

TEST(formatCommand, SplitsWithoutAShellAndKeepsThePathWhole) {
    const std::string path = "/tmp/my file; rm -rf \"$HOME\"";
    const struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"shredder %s", {"shredder", path}},
        {"shredder --file=%s -v", {"shredder", "--file=" + path, "-v"}},
        {"\"/opt/my tools/wipe\" '%s' 100%%", {"/opt/my tools/wipe", path, "100%"}},
        {"no-placeholder", {"no-placeholder"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatCommand(c.pattern, path), c.expected) << c.pattern;
    }
    for (const char* bad : {"x %d", "x %s %s", "x %", "x \"%s"}) {
        EXPECT_THROW(formatCommand(bad, path), EFormatError) << bad;
    }
}

// Waits until a file appears with content (the external program is not
// waited for by the engine).
std::string waitForFile(const std::string& path) {
    for (int i = 0; i < 500; ++i) {
        const Bytes b = test::readFile(path);
        if (!b.empty() && b.back() == '\n') {
            return {b.begin(), b.end()};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(ExternalPrograms, ReceiveThePathAsOneArgument) {
    test::TempDir dir;
    const std::string script = dir / "record";
    test::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.out.tmp\"\n"
                            "echo >> \"$0.out.tmp\"; mv \"$0.out.tmp\" \"$0.out\"\n");
    ::chmod(script.c_str(), 0755);
    // A shell given this name would run the touch before the program starts,
    // in the working folder the program inherits: a scratch one, so that the
    // file could be made there and be seen.
    const test::TempDir work;
    const test::ScopedChdir inWork(work.path());
    const std::string file = dir / "odd name $(touch pwned); 'q'.txt";
    test::writeFile(file, "data");
    TShredder s;
    s.FileDirUseInt = false;
    s.ExtFileExe = script + " -f %s";
    EXPECT_EQ(s.ShredItem(file, false, true, false), ShredResult::success);
    EXPECT_EQ(waitForFile(script + ".out"), "[-f][" + file + "]\n");
    EXPECT_TRUE(platform::Os::standard().fileExists(file));  // the program, not the engine, deals with it
    EXPECT_EQ(test::listNames(work.path()), Names{});
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "pwned"));

    // The whole tree goes to the folder program at once.
    test::makeDir(dir / "tree/sub");
    ::unlink((script + ".out").c_str());
    s.ExtDirExe = script + " %s";
    EXPECT_EQ(s.ShredItem(dir / "tree", false, true, false), ShredResult::success);
    EXPECT_EQ(waitForFile(script + ".out"), "[" + dir / "tree" + "]\n");

    // A malformed pattern reaches the caller as an error it can catch.
    s.ExtFileExe = "wipe %d";
    EXPECT_THROW(s.ShredItem(file, false, true, false), EFormatError);
    // An empty pattern starts nothing and still answers 1.
    s.ExtFileExe.clear();
    EXPECT_EQ(s.ShredItem(file, false, true, false), ShredResult::success);
}

}  // namespace
}  // namespace nirvok

namespace nirvok {
namespace {

// The inode of each entry below `root`, by its path.
std::map<std::string, ino_t> inodesBelow(const std::string& root) {
    std::map<std::string, ino_t> inodes;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0) {
            inodes[e.path().string()] = st.st_ino;
        }
    }
    struct stat st {};
    if (::lstat(root.c_str(), &st) == 0) {
        inodes[root] = st.st_ino;
    }
    return inodes;
}

// True when no entry of the folder holding `path` is the object `inode`:
// gone, not merely renamed.
bool goneFromItsFolder(const std::string& path, ino_t inode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    for (const auto& e : std::filesystem::directory_iterator(parent)) {
        if (::lstat(e.path().c_str(), &st) == 0 && st.st_ino == inode) {
            return false;
        }
    }
    return true;
}

TEST(OnEntryDestroyed, TellsEachEntryAsItGoesAndNothingThatStays) {
    test::TempDir dir;
    test::makeDir(dir / "tree/sub");
    test::writeFile(dir / "tree/a", "aaaa");
    test::writeFile(dir / "tree/sub/b", "bb");
    test::makeSymlink(dir / "tree/a", dir / "tree/link");
    ASSERT_EQ(::mkfifo((dir / "tree/sub/fifo").c_str(), 0600), 0);
    test::writeFile(dir / "kept", "kkk");
    const auto inodes = inodesBelow(dir / "tree");

    using Told = std::vector<std::pair<std::string, DestroyedEntry>>;
    using ByPath = std::map<std::string, DestroyedEntry>;
    Told told;
    TShredder shredder;
    shredder.IntMethod = TShredMethod::smOnes;
    shredder.OnEntryDestroyed = [&](TShredder&, const std::string& path, DestroyedEntry kind) {
        told.emplace_back(path, kind);
        if (kind == DestroyedEntry::kept) {
            EXPECT_EQ(test::readFile(path), std::vector<std::uint8_t>(3, 0xFF)) << path;
        } else {
            EXPECT_TRUE(goneFromItsFolder(path, inodes.at(path))) << path;
        }
    };
    EXPECT_EQ(shredder.ShredItem(dir / "tree", false, true, false), ShredResult::success);
    const ByPath expected{
        {dir / "tree/a", DestroyedEntry::file},       {dir / "tree/sub/b", DestroyedEntry::file},
        {dir / "tree/link", DestroyedEntry::link},    {dir / "tree/sub/fifo", DestroyedEntry::other},
        {dir / "tree/sub", DestroyedEntry::folder},   {dir / "tree", DestroyedEntry::folder}};
    EXPECT_EQ(ByPath(told.begin(), told.end()), expected);
    ASSERT_EQ(told.size(), expected.size());
    const auto at = [&](const std::string& path) {
        return std::find_if(told.begin(), told.end(), [&](const auto& t) { return t.first == path; }) - told.begin();
    };
    EXPECT_GT(at(dir / "tree/sub"), at(dir / "tree/sub/b"));
    EXPECT_GT(at(dir / "tree/sub"), at(dir / "tree/sub/fifo"));
    EXPECT_EQ(at(dir / "tree"), 5);

    // A file kept in place is told once its passes are done.
    told.clear();
    EXPECT_EQ(shredder.ShredItem(dir / "kept", false, true, true), ShredResult::success);
    EXPECT_EQ(told, (Told{{dir / "kept", DestroyedEntry::kept}}));

    // A file that cannot be removed is not told, nor the folders that keep
    // it; its sibling that went is.
    test::makeDir(dir / "held/in");
    test::writeFile(dir / "held/in/locked", "l");
    test::writeFile(dir / "held/free", "f");
    const auto heldInodes = inodesBelow(dir / "held");
    platform::FaultOs os([](platform::Call call, std::string_view name) {
        return (call == platform::Call::unlink || call == platform::Call::rename) && name == "locked"
                   ? std::error_code(EACCES, std::generic_category())
                   : std::error_code();
    });
    TShredder held(os);
    held.IntMethod = TShredMethod::smOnes;
    told.clear();
    held.OnEntryDestroyed = [&](TShredder&, const std::string& path, DestroyedEntry kind) {
        told.emplace_back(path, kind);
        EXPECT_TRUE(goneFromItsFolder(path, heldInodes.at(path))) << path;
    };
    EXPECT_EQ(held.ShredItem(dir / "held", false, true, false), ShredResult::failure);
    // Which of the two the walk meets first is the folder's order.
    const bool freeGone = !std::filesystem::exists(dir / "held/free");
    EXPECT_EQ(told, (freeGone ? Told{{dir / "held/free", DestroyedEntry::file}} : Told{}));
    EXPECT_TRUE(std::filesystem::exists(dir / "held/in/locked"));
}

}  // namespace
}  // namespace nirvok
