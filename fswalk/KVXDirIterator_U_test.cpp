/*
 * Runs TKVXDirIterator on real folders in temporary directories and checks which paths come back
 * and in what order. The walk helpers drain an iterator into a list; expectDepthFirst then
 * compares its content and checks that subtrees stay together, leaving the order of siblings open.
 * Tests on the DirTree fixture share one tree shape, built afresh for each, while the others make
 * their own.
 */
#include "fswalk/KVXDirIterator_U.h"

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/ScopedChdir.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Paths = std::vector<std::string>;

Paths walk(TKVXDirIterator& it) {
    Paths out;
    for (std::string p = it.Next(); !p.empty(); p = it.Next()) {
        out.push_back(p);
        // Turns an endless walk into a failed test instead of a hang.
        if (out.size() > 1000) {
            ADD_FAILURE() << "walk does not end";
            break;
        }
    }
    EXPECT_EQ(it.Next(), "") << "an ended walk stays ended";
    return out;
}

Paths walk(const std::string& start, bool reverse, bool hidden = false,
           const std::string& mask = "*.*") {
    TKVXDirIterator it;
    it.ReverseFormat = reverse;
    it.IncludeHiddenDirs = hidden;
    it.SetDirMask(mask);
    it.SetDirectory(start);
    return walk(it);
}

bool isBelow(const std::string& path, const std::string& folder) {
    // The separator check keeps "/T/AB" from counting as below "/T/A", which a prefix comparison
    // alone would allow.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Checks that `paths` is a depth-first walk of exactly `expected` (any sibling
// order): each folder's subtree is contiguous and directly follows the folder
// (pre-order) or directly precedes it (post-order).
void expectDepthFirst(Paths paths, Paths expected, bool postOrder) {
    Paths sortedPaths = paths;
    std::sort(sortedPaths.begin(), sortedPaths.end());
    std::sort(expected.begin(), expected.end());
    // Sorted lists are compared whole, so a folder returned twice fails as well as a missing one.
    ASSERT_EQ(sortedPaths, expected);
    if (postOrder) {
        // Reversing a post-order walk puts each folder ahead of its subtree, so one loop serves
        // both orders: A1, A, B, T becomes T, B, A, A1.
        std::reverse(paths.begin(), paths.end());
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The folders below paths[i] must fill the places right after it. In T, A, A1, B, T has
        // three below and A has one; in T, A, B, A1 the check for A fails at B.
        const auto below = std::count_if(paths.begin(), paths.end(),
                                         [&](const std::string& p) { return isBelow(p, paths[i]); });
        for (std::size_t j = i + 1; j <= i + static_cast<std::size_t>(below); ++j) {
            EXPECT_TRUE(isBelow(paths[j], paths[i]))
                << paths[j] << " breaks the subtree of " << paths[i];
        }
    }
}

// T holding A (holding A1) and B, plus a dot-folder with a subfolder, a file,
// and a symbolic link to A that must never be walked through.
class DirTree : public ::testing::Test {
protected:
    void SetUp() override {
        T = dir / "T";
        for (const char* d : {"T/A/A1", "T/B", "T/.dot/D1"}) {
            test::makeDir(dir / d);
        }
        test::writeFile(dir / "T/file", "x");
        test::makeSymlink(dir / "T/A", dir / "T/linkA");
    }
    test::TempDir dir;
    std::string T;
};

TEST_F(DirTree, NormalOrderReturnsAFolderBeforeItsSubfolders) {
    const Paths got = walk(T, false);
    // Stops here on an empty result, since front() on an empty vector is undefined.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), T);
    expectDepthFirst(got, {T, T + "/A", T + "/A/A1", T + "/B"}, false);
}

TEST_F(DirTree, ReverseOrderReturnsAFolderAfterAllItsSubfolders) {
    const Paths got = walk(T, true);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), T);
    expectDepthFirst(got, {T, T + "/A", T + "/A/A1", T + "/B"}, true);
}

TEST_F(DirTree, HiddenFoldersOnlyWhenAdmitted) {
    // D1 has no dot of its own, yet it is missing from the walks without hidden folders, because
    // .dot is not entered there.
    const Paths all = {T, T + "/A", T + "/A/A1", T + "/B", T + "/.dot", T + "/.dot/D1"};
    expectDepthFirst(walk(T, false, true), all, false);
    expectDepthFirst(walk(T, true, true), all, true);
}

TEST_F(DirTree, TrailingSeparatorGivesTheSamePaths) {
    Paths a = walk(T, false);
    Paths b = walk(T + "/", false);
    // The exact order is compared, which relies on the tree staying unchanged between the two
    // walks.
    EXPECT_EQ(a, b);
}

TEST_F(DirTree, FoldersReturnedInReverseOrderMayBeRemovedAtOnce) {
    // The walk is complete before anything is removed, so this tests the order: rmdir refuses a
    // folder that still holds a subfolder. Hidden folders are included, or .dot would remain and T
    // could not be removed.
    for (const std::string& p : walk(T, true, true)) {
        // Empty each folder of what is not a folder, then remove it.
        for (const auto& name : test::listNames(p)) {
            ::unlink((p + "/" + name).c_str());
        }
        EXPECT_EQ(::rmdir(p.c_str()), 0) << p;
    }
    EXPECT_FALSE(platform::Os::standard().directoryExists(T));
    EXPECT_TRUE(platform::Os::standard().directoryExists(dir.path()));
}

TEST(TKVXDirIterator, StartFolderEdgeCases) {
    test::TempDir dir;
    test::makeDir(dir / "leaf");
    // With an empty start Reset pushes no level, so the walk is over at once.
    EXPECT_EQ(walk("", false), Paths{});
    EXPECT_EQ(walk("", true), Paths{});
    TKVXDirIterator fresh;  // nothing pushed before Reset
    EXPECT_EQ(fresh.Next(), "");
    for (bool reverse : {false, true}) {
        // Reset puts the start on the stack without looking at the disk; opening it then fails,
        // and it is returned as a folder without subfolders.
        EXPECT_EQ(walk(dir / "missing", reverse), Paths{dir / "missing"});
        EXPECT_EQ(walk(dir / "leaf", reverse), Paths{dir / "leaf"});
    }
    // A link to a folder, named as the start, is returned but never entered.
    test::makeDir(dir / "real/sub");
    test::makeSymlink(dir / "real", dir / "link");
    EXPECT_EQ(walk(dir / "link", false), Paths{dir / "link"});
}

TEST(TKVXDirIterator, RootAndRelativeStartFolders) {
    TKVXDirIterator root;
    root.SetDirectory("/");
    // Only two steps are taken, as a full walk would cover the whole system.
    EXPECT_EQ(root.Next(), "/");
    const std::string first = root.Next();
    // rfind finds the last slash, so position 0 means that the path has no other.
    EXPECT_EQ(first.rfind('/'), 0u) << first;  // "/bin", not "//bin"

    test::TempDir dir;
    test::makeDir(dir / "A");
    test::ScopedChdir cd(dir.path());
    // A start of "." is opened by its path, and its subfolders keep the "./" prefix.
    EXPECT_EQ(walk(".", false), (Paths{".", "./A"}));
    EXPECT_EQ(walk("./", true), (Paths{"./A", "."}));
}

TEST(TKVXDirIterator, MaskSelectsSubfoldersButNeverTheStart) {
    test::TempDir dir;
    for (const char* d : {"Z/A/Ax", "Z/A/Bx", "Z/B/Ay", "Z/AB"}) {
        test::makeDir(dir / d);
    }
    const std::string Z = dir / "Z";
    // Z is returned though it does not match. Ay does match but is missing, because its parent B
    // is left out and so not entered.
    expectDepthFirst(walk(Z, false, false, "A*"), {Z, Z + "/A", Z + "/A/Ax", Z + "/AB"}, false);
}

TEST(TKVXDirIterator, NeverEntersAnotherFileSystem) {
    test::TempDir dir;
    test::makeDir(dir / "T/mnt");
    // An ordinary sibling, to show that the walk skips only the mount and still goes on.
    test::makeDir(dir / "T/plain");
    test::ScratchMount scratch(test::ScratchMount::Kind::tmpfs, 1 << 20);
    if (!scratch.ok()) {
        GTEST_SKIP() << scratch.reason();
    }
    test::makeDir(scratch.mountPoint() + "/inside");
    // Binds the scratch file system onto T/mnt, so that its "inside" folder would turn up in the
    // walk if the mount were entered.
    ASSERT_EQ(::mount(scratch.mountPoint().c_str(), (dir / "T/mnt").c_str(), nullptr, MS_BIND,
                      nullptr), 0);
    const Paths got = walk(dir / "T", false, true);
    ::umount((dir / "T/mnt").c_str());
    // Checked after the unmount, with the result already collected. T/mnt itself is missing too,
    // since mount roots are dropped while listing. One subfolder remains, so the order is fixed.
    EXPECT_EQ(got, (Paths{dir / "T", dir / "T/plain"}));
}

}  // namespace
}  // namespace nirvok
