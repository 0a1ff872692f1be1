// The free-space wipe on small file systems of its own.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "sys/platform/Platform.h"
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

// Records the path and size of every fill file as its overwrite starts.
struct FillLog {
    std::vector<std::pair<std::string, std::int64_t>> files;
    void attach(TShredder& s) {
        s.OnStartingFileOverwritePass = [this](TShredder&, const std::string& item, std::int32_t pass,
                                               std::int32_t) {
            if (pass == 1) {
                const auto info = platform::entryInfo(item);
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
    const auto freeBefore = platform::freeBytesAvailable(mnt.mountPoint());
    ASSERT_EQ(freeBefore, static_cast<std::uint64_t>(freeSpace));
    test::RecordingFrontEnd fe;
    TShredder s;
    FillLog log;
    log.attach(s);
    ResetRandomIntForTesting();  // as in a fresh process
    ASSERT_EQ(s.ShredFreeSpace(mnt.mountPoint(), false), ShredResult::success);

    // 20 MiB free: files of 5 MiB; 200 MiB free: files of 20 MiB. The last
    // one takes what is left, here exactly one more.
    const std::int64_t fill = freeSpace == 20 * MiB ? 5 * MiB : 20 * MiB;
    EXPECT_EQ(log.sizes(), std::vector<std::int64_t>(static_cast<std::size_t>(freeSpace / fill), fill));
    ASSERT_FALSE(log.files.empty());
    EXPECT_EQ(log.files[0].first, mnt.mountPoint() + "/~QRWfree0.tmp/~QRWtmp.1");
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{"kept"});
    EXPECT_EQ(platform::freeBytesAvailable(mnt.mountPoint()), freeBefore);
    ASSERT_EQ(fe.views.size(), static_cast<std::size_t>(1 + log.files.size()));
    EXPECT_EQ(fe.views[0]->captions.back(),
              "Очистка свободного места на диске " + mnt.mountPoint() + ":");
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
    ASSERT_EQ(log.files.size(), 1u);
    EXPECT_EQ(platform::namePart(log.files[0].first), "~QRWtmp.1");
    EXPECT_EQ(log.files[0].second, 20 * MiB);
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
}

TEST(ShredFreeSpace, CancelAfterTheSecondFillFileLeavesNothing) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 40 * MiB);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    test::RecordingFrontEnd fe;
    TShredder s;
    FillLog log;
    log.attach(s);
    s.OnCheckForUserCancel = [&](TShredder&, bool& cancel) { cancel = cancel || log.files.size() >= 2; };
    EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), false), ShredResult::cancelled);
    EXPECT_EQ(log.files.size(), 2u);
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
    EXPECT_EQ(platform::freeBytesAvailable(mnt.mountPoint()), std::uint64_t(40 * MiB));
    EXPECT_EQ(Screen().Cursor(), TCursor::crDefault);

    // The wipe's window cancels as well.
    fe.onPump = [&] {
        if (!fe.views.empty() && log.files.size() >= 1) {
            fe.views[0]->pressCancel();
        }
    };
    s.OnCheckForUserCancel = nullptr;
    log.files.clear();
    EXPECT_EQ(s.ShredFreeSpace(mnt.mountPoint(), false), ShredResult::cancelled);
    EXPECT_EQ(test::listNames(mnt.mountPoint()), std::vector<std::string>{});
}

TEST(ShredFreeSpace, BadVolumesAndSettingsAnswerMinusOneAtOnce) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    TShredder s;
    for (const std::string& volume : {dir / "missing", dir / "file", std::string()}) {
        s.ClearLastError();
        EXPECT_EQ(s.ShredFreeSpace(volume, true), ShredResult::failure) << volume;
        EXPECT_FALSE(s.LastError().empty()) << volume;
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
    EXPECT_EQ(s.LastError().code, std::errc::read_only_file_system);
}

TEST(ShredFreeSpace, RemovesWhatAKilledWipeLeftButNotALiveOnesFolder) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 16 * MiB);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    const std::string dead = mnt.mountPoint() + "/~QRWfree4711.tmp";
    const std::string live = mnt.mountPoint() + "/~QRWfree12.tmp";
    test::makeDir(dead);
    test::makeDir(live);
    test::writeFile(dead + "/~QRWtmp.1", std::string(MiB, 0));
    test::writeFile(live + "/~QRWtmp.1", "in use");
    test::makeDir(mnt.mountPoint() + "/~QRWfreeX.tmp");  // not a name of ours
    platform::Folder lock;
    ASSERT_FALSE(platform::Folder::open(live, lock));
    ASSERT_FALSE(lock.lock());
    TShredder s;
    ASSERT_EQ(s.ShredFreeSpace(mnt.mountPoint(), true), ShredResult::success);
    EXPECT_EQ(test::listNames(mnt.mountPoint()),
              (std::vector<std::string>{"~QRWfree12.tmp", "~QRWfreeX.tmp"}));
    EXPECT_EQ(test::listNames(live), std::vector<std::string>{"~QRWtmp.1"});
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

TEST(Forensic, AWipeLeavesNoCopyOfADeletedFile) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 64 * MiB);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string marker = "NIRVOK-FREE-SPACE-MARKER-93c4";
    std::string content;
    while (content.size() < 3 * MiB) {
        content += marker;
    }
    const std::string path = fs.mountPoint() + "/deleted.bin";
    test::writeFile(path, content);
    ::sync();
    ASSERT_EQ(::unlink(path.c_str()), 0);  // a plain deletion leaves the data
    ::sync();
    ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), marker));
    const auto freeBefore = platform::freeBytesAvailable(fs.mountPoint());
    TShredder s;
    ASSERT_EQ(s.ShredFreeSpace(fs.mountPoint(), true), ShredResult::success) << s.LastError().action;
    ::sync();
    const auto freeAfter = platform::freeBytesAvailable(fs.mountPoint());
    ASSERT_TRUE(freeBefore && freeAfter);
    EXPECT_LE(*freeBefore - std::min(*freeBefore, *freeAfter), 16u * 4096) << "blocks not given back";
    EXPECT_EQ(test::listNames(fs.mountPoint()), std::vector<std::string>{"lost+found"});
    ASSERT_TRUE(fs.unmount());
    EXPECT_FALSE(test::containsBytes(test::readFile(fs.image()), marker));
}

}  // namespace
}  // namespace nirvok
