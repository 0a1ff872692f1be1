// What stays of the names of shredded files and folders in the raw image of
// NTFS, exFAT and FAT volumes, each served by its FUSE driver: the renames
// before the removal must take place there too.
//
// A name is looked for as its drivers write it: UTF-8, UTF-16LE (NTFS and
// exFAT names, FAT long names), the first five characters as UTF-16LE (a
// FAT long name is stored in pieces of 13 characters, the first five in one
// run) and the second to sixth in capitals (a FAT short name).
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include "engine/NameSlots.h"
#include "engine/Shredder.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = test::ScratchMount::Kind;

// Where the traces of the names lie. NTFS keeps its file records (1 KiB,
// starting with "FILE") in the MFT and the entries of a large folder in
// index blocks ("INDX", one cluster).
struct Traces {
    int total = 0;
    int fileRecords = 0;    // in the MFT record of a file (not a folder)
    int folderRecords = 0;  // in the MFT record of a folder (its resident index)
    int indexBlocks = 0;
};

std::vector<std::string> forms(const std::string& name) {
    // From the second character: a FAT driver marks a removed short entry
    // by overwriting its first.
    std::string shortStem = name.substr(1, 5);
    std::transform(shortStem.begin(), shortStem.end(), shortStem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return {name, test::utf16le(name.substr(0, 5)), shortStem};
}

Traces scan(const Bytes& image, const std::vector<std::string>& names) {
    Traces t;
    for (const std::string& name : names) {
        for (const std::string& form : forms(name)) {
            // memmem: a search in plain C++ takes minutes over the image
            // in a sanitized build.
            std::size_t from = 0;
            while (const void* hit = ::memmem(image.data() + from, image.size() - from, form.data(),
                                              form.size())) {
                const std::size_t offset =
                    static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - image.data());
                const std::size_t record = offset - offset % 1024;
                const std::size_t block = offset - offset % 4096;
                ++t.total;
                if (std::equal(image.begin() + record, image.begin() + record + 4, "FILE")) {
                    const bool folder = (image[record + 0x16] & 0x02) != 0;
                    ++(folder ? t.folderRecords : t.fileRecords);
                } else if (std::equal(image.begin() + block, image.begin() + block + 4, "INDX")) {
                    ++t.indexBlocks;
                }
                from = offset + form.size();
            }
        }
    }
    return t;
}

std::ostream& operator<<(std::ostream& out, const Traces& t) {
    return out << t.total << " traces (" << t.fileRecords << " in file records, "
               << t.folderRecords << " in folder records, " << t.indexBlocks << " in index blocks)";
}

struct Volume {
    const char* label;
    Kind kind;
    const char* mkfsOptions;
};

const Volume kVolumes[] = {
    {"ntfs", Kind::ntfs, ""},
    {"exfat", Kind::exfat, ""},
    {"fat", Kind::vfat, ""},
    {"fat32", Kind::vfat, "-F 32 -s 1"},
};

// Names whose first five characters differ from every other's.
std::string nameOf(const char* tag, int i) {
    return std::string("Q") + tag + std::to_string(10 + i) + "zk-name-mark.txt";
}

// Files shredded one by one, at the root and alone in a folder, each
// renamed away before its removal: no name stays in an MFT record, nor
// anywhere on exFAT and FAT; what NTFS index blocks keep is printed (see
// the tree below).
TEST(ForensicNames, SingleFilesLeaveNoName) {
    for (const Volume& v : kVolumes) {
        test::ScratchMount fs(v.kind, 64 << 20, v.mkfsOptions);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        std::vector<std::string> paths;
        std::vector<std::string> names;
        for (int i = 0; i < 6; ++i) {
            names.push_back(nameOf("r", i));
            paths.push_back(fs.mountPoint() + "/" + names.back());
        }
        test::makeDir(fs.mountPoint() + "/Keep");
        names.push_back(nameOf("k", 0));
        paths.push_back(fs.mountPoint() + "/Keep/" + names.back());
        for (const std::string& p : paths) {
            test::writeFile(p, "single file content");
        }
        ::sync();
        // As a run does: each item, then the free entries of their folders.
        TShredder s;
        FreeEntryFill fills(s.os());
        for (const std::string& p : paths) {
            EXPECT_EQ(s.ShredItem(p, false, true, false), ShredResult::success) << p;
            fills.noteItem(p);
        }
        EXPECT_TRUE(s.warnings().empty()) << v.label << ": " << s.warnings().front().action;
        EXPECT_TRUE(fills.fill().empty()) << v.label;
        ASSERT_TRUE(fs.unmount());
        const Traces left = scan(test::readFile(fs.image()), names);
        std::cout << v.label << " single files: " << left << "\n";
        EXPECT_EQ(left.fileRecords + left.folderRecords, 0) << v.label << ": " << left;
        if (v.kind != Kind::ntfs) {
            EXPECT_EQ(left.total, 0) << v.label << ": " << left;
        }
    }
}

// A tree shredded whole: no name stays in an MFT record, of a file or of a
// folder, nor anywhere on exFAT and FAT. NTFS index blocks keep copies of
// names past their end (a removed entry's bytes are moved, not cleared): what
// stays there is printed.
// Not on FAT32 of 512-byte clusters: its FUSE driver loses an entry whose
// rename to the long name it refuses (EPERM), so the removal cannot find it.
TEST(ForensicNames, ATreeLeavesNoNameInTheMftNorOnFat) {
    for (const Volume& v : kVolumes) {
        if (std::string(v.mkfsOptions).starts_with("-F 32")) {
            continue;
        }
        test::ScratchMount fs(v.kind, 64 << 20, v.mkfsOptions);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string root = fs.mountPoint() + "/Qtreezk-folder";
        std::vector<std::string> names{"Qtreezk-folder", "Qsubfzk-folder"};
        test::makeDir(root + "/Qsubfzk-folder");
        for (int i = 0; i < 8; ++i) {
            names.push_back(nameOf("t", i));
            test::writeFile(root + "/" + names.back(), "tree file content");
        }
        for (int i = 0; i < 3; ++i) {
            names.push_back(nameOf("s", i));
            test::writeFile(root + "/Qsubfzk-folder/" + names.back(), "tree file content");
        }
        ::sync();
        TShredder s;
        EXPECT_EQ(s.ShredItem(root, false, true, false), ShredResult::success)
            << v.label << ": " << s.lastError().path << ": " << s.lastError().action << ": "
            << s.lastError().code.message();
        EXPECT_TRUE(s.warnings().empty()) << v.label << ": " << s.warnings().front().action;
        FreeEntryFill fills(s.os());
        fills.noteItem(root);
        EXPECT_TRUE(fills.fill().empty()) << v.label;
        EXPECT_FALSE(std::filesystem::exists(root));
        ASSERT_TRUE(fs.unmount());
        const Traces left = scan(test::readFile(fs.image()), names);
        std::cout << v.label << " tree: " << left << "\n";
        EXPECT_EQ(left.fileRecords + left.folderRecords, 0) << v.label << ": " << left;
        if (v.kind != Kind::ntfs) {
            EXPECT_EQ(left.total, 0) << v.label << ": " << left;
        }
    }
}

}  // namespace
}  // namespace nirvok
