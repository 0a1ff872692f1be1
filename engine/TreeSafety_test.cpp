// The two promises on real trees: nothing is removed unless it was
// overwritten, and nothing outside the item is touched, whatever fails or is
// swapped on the way.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "sys/platform/Platform.h"
#include "tests/support/Faults.h"
#include "tests/support/ScopedChdir.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

namespace fs = std::filesystem;
using platform::Call;

// Every regular file below `dir`, relative to it, sorted; links are listed as
// entries, never followed.
std::string filesUnder(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_symlink() && e.is_regular_file()) {
            names.push_back(fs::relative(e.path(), dir).string());
        }
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : " ") + n;
    }
    return out;
}

std::string readText(const std::string& path) {
    const auto bytes = test::readFile(path);
    return {bytes.begin(), bytes.end()};
}

const std::string kA(5000, 'A');
const std::string kB(5000, 'B');
const std::string kOutside = "OUTSIDE, never to be touched";

// dir/T/a, dir/T/sub/b and, outside the tree, dir/out/x.
void makeTree(const test::TempDir& dir) {
    test::makeDir(dir / "T/sub");
    test::makeDir(dir / "out");
    test::writeFile(dir / "T/a", kA);
    test::writeFile(dir / "T/sub/b", kB);
    test::writeFile(dir / "out/x", kOutside);
}

TEST(TreeFaults, EachFaultKeepsWhatWasNotOverwrittenAndNamesThePathAsGiven) {
    struct Row {
        const char* what;
        std::function<platform::FaultHook(const test::TempDir&)> hook;
        ShredResult result;
        const char* action;  // of the first error; "" when there is none
        const char* where;   // its path, relative to the temporary folder
        int code;
        const char* left;    // regular files afterwards
        bool aIntact;
    };
    const auto fail = [](Call call, const char* name, int error, int nth = 0) {
        return [=](const test::TempDir&) { return test::failCall(call, name, error, nth); };
    };
    const Row rows[] = {
        {"EIO in the middle of a pass", fail(Call::write, "", EIO, 2), ShredResult::failure,
         "cannot write", "T/a", EIO, "T/a T/sub/b out/x", false},
        {"ENOSPC at the first write", fail(Call::write, "", ENOSPC, 1), ShredResult::failure,
         "cannot write", "T/a", ENOSPC, "T/a T/sub/b out/x", true},
        {"a failed close", fail(Call::closeFile, "", EIO, 1), ShredResult::failure,
         "cannot close", "T/a", EIO, "T/a T/sub/b out/x", false},
        {"a failed truncate", fail(Call::truncate, "", EIO), ShredResult::success, "", "", 0,
         "out/x", false},
        {"renames that fail", fail(Call::rename, "", EPERM), ShredResult::success, "", "", 0,
         "out/x", false},
        {"a delete that fails", fail(Call::unlink, "", EPERM), ShredResult::failure,
         "cannot delete", "T/a", EPERM, "T/a T/sub/b out/x", false},
        {"EACCES on listing", fail(Call::openFolder, "sub", EACCES), ShredResult::failure,
         "cannot read the folder", "T/sub", EACCES, "T/sub/b out/x", false},
        // Listings: T's subfolders and files twice (the walk is set up, then
        // reset), then sub's subfolders.
        {"EIO on listing", fail(Call::listFolder, "", EIO, 5), ShredResult::failure,
         "cannot read the folder", "T/sub", EIO, "T/sub/b out/x", false},
        {"a folder that cannot be removed", fail(Call::removeFolder, "", EBUSY),
         ShredResult::failure, "cannot remove the folder", "T/sub", EBUSY, "out/x", false},
        {"a folder swapped for a link between listing and opening",
         [](const test::TempDir& dir) -> platform::FaultHook {
             return [&dir, done = false](Call call, std::string_view name) mutable {
                 if (call == Call::openFolder && name == "sub" && !done) {
                     done = true;
                     ::rename((dir / "T/sub").c_str(), (dir / "T/moved").c_str());
                     ::symlink((dir / "out").c_str(), (dir / "T/sub").c_str());
                 }
                 return std::error_code();
             };
         },
         ShredResult::failure, "cannot read the folder", "T/sub", ENOTDIR, "T/moved/b out/x",
         false},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        makeTree(dir);
        TShredder s;
        s.IntFileBufferSize = 1024;  // several writes per pass
        ShredResult result;
        {
            test::ScopedFaults faults(r.hook(dir));
            result = s.ShredItem(dir / "T", false, true, false);
        }
        EXPECT_EQ(result, r.result) << r.what;
        EXPECT_EQ(s.LastError().action, r.action) << r.what;
        EXPECT_EQ(s.LastError().path, *r.where != '\0' ? dir / r.where : "") << r.what;
        EXPECT_EQ(s.LastError().code.value(), r.code) << r.what << ": " << s.LastError().code.message();
        EXPECT_EQ(filesUnder(dir.path()), r.left) << r.what;
        EXPECT_EQ(readText(dir / "out/x"), kOutside) << r.what;
        if (r.aIntact) {
            EXPECT_EQ(readText(dir / "T/a"), kA) << r.what;
        }
        for (const char* b : {"T/sub/b", "T/moved/b"}) {
            if (fs::exists(dir / b)) {
                EXPECT_EQ(readText(dir / b), kB) << r.what;  // never reached, never touched
            }
        }
    }
}

TEST(TreeSafety, AFileSavedAnewUnderItsNameAfterItsOverwriteIsLeftAlone) {
    test::TempDir dir;
    makeTree(dir);
    // As an editor saves: a new file written aside, then renamed over the name.
    test::ScopedFaults faults([&dir, done = false](Call call, std::string_view) mutable {
        if (call == Call::closeFile && !done) {
            done = true;
            test::writeFile(dir / "T/new", "saved meanwhile");
            ::rename((dir / "T/new").c_str(), (dir / "T/a").c_str());
        }
        return std::error_code();
    });
    TShredder s;
    EXPECT_EQ(s.ShredItem(dir / "T/a", false, true, false), ShredResult::failure);
    EXPECT_EQ(s.LastError().action, "changed while being shredded, left alone");
    EXPECT_EQ(s.LastError().path, dir / "T/a");
    EXPECT_EQ(readText(dir / "T/a"), "saved meanwhile");
}

TEST(TreeSafety, ALockedFileIsLeftExactlyAsItWasAndEndsTheTree) {
    for (const bool inTree : {false, true}) {
        test::TempDir dir;
        makeTree(dir);
        const std::string locked = inTree ? dir / "T/sub/b" : dir / "T/a";
        const int holder = ::open(locked.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        TShredder s;
        EXPECT_EQ(s.ShredItem(inTree ? dir / "T" : locked, false, true, false), ShredResult::failure);
        ::close(holder);
        EXPECT_EQ(s.LastError().path, locked);
        EXPECT_EQ(s.LastError().code, std::errc::device_or_resource_busy);
        // In a tree the files met before it are gone; it and the folders stay.
        EXPECT_EQ(filesUnder(dir.path()), inTree ? "T/sub/b out/x" : "T/a T/sub/b out/x");
        EXPECT_EQ(readText(locked), inTree ? kB : kA);
    }
}

TEST(TreeSafety, EveryFileOfAChainDeeperThanPathMaxIsReachedAndOverwritten) {
    test::TempDir dir;
    test::makeDir(dir / "T");
    const auto chain = test::makeDeepChain(dir / "T", 20, 250, "bottom", "deep secret");
    TShredder s;
    std::vector<std::string> overwritten;
    s.OnStartingFileOverwritePass = [&](TShredder&, const std::string& item, std::int32_t,
                                        std::int32_t) { overwritten.push_back(item); };
    EXPECT_EQ(s.ShredItem(dir / "T", false, true, false), ShredResult::success)
        << s.LastError().action << " " << s.LastError().code.message();
    ASSERT_EQ(overwritten.size(), 1u);
    EXPECT_GT(overwritten[0].size(), 4096u);
    EXPECT_TRUE(overwritten[0].ends_with("/bottom"));
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{});
}

TEST(TreeSafety, AFolderStillHoldingDataIsNotEmptiedAndTheFileIsNamed) {
    test::TempDir dir;
    test::makeDir(dir / "d/sub");
    test::writeFile(dir / "d/empty", "");
    test::writeFile(dir / "d/sub/data", "never overwritten");
    TShredder s;
    EXPECT_EQ(s.DeleteOverwritten(dir / "d"), ShredResult::failure);
    // The message names the file by the names the user knows, not the
    // random ones its folders were given on the way.
    EXPECT_EQ(s.LastError().path, dir / "d/sub/data");
    EXPECT_EQ(s.LastError().action, "not overwritten, so not removed");
    const std::vector<std::string> left = test::listNames(dir.path());
    ASSERT_EQ(left.size(), 1u);
    const std::string data = filesUnder(dir.path());
    EXPECT_TRUE(data.ends_with("/data")) << data;
    EXPECT_EQ(readText(dir / data.substr(data.rfind(' ') + 1)), "never overwritten");
}

TEST(TreeSafety, OverwriteFileOnAFolderFailsAndTouchesNothing) {
    test::TempDir dir;
    makeTree(dir);
    TShredder s;
    EXPECT_EQ(s.OverwriteFile(dir / "T", false, true, nullptr, false), ShredResult::failure);
    EXPECT_EQ(s.LastError().action, "is a folder");
    EXPECT_EQ(s.LastError().code, std::errc::is_a_directory);
    EXPECT_EQ(filesUnder(dir.path()), "T/a T/sub/b out/x");
    EXPECT_EQ(readText(dir / "T/a"), kA);
}

TEST(TreeSafety, CancelledBeforeTheFirstPassEndedTheFileStays) {
    test::TempDir dir;
    test::writeFile(dir / "f", kA);
    TShredder s;
    s.IntMethod = TShredMethod::smRCMP;
    s.IntFileBufferSize = 1024;
    int writes = 0;
    s.OnCheckForUserCancel = [&](TShredder&, bool& cancel) { cancel = ++writes == 3; };
    EXPECT_EQ(s.OverwriteFile(dir / "f", false, true, nullptr, false), ShredResult::cancelled);
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"f"});
}

TEST(TreeSafety, RandomFileNameGivesUpThroughALinkToo) {
    test::TempDir dir;
    test::makeDir(dir / "real");
    for (char c = 'A'; c <= 'Z'; ++c) {
        test::writeFile(dir / ("real/" + std::string(1, c)), "");
    }
    test::writeFile(dir / "real/x", "x");
    test::makeSymlink(dir / "real", dir / "LINK");
    EXPECT_EQ(TShredder::RandomFileName(dir / "LINK/", "x"), "");
    TShredder s;
    EXPECT_EQ(s.ShredItem(dir / "LINK/x", false, true, false), ShredResult::success);
    EXPECT_EQ(test::listNames(dir / "real").size(), 26u);
}

TEST(TreeSafety, TheSameBytesOnDiskHoweverTheFileIsNamed) {
    test::TempDir dir;
    const std::uint32_t cluster = TShredder::GetClusterSize(dir.path());
    ASSERT_GT(cluster, 1u);
    test::writeFile(dir / "one", "1");
    test::writeFile(dir / "two", "2");
    TShredder s;
    s.IntMethod = TShredMethod::smZeros;
    {
        test::ScopedChdir here(dir.path());
        EXPECT_EQ(s.OverwriteFile("one", false, true, nullptr, true), ShredResult::success);
        EXPECT_EQ(TShredder::GetClusterSize("one"), cluster);
    }
    EXPECT_EQ(s.OverwriteFile(dir / "two", false, true, nullptr, true), ShredResult::success);
    EXPECT_EQ(test::readFile(dir / "one"), std::vector<std::uint8_t>(cluster, 0));
    EXPECT_EQ(test::readFile(dir / "two"), std::vector<std::uint8_t>(cluster, 0));
}

TEST(TreeSafety, TheRootOfTheSystemIsRefusedHoweverItIsWritten) {
    test::TempDir dir;
    test::makeSymlink("/", dir / "toRoot");
    const std::string marker = dir / "started";
    for (const std::string& root :
         std::vector<std::string>{"/", "//", "/.", "/./", "/..", "/etc/..", dir / "toRoot/."}) {
        TShredder s;
        // Were the refusal missing, only this harmless program would run.
        s.FileDirUseInt = false;
        s.ExtDirExe = "touch " + marker;
        s.ExtFileExe = "touch " + marker;
        EXPECT_EQ(s.ShredItem(root, false, true, false), ShredResult::failure) << root;
        EXPECT_EQ(s.LastError().action, "refusing to shred the root folder") << root;
        EXPECT_EQ(s.LastError().path, root);
    }
    ::usleep(100000);
    EXPECT_FALSE(platform::fileExists(marker));
}

// Permission bits only count for a user other than root: these run as nobody
// in a child process when the tests run as root.
TEST(TreeSafety, OwnReadOnlyFoldersAreOpenedUpAndUnreadableOnesStopTheRun) {
    struct Row {
        const char* what;
        unsigned subMode;
        ShredResult result;
        const char* left;
    };
    const Row rows[] = {
        {"read-only subfolder", 0555, ShredResult::success, ""},
        {"unreadable subfolder", 0000, ShredResult::failure, "T/sub/b"},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        test::makeDir(dir / "T/sub");
        test::writeFile(dir / "T/a", kA);
        test::writeFile(dir / "T/sub/b", kB);
        if (test::runningAsRoot()) {
            ASSERT_EQ(test::run("chown -R " + std::to_string(test::kNobody) + " '" + dir.path() +
                                "'"), 0);
        }
        ::chmod((dir / "T/sub").c_str(), r.subMode);
        const int status = test::runUnprivileged([&] {
            TShredder s;
            const ShredResult result = s.ShredItem(dir / "T", false, true, false);
            if (result != r.result) {
                return 1;
            }
            const bool named = result == ShredResult::success ||
                               (s.LastError().path == dir / "T/sub" &&
                                s.LastError().code == std::errc::permission_denied);
            return named ? 0 : 2;
        });
        EXPECT_EQ(status, 0) << r.what;
        ::chmod((dir / "T/sub").c_str(), 0755);
        EXPECT_EQ(filesUnder(dir.path()), r.left) << r.what;
        if (*r.left != '\0') {
            EXPECT_EQ(readText(dir / "T/sub/b"), kB) << r.what;
        }
    }
}

}  // namespace
}  // namespace nirvok
