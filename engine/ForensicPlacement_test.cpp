// Where a file system keeps a small file's bytes in the file's own record
// (NTFS), the raw image holds no copy of the content after a shred.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
    s.resize(size);
    return s;
}

std::size_t hits(const Bytes& image, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = image.begin();; at += static_cast<std::ptrdiff_t>(needle.size()), ++n) {
        at = std::search(at, image.end(), needle.begin(), needle.end());
        if (at == image.end()) {
            return n;
        }
    }
}

// Small files (NTFS keeps the data of one of a few hundred bytes in its MFT
// record), a mid-sized one that fits no record but no cluster either, a
// large one, and a small tree: no copy of any content anywhere in the image,
// the MFT included.
TEST(ForensicPlacement, NtfsFilesOfEverySizeAndATreeLeaveNoContent) {
    test::ScratchMount fs(test::ScratchMount::Kind::ntfs, 64 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    struct Item {
        std::string path;     // under the mount point
        std::string marker;
        std::size_t size;     // 0: a folder of small files
    };
    const std::vector<Item> items = {
        {"small.txt", "NTFSMARK-SMALL-0001-", 221},
        {"mid.txt", "NTFSMARK-MID-0003-", 3000},
        {"large.bin", "NTFSMARK-LARGE-0004-", 300 * 1024},
        {"Tree", "NTFSMARK-TREE-0005-", 0},
    };
    for (const Item& item : items) {
        const std::string path = fs.mountPoint() + "/" + item.path;
        if (item.size > 0) {
            test::writeFile(path, markerContent(item.marker, item.size));
            continue;
        }
        test::makeDir(path);
        test::makeDir(path + "/inner");
        for (int i = 0; i < 6; ++i) {
            const std::string folder = i % 2 == 0 ? path : path + "/inner";
            test::writeFile(folder + "/f" + std::to_string(i) + ".txt",
                            markerContent(item.marker, 100 + 150 * static_cast<std::size_t>(i)));
        }
    }
    ::sync();
    {
        const Bytes before = test::readFile(fs.image());
        for (const Item& item : items) {
            ASSERT_GT(hits(before, item.marker), 0u) << item.path;
        }
    }
    TShredder s;
    for (const Item& item : items) {
        EXPECT_EQ(s.ShredItem(fs.mountPoint() + "/" + item.path, false, true, false), ShredResult::success)
            << item.path << ": " << s.lastError().action << ": " << s.lastError().code.message();
    }
    ASSERT_TRUE(fs.unmount());
    const Bytes after = test::readFile(fs.image());
    for (const Item& item : items) {
        EXPECT_EQ(hits(after, item.marker), 0u) << item.path;
    }
}

}  // namespace
}  // namespace nirvok
