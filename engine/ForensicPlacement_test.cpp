// Where a file system keeps a file's bytes outside its ordinary blocks (in
// the file's own record, in blocks allocated past its end), the raw image
// holds no copy of the content after a shred.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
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

std::size_t hits(const Bytes& image, const std::string& needle, std::uint64_t from = 0,
                 std::uint64_t to = UINT64_MAX) {
    std::size_t n = 0;
    to = std::min<std::uint64_t>(to, image.size());
    for (auto at = image.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(from, to));;) {
        at = std::search(at, image.begin() + static_cast<std::ptrdiff_t>(to), needle.begin(), needle.end());
        if (at == image.begin() + static_cast<std::ptrdiff_t>(to)) {
            return n;
        }
        ++n;
        at += static_cast<std::ptrdiff_t>(needle.size());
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
        {"tiny.txt", "NTFSMARK-TINY-0002-", 40},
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

// ext4 keeps a file of a few dozen bytes in its inode when made with
// inline_data: the copy in the inode table goes too.
TEST(ForensicPlacement, AnInlineFileOnExt4LeavesNoContentOutsideTheJournal) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20, "-b 4096 -I 512 -O inline_data");
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string marker = "EXT4INLINE-MARK-0006-";
    const std::string path = fs.mountPoint() + "/inline.txt";
    test::writeFile(path, markerContent(marker, 200));
    {
        // A freeze writes the journal out to the inode table: the copy the
        // shred must reach is there, not only in the journal.
        const int root = ::open(fs.mountPoint().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(root, 0);
        ASSERT_EQ(::ioctl(root, FIFREEZE, 0), 0);
        ASSERT_EQ(::ioctl(root, FITHAW, 0), 0);
        ::close(root);
    }
    ASSERT_GT(hits(test::imageWithoutJournal(fs.image(), 4096), marker), 0u);
    TShredder s;
    ASSERT_EQ(s.ShredItem(path, false, true, false), ShredResult::success)
        << s.lastError().action << ": " << s.lastError().code.message();
    ASSERT_TRUE(fs.unmount());
    EXPECT_EQ(hits(test::imageWithoutJournal(fs.image(), 4096), marker), 0u);
}

// The physical byte ranges of the extents FIEMAP lists for `fd` that lie
// wholly past `size`.
std::vector<std::pair<std::uint64_t, std::uint64_t>> extentsPast(int fd, std::uint64_t size) {
    std::vector<std::uint8_t> buffer(sizeof(fiemap) + 64 * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 64;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
        return out;
    }
    for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
        const fiemap_extent& e = map->fm_extents[i];
        if (e.fe_logical >= size) {
            out.emplace_back(e.fe_physical, e.fe_physical + e.fe_length);
        }
    }
    return out;
}

// Blocks allocated past a file's end (fallocate with KEEP_SIZE) over the
// freed blocks of an earlier file hold that file's data until written: the
// passes write them like any other block of the file.
TEST(ForensicPlacement, ExtentsAllocatedPastTheEndAreOverwritten) {
    using Kind = test::ScratchMount::Kind;
    for (const auto& [kind, what, volume] :
         {std::tuple{Kind::ext4, "ext4", std::uint64_t{64} << 20}, std::tuple{Kind::xfs, "xfs", std::uint64_t{320} << 20}}) {
        SCOPED_TRACE(what);
        test::ScratchMount fs(kind, volume);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string marker = "STALEMARK-PASTEND-0007-";
        const std::string stale = fs.mountPoint() + "/stale.bin";
        test::writeFile(stale, markerContent(marker, 8 << 20));
        ::sync();
        ASSERT_EQ(::unlink(stale.c_str()), 0);
        ::sync();
        const std::string path = fs.mountPoint() + "/short.txt";
        test::writeFile(path, "short");
        const int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 8 << 20), 0);
        const auto past = extentsPast(fd, 4096);
        ::close(fd);
        ::sync();
        ASSERT_FALSE(past.empty());
        const auto staleIn = [&](const Bytes& image) {
            std::size_t n = 0;
            for (const auto& [from, to] : past) {
                n += hits(image, marker, from, to);
            }
            return n;
        };
        ASSERT_GT(staleIn(test::readFile(fs.image())), 0u) << "the extents did not land on the freed blocks";
        TShredder s;
        ASSERT_EQ(s.ShredItem(path, false, true, false), ShredResult::success)
            << s.lastError().action << ": " << s.lastError().code.message();
        ASSERT_TRUE(fs.unmount());
        EXPECT_EQ(staleIn(test::readFile(fs.image())), 0u);
    }
}

}  // namespace
}  // namespace nirvok
