// What an overwrite in place cannot reach, found before the run, on real
// file systems of each kind; and the journal scrub after it.
#include <unistd.h>

#include <gtest/gtest.h>

#include "front/Reach.h"
#include "front/RunOutcome.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using W = ReachWarning;

// Writes the rotational flag of a scratch mount's loop device.
void setRotational(const test::ScratchMount& fs, bool rotational) {
    const std::string name = fs.loopDevice().substr(fs.loopDevice().rfind('/') + 1);
    test::writeFile("/sys/block/" + name + "/queue/rotational", rotational ? "1" : "0");
}

TEST(checkReach, EachKindOfStorageWarnsOfWhatItKeeps) {
    using K = test::ScratchMount::Kind;
    const struct {
        const char* name;
        K kind;
        bool rotational;
        bool hardLink;
        std::vector<W> warnings;
    } cases[] = {
        {"ext4 on a spinning disk", K::ext4, true, false, {}},
        {"btrfs", K::btrfs, true, false, {W::copyOnWrite}},
        {"tmpfs", K::tmpfs, true, false, {W::memory}},
        {"ext4 on flash", K::ext4, false, false, {W::flash}},
        {"a hard-linked file on ext4", K::ext4, true, true, {W::hardLinks}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchMount fs(c.kind, c.kind == K::btrfs ? 128 << 20 : 16 << 20);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        if (!fs.loopDevice().empty()) {
            setRotational(fs, c.rotational);
        }
        const std::string file = fs.mountPoint() + "/secret.txt";
        test::writeFile(file, std::string(20000, 's'));
        if (c.hardLink) {
            ASSERT_EQ(::link(file.c_str(), (fs.mountPoint() + "/other").c_str()), 0);
        }
        const ItemReach reach = checkReach(file);
        EXPECT_EQ(reach.warnings, c.warnings) << describeReach(reach, Language::english);
        // A folder is judged by where it lies, never by what links its files have.
        std::vector<W> folderWarnings;
        for (const W w : c.warnings) {
            if (w != W::hardLinks) {
                folderWarnings.push_back(w);
            }
        }
        EXPECT_EQ(checkReach(fs.mountPoint()).warnings, folderWarnings);
    }
}

TEST(checkReach, WarningsSayWhyInBothLanguages) {
    ItemReach reach{"btrfs", 2, {W::copyOnWrite, W::hardLinks}};
    EXPECT_EQ(describeReach(reach, Language::english),
              "btrfs is a copy-on-write file system: each pass goes to new blocks and the old data "
              "stays on the disk; it has 2 other name(s) (hard links): the data under them is "
              "destroyed too, and they stay, naming an empty file");
    EXPECT_EQ(describeReach(W::copyOnWrite, reach, Language::russian),
              "btrfs — файловая система с копированием при записи: каждый проход ложится в новые "
              "блоки, а прежние данные остаются на диске");
    EXPECT_TRUE(checkReach("/no/such/item").warnings.empty());  // the run says why
}

TEST(JournalScrub, AsRootATreesNamesAreGoneFromTheExt4Journal) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string tree = fs.mountPoint() + "/Tree";
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("qzjournal" + std::to_string(i) + "xv.txt");
        test::makeDir(tree + "/sub");
        test::writeFile(tree + "/sub/" + names.back(), "content");
    }
    ::sync();
    TShredder shredder;
    ASSERT_EQ(shredListedItem(shredder, tree, false, false).result, ShredResult::success);
    ::sync();
    // Without the scrub the journal still holds the names (and so this
    // test could see them).
    const auto before = test::readFile(fs.image());
    EXPECT_TRUE(test::containsBytes(before, names.front()));
    JournalScrub journals;
    journals.noteItem(tree);
    EXPECT_EQ(journals.scrub(Language::english), std::vector<std::string>{});
    ASSERT_TRUE(fs.unmount());
    const auto after = test::readFile(fs.image());
    for (const std::string& name : names) {
        EXPECT_FALSE(test::containsBytes(after, name)) << name;
    }
}

}  // namespace
}  // namespace nirvok
