// The two promises on real trees: nothing is removed unless it was
// overwritten, and nothing outside the item is touched, whatever fails or is
// swapped on the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/Shredder.h"
#include "sys/platform/FaultOs.h"
#include "sys/platform/Os.h"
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

// More than one write request (8 MiB), so that a fault can strike mid-pass.
const std::string kA((9 << 20) + 5000, 'A');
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
        const char* left;  // regular files afterwards
        bool aIntact;
    };
    const auto fail = [](Call call, const char* name, int error, int nth = 0) {
        return [=](const test::TempDir&) { return platform::FaultOs::failCall(call, name, error, nth); };
    };
    const Row rows[] = {
        {"EIO in the middle of a pass", fail(Call::write, "", EIO, 2), ShredResult::failure,
         "cannot write", "T/a", EIO, "T/a T/sub/b out/x", false},
        {"ENOSPC at the first write", fail(Call::write, "", ENOSPC, 1), ShredResult::failure,
         "cannot write", "T/a", ENOSPC, "T/a T/sub/b out/x", true},
        {"a failed flush to the device", fail(Call::flush, "", EIO, 1), ShredResult::failure,
         "cannot write", "T/a", EIO, "T/a T/sub/b out/x", false},
        {"a failed close after the file was emptied", fail(Call::closeFile, "", EIO),
         ShredResult::success, "", "", 0, "out/x", false},
        {"a failed truncate", fail(Call::truncate, "", EIO), ShredResult::success, "", "", 0,
         "out/x", false},
        {"renames that fail", fail(Call::rename, "", EPERM), ShredResult::success, "", "", 0,
         "out/x", false},
        {"a delete that fails", fail(Call::unlink, "", EPERM), ShredResult::failure,
         "cannot delete", "T/a", EPERM, "T/a T/sub/b out/x", false},
        {"EACCES on listing", fail(Call::openFolder, "sub", EACCES), ShredResult::failure,
         "cannot read the folder", "T/sub", EACCES, "T/sub/b out/x", false},
        // Listings, each folder's once for its subfolders and files: the
        // count before the run (T, then sub), then the walk: T twice (the
        // walk is set up, then reset), then sub.
        {"EIO on listing", fail(Call::listFolder, "", EIO, 5), ShredResult::failure,
         "cannot read the folder", "T/sub", EIO, "T/sub/b out/x", false},
        {"a folder that cannot be removed", fail(Call::removeFolder, "", EBUSY),
         ShredResult::failure, "cannot remove the folder", "T/sub", EBUSY, "out/x", false},
        {"a folder swapped for a link between listing and opening",
         [](const test::TempDir& dir) -> platform::FaultHook {
             // At the walk's own opening of sub, after the count's.
             return [&dir, opened = 0](Call call, std::string_view name) mutable {
                 if (call == Call::openFolder && name == "sub" && ++opened == 2) {
                     ::rename((dir / "T/sub").c_str(), (dir / "T/moved").c_str());
                     ::symlink((dir / "out").c_str(), (dir / "T/sub").c_str());
                 }
                 return std::error_code();
             };
         },
         ShredResult::failure, "cannot read the folder", "T/sub", ENOTDIR, "T/moved/b out/x",
         false},
        {"a file swapped for a name of the file outside between its check and its open",
         [](const test::TempDir& dir) -> platform::FaultHook {
             return [&dir, done = false](Call call, std::string_view name) mutable {
                 if (call == Call::openFileChecked && name == "a" && !done) {
                     done = true;
                     ::rename((dir / "T/a").c_str(), (dir / "T/moved").c_str());
                     ::link((dir / "out/x").c_str(), (dir / "T/a").c_str());
                 }
                 return std::error_code();
             };
         },
         ShredResult::failure, "cannot open for writing", "T/a", ESTALE, "T/a T/moved T/sub/b out/x",
         false},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        makeTree(dir);
        platform::FaultOs faults;
        TShredder s(faults);
        s.IntFileBufferSize = 1024;  // several writes per pass
        ShredResult result;
        {
            faults.setHook(r.hook(dir));
            result = s.ShredItem(dir / "T", false, true, false);
            faults.setHook({});
        }
        EXPECT_EQ(result, r.result) << r.what;
        EXPECT_EQ(s.lastError().action, r.action) << r.what;
        EXPECT_EQ(s.lastError().path, *r.where != '\0' ? dir / r.where : "") << r.what;
        EXPECT_EQ(s.lastError().code.value(), r.code)
            << r.what << ": " << s.lastError().code.message();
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
    platform::FaultOs faults([&dir, done = false](Call call, std::string_view) mutable {
        if (call == Call::flush && !done) {
            done = true;
            test::writeFile(dir / "T/new", "saved meanwhile");
            ::rename((dir / "T/new").c_str(), (dir / "T/a").c_str());
        }
        return std::error_code();
    });
    TShredder s(faults);
    EXPECT_EQ(s.ShredItem(dir / "T/a", false, true, false), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "changed while being shredded, left alone");
    EXPECT_EQ(s.lastError().path, dir / "T/a");
    EXPECT_EQ(readText(dir / "T/a"), "saved meanwhile");
}

TEST(TreeSafety, ALockedFileIsLeftExactlyAsItWasAndEndsTheTree) {
    for (const bool inTree : {false, true}) {
        test::TempDir dir;
        makeTree(dir);
        const std::string locked = inTree ? dir / "T/sub/b" : dir / "T/a";
        ::chmod(locked.c_str(), 0440);  // its read-only attribute stays too
        const int holder = ::open(locked.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        TShredder s;
        EXPECT_EQ(s.ShredItem(inTree ? dir / "T" : locked, false, true, false),
                  ShredResult::failure);
        ::close(holder);
        EXPECT_EQ(s.lastError().path, locked);
        EXPECT_EQ(s.lastError().code, std::errc::device_or_resource_busy);
        // In a tree the files met before it are gone; it and the folders stay.
        EXPECT_EQ(filesUnder(dir.path()), inTree ? "T/sub/b out/x" : "T/a T/sub/b out/x");
        EXPECT_EQ(readText(locked), inTree ? kB : kA);
        struct stat st {};
        ::stat(locked.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0440u);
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
        << s.lastError().action << " " << s.lastError().code.message();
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
    EXPECT_EQ(s.lastError().path, dir / "d/sub/data");
    EXPECT_EQ(s.lastError().action, "not overwritten, so not removed");
    // Checked whole before anything was renamed: every name stays.
    EXPECT_EQ(filesUnder(dir.path()), "d/empty d/sub/data");
    EXPECT_EQ(readText(dir / "d/sub/data"), "never overwritten");
}

TEST(TreeSafety, AFileThatGrowsWhileItIsOverwrittenStays) {
    test::TempDir dir;
    test::writeFile(dir / "log", kA);
    TShredder s;
    s.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t,
                                        std::int32_t) {
        // More than the slack of its last block, which the pass covers.
        const std::string more = std::string(8192, '+') + "appended meanwhile";
        const int fd = ::open((dir / "log").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GT(::write(fd, more.data(), more.size()), 0);
        ::close(fd);
    };
    EXPECT_EQ(s.ShredItem(dir / "log", false, true, false), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "grew while being overwritten, left in place");
    EXPECT_TRUE(readText(dir / "log").ends_with("appended meanwhile"));
}

TEST(TreeSafety, AnAncestorSwappedForALinkBetweenTheTwoWalksLeadsNowhere) {
    test::TempDir dir;
    test::makeDir(dir / "gp/parent/T/sub");
    test::writeFile(dir / "gp/parent/T/f", "mine");
    // Elsewhere, a tree of the same shape that must not be touched.
    test::makeDir(dir / "other/parent/T/emptyonly");
    test::writeFile(dir / "other/parent/T/empty", "");
    test::makeSymlink(dir / "out", dir / "other/parent/T/alink");
    const std::string before = filesUnder(dir / "other");
    // The folder holding the tree is opened by its path at the start, by the
    // file walk (set up, then reset) and by the folder walk: swap it at the
    // last of these.
    const std::string parent = *platform::Os::standard().resolveItemPath(dir / "gp/parent");
    platform::FaultOs faults([&, seen = 0](Call call, std::string_view name) mutable {
        if (call == Call::openFolder && name == parent && ++seen == 4) {
            ::rename((dir / "gp").c_str(), (dir / "gp.real").c_str());
            ::symlink((dir / "other").c_str(), (dir / "gp").c_str());
        }
        return std::error_code();
    });
    TShredder s(faults);
    EXPECT_EQ(s.ShredItem(dir / "gp/parent/T", false, true, false), ShredResult::failure);
    EXPECT_EQ(s.lastError().code.value(), ESTALE);
    EXPECT_EQ(filesUnder(dir / "other"), before);
    EXPECT_EQ(test::listNames(dir / "other/parent/T"),
              (std::vector<std::string>{"alink", "empty", "emptyonly"}));
}

TEST(TreeSafety, ATrailingSeparatorAsksForAFolder) {
    test::TempDir dir;
    test::makeDir(dir / "real");
    test::writeFile(dir / "real/f", "data behind the link");
    test::makeSymlink(dir / "real", dir / "ln");
    test::writeFile(dir / "plain", "plain");
    for (const char* item : {"ln/", "plain/"}) {
        TShredder s;
        EXPECT_EQ(s.ShredItem(dir / item, false, true, false), ShredResult::failure) << item;
        EXPECT_EQ(s.lastError().code, std::errc::not_a_directory) << item;
    }
    EXPECT_EQ(filesUnder(dir.path()), "plain real/f");
    EXPECT_TRUE(fs::is_symlink(dir / "ln"));
}

TEST(TreeSafety, AFailedCloseOfAKeptFileFailsIt) {
    test::TempDir dir;
    test::writeFile(dir / "f", "x");
    platform::FaultOs faults(platform::FaultOs::failCall(Call::closeFile, "", EIO));
    TShredder s(faults);
    EXPECT_EQ(s.OverwriteFile(dir / "f", false, true, nullptr, true), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "cannot close");
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "f"));
}

TEST(TreeSafety, OverwriteFileOnAFolderFailsAndTouchesNothing) {
    test::TempDir dir;
    makeTree(dir);
    TShredder s;
    EXPECT_EQ(s.OverwriteFile(dir / "T", false, true, nullptr, false), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "is a folder");
    EXPECT_EQ(s.lastError().code, std::errc::is_a_directory);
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
    s.IntPasses = 2;
    // What the first pass left, seen as the second starts: the whole cluster.
    std::vector<std::vector<std::uint8_t>> afterFirstPass;
    s.OnStartingFileOverwritePass = [&](TShredder&, const std::string& item, std::int32_t pass,
                                        std::int32_t) {
        if (pass == 2) {
            afterFirstPass.push_back(test::readFile(item));
        }
    };
    {
        test::ScopedChdir here(dir.path());
        EXPECT_EQ(s.OverwriteFile("one", false, true, nullptr, true), ShredResult::success);
        EXPECT_EQ(TShredder::GetClusterSize("one"), cluster);
    }
    EXPECT_EQ(s.OverwriteFile(dir / "two", false, true, nullptr, true), ShredResult::success);
    ASSERT_EQ(afterFirstPass.size(), 2u);
    EXPECT_EQ(afterFirstPass[0], std::vector<std::uint8_t>(cluster, 0));
    EXPECT_EQ(afterFirstPass[1], std::vector<std::uint8_t>(cluster, 0));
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
        EXPECT_EQ(s.lastError().action, "refusing to shred the root folder") << root;
        EXPECT_EQ(s.lastError().path, root);
    }
    ::usleep(100000);
    EXPECT_FALSE(platform::Os::standard().fileExists(marker));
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
        {"subfolder that cannot be searched", 0600, ShredResult::success, ""},
        {"unreadable subfolder", 0000, ShredResult::failure, "T/sub/b"},
    };
    for (const Row& r : rows) {
        test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        test::makeDir(dir / "T/sub");
        test::writeFile(dir / "T/a", kA);
        test::writeFile(dir / "T/sub/b", kB);
        if (test::runningAsRoot()) {
            ASSERT_EQ(
                test::run("chown -R " + std::to_string(test::kNobody) + " '" + dir.path() + "'"),
                0);
        }
        ::chmod((dir / "T/sub").c_str(), r.subMode);
        const int status = test::runUnprivileged([&] {
            TShredder s;
            const ShredResult result = s.ShredItem(dir / "T", false, true, false);
            if (result != r.result) {
                return 1;
            }
            const bool named = result == ShredResult::success ||
                               (s.lastError().path == dir / "T/sub" &&
                                s.lastError().code == std::errc::permission_denied);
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
