// The overwrite of sparse files: the passes write the blocks a file has and
// leave its holes alone, and the progress window counts those bytes only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "sys/platform/FaultOs.h"
#include "tests/support/RecordingFrontEnd.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

Bytes readAt(const std::string& path, std::uint64_t offset, std::size_t size) {
    Bytes out(size);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = ::pread(fd, out.data(), size, static_cast<off_t>(offset));
    ::close(fd);
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// A file of 1 GiB on a volume of a few MiB with 1 MiB of data at its start
// and 1 MiB at its end: two passes of zeros write those 2 MiB twice, nothing
// of the hole, and the window moves by the bytes written, from 0 to 100 %
// in each pass. Ext4 tells the file's extents by FIEMAP; tmpfs has none
// and tells its data by SEEK_DATA.
TEST(SparseFile, OnlyTheAllocatedRunsAreWrittenAndTheyAreWhatTheWindowCounts) {
    using Kind = test::ScratchMount::Kind;
    for (const auto& [kind, what, volume] :
         {std::tuple{Kind::ext4, "ext4", 32 * kMiB}, std::tuple{Kind::tmpfs, "tmpfs", 4 * kMiB}}) {
        SCOPED_TRACE(what);
        test::ScratchMount fs(kind, volume);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string path = fs.mountPoint() + "/sparse";
        {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            const std::string head(kMiB, 'S'), tail(kMiB, 'E');
            ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(kMiB));
            ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(kGiB - kMiB)),
                      static_cast<ssize_t>(kMiB));
            ASSERT_EQ(::fsync(fd), 0);
            ::close(fd);
        }
        const auto blocksBefore = statOf(path).st_blocks;
        test::RecordingFrontEnd fe;
        TShredder s;
        s.IntMethod = TShredMethod::smZeros;
        s.IntPasses = 2;
        ASSERT_EQ(s.OverwriteFile(path, false, false, nullptr, true), ShredResult::success)
            << s.lastError().action << ": " << s.lastError().code.message();
        EXPECT_EQ(statOf(path).st_size, static_cast<off_t>(kGiB));
        EXPECT_EQ(statOf(path).st_blocks, blocksBefore);  // the hole is still a hole
        EXPECT_EQ(readAt(path, 0, kMiB), Bytes(kMiB, 0));
        EXPECT_EQ(readAt(path, kGiB - kMiB, kMiB), Bytes(kMiB, 0));
        ASSERT_EQ(fe.views.size(), 1u);
        std::vector<int> shown = fe.views[0]->barPositions;
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        EXPECT_EQ(shown, (std::vector<int>{0, 50, 100, 0, 50, 100}));
    }
}

// Blocks allocated past a file's end are written by the passes, which makes
// the file longer while they run: a file that fails and stays gets its
// length back, as it was found.
TEST(SparseFile, AFileThatFailsAndStaysKeepsItsLength) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 * kMiB);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    const std::string path = fs.mountPoint() + "/grown";
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
        const std::string data(4096, 'D');
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 0), 4096);
        ASSERT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(kMiB)), 0);
        ::close(fd);
    }
    int writes = 0;
    platform::FaultOs faults([&](platform::Call call, std::string_view) {
        return call == platform::Call::write && ++writes > 1 ? std::make_error_code(std::errc::io_error)
                                                             : std::error_code();
    });
    TShredder s(faults);
    s.IntMethod = TShredMethod::smZeros;
    s.IntPasses = 2;
    EXPECT_EQ(s.OverwriteFile(path, false, true, nullptr, false), ShredResult::failure);
    EXPECT_EQ(statOf(path).st_size, 4096);
}

}  // namespace
}  // namespace nirvok
