// After a shred, the raw image of a real ext4 file system holds no copy of
// the content and, outside the journal, none of the names.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>


#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string markerContent(const std::string& marker, std::size_t size) {
    std::string s;
    while (s.size() < size) {
        s += marker;
    }
    return s;
}

TEST(Forensic, AShreddedFileLeavesNoCopyOfItsContent) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string marker = "NIRVOK-FILE-MARKER-7d1f";
    const std::string path = fs.mountPoint() + "/secret.bin";
    test::writeFile(path, markerContent(marker, 300 * 1024 + 17));
    ::sync();
    ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), marker));
    TShredder s;
    ASSERT_EQ(s.ShredItem(path, false, true, false), ShredResult::success);
    ASSERT_TRUE(fs.unmount());
    EXPECT_FALSE(test::containsBytes(test::readFile(fs.image()), marker));
}

TEST(Forensic, AShreddedTreeLeavesNeitherContentNorNames) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string root = fs.mountPoint() + "/Tree";
    std::vector<std::string> names;
    for (int d = 0; d < 3; ++d) {
        const std::string folderName = "qzfolder" + std::to_string(d) + "xv";
        const std::string folder = root + "/" + folderName + (d == 2 ? "/.qzhidden" : "");
        test::makeDir(folder);
        names.push_back(folderName);
        for (int f = 0; f < 20; ++f) {
            const std::string name = "qzname" + std::to_string(d) + "_" + std::to_string(f) + "xv.txt";
            test::writeFile(folder + "/" + name, markerContent("NIRVOK-TREE-MARKER-" + name, 9000));
            names.push_back(name);
        }
    }
    ::sync();
    ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), "NIRVOK-TREE-MARKER-"));
    ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), names.back()));
    TShredder s;
    ASSERT_EQ(s.ShredItem(root, false, true, false), ShredResult::success);
    ASSERT_TRUE(fs.unmount());
    const Bytes image = test::imageWithoutJournal(fs.image(), 4096);
    EXPECT_FALSE(test::containsBytes(image, "NIRVOK-TREE-MARKER-"));
    for (const auto& name : names) {
        EXPECT_FALSE(test::containsBytes(image, name)) << name;
    }
}

TEST(Forensic, AChainDeeperThanPathMaxIsOverwrittenAndALockedFileIsKeptWhole) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string deep = fs.mountPoint() + "/Deep";
    const std::string deepMarker = "NIRVOK-DEEP-MARKER-5a2c";
    test::makeDir(deep);
    (void)test::makeDeepChain(deep, 20, 250, "bottom.bin", markerContent(deepMarker, 40000));
    const std::string locked = fs.mountPoint() + "/locked.bin";
    const std::string lockedMarker = "NIRVOK-LOCKED-MARKER-91be";
    const std::string lockedContent = markerContent(lockedMarker, 40000);
    test::writeFile(locked, lockedContent);
    ::sync();
    ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), deepMarker));

    TShredder s;
    EXPECT_EQ(s.ShredItem(deep, false, true, false), ShredResult::success);
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(s.ShredItem(locked, false, true, false), ShredResult::failure);
    ::close(holder);
    EXPECT_EQ(test::readFile(locked), Bytes(lockedContent.begin(), lockedContent.end()));
    EXPECT_EQ(test::listNames(fs.mountPoint()), (std::vector<std::string>{"locked.bin", "lost+found"}));
    ASSERT_TRUE(fs.unmount());
    const Bytes image = test::readFile(fs.image());
    EXPECT_FALSE(test::containsBytes(image, deepMarker));
    EXPECT_TRUE(test::containsBytes(image, lockedMarker));
}

// The values of a file's extended attributes go with it: in the inode (a
// short one) and in a block of their own (a long one).
TEST(Forensic, ExtendedAttributesLeaveNoValueBehind) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string path = fs.mountPoint() + "/tagged.txt";
    test::writeFile(path, "content");
    const std::string shortValue = "NIRVOK-XATTR-SHORT-1c3e";
    const std::string longValue = markerContent("NIRVOK-XATTR-LONG-77d0", 2000);
    ASSERT_EQ(::setxattr(path.c_str(), "user.short", shortValue.data(), shortValue.size(), 0), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.long", longValue.data(), longValue.size(), 0), 0);
    ::sync();
    ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), "NIRVOK-XATTR-LONG-77d0"));
    ASSERT_TRUE(test::containsBytes(test::readFile(fs.image()), shortValue));
    TShredder s;
    ASSERT_EQ(s.ShredItem(path, false, true, false), ShredResult::success);
    ASSERT_TRUE(fs.unmount());
    const Bytes image = test::imageWithoutJournal(fs.image(), 4096);
    EXPECT_FALSE(test::containsBytes(image, shortValue));
    EXPECT_FALSE(test::containsBytes(image, "NIRVOK-XATTR-LONG-77d0"));
}

}  // namespace
}  // namespace nirvok
