// What an overwrite in place cannot reach, found before the run, on real
// file systems of each kind; and the journal scrub after it.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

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

// Runs `body` in a child that lacks what scrubbing a journal needs, as a
// normal user's run does; its exit status.
int withoutJournalScrub(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(test::dropCapability(CAP_SYS_ADMIN) ? body() : 125);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What stays of content or names where no pass reaches, told before the
// work: a journal that takes the content and that this run cannot scrub,
// names kept in metadata, an extent map that cannot be read.
TEST(checkReach, WhatStaysOfContentAndNamesIsToldBeforeTheWork) {
    using K = test::ScratchMount::Kind;
    const struct {
        const char* name;
        K kind;
        std::string mountOptions;
        bool journalFlag;  // chattr +j on the file
        bool scrubbable;   // the run may scrub the journal (root)
        std::vector<W> file;
        std::vector<W> folder;
    } cases[] = {
        {"ext4 data=journal as root, whose journal is scrubbed", K::ext4, "data=journal", false, true, {}, {}},
        {"ext4 data=journal as a normal user", K::ext4, "data=journal", false, false,
         {W::journalledData}, {W::journalledData}},
        {"a file of ext4 with its own journal-data flag, as a normal user", K::ext4, "", true, false,
         {W::journalledData}, {}},
        {"ext4 as a normal user", K::ext4, "", false, false, {}, {}},
        {"xfs", K::xfs, "", false, true, {W::namesKept}, {W::namesKept}},
        // Served by FUSE drivers: no extent map.
        {"ntfs", K::ntfs, "", false, true, {W::unknownExtents, W::namesKept}, {W::unknownExtents, W::namesKept}},
        // The run overwrites the freed entries of FAT and exFAT itself.
        {"exfat", K::exfat, "", false, true, {W::unknownExtents}, {W::unknownExtents}},
        {"vfat", K::vfat, "", false, true, {W::unknownExtents}, {W::unknownExtents}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchMount fs(c.kind, c.kind == K::xfs ? 320 << 20 : 32 << 20, "", c.mountOptions);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        if (c.kind == K::ext4 || c.kind == K::xfs) {
            setRotational(fs, true);
        }
        const std::string folder = fs.mountPoint() + "/Folder";
        const std::string file = folder + "/secret.txt";
        test::makeDir(folder);
        test::writeFile(file, std::string(20000, 's'));
        if (c.journalFlag) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            int flags = 0;
            ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
            flags |= FS_JOURNAL_DATA_FL;
            const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            ::close(fd);
            if (!set) {
                // Without CAP_SYS_RESOURCE (a container) the flag is set in
                // the unmounted image.
                ASSERT_EQ(::umount(fs.mountPoint().c_str()), 0);
                ASSERT_EQ(test::run("debugfs -w -R 'set_inode_field /Folder/secret.txt flags 0x" +
                                    [&] {
                                        char hex[16];
                                        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(flags));
                                        return std::string(hex);
                                    }() +
                                    "' " + fs.loopDevice() + " </dev/null >/dev/null 2>&1"),
                          0);
                ASSERT_EQ(::mount(fs.loopDevice().c_str(), fs.mountPoint().c_str(), "ext4", 0, nullptr), 0);
            }
        }
        const auto check = [&] {
            const ItemReach f = checkReach(file);
            const ItemReach d = checkReach(folder);
            std::fprintf(stderr, "file: %s\nfolder: %s\n", describeReach(f, Language::english).c_str(),
                         describeReach(d, Language::english).c_str());
            return f.warnings == c.file && d.warnings == c.folder ? 0 : 1;
        };
        EXPECT_EQ(c.scrubbable ? check() : withoutJournalScrub(check), 0);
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

    // What stays is named, and where: content in a journal, names by the
    // file system that keeps them.
    const struct {
        const char* fileSystem;
        W warning;
        const char* english;
        const char* russian;
    } kept[] = {
        {"ext4", W::journalledData,
         "its content is written through the journal of ext4, and copies of it stay there: only "
         "root can scrub the journal after the run",
         "его содержимое записывается через журнал ext4"},
        {"xfs", W::namesKept,
         "xfs keeps the names of what is removed in its directory blocks and its log, which no "
         "overwrite reaches",
         "xfs хранит имена удалённого в блоках каталогов и в своём журнале"},
        {"ntfs", W::namesKept,
         "ntfs keeps names of what is removed in the index blocks of their folders, which no "
         "overwrite reaches",
         "ntfs хранит имена удалённого в индексных блоках их папок"},
        {"vfat", W::unknownExtents,
         "vfat does not tell where its data lies: the passes overwrite it in place, but whether "
         "blocks held past its end or old copies elsewhere remain cannot be checked",
         "vfat не сообщает, где лежат его данные"},
    };
    for (const auto& k : kept) {
        ItemReach r;
        r.fileSystem = k.fileSystem;
        EXPECT_EQ(describeReach(k.warning, r, Language::english), k.english);
        EXPECT_TRUE(describeReach(k.warning, r, Language::russian).starts_with(k.russian))
            << describeReach(k.warning, r, Language::russian);
    }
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

// A file system without a journal is not said to keep names in one; one
// whose journal cannot be scrubbed is.
TEST(JournalScrub, OnlyAJournalThatCannotBeScrubbedIsNoted) {
    using K = test::ScratchMount::Kind;
    for (const auto& [kind, noted] : {std::pair{K::vfat, false}, std::pair{K::exfat, false},
                                      std::pair{K::xfs, true}}) {
        test::ScratchMount fs(kind, kind == K::xfs ? 320 << 20 : 32 << 20);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        JournalScrub scrub;
        scrub.noteItem(fs.mountPoint() + "/gone.txt");
        const std::vector<std::string> notes = scrub.scrub(Language::english);
        EXPECT_EQ(notes.size(), noted ? 1U : 0U) << fs.mountPoint();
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
