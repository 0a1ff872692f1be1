// On FAT and exFAT a removed entry keeps its long name in the folder's free
// slots: after a shred, and after a free-space wipe, the raw image holds none
// of the names removed, and the names of what stays are untouched.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "engine/NameSlots.h"
#include "engine/Shredder.h"
#include "sys/platform/FaultOs.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Kind = test::ScratchMount::Kind;
using Bytes = std::vector<std::uint8_t>;

struct Volume {
    const char* label;
    Kind kind;
    const char* mkfsOptions;
};
const Volume kVolumes[] = {
    {"FAT16", Kind::vfat, ""},
    {"FAT32", Kind::vfat, "-F 32"},
    {"exFAT", Kind::exfat, ""},
};

// A long name whose marker `tag` (five characters) lies in the first part of
// its first long-name entry, where FAT and exFAT alike keep it whole in
// UTF-16; its short name, where the driver makes one, begins with it too.
std::string longName(const std::string& tag) { return tag + "-a-long-name-of-a-secret-file.txt"; }

// Whether the image holds the marker `tag` of a name, as a long name or as
// the start of an upper-case short one.
bool holdsName(const Bytes& image, const std::string& tag) {
    std::string upper = tag;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return test::containsBytes(image, test::utf16le(tag)) || test::containsBytes(image, upper + "~");
}

std::uint64_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

TEST(NameSlots, AShreddedTreeLeavesNoNameOfWhatItHeld) {
    for (const Volume& v : kVolumes) {
        SCOPED_TRACE(v.label);
        test::ScratchMount fs(v.kind, 64 << 20, v.mkfsOptions);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string root = fs.mountPoint() + "/Qtree-the-folder-that-goes";
        test::makeDir(root + "/Qsubf-a-folder-inside-the-tree");
        std::vector<std::string> tags = {"Qtree", "Qsubf"};
        for (int i = 0; i < 24; ++i) {
            const std::string tag = "Qf" + std::to_string(100 + i);
            test::writeFile((i % 2 ? root : root + "/Qsubf-a-folder-inside-the-tree") + "/" + longName(tag),
                            "content " + tag);
            tags.push_back(tag);
        }
        test::writeFile(fs.mountPoint() + "/" + longName("Kstay"), "stays");
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        ASSERT_EQ(s.ShredItem(root, false, true, false), ShredResult::success) << s.lastError().action;
        // The tree's own name goes with the fill of its folder after the run.
        FreeEntryFill fills(s.os());
        fills.noteItem(root);
        EXPECT_TRUE(fills.fill().empty());
        EXPECT_EQ(test::listNames(fs.mountPoint()), std::vector<std::string>{longName("Kstay")});
        ASSERT_TRUE(fs.unmount());
        const Bytes image = test::readFile(fs.image());
        for (const std::string& tag : tags) {
            EXPECT_FALSE(holdsName(image, tag)) << tag;
        }
        EXPECT_TRUE(holdsName(image, "Kstay"));
    }
}

// Files go one by one from a folder of others, nearly full: their names go
// (a new entry takes the first free slots, so the later ones are reached
// only past the holes the earlier ones left), the others' names stay, and
// the folder keeps its size (exFAT reports it; FUSE FAT does not).
TEST(NameSlots, FilesRemovedOneByOneFromAFullFolderLeaveOnlyTheOthersAndNoGrowth) {
    for (const Volume& v : kVolumes) {
        SCOPED_TRACE(v.label);
        test::ScratchMount fs(v.kind, 64 << 20, v.mkfsOptions);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string folder = fs.mountPoint() + "/Folder";
        test::makeDir(folder);
        // 25 entries of five slots each on exFAT fill 125 of a 4 KiB
        // cluster's 128: a filler more than the holes no longer fits.
        const std::vector<std::string> gone = {"Qgon1", "Qgon2", "Qgon3"};
        for (const std::string& tag : gone) {
            test::writeFile(folder + "/" + longName(tag), "secret");
        }
        std::vector<std::string> others;
        for (int i = 0; i < 22; ++i) {
            others.push_back(longName("Ko" + std::to_string(100 + i)));
            test::writeFile(folder + "/" + others.back(), "other");
        }
        const std::uint64_t before = sizeOf(folder);
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        FreeEntryFill fills(s.os());
        for (const std::string& tag : gone) {
            ASSERT_EQ(s.ShredItem(folder + "/" + longName(tag), false, true, false), ShredResult::success);
            fills.noteItem(folder + "/" + longName(tag));
        }
        EXPECT_TRUE(fills.fill().empty());
        EXPECT_EQ(sizeOf(folder), before);
        std::vector<std::string> left = test::listNames(folder);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, others);
        ASSERT_TRUE(fs.unmount());
        const Bytes image = test::readFile(fs.image());
        for (const std::string& tag : gone) {
            EXPECT_FALSE(holdsName(image, tag)) << tag;
        }
        for (int i = 0; i < 22; ++i) {
            EXPECT_TRUE(holdsName(image, "Ko" + std::to_string(100 + i))) << i;
        }
    }
}

// A volume named as the item keeps its root folder, a mount point: the
// names of what was in it go all the same.
TEST(NameSlots, AVolumeNamedLeavesNoNameInItsRoot) {
    for (const Volume& v : kVolumes) {
        SCOPED_TRACE(v.label);
        test::ScratchMount fs(v.kind, 64 << 20, v.mkfsOptions);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        for (int i = 0; i < 6; ++i) {
            test::writeFile(fs.mountPoint() + "/" + longName("Qroot" + std::to_string(i)), "content");
        }
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        EXPECT_EQ(s.ShredItem(fs.mountPoint(), false, true, false), ShredResult::failure);
        EXPECT_TRUE(test::listNames(fs.mountPoint()).empty());
        ASSERT_TRUE(fs.unmount());
        const Bytes image = test::readFile(fs.image());
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(holdsName(image, "Qroot" + std::to_string(i))) << i;
        }
    }
}

// The second filler cannot be made: the one made is removed again, the fill
// after the run says the names may remain, and the file is destroyed all
// the same.
TEST(NameSlots, AFailedFillIsAWarningAndLeavesNoFillerBehind) {
    test::ScratchMount fs(Kind::vfat, 64 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string folder = fs.mountPoint() + "/Folder";
    test::makeDir(folder);
    test::writeFile(folder + "/" + longName("Kstay"), "stays");
    test::writeFile(folder + "/" + longName("Qgone"), "secret");
    platform::FaultOs faults(platform::FaultOs::failCall(platform::Call::createFile, "", EIO, 2));
    TShredder s(faults);
    s.IntMethod = TShredMethod::smZeros;
    ASSERT_EQ(s.ShredItem(folder + "/" + longName("Qgone"), false, true, false), ShredResult::success);
    EXPECT_TRUE(s.warnings().empty()) << s.warnings().front().action;
    FreeEntryFill fills(faults);
    fills.noteItem(folder + "/" + longName("Qgone"));
    const std::vector<ShredError> left = fills.fill();
    EXPECT_EQ(test::listNames(folder), std::vector<std::string>{longName("Kstay")});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path, folder);
    EXPECT_NE(left[0].action.find("may remain in its free entries"), std::string::npos);
}

// Names another program left in free slots, in the root and in a folder
// named, go with the last step of a free-space wipe; on a file system whose
// folders this cannot reach, the wipe says so.
TEST(NameSlots, TheFreeSlotsOfTheRootAndOfTheFolderNamedAreOverwritten) {
    for (const Volume& v : kVolumes) {
        SCOPED_TRACE(v.label);
        test::ScratchMount fs(v.kind, 64 << 20, v.mkfsOptions);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string named = fs.mountPoint() + "/Named";
        test::makeDir(named);
        test::writeFile(named + "/" + longName("Kstay"), "stays");
        for (const std::string tag : {"Qroot", "Qnam1"}) {
            const std::string path = (tag[1] == 'r' ? fs.mountPoint() : named) + "/" + longName(tag);
            test::writeFile(path, "secret");
            ASSERT_EQ(::unlink(path.c_str()), 0);
        }
        ShredOutcome out;
        const CancelToken cancel;
        EXPECT_EQ(overwriteFreeNameSlots(platform::Os::standard(), cancel, named, out), ShredResult::success);
        EXPECT_TRUE(out.warnings.empty());
        EXPECT_EQ(test::listNames(named), std::vector<std::string>{longName("Kstay")});
        ASSERT_TRUE(fs.unmount());
        const Bytes image = test::readFile(fs.image());
        EXPECT_FALSE(holdsName(image, "Qroot"));
        EXPECT_FALSE(holdsName(image, "Qnam1"));
        EXPECT_TRUE(holdsName(image, "Kstay"));
    }
    test::ScratchMount ext4(Kind::ext4, 32 << 20);
    if (!ext4.ok()) {
        GTEST_SKIP() << ext4.reason();
    }
    ShredOutcome out;
    const CancelToken cancel;
    EXPECT_EQ(overwriteFreeNameSlots(platform::Os::standard(), cancel, ext4.mountPoint(), out),
              ShredResult::success);
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_NE(out.warnings[0].action.find("the wipe cannot reach them"), std::string::npos);
}

}  // namespace
}  // namespace nirvok
