// What the question before a run counts of the items it names.
#include "front/ItemTally.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sys/platform/FaultOs.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

// tree/a (5 bytes) and its second name tree/hard, tree/sub/b (7),
// tree/sub/deeper/c (empty), tree/link to a big file outside the tree, and
// a loose file (3) beside it.
struct Fixture {
    test::TempDir dir;
    Fixture() {
        test::makeDir(dir / "tree/sub/deeper");
        test::writeFile(dir / "tree/a", "aaaaa");
        EXPECT_EQ(::link((dir / "tree/a").c_str(), (dir / "tree/hard").c_str()), 0);
        test::writeFile(dir / "tree/sub/b", "bbbbbbb");
        test::writeFile(dir / "tree/sub/deeper/c", "");
        test::writeFile(dir / "outside", std::string(1000, 'o'));
        test::makeSymlink(dir / "outside", dir / "tree/link");
        test::writeFile(dir / "loose", "ccc");
    }
};

TEST(tallyItems, CountsEachObjectOnceWithoutFollowingLinks) {
    Fixture f;
    auto& os = platform::Os::standard();
    // a, b, c, the link and the loose file; the link's target is not counted,
    // nor a second name of a, nor an item inside a listed folder again.
    const ItemTally whole{5, 3, 5 + 7 + 3, true, 1};
    EXPECT_EQ(tallyItems(os, {f.dir / "tree", f.dir / "loose"}), whole);
    EXPECT_EQ(tallyItems(os, {f.dir / "tree/sub/b", f.dir / "tree", f.dir / "loose", f.dir / "loose"}), whole);
    EXPECT_EQ(tallyItems(os, {f.dir / "tree/link"}), (ItemTally{1, 0, 0, true, 1}));
    EXPECT_EQ(tallyItems(os, {}), ItemTally{});

    // What cannot be seen makes the count a lower bound.
    EXPECT_EQ(tallyItems(os, {f.dir / "loose", f.dir / "missing"}), (ItemTally{1, 0, 3, false}));
    platform::FaultOs unreadable(platform::FaultOs::failCall(platform::Call::openFolder, "deeper", EACCES));
    EXPECT_EQ(tallyItems(unreadable, {f.dir / "tree"}), (ItemTally{3, 2, 5 + 7, false, 1}));
}

// Item by item, each with its own share: what an earlier item counted adds
// nothing, a file with names outside everything counted is shared, and a
// device node is no file of content.
TEST(ItemTallier, GivesEachItemItsShareAndFindsNamesOutside) {
    Fixture f;
    ASSERT_EQ(::link((f.dir / "tree/sub/b").c_str(), (f.dir / "b-elsewhere").c_str()), 0);
    ASSERT_EQ(::mkfifo((f.dir / "tree/sub/fifo").c_str(), 0600), 0);
    ItemTallier tallier(platform::Os::standard());
    ItemTally sub = tallier.add(f.dir / "tree/sub");
    EXPECT_EQ(sub, (ItemTally{3, 2, 7, true, 0, 1, 1}));  // b, c, the FIFO; b has a name outside
    EXPECT_EQ(sub.regularFiles(), 2u);
    // a and its second name, the link; sub and what it holds were counted.
    EXPECT_EQ(tallier.add(f.dir / "tree"), (ItemTally{2, 1, 5, true, 1}));
    EXPECT_EQ(tallier.add(f.dir / "tree/sub/b"), (ItemTally{0, 0, 0, true, 0, 0, 0, true}));
    // The other name of b, named now, leaves no name of it outside.
    EXPECT_EQ(tallier.add(f.dir / "b-elsewhere"), (ItemTally{0, 0, 0, true, 0, 0, 0, true}));
    EXPECT_EQ(tallier.add(f.dir / "missing"), (ItemTally{0, 0, 0, false}));
    EXPECT_EQ(tallier.total(), (ItemTally{5, 3, 12, false, 1, 1, 0}));
}

// The shredder leaves a file system mounted inside a tree alone: so does the
// count, which is still whole.
TEST(tallyItems, AFileSystemMountedInsideATreeIsNotCounted) {
    test::ScratchMount scratch(test::ScratchMount::Kind::tmpfs, 1 << 20);
    if (!scratch.ok()) {
        GTEST_SKIP() << scratch.reason();
    }
    test::writeFile(scratch.mountPoint() + "/elsewhere", std::string(4096, 'e'));
    Fixture f;
    test::makeDir(f.dir / "tree/mounted");
    ASSERT_EQ(test::run("mount --bind '" + scratch.mountPoint() + "' '" + (f.dir / "tree/mounted") + "'"), 0);
    const ItemTally tally = tallyItems(platform::Os::standard(), {f.dir / "tree"});
    EXPECT_EQ(test::run("umount '" + (f.dir / "tree/mounted") + "'"), 0);
    EXPECT_EQ(tally, (ItemTally{4, 3, 5 + 7, true, 1}));
}

}  // namespace
}  // namespace nirvok
