#include "sys/FileAttributes.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

TEST(Attributes, MapTheEntryItself) {
    platform::Os& os = platform::Os::standard();
    test::TempDir dir;
    test::writeFile(dir / "plain", "x");
    test::writeFile(dir / ".hidden", "x");
    test::writeFile(dir / "ro", "x");
    ::chmod((dir / "ro").c_str(), 0444);
    test::makeDir(dir / "sub");
    test::makeSymlink(dir / "sub", dir / "link");
    EXPECT_EQ(getFileAttributes(dir / "plain"), attr::kNormal);
    EXPECT_EQ(getFileAttributes(dir / ".hidden"), attr::kHidden);
    EXPECT_EQ(getFileAttributes(dir / "ro"), attr::kReadOnly);
    EXPECT_EQ(getFileAttributes(dir / "sub"), attr::kDirectory);
    EXPECT_EQ(getFileAttributes(dir / "sub/"), attr::kDirectory);
    // A link to a folder is no folder: it is an entry never to be followed.
    EXPECT_EQ(getFileAttributes(dir / "link"), attr::kReparsePoint);
    EXPECT_EQ(getFileAttributes(dir / "link/"), attr::kReparsePoint);
    EXPECT_FALSE(os.directoryExists(dir / "link/"));
    EXPECT_EQ(getFileAttributes(dir / "missing"), attr::kInvalid);
    EXPECT_EQ(getFileAttributes(""), attr::kInvalid);

    EXPECT_TRUE(os.fileExists(dir / "plain"));
    EXPECT_TRUE(os.fileExists(dir / "link"));
    EXPECT_FALSE(os.fileExists(dir / "sub"));
    EXPECT_FALSE(os.fileExists(dir / "missing"));
    EXPECT_TRUE(os.directoryExists(dir / "sub"));
    EXPECT_FALSE(os.directoryExists(dir / "link"));
}

TEST(Attributes, ClearingReadOnlyAddsTheOwnerWriteBitAndNeverTouchesALinkTarget) {
    test::TempDir dir;
    test::writeFile(dir / "ro", "x");
    ::chmod((dir / "ro").c_str(), 0444);
    EXPECT_FALSE(setFileAttributes(dir / "ro", attr::kNormal));
    struct stat st {};
    ::stat((dir / "ro").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(setFileAttributes(dir / "ro", attr::kReadOnly));
    ::stat((dir / "ro").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    test::writeFile(dir / "target", "x");
    ::chmod((dir / "target").c_str(), 0444);
    test::makeSymlink(dir / "target", dir / "link");
    EXPECT_FALSE(setFileAttributes(dir / "link", attr::kNormal));
    ::stat((dir / "target").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(setFileAttributes(dir / "missing", attr::kNormal));
}

TEST(Folder, MarksAMountPointSoThatWalksNeverEnterIt) {
    test::TempDir dir;
    test::makeDir(dir / "inner");
    test::ScratchMount mount(test::ScratchMount::Kind::tmpfs, 1 << 20);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.reason();
    }
    // Bind the scratch file system below the folder being listed.
    ASSERT_EQ(::mount(mount.mountPoint().c_str(), (dir / "inner").c_str(), nullptr, MS_BIND,
                      nullptr), 0);
    platform::Folder top;
    ASSERT_FALSE(platform::Os::standard().openFolder(dir.path(), top));
    std::vector<platform::DirEntry> entries;
    ASSERT_FALSE(top.list(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].info.mountRoot);
    EXPECT_EQ(attributesOf(entries[0].info, "inner"), attr::kDirectory | attr::kReparsePoint);
    {
        platform::Folder inner;
        EXPECT_EQ(top.openAt("inner", inner), std::errc::cross_device_link);
        EXPECT_FALSE(top.openAt("inner", inner, nullptr, platform::OtherFileSystem::allowed));  // a start folder may be one
    }
    // Closed first: an open folder would keep the bind mount busy, and it
    // would outlive the test.
    EXPECT_EQ(::umount((dir / "inner").c_str()), 0);
}

}  // namespace
}  // namespace nirvok
