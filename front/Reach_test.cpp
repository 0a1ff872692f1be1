// What an overwrite in place cannot reach, found before the run, on real
// file systems of each kind; and the journal scrub after it.
#include <unistd.h>

#include <gtest/gtest.h>

#include "front/Reach.h"
#include "front/RunOutcome.h"
#include "sys/platform/FaultOs.h"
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
        std::size_t size = 20000;
    } cases[] = {
        {"ext4 on a spinning disk", K::ext4, true, false, {}},
        {"btrfs", K::btrfs, true, false, {W::copyOnWrite}},
        {"tmpfs", K::tmpfs, true, false, {W::memory}},
        {"ext4 on flash", K::ext4, false, false, {W::flash}},
        {"a hard-linked file on ext4", K::ext4, true, true, {W::hardLinks}},
        // Nothing of an empty file lies anywhere to be checked.
        {"an empty file on ext4", K::ext4, true, false, {}, 0},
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
        test::writeFile(file, std::string(c.size, 's'));
        if (c.hardLink) {
            ASSERT_EQ(::link(file.c_str(), (fs.mountPoint() + "/other").c_str()), 0);
        }
        const ItemReach reach = checkReach(file);
        EXPECT_EQ(reach.warnings, c.warnings) << describeReach(reach, Language::english);
        // The medium the report names: the device under the file system.
        ASSERT_TRUE(reach.medium);
        EXPECT_EQ(reach.medium->device, fs.loopDevice());
        EXPECT_EQ(reach.medium->rotational, fs.loopDevice().empty() ? std::nullopt
                                                                    : std::optional(c.rotational));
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
    ItemReach reach;
    reach.fileSystem = "btrfs";
    reach.otherNames = 2;
    reach.warnings = {W::copyOnWrite, W::hardLinks};
    EXPECT_EQ(describeReach(reach, Language::english),
              "btrfs is a copy-on-write file system: each pass goes to new blocks and the old data "
              "stays on the disk; it has 2 other names (hard links): the data under them is "
              "destroyed too, and they stay, naming an empty file");
    EXPECT_EQ(describeReach(W::copyOnWrite, reach, Language::russian),
              "btrfs — файловая система с копированием при записи: каждый проход ложится в новые "
              "блоки, а прежние данные остаются на диске");
    EXPECT_TRUE(checkReach("/no/such/item").warnings.empty());  // the run says why
}

TEST(checkReach, OtherNamesTakeTheFormOfTheirCount) {
    const struct {
        std::uint32_t names;
        const char* english;
        const char* russian;
    } cases[] = {
        {1, "it has 1 other name (a hard link): the data under it is",
         "ещё 1 имя (жёсткая ссылка): данные под ним"},
        {2, "it has 2 other names (hard links): the data under them",
         "ещё 2 имени (жёсткие ссылки): данные под ними"},
        {5, "it has 5 other names (hard links)", "ещё 5 имён (жёстких ссылок)"},
        {11, "it has 11 other names (hard links)", "ещё 11 имён (жёстких ссылок)"},
        {21, "it has 21 other names (hard links)", "ещё 21 имя (жёсткая ссылка)"},
        {22, "it has 22 other names (hard links)", "ещё 22 имени (жёсткие ссылки)"},
        {25, "it has 25 other names (hard links)", "ещё 25 имён (жёстких ссылок)"},
        {111, "it has 111 other names (hard links)", "ещё 111 имён (жёстких ссылок)"},
    };
    for (const auto& c : cases) {
        ItemReach reach;
        reach.otherNames = c.names;
        reach.warnings = {W::hardLinks};
        EXPECT_EQ(describeReach(reach, Language::english).find(c.english), 0U) << c.names;
        EXPECT_NE(describeReach(reach, Language::russian).find(c.russian), std::string::npos)
            << c.names;
    }
}

// A block device named as an item is judged as the device, never by the
// file system that holds its node in /dev: a loop device holds a file, whose
// file system is named.
TEST(checkReach, ALoopDeviceIsJudgedAsTheDeviceItIs) {
    test::LoopDevice loop(4 << 20);
    if (!loop.ok()) {
        GTEST_SKIP() << loop.reason();
    }
    test::PartitionedLoopDisk disk(32 << 20, "marker");
    if (!disk.ok()) {
        GTEST_SKIP() << disk.reason();
    }
    const struct {
        const char* name;
        std::string device;
        std::string image;
    } cases[] = {
        {"a loop device over an image", loop.device(), loop.image()},
        {"a partition of a loop device", disk.partition(), disk.image()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemReach reach = checkReach(c.device);
        EXPECT_TRUE(reach.device);
        EXPECT_EQ(reach.warnings, std::vector<W>{W::loopDevice});
        EXPECT_EQ(reach.fileSystem, "tmpfs");  // the tests' own scratch folder, the image's
        EXPECT_EQ(describeReach(reach, Language::english),
                  "it is a loop device: its data is the file " + c.image +
                      " (on tmpfs), so the old data is reached only as far as an overwrite of that "
                      "file reaches it on its file system");
        ASSERT_TRUE(reach.medium);
        EXPECT_EQ(reach.medium->device, c.device);
        EXPECT_EQ(reach.medium->fileSystem, "");
    }

    // What the system cannot tell is left out, and the judgement stands on
    // what it can: the backing file's file system, the medium as a whole.
    platform::FaultOs backingUnknown(
        platform::FaultOs::failCall(platform::Call::storageFacts, loop.image(), EIO));
    const ItemReach unknown = checkReach(loop.device(), backingUnknown);
    EXPECT_EQ(unknown.warnings, std::vector<W>{W::loopDevice});
    EXPECT_EQ(describeReach(unknown, Language::english),
              "it is a loop device: its data is the file " + loop.image() +
                  ", so the old data is reached only as far as an overwrite of that file reaches "
                  "it on its file system");
    // Without its medium a device is judged by the flag its storage facts
    // give: here flash.
    test::writeFile("/sys/block/" + loop.device().substr(5) + "/queue/rotational", "0");
    platform::FaultOs mediumUnknown(platform::FaultOs::failCall(platform::Call::mediumFacts, "", EIO));
    const ItemReach noMedium = checkReach(loop.device(), mediumUnknown);
    EXPECT_TRUE(noMedium.device);
    EXPECT_FALSE(noMedium.medium);
    EXPECT_EQ(noMedium.warnings, std::vector<W>{W::flash});
}

// A flash device is told what helps after its overwrite: a discard of the
// whole device where it takes one, else only the drive's own erase.
TEST(checkReach, AFlashDeviceIsToldWhatReachesItsRemappedCells) {
    const struct {
        std::optional<bool> discard;
        const char* english;
    } cases[] = {
        {true, "discarding the whole device after the overwrite helps (blkdiscard)"},
        {std::nullopt, "discarding the whole device after the overwrite helps (blkdiscard)"},
        {false, "the device takes no discard (TRIM) requests, so only the drive's own erase "
                "command reaches them"},
    };
    for (const auto& c : cases) {
        ItemReach reach;
        reach.warnings = {W::flash};
        reach.device = true;
        reach.medium.emplace().discard = c.discard;
        const std::string text = describeReach(reach, Language::english);
        EXPECT_TRUE(text.starts_with("it is flash storage (SSD, memory card): cells the drive has "
                                     "remapped keep old data out of any program's reach; "))
            << text;
        EXPECT_TRUE(text.ends_with(c.english)) << text;
        EXPECT_NE(describeReach(reach, Language::russian).find(c.discard == false ? "discard (TRIM)"
                                                                                : "blkdiscard"),
                  std::string::npos);
    }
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
    // A file of the tree first, then the tree, which takes the folder the
    // first item was noted in: the scrub still reaches the file system.
    JournalScrub journals;
    TShredder shredder;
    journals.noteItem(tree + "/sub/" + names.back());
    ASSERT_EQ(shredListedItem(shredder, tree + "/sub/" + names.back(), false, false).result,
              ShredResult::success);
    journals.noteItem(tree);
    ASSERT_EQ(shredListedItem(shredder, tree, false, false).result, ShredResult::success);
    ::sync();
    // Without the scrub the journal still holds the names (and so this
    // test could see them).
    const auto before = test::readFile(fs.image());
    EXPECT_TRUE(test::containsBytes(before, names.front()));
    EXPECT_EQ(journals.scrub(Language::english), std::vector<std::string>{});
    ASSERT_TRUE(fs.unmount());
    const auto after = test::readFile(fs.image());
    for (const std::string& name : names) {
        EXPECT_FALSE(test::containsBytes(after, name)) << name;
    }
}

}  // namespace
}  // namespace nirvok
