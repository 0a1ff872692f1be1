// The small files of a folder are overwritten side by side: each pass is
// written to all of them and flushed once, before the next pass and before
// any of them is renamed or removed; a cancel or a failure in the middle
// keeps every file that had no pass on the device.
#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "sys/platform/FaultOs.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

namespace pf = platform;

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A folder of `count` files of `size` bytes each on a scratch ext4 volume,
// whose syncfs writes out everything: where the batch is flushed as one.
struct SmallFolder {
    SmallFolder(int count, std::size_t size) {
        if (!mount.ok()) {
            return;
        }
        root = mount.mountPoint() + "/small";
        test::makeDir(root);
        for (int i = 0; i < count; ++i) {
            const std::string name = "f" + std::to_string(i);
            test::writeFile(root + "/" + name, std::string(size, static_cast<char>('a' + i % 26)));
            names.push_back(name);
        }
    }
    // The files still there, with their lengths.
    std::vector<std::pair<std::string, off_t>> left() const {
        std::vector<std::pair<std::string, off_t>> out;
        for (const std::string& name : names) {
            struct stat st {};
            if (::stat((root + "/" + name).c_str(), &st) == 0) {
                out.emplace_back(name, st.st_size);
            }
        }
        return out;
    }
    test::ScratchMount mount{test::ScratchMount::Kind::ext4, 32 << 20};
    std::string root;
    std::vector<std::string> names;
};

// One letter for each call that matters to the order: w a write, F a file's
// flush, S the file system's, r a rename, t a truncation, u an unlink.
char letterOf(pf::Call call) {
    switch (call) {
        case pf::Call::write: return 'w';
        case pf::Call::flush: return 'F';
        case pf::Call::flushFileSystem: return 'S';
        case pf::Call::rename: return 'r';
        case pf::Call::truncate: return 't';
        case pf::Call::unlink: return 'u';
        default: return 0;
    }
}

TEST(SmallFileBatch, EachPassIsFlushedOnceForAllFilesBeforeTheNextPassAndBeforeAnyRemoval) {
    constexpr int kFiles = 10;
    const std::string group = std::string(kFiles, 'w') + "SF";
    // A file shorter than a block has its own bytes flushed before it grows
    // to the block's end: one more flush in the first pass.
    for (const auto& [size, firstPass] : {std::pair<std::size_t, std::string>{4096, group},
                                          {1000, group + group}}) {
        SmallFolder folder(kFiles, size);
        if (!folder.mount.ok()) {
            GTEST_SKIP() << folder.mount.reason();
        }
        std::string calls;
        pf::FaultOs record([&](pf::Call call, std::string_view) {
            if (const char c = letterOf(call)) {
                calls += c;
            }
            return std::error_code();
        });
        TShredder s(record);
        s.IntMethod = TShredMethod::smUSDOD_E;  // three passes
        ASSERT_EQ(s.ShredItem(folder.root, {.silent = true}), ShredResult::success) << s.lastError().action;
        const std::string passes = firstPass + group + group;
        ASSERT_GE(calls.size(), passes.size()) << calls;
        EXPECT_EQ(calls.substr(0, passes.size()), passes) << size;
        // Nothing is written once the renames began, and every file went.
        const std::string after = calls.substr(passes.size());
        EXPECT_EQ(after.find('w'), std::string::npos) << after;
        EXPECT_EQ(std::count(after.begin(), after.end(), 'u'), kFiles) << after;
        EXPECT_TRUE(folder.left().empty());
        EXPECT_FALSE(exists(folder.root));
    }
}

// A cancel inside a batch: before a whole pass was flushed, every file of
// the batch stays under its name at its length and the record names each as
// cancelled; after one, every file is gone.
TEST(SmallFileBatch, ACancelInsideABatchKeepsExactlyTheFilesWithoutAFlushedPass) {
    constexpr int kFiles = 8;
    for (const int cancelAtWrite : {5, kFiles + 3}) {
        SmallFolder folder(kFiles, 4096);
        if (!folder.mount.ok()) {
            GTEST_SKIP() << folder.mount.reason();
        }
        int writes = 0;
        pf::FaultOs count([&](pf::Call call, std::string_view) {
            writes += call == pf::Call::write ? 1 : 0;
            return std::error_code();
        });
        TShredder s(count);
        s.IntMethod = TShredMethod::smUSDOD_E;
        s.OnCheckForUserCancel = [&](TShredder&, bool& cancel) { cancel = writes >= cancelAtWrite; };
        EXPECT_EQ(s.ShredItem(folder.root, {.silent = true}), ShredResult::cancelled);
        if (cancelAtWrite < kFiles) {
            EXPECT_EQ(folder.left().size(), static_cast<std::size_t>(kFiles));
            for (const auto& [name, length] : folder.left()) {
                EXPECT_EQ(length, 4096) << name;
            }
            ASSERT_EQ(s.itemRecord.files.size(), static_cast<std::size_t>(kFiles));
            for (const auto& file : s.itemRecord.files) {
                EXPECT_EQ(file.result, ShredResult::cancelled) << file.path;
                EXPECT_EQ(file.bytesOverwritten, 0u) << file.path;
            }
        } else {
            EXPECT_TRUE(folder.left().empty());
        }
        EXPECT_TRUE(exists(folder.root));  // a cancelled tree keeps its folders
    }
}

// A failure inside a batch before any pass of it was on the device keeps
// every file that had none: a write that fails in the first pass ends the
// batch, and all its files stay; a file that cannot be opened keeps the
// files after it untouched, while those before it go. The others are named
// as stopped. A file that fails once a pass was flushed (here its own flush,
// asked after the file system's failed) is its own failure: the others are
// finished and go.
TEST(SmallFileBatch, AFailureInsideABatchKeepsWhatHadNoFlushedPass) {
    constexpr int kFiles = 6;
    enum class Where { write, open, flush };
    struct Case {
        Where where;
        std::size_t left;
        std::size_t stopped;
    };
    for (const Case c : {Case{Where::write, kFiles, kFiles - 1}, Case{Where::open, kFiles - 2, kFiles - 3},
                         Case{Where::flush, 1, 0}}) {
        SmallFolder folder(kFiles, 4096);
        if (!folder.mount.ok()) {
            GTEST_SKIP() << folder.mount.reason();
        }
        int writes = 0;
        int opens = 0;
        int flushes = 0;
        pf::FaultOs faults([&](pf::Call call, std::string_view) {
            const auto eio = std::make_error_code(std::errc::io_error);
            switch (call) {
                case pf::Call::write: return ++writes == 3 && c.where == Where::write ? eio : std::error_code();
                case pf::Call::openFile: return ++opens == 3 && c.where == Where::open ? eio : std::error_code();
                case pf::Call::flushFileSystem: return c.where == Where::flush ? eio : std::error_code();
                case pf::Call::flush:  // the fourth file's own
                    return ++flushes == 4 && c.where == Where::flush ? eio : std::error_code();
                default: return std::error_code();
            }
        });
        TShredder s(faults);
        const int row = static_cast<int>(c.where);
        EXPECT_EQ(s.ShredItem(folder.root, {.silent = true}), ShredResult::failure) << row;
        const auto left = folder.left();
        ASSERT_EQ(left.size(), c.left) << row;
        for (const auto& [name, length] : left) {
            EXPECT_EQ(length, 4096) << name;
        }
        EXPECT_EQ(s.lastError().code, std::errc::io_error) << row;
        std::size_t stopped = 0;
        for (const ShredError& w : s.warnings()) {
            stopped += w.action.starts_with("was not overwritten: the run stopped") ? 1 : 0;
        }
        EXPECT_EQ(stopped, c.stopped) << row;
        if (c.where == Where::flush) {
            EXPECT_EQ(s.lastError().path, folder.root + "/" + left.front().first);
        }
        EXPECT_TRUE(exists(folder.root));
    }
}

// The device refusing the flush that follows the file system's: no file of
// the batch had its pass on the device, and none goes.
TEST(SmallFileBatch, ADeviceFlushThatFailsAfterTheFileSystemsKeepsEveryFile) {
    SmallFolder folder(4, 4096);
    if (!folder.mount.ok()) {
        GTEST_SKIP() << folder.mount.reason();
    }
    int flushes = 0;
    pf::FaultOs faults([&](pf::Call call, std::string_view) {
        return call == pf::Call::flush && ++flushes == 1 ? std::make_error_code(std::errc::io_error)
                                                          : std::error_code();
    });
    TShredder s(faults);
    EXPECT_EQ(s.ShredItem(folder.root, {.silent = true}), ShredResult::failure);
    EXPECT_EQ(folder.left().size(), 4u);
    EXPECT_EQ(s.lastError().action, "cannot write");
}

}  // namespace
}  // namespace nirvok
