#include "sys/platform/Platform.h"

#include <sys/stat.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace nirvok::platform {
namespace {

TEST(PathVocabulary, JoinStripAndParts) {
    EXPECT_EQ(joinPath("/a/b", "c"), "/a/b/c");
    EXPECT_EQ(joinPath("/a/b/", "c"), "/a/b/c");
    EXPECT_EQ(joinPath("/", "c"), "/c");
    EXPECT_EQ(joinPath("/a", ""), "/a/");
    EXPECT_EQ(stripTrailingSeparator("/a/b/"), "/a/b");
    EXPECT_EQ(stripTrailingSeparator("/a/b"), "/a/b");
    EXPECT_EQ(stripTrailingSeparator("/"), "/");
    EXPECT_EQ(stripTrailingSeparator("./"), ".");
    EXPECT_EQ(folderPart("/docs/a:b.txt"), "/docs/");  // ':' is an ordinary character
    EXPECT_EQ(namePart("/docs/a:b.txt"), "a:b.txt");
    EXPECT_EQ(folderPart("plain"), "");
    EXPECT_EQ(namePart("plain"), "plain");
}

TEST(MatchesMask, ClassicWildcards) {
    const struct {
        const char* mask;
        const char* name;
        bool expected;
    } cases[] = {
        {"*.*", "noext", true},      {"*.*", ".profile", true},  {"*", "a.b.c", true},
        {"*.txt", "a.txt", true},    {"*.txt", "a.txt.bak", false},
        {"*.txt", "A.TXT", false},   // names are case-sensitive here
        {"A*", "AB", true},          {"A*", "B", false},         {"a?c", "abc", true},
        {"a?c", "ac", false},        {"report.*", "report", true},
        {"report.*", "report.doc", true}, {"report.*", "reports", false},
        {"*a*b", "xxaxxb", true},    {"*a*b", "xxaxxbx", false}, {"", "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesMask(c.mask, c.name), c.expected) << c.mask << " vs " << c.name;
    }
}

TEST(Attributes, MapTheEntryItself) {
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
    EXPECT_FALSE(directoryExists(dir / "link/"));
    EXPECT_EQ(getFileAttributes(dir / "missing"), attr::kInvalid);
    EXPECT_EQ(getFileAttributes(""), attr::kInvalid);

    EXPECT_TRUE(fileExists(dir / "plain"));
    EXPECT_TRUE(fileExists(dir / "link"));
    EXPECT_FALSE(fileExists(dir / "sub"));
    EXPECT_FALSE(fileExists(dir / "missing"));
    EXPECT_TRUE(directoryExists(dir / "sub"));
    EXPECT_FALSE(directoryExists(dir / "link"));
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

TEST(MoveFileNoReplace, NeverReplacesAnExistingEntry) {
    test::TempDir dir;
    test::writeFile(dir / "a", "from");
    test::writeFile(dir / "b", "kept");
    test::makeDir(dir / "d");
    EXPECT_EQ(moveFileNoReplace(dir / "a", dir / "b"), std::errc::file_exists);
    EXPECT_EQ(moveFileNoReplace(dir / "a", dir / "d"), std::errc::file_exists);
    EXPECT_EQ(test::readFile(dir / "b"), std::vector<std::uint8_t>({'k', 'e', 'p', 't'}));
    EXPECT_FALSE(moveFileNoReplace(dir / "a", dir / "c"));
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_TRUE(moveFileNoReplace(dir / "missing", dir / "e"));
}

std::vector<std::string> search(const std::string& folder, const std::string& mask,
                                std::uint32_t filter) {
    std::vector<std::string> names;
    DirSearch s;
    FindData d;
    for (bool ok = s.findFirst(folder, mask, filter, d); ok; ok = s.findNext(d)) {
        names.push_back(d.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DirSearch, AttributeFilterAdmitsSpecialEntriesOnlyWhenAsked) {
    test::TempDir dir;
    test::writeFile(dir / "f.txt", "");
    test::writeFile(dir / ".hid.txt", "");
    test::makeDir(dir / "sub");
    test::makeDir(dir / ".dot");
    test::makeSymlink(dir / "sub", dir / "lnk");
    using V = std::vector<std::string>;
    EXPECT_EQ(search(dir.path(), "*.*", 0), (V{"f.txt", "lnk"}));
    EXPECT_EQ(search(dir.path(), "*.*", attr::kDirectory), (V{"f.txt", "lnk", "sub"}));
    EXPECT_EQ(search(dir.path(), "*.*", attr::kAnyFile),
              (V{".", "..", ".dot", ".hid.txt", "f.txt", "lnk", "sub"}));
    EXPECT_EQ(search(dir.path(), "*.txt", attr::kAnyFile), (V{".hid.txt", "f.txt"}));
    EXPECT_EQ(search(dir / "missing", "*.*", attr::kAnyFile), V{});
    EXPECT_EQ(search(dir / "lnk", "*.*", attr::kAnyFile), V{});  // never through a link
}

TEST(DirSearch, RefusesAFolderThatIsNotTheExpectedObject) {
    test::TempDir dir;
    test::makeDir(dir / "a");
    test::writeFile(dir / "a/x", "");
    DirSearch s;
    FindData d;
    ASSERT_TRUE(s.findFirst(dir.path(), "a", attr::kDirectory, d));
    const FileId id = d.id;
    FileId other = id;
    other.inode += 1;
    EXPECT_TRUE(s.findFirst(dir / "a", "x", attr::kAnyFile, d, &id));
    EXPECT_FALSE(s.findFirst(dir / "a", "x", attr::kAnyFile, d, &other));
}

TEST(DirSearch, MarksAMountPointSoThatWalksNeverEnterIt) {
    test::TempDir dir;
    test::makeDir(dir / "inner");
    test::ScratchMount mount(test::ScratchMount::Kind::tmpfs, 1 << 20);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.reason();
    }
    // Bind the scratch file system below the folder being searched.
    ASSERT_EQ(::mount(mount.mountPoint().c_str(), (dir / "inner").c_str(), nullptr, MS_BIND,
                      nullptr), 0);
    DirSearch s;
    FindData d;
    ASSERT_TRUE(s.findFirst(dir.path(), "inner", attr::kDirectory, d));
    EXPECT_EQ(d.attributes, attr::kDirectory | attr::kReparsePoint);
    ::umount((dir / "inner").c_str());
}

TEST(Volumes, BlockSizeAndFreeSpaceOfASizedTmpfs) {
    test::ScratchMount mount(test::ScratchMount::Kind::tmpfs, 8 << 20);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.reason();
    }
    EXPECT_EQ(blockSize(mount.mountPoint()), 4096u);
    EXPECT_EQ(freeBytesAvailable(mount.mountPoint()), std::uint64_t{8} << 20);
    test::writeFile(mount.mountPoint() + "/f", std::string(1 << 20, 'x'));
    EXPECT_EQ(freeBytesAvailable(mount.mountPoint()), std::uint64_t{7} << 20);
    EXPECT_FALSE(blockSize("relative/missing"));
    EXPECT_FALSE(freeBytesAvailable(""));
    EXPECT_FALSE(isBlockDevice(mount.mountPoint()));
}

TEST(CompareTextIgnoreCase, OrdersWithoutRegardToCase) {
    EXPECT_LT(compareTextIgnoreCase("a.txt", "B.txt"), 0);
    EXPECT_LT(compareTextIgnoreCase("B.txt", "c.txt"), 0);
    EXPECT_EQ(compareTextIgnoreCase("ABC", "abc"), 0);
    EXPECT_GT(compareTextIgnoreCase("b", "A"), 0);
    EXPECT_LT(compareTextIgnoreCase("a", "ab"), 0);
    EXPECT_LT(compareTextIgnoreCase("a\xff", "b"), 0);  // not valid text: bytes, case folded
}

}  // namespace
}  // namespace nirvok::platform
