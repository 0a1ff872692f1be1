// The free-space wipe on small file systems of its own.
#include <linux/capability.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "sys/platform/FaultOs.h"
#include "sys/platform/Os.h"
#include "tests/support/RecordingFrontEnd.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

constexpr std::int64_t MiB = 1048576;

TEST(FillFileSize, TableOfSizes) {
    const struct {
        std::int64_t freeSpace;
        bool smart;
        std::int64_t expected;
    } cases[] = {
        {20 * MiB, true, 5242880},       {200 * MiB, true, 20 * MiB},
        {10240 * MiB, true, 52428800},   {50 * MiB, true, 5242880},
        {0, true, 5242880},              {200 * MiB, false, 52428800},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TShredder::FillFileSize(c.freeSpace, c.smart, 52428800), c.expected)
            << c.freeSpace;
    }
    EXPECT_EQ(TShredder::FreeSpaceFileName("/mnt/~QRWfree42.tmp", 1), "/mnt/~QRWfree42.tmp/~QRWtmp.1");
}

// True for "~QRWfree" + digits + ".tmp", the name a wipe gives its folder.
bool isWipeFolder(const std::string& name) {
    const std::string prefix = "~QRWfree";
    const std::string suffix = ".tmp";
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Records the path and size of every fill file as its overwrite starts.
struct FillLog {
    std::vector<std::pair<std::string, std::int64_t>> files;
    void attach(TShredder& s) {
        s.OnStartingFileOverwritePass = [this](TShredder&, const std::string& item, std::int32_t pass,
                                               std::int32_t) {
            if (pass == 1) {
                const auto info = platform::Os::standard().entryInfo(item);
                files.emplace_back(item, info ? static_cast<std::int64_t>(info->size) : -1);
            }
        };
    }
    std::vector<std::int64_t> sizes() const {
        std::vector<std::int64_t> out;
        for (const auto& f : files) {
            out.push_back(f.second);
        }
        return out;
    }
};

class WipeOnTmpfs : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(WipeOnTmpfs, FillsWithFilesOfATenthAndLeavesNothing) {
    const std::int64_t freeSpace = GetParam();
    // One page more, for the user's file that must stay.
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs,
                           static_cast<std::uint64_t>(freeSpace + 4096));
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    test::writeFile(mnt.mountPoint() + "/kept", "a file of the user's");
    const auto freeBefore = platform::Os::standard().freeBytesAvailable(mnt.mountPoint());
    ASSERT_EQ(freeBefore, static_cast<std::uint64_t>(freeSpace));
    test::RecordingFrontEnd fe;
    TShredder s;
    FillLog log;
    log.attach(s);
    resetRandomIntForTesting();  // as in a fresh process
    ASSERT_EQ(s.ShredFreeSpace(mnt.mountPoint(), false), ShredResult::success);

    // 20 MiB free: files of 5 MiB; 200 MiB free: files of 20 MiB. The last
    // one takes what is left, here one more less the page of the wipe's
    // marker file; one that takes nothing then ends the fill.
    const std::int64_t fill = freeSpace == 20 * MiB ? 5 * MiB : 20 * MiB;
    std::vector<std::int64_t> expected(static_cast<std::size_t>(freeSpace / fill), fill);
    expected.back() -= 4096;
    expected.push_back(0);
    EXPECT_EQ(log.sizes(), expected);
    EXPECT_EQ(s.lastFreeSpaceReport().unreachedBytes, 0u);  // tmpfs keeps nothing back
    ASSERT_FALSE(log.files.empty());
    EXPECT_TRUE(isWipeFolder(platform::namePart(
        platform::stripTrailingSeparator(platform::folderPart(log.files[0].first)))))
        << log.files[0].first;
    EXPECT_EQ(platform::namePart(log.files[0].first), "~QRWtmp.1");
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"kept"});
    EXPECT_EQ(platform::Os::standard().freeBytesAvailable(mnt.mountPoint()), freeBefore);
    ASSERT_EQ(fe.views.size(), static_cast<std::size_t>(1 + log.files.size()));
    EXPECT_EQ(fe.views[0]->captions.back(),
              "Wiping the free space of " + mnt.mountPoint());
    EXPECT_TRUE(fe.views[0]->shown);
    EXPECT_FALSE(fe.views[1]->shown);  // the overwrites keep their windows hidden
    EXPECT_EQ(fe.cursors, (std::vector<TCursor>{TCursor::crAppStart, TCursor::crDefault}));
}

INSTANTIATE_TEST_SUITE_P(FreeSpace, WipeOnTmpfs, ::testing::Values(20 * MiB, 200 * MiB),
                         [](const auto& p) { return std::to_string(p.param / MiB) + "MiB"; });

TEST(ShredFreeSpace, LessRoomThanOneFillFileMakesExactlyOne) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 20 * MiB);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    TShredder s;
    s.IntFreeSpcSmartFileSize = false;  // 50 MiB fill files on 20 MiB
    s.IntMethod = TShredMethod::smZeros;
    FillLog log;
    log.attach(s);
    ASSERT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::success);
    // One takes it all (less the marker's page), the next takes nothing.
    ASSERT_EQ(log.files.size(), 2u);
    EXPECT_EQ(platform::namePart(log.files[0].first), "~QRWtmp.1");
    EXPECT_EQ(log.sizes(), (std::vector<std::int64_t>{20 * MiB - 4096, 0}));
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
}

// A wipe of a 40 MiB tmpfs whose fill files are logged, and what every wipe
// that ends early must leave: nothing of its own, all the space given back,
// the cursor as it was.
struct FortyMiBWipe {
    test::ScratchMount mnt{test::ScratchMount::Kind::tmpfs, 40 * MiB};
    test::RecordingFrontEnd fe;
    TShredder s;
    FillLog log;
    FortyMiBWipe() { log.attach(s); }
    void expectNothingLeft() const {
        EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
        EXPECT_EQ(platform::Os::standard().freeBytesAvailable(mnt.mountPoint()), std::uint64_t(40 * MiB));
        EXPECT_EQ(Screen().Cursor(), TCursor::crDefault);
    }
};

TEST(ShredFreeSpace, CancelAfterTheSecondFillFileLeavesNothing) {
    FortyMiBWipe w;
    if (!w.mnt.ok()) {
        GTEST_SKIP() << w.mnt.reason();
    }
    auto& [mnt, fe, s, log] = w;
    s.OnCheckForUserCancel = [&](TShredder&, bool& cancel) { cancel = cancel || log.files.size() >= 2; };
    EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), false), ShredResult::cancelled);
    EXPECT_EQ(log.files.size(), 2u);
    w.expectNothingLeft();

    // The wipe's window cancels as well: the first window this wipe opens.
    const std::size_t wipeWindow = fe.views.size();
    fe.onPump = [&] {
        if (fe.views.size() > wipeWindow && log.files.size() >= 1) {
            fe.views[wipeWindow]->pressCancel();
        }
    };
    s.OnCheckForUserCancel = nullptr;
    log.files.clear();
    EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), false), ShredResult::cancelled);
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
}

// Anything but the cancel raised during a wipe (here by the cancel poll
// itself) fails it with the exception's text; its fill files and folder go
// all the same.
TEST(ShredFreeSpace, AnExceptionOtherThanTheCancelFailsTheWipeAndLeavesNothing) {
    FortyMiBWipe w;
    if (!w.mnt.ok()) {
        GTEST_SKIP() << w.mnt.reason();
    }
    auto& [mnt, fe, s, log] = w;
    s.OnCheckForUserCancel = [&](TShredder&, bool&) {
        if (log.files.size() >= 2) {
            throw std::runtime_error("the poll broke");
        }
    };
    EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), false), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "the poll broke");
    EXPECT_EQ(log.files.size(), 2u);
    w.expectNothingLeft();
}

// Every wipe draws its folder's name afresh, also in a fresh process, where
// the pass data's generator always starts the same: no one can make the
// folder a wipe will want before it does.
TEST(ShredFreeSpace, EveryWipeDrawsAFolderNameNoOneCanForetell) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 8 * MiB);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    std::vector<std::string> names;
    platform::FaultOs faults([&](platform::Call call, std::string_view name) {
        if (call == platform::Call::makeFolder) {
            names.emplace_back(name);
        }
        return std::error_code();
    });
    for (int wipe = 0; wipe < 2; ++wipe) {
        resetRandomIntForTesting();  // as in a fresh process
        TShredder s(faults);
        s.IntMethod = TShredMethod::smZeros;
        ASSERT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::success);
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(isWipeFolder(names[0])) << names[0];
    EXPECT_TRUE(isWipeFolder(names[1])) << names[1];
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
}

TEST(ShredFreeSpace, BadVolumesAndSettingsAnswerMinusOneAtOnce) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    TShredder s;
    for (const std::string& volume : {dir / "missing", dir / "file", std::string()}) {
        s.clearLastError();
        EXPECT_EQ(s.ShredFreeSpace(volume, true), ShredResult::failure) << volume;
        EXPECT_FALSE(s.lastError().empty()) << volume;
    }
    s.IntFreeSpcFileSize = 0;
    EXPECT_EQ(s.ShredFreeSpace(dir.path(), true), ShredResult::failure);
    s.IntFreeSpcFileSize = 52428800;
    s.IntFreeSpcFileCreationBlkSize = -1;
    EXPECT_EQ(s.ShredFreeSpace(dir.path(), true), ShredResult::failure);
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"file"});
}

TEST(ShredFreeSpace, ReadOnlyMountAnswersMinusOne) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 8 * MiB);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    ASSERT_EQ(::mount(nullptr, mnt.mountPoint().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    TShredder s;
    EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::failure);
    EXPECT_EQ(s.lastError().code, std::errc::read_only_file_system);
}

// A folder as a wipe leaves it: the marker and fill files under `names`.
void makeWipeFolder(const std::string& folder, const std::vector<std::string>& names) {
    test::makeDir(folder);
    ::chmod(folder.c_str(), 0700);
    test::writeFile(folder + "/.nirvok-free-space",
                    "Nirvok free-space wipe: fill files only, destroyed when the wipe ends.\n");
    for (const std::string& name : names) {
        test::writeFile(folder + "/" + name, std::string(64 * 1024, 0));
    }
}

TEST(ShredFreeSpace, DestroysOnlyFoldersThatAreCertainlyAKilledWipes) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 16 * MiB);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    const std::string top = mnt.mountPoint() + "/";
    const std::string aaa = std::string(245, 'a') + ".aaa";
    // Killed while filling, and killed while destroying its folder (the
    // folder and some fill files already renamed).
    makeWipeFolder(top + "~QRWfree4711.tmp", {"~QRWtmp.1", "~QRWtmp.2"});
    makeWipeFolder(top + "a", {"~QRWtmp.3", "QZXWVUT.K", aaa, "b"});
    // A live wipe's folder, locked.
    makeWipeFolder(top + "~QRWfree12.tmp", {"~QRWtmp.1"});
    platform::Folder live;
    ASSERT_FALSE(platform::Os::standard().openFolder(top + "~QRWfree12.tmp", live));
    ASSERT_FALSE(live.lock());
    // Look-alikes: a user's folder of that name, a marked folder holding a
    // file of the user's, one holding a subfolder, one of another owner.
    test::makeDir(top + "~QRWfree7.tmp");
    test::writeFile(top + "~QRWfree7.tmp/~QRWtmp.1", "the user's own");
    makeWipeFolder(top + "~QRWfree8.tmp", {"~QRWtmp.1", "notes.txt"});
    makeWipeFolder(top + "~QRWfree9.tmp", {"~QRWtmp.1"});
    test::makeDir(top + "~QRWfree9.tmp/sub");
    makeWipeFolder(top + "~QRWfree10.tmp", {"~QRWtmp.1"});
    ASSERT_EQ(::chown((top + "~QRWfree10.tmp").c_str(), test::kNobody, test::kNobody), 0);
    test::makeDir(top + "b");  // a plain folder of the user's
    // A marked folder others may write to, and one whose fill file has a
    // second name outside it: neither is certainly a wipe's.
    makeWipeFolder(top + "~QRWfree11.tmp", {"~QRWtmp.1"});
    ::chmod((top + "~QRWfree11.tmp").c_str(), 0777);
    makeWipeFolder(top + "~QRWfree13.tmp", {});
    test::writeFile(top + "precious", "the user's data");
    ASSERT_EQ(::link((top + "precious").c_str(), (top + "~QRWfree13.tmp/~QRWtmp.1").c_str()), 0);
    // A user's folder made under the name the wipe drew just before the
    // wipe makes its own: the wipe draws another and leaves it alone.
    std::string claimed;
    platform::FaultOs faults([&](platform::Call call, std::string_view name) {
        if (call == platform::Call::makeFolder && claimed.empty()) {
            claimed = std::string(name);
            test::makeDir(top + claimed);
        }
        return std::error_code();
    });

    TShredder s(faults);
    s.IntMethod = TShredMethod::smZeros;
    ASSERT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::success)
        << s.lastError().action << " " << s.lastError().code.message();
    std::vector<std::string> left{"b",              "precious",       claimed,
                                  "~QRWfree10.tmp", "~QRWfree11.tmp", "~QRWfree12.tmp",
                                  "~QRWfree13.tmp", "~QRWfree7.tmp",  "~QRWfree8.tmp",
                                  "~QRWfree9.tmp"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(test::listNames(mnt.mountPoint()), left);
    EXPECT_EQ(test::listNames(top + claimed), std::vector<std::string>{});
    EXPECT_EQ(test::readFile(top + "~QRWfree7.tmp/~QRWtmp.1").size(), 14u);
    EXPECT_EQ(test::readFile(top + "precious").size(), 15u);
    std::vector<std::string> said = s.lastFreeSpaceReport().foreignFolders;
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{top + "~QRWfree10.tmp", top + "~QRWfree11.tmp",
                                              top + "~QRWfree13.tmp", top + "~QRWfree7.tmp",
                                              top + "~QRWfree8.tmp", top + "~QRWfree9.tmp"}));
}

// A wipe killed at a call of the OS layer (SIGKILL, in a child process) is
// cleaned up completely by the next one.
TEST(ShredFreeSpace, AWipeKilledWhileFillingOrDestroyingIsCleanedUpByTheNext) {
    const struct {
        const char* when;
        platform::Call call;
        int nth;
    } cases[] = {
        {"while filling", platform::Call::createFile, 3},
        {"while destroying its folder", platform::Call::unlink, 3},
    };
    for (const auto& c : cases) {
        test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 24 * MiB);
        if (!mnt.ok()) {
            GTEST_SKIP() << mnt.reason();
        }
        const auto freeBefore = platform::Os::standard().freeBytesAvailable(mnt.mountPoint());
        const pid_t pid = ::fork();
        if (pid == 0) {
            platform::FaultOs faults([&c, seen = 0](platform::Call call, std::string_view) mutable {
                if (call == c.call && ++seen == c.nth) {
                    ::raise(SIGKILL);
                }
                return std::error_code();
            });
            TShredder s(faults);
            s.IntMethod = TShredMethod::smZeros;
            (void)s.ShredFreeSpace(mnt.mountPoint(), true);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.when;
        ASSERT_EQ(test::listNames(mnt.mountPoint()).size(), 1u) << c.when;  // its folder stays
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::success) << c.when;
        EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{}) << c.when;
        EXPECT_EQ(platform::Os::standard().freeBytesAvailable(mnt.mountPoint()), freeBefore) << c.when;
        EXPECT_TRUE(s.lastFreeSpaceReport().foreignFolders.empty()) << c.when;
    }
}

// Faults during a wipe, staged through the OS layer: what the user is told,
// and that the next wipe leaves nothing.
TEST(ShredFreeSpace, FaultsFailTheWipeAndTheNextOneCleansUp) {
    const struct {
        const char* what;
        std::function<platform::FaultHook(const std::string& top)> hook;
        const char* action;
    } cases[] = {
        // Writes: the marker, fill file 1 made, then overwritten, file 2 made.
        {"EIO while a fill file is overwritten",
         [](const std::string&) { return platform::FaultOs::failCall(platform::Call::write, "", EIO, 3); },
         "cannot write"},
        {"EIO while a fill file is made",
         [](const std::string&) { return platform::FaultOs::failCall(platform::Call::write, "", EIO, 4); },
         "cannot write a fill file"},
        {"a fill file that cannot be deleted",
         [](const std::string&) { return platform::FaultOs::failCall(platform::Call::unlink, "", EIO); },
         "cannot delete"},
        // Its folder renamed away and a link to elsewhere put in its place:
        // the fill goes on through the folder's handle, never through the link.
        {"the wipe's folder swapped for a link while it fills",
         [](const std::string& top) -> platform::FaultHook {
             return [top, seen = 0, folder = std::string()](platform::Call call,
                                                            std::string_view name) mutable {
                 if (call == platform::Call::makeFolder) {
                     folder = top + "/" + std::string(name);
                 }
                 if (call == platform::Call::createFile && ++seen == 3) {
                     ::rename(folder.c_str(), (top + "/moved").c_str());
                     ::symlink((top + "/elsewhere").c_str(), folder.c_str());
                 }
                 return std::error_code();
             };
         },
         "cannot remove the temporary folder"},
    };
    for (const auto& c : cases) {
        test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 24 * MiB);
        if (!mnt.ok()) {
            GTEST_SKIP() << mnt.reason();
        }
        test::makeDir(mnt.mountPoint() + "/elsewhere");
        const auto freeBefore = platform::Os::standard().freeBytesAvailable(mnt.mountPoint());
        platform::FaultOs faults;
        TShredder s(faults);
        s.IntMethod = TShredMethod::smZeros;
        resetRandomIntForTesting();
        {
            faults.setHook(c.hook(mnt.mountPoint()));
            EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::failure) << c.what;
            faults.setHook({});
        }
        EXPECT_EQ(s.lastError().action, c.action) << c.what;
        EXPECT_EQ(test::listNames(mnt.mountPoint() + "/elsewhere"), std::vector<std::string>{})
            << c.what;
        for (const std::string& name : test::listNames(mnt.mountPoint())) {
            const auto info = platform::Os::standard().entryInfo(mnt.mountPoint() + "/" + name);
            if (info && info->type == platform::EntryType::symlink) {
                ::unlink((mnt.mountPoint() + "/" + name).c_str());  // the link
            }
        }
        TShredder next;
        next.IntMethod = TShredMethod::smZeros;
        EXPECT_EQ(next.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::success) << c.what;
        EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"elsewhere"})
            << c.what;
        EXPECT_EQ(platform::Os::standard().freeBytesAvailable(mnt.mountPoint()), freeBefore) << c.what;
    }
}

// No inode left for a fill file: nothing can be written, and the user is
// told why.
TEST(ShredFreeSpace, NoInodeForAFillFileIsSaid) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 64 * MiB, "-b 4096 -N 64");
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    for (int i = 0; platform::Os::standard().volumeSpace(fs.mountPoint())->freeFiles > 2; ++i) {
        test::writeFile(fs.mountPoint() + "/used" + std::to_string(i), "");
    }
    TShredder s;
    s.IntMethod = TShredMethod::smZeros;
    EXPECT_EQ(s.ShredFreeSpace(fs.mountPoint(), true), ShredResult::success);
    EXPECT_EQ(s.lastFreeSpaceReport().reason, FreeSpaceReport::Unreached::files);
    EXPECT_GT(s.lastFreeSpaceReport().unreachedBytes, std::uint64_t{50} * MiB);
}

// Root without CAP_SYS_RESOURCE on a file system whose reserve belongs to
// another user: statvfs counts space the file system will not give. The
// wipe ends after a few files and says what stayed out of reach.
TEST(ShredFreeSpace, SpaceThatIsCountedButNotGivenEndsTheFillAndIsReported) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 64 * MiB, "-b 4096",
                          "resuid=65534,resgid=65534");
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const auto before = platform::Os::standard().volumeSpace(fs.mountPoint());
    ASSERT_TRUE(before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!test::dropCapability(CAP_SYS_RESOURCE)) {
            ::_exit(3);
        }
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        int files = 0;
        s.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t,
                                            std::int32_t) { ++files; };
        const ShredResult r = s.ShredFreeSpace(fs.mountPoint(), true);
        const FreeSpaceReport& report = s.lastFreeSpaceReport();
        const std::uint64_t held = before->freeBytes - before->availableBytes;
        std::fprintf(stderr, "result %d, %d files, %llu unreached of %llu held back\n",
                     static_cast<int>(r), files,
                     static_cast<unsigned long long>(report.unreachedBytes),
                     static_cast<unsigned long long>(held));
        const bool ok = r == ShredResult::success && files <= 15 &&
                        report.unreachedBytes >= held - held / 8 &&
                        report.reason == FreeSpaceReport::Unreached::refused;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(test::listNames(fs.mountPoint()), std::vector<std::string>{"lost+found"});
}

// A user cannot write the blocks kept for root: the wipe says so.
TEST(ShredFreeSpace, AUsersWipeReportsTheReserveItCouldNotReach) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 64 * MiB);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    ::chmod(platform::folderPart(fs.mountPoint()).c_str(), 0755);
    ::chmod(fs.mountPoint().c_str(), 0777);
    const auto before = platform::Os::standard().volumeSpace(fs.mountPoint());
    ASSERT_TRUE(before);
    const int status = test::runUnprivileged([&] {
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        const ShredResult r = s.ShredFreeSpace(fs.mountPoint(), true);
        const FreeSpaceReport& report = s.lastFreeSpaceReport();
        const bool ok = r == ShredResult::success &&
                        report.reason == FreeSpaceReport::Unreached::reserved &&
                        report.unreachedBytes >= before->freeBytes - before->availableBytes;
        return ok ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::listNames(fs.mountPoint()), std::vector<std::string>{"lost+found"});
    EXPECT_EQ(platform::Os::standard().volumeSpace(fs.mountPoint()), before);
}

TEST(ShredFreeSpace, ExternalProgramOrItsErrorMessage) {
    test::TempDir dir;
    test::RecordingFrontEnd fe;
    TShredder s;
    s.FreeUseInt = false;
    s.ExtFreeSpaceExe = dir / "no-such-program %s";
    EXPECT_EQ(s.ShredFreeSpace(dir.path(), false), ShredResult::failure);
    ASSERT_EQ(fe.taskRequests.size(), 1u);
    EXPECT_EQ(fe.taskRequests[0].content, "Error running external (3rd party) free space shredder");
    EXPECT_EQ(fe.taskRequests[0].title, "Error");
    s.ExtFreeSpaceExe = "true %s";
    EXPECT_EQ(s.ShredFreeSpace(dir.path(), false), ShredResult::success);
    s.ExtFreeSpaceExe = "wipe %d";
    EXPECT_THROW(s.ShredFreeSpace(dir.path(), false), EFormatError);
}

// Deleted files' content and names, planted in the free space of a small
// ext4 with 1 KiB blocks, are gone from the raw image (outside the journal)
// after a root wipe. ext4 keeps back a share of its clusters for its own
// needs, which nothing but its metadata may take: here that reserve is set
// to 0, as it cannot be for a wipe of a disk in use, so that the test shows
// the fill reaching every block the file system will give.
TEST(Forensic, AWipeLeavesNoCopyOfADeletedFileNorOfItsName) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 64 * MiB, "-b 1024");
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string reserve =
        "/sys/fs/ext4/" + platform::namePart(fs.loopDevice()) + "/reserved_clusters";
    ASSERT_EQ(test::run("echo 0 > " + reserve), 0);
    const std::string marker = "NIRVOK-FREE-SPACE-MARKER-93c4";
    std::string content;
    while (content.size() < 3 * MiB) {
        content += marker;
    }
    test::writeFile(fs.mountPoint() + "/deleted.bin", content);
    std::vector<std::string> names;
    test::makeDir(fs.mountPoint() + "/gone");
    for (int i = 0; i < 200; ++i) {
        names.push_back("qzdeletedname" + std::to_string(i) + "xv");
        test::writeFile(fs.mountPoint() + "/gone/" + names.back(), "");
    }
    ::sync();
    ASSERT_EQ(test::run("rm -r '" + fs.mountPoint() + "/gone' '" + fs.mountPoint() + "/deleted.bin'"), 0);
    ::sync();
    const auto image = [&] { return test::readFile(fs.image()); };
    ASSERT_TRUE(test::containsBytes(image(), marker));
    ASSERT_TRUE(test::containsBytes(image(), names[0]));
    const auto freeBefore = platform::Os::standard().volumeSpace(fs.mountPoint());
    TShredder s;
    ASSERT_EQ(s.ShredFreeSpace(fs.mountPoint(), true), ShredResult::success) << s.lastError().action;
    EXPECT_EQ(s.lastFreeSpaceReport().unreachedBytes, 0u);
    ::sync();
    EXPECT_EQ(platform::Os::standard().volumeSpace(fs.mountPoint()), freeBefore) << "blocks not given back";
    EXPECT_EQ(test::listNames(fs.mountPoint()), std::vector<std::string>{"lost+found"});
    ASSERT_TRUE(fs.unmount());
    const auto scanned = test::imageWithoutJournal(fs.image(), 1024);
    EXPECT_FALSE(test::containsBytes(scanned, marker));
    for (const std::string& name : names) {
        EXPECT_FALSE(test::containsBytes(scanned, name)) << name;
    }
}

// How often `needle` occurs in `haystack`.
std::size_t countBytes(const std::vector<std::uint8_t>& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = haystack.begin();
         (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end();
         at += static_cast<std::ptrdiff_t>(needle.size())) {
        ++count;
    }
    return count;
}

// A folder of the user's that carries the wipe's marker and fill-file names
// cannot be told from a killed wipe's, and goes; what it held is overwritten
// first, also when the wipe is cancelled before it fills anything.
TEST(Forensic, ALookAlikeLeftoverIsOverwrittenBeforeItGoes) {
    for (const bool cancelled : {false, true}) {
        test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 * MiB);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string marker = "NIRVOK-LOOKALIKE-MARKER-5e0b";
        const std::string folder = fs.mountPoint() + "/~QRWfree4711.tmp";
        makeWipeFolder(folder, {});
        for (const char* name : {"~QRWtmp.1", "~QRWtmp.2", "QZXWVUT.K"}) {
            std::string content;
            while (content.size() < 2 * MiB) {
                content += marker;
            }
            test::writeFile(folder + "/" + name, content);
        }
        ::sync();
        const std::size_t planted = countBytes(test::readFile(fs.image()), marker);
        ASSERT_GT(planted, 0u);
        // Cancelled once its own folder is made, after the leftovers went.
        bool made = false;
        platform::FaultOs faults([&](platform::Call call, std::string_view) {
            made = made || call == platform::Call::makeFolder;
            return std::error_code();
        });
        TShredder s(faults);
        s.IntMethod = TShredMethod::smZeros;
        if (cancelled) {
            s.OnCheckForUserCancel = [&](TShredder&, bool& cancel) { cancel = cancel || made; };
        }
        EXPECT_EQ(s.ShredFreeSpace(fs.mountPoint(), true),
                  cancelled ? ShredResult::cancelled : ShredResult::success);
        EXPECT_EQ(test::listNames(fs.mountPoint()), std::vector<std::string>{"lost+found"});
        ASSERT_TRUE(fs.unmount());
        EXPECT_EQ(countBytes(test::imageWithoutJournal(fs.image(), 4096), marker), 0u)
            << "of " << planted << (cancelled ? ", the wipe cancelled" : "");
    }
}

// NTFS, exFAT and FAT disks, served by their FUSE drivers: NTFS and exFAT
// show every folder as 0777, and FAT32 through fusefat counts no blocks
// (statfs: 0 free of 0). The wipe works on each all the same, and what a
// deleted file held is gone from the image.
TEST(Forensic, AWipeOnNtfsExfatAndFatLeavesNoCopyOfADeletedFile) {
    using K = test::ScratchMount::Kind;
    // fusefat writes about 1 MB/s: its volumes are as small as FAT32 and
    // FAT16 allow.
    const struct {
        const char* what;
        K kind;
        std::int64_t size;
        const char* mkfs;
    } cases[] = {{"exFAT", K::exfat, 32 * MiB, ""},
                 {"NTFS", K::ntfs, 32 * MiB, ""},
                 {"FAT32", K::vfat, 34 * MiB, "-F 32 -s 1"},
                 {"FAT16", K::vfat, 12 * MiB, "-F 16"}};
    for (const auto& c : cases) {
        const std::string what = c.what;
        test::ScratchMount fs(c.kind, static_cast<std::uint64_t>(c.size), c.mkfs);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string marker = "NIRVOK-FUSE-FREE-SPACE-MARKER-7d21";
        std::string content;
        while (content.size() < MiB) {
            content += marker;
        }
        test::writeFile(fs.mountPoint() + "/deleted.bin", content);
        test::writeFile(fs.mountPoint() + "/kept.txt", "KEPT-CONTENT-OF-THE-USER-4f1a");
        ::sync();
        ASSERT_EQ(::unlink((fs.mountPoint() + "/deleted.bin").c_str()), 0);
        const std::vector<std::string> before = test::listNames(fs.mountPoint());
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        ASSERT_EQ(s.ShredFreeSpace(fs.mountPoint(), true), ShredResult::success)
            << what << ": " << s.lastError().action << " " << s.lastError().code.message();
        EXPECT_EQ(test::listNames(fs.mountPoint()), before) << what;
        ASSERT_TRUE(fs.unmount());
        const auto image = test::readFile(fs.image());
        EXPECT_EQ(countBytes(image, marker), 0u) << what;
        EXPECT_TRUE(test::containsBytes(image, "KEPT-CONTENT-OF-THE-USER-4f1a")) << what;
    }
}

// Where the file system keeps no modes, a folder is judged by its owner,
// its being new and the marker: leftovers of a killed wipe still go, what
// is not certainly one stays, and a refusal says its own reason.
TEST(ShredFreeSpace, OnAVolumeWithoutModesOnlyCertainLeftoversGo) {
    test::ScratchMount fs(test::ScratchMount::Kind::exfat, 32 * MiB);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string top = fs.mountPoint() + "/";
    makeWipeFolder(top + "~QRWfree4711.tmp", {"~QRWtmp.1", "~QRWtmp.2"});  // a killed wipe's
    test::makeDir(top + "~QRWfree7.tmp");  // no marker: the user's
    test::writeFile(top + "~QRWfree7.tmp/~QRWtmp.1", "the user's own");
    makeWipeFolder(top + "~QRWfree8.tmp", {"~QRWtmp.1", "notes.txt"});  // marked, with a user's file
    std::string planted;
    platform::FaultOs faults;
    TShredder s(faults);
    s.IntMethod = TShredMethod::smZeros;
    ASSERT_EQ(s.ShredFreeSpace(fs.mountPoint(), true), ShredResult::success)
        << s.lastError().action << " " << s.lastError().code.message();
    EXPECT_EQ(test::listNames(fs.mountPoint()), (std::vector<std::string>{"~QRWfree7.tmp", "~QRWfree8.tmp"}));
    EXPECT_EQ(test::readFile(top + "~QRWfree7.tmp/~QRWtmp.1").size(), 14u);
    std::vector<std::string> said = s.lastFreeSpaceReport().foreignFolders;
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{top + "~QRWfree7.tmp", top + "~QRWfree8.tmp"}));
    EXPECT_EQ(s.lastFreeSpaceReport().leftoversRemoved, std::vector<std::string>{top + "~QRWfree4711.tmp"});

    // Someone puts a file into the new folder before the wipe locks it: no
    // mode kept them out, so the folder is not the wipe's alone.
    faults.setHook([&](platform::Call call, std::string_view name) {
        if (call == platform::Call::makeFolder) {
            planted = top + std::string(name) + "/theirs";
        } else if (call == platform::Call::lockFolder && !planted.empty()) {
            test::writeFile(planted, "someone else's");
        }
        return std::error_code();
    });
    EXPECT_EQ(s.ShredFreeSpace(fs.mountPoint(), true), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "the new temporary folder is not empty");
    EXPECT_FALSE(s.lastError().code);
    EXPECT_EQ(test::readFile(planted).size(), 14u);
}

// Mounted with every entry given to another user: the wipe's new folder is
// not its own, and it says so instead of "Operation not permitted".
TEST(ShredFreeSpace, AVolumeThatGivesEveryEntryToAnotherUserIsRefusedWithItsReason) {
    test::ScratchMount fs(test::ScratchMount::Kind::exfat, 32 * MiB, "",
                          "uid=" + std::to_string(test::kNobody));
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    TShredder s;
    s.IntMethod = TShredMethod::smZeros;
    EXPECT_EQ(s.ShredFreeSpace(fs.mountPoint(), true), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "the new temporary folder belongs to another user");
    EXPECT_FALSE(s.lastError().code);
    EXPECT_EQ(test::listNames(fs.mountPoint()), std::vector<std::string>{});
}

// A file system that counts no blocks answers statfs with 0 free of 0: the
// wipe writes until it says no, and says there is no free space only when
// nothing could be written.
TEST(ShredFreeSpace, AFileSystemThatCountsNoBlocksIsFilledUntilItSaysNo) {
    for (const bool full : {false, true}) {
        test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 24 * MiB);
        if (!mnt.ok()) {
            GTEST_SKIP() << mnt.reason();
        }
        if (full) {
            test::run("dd if=/dev/zero of='" + mnt.mountPoint() + "/all' bs=1M </dev/null 2>/dev/null");
        }
        const auto freeBefore = platform::Os::standard().volumeSpace(mnt.mountPoint());
        platform::FaultOs faults;
        faults.setVolumeSpaceEdit([](platform::VolumeSpace& space) {
            space.freeBytes = space.availableBytes = space.totalBytes = 0;
        });
        TShredder s(faults);
        s.IntMethod = TShredMethod::smZeros;
        FillLog log;
        log.attach(s);
        if (full) {
            EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::failure);
            EXPECT_EQ(s.lastError().action, "no free space to wipe");
            EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"all"});
            continue;
        }
        ASSERT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::success)
            << s.lastError().action << " " << s.lastError().code.message();
        // Files of the largest size until one is cut short by the full file
        // system (here the first, less the marker's page), then one that
        // takes nothing.
        EXPECT_EQ(log.sizes(), (std::vector<std::int64_t>{24 * MiB - 4096, 0}));
        EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
        EXPECT_EQ(platform::Os::standard().volumeSpace(mnt.mountPoint()), freeBefore);
    }
}

}  // namespace
}  // namespace nirvok
