// The overwrite loop and item dispatch, on real files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/Shredder.h"
#include "sys/platform/FaultOs.h"
#include "sys/platform/Os.h"
#include "tests/support/SpeakIn.h"
#include "tests/support/RecordingFrontEnd.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t roundUp(std::uint64_t size, std::uint64_t cluster) {
    return (size + cluster - 1) / cluster * cluster;
}

// The generator, followed independently of the engine.
struct ReferenceGenerator {
    std::uint32_t state = 0;
    std::uint8_t next() {
        state = state * 134775813u + 1u;
        return static_cast<std::uint8_t>(state >> 24);
    }
    void skip(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            next();
        }
    }
};

// The next buffer of draws, as one random pass writes it.
Bytes nextBuffer(ReferenceGenerator& ref, std::size_t size = 1048576) {
    Bytes buffer(size);
    for (auto& b : buffer) {
        b = ref.next();
    }
    return buffer;
}

// Records the file's bytes at the start of every pass: what the previous
// pass left on the disk.
struct PassSnapshots {
    std::vector<Bytes> before;  // before[k] = content at the start of pass k+1
    void attach(TShredder& s) {
        s.OnStartingFileOverwritePass = [this](TShredder&, const std::string& item, std::int32_t,
                                               std::int32_t) {
            before.push_back(test::readFile(item));
        };
    }
};

TEST(OverwriteFile, WritesEachPassOfTheMethodOverWholeClusters) {
    test::TempDir dir;
    const std::uint32_t cluster = TShredder::GetClusterSize(dir.path());
    ASSERT_GT(cluster, 1u) << "the temporary folder's file system reports no block size";
    for (const std::uint64_t size : {std::uint64_t{1}, std::uint64_t{cluster} - 1,
                                     std::uint64_t{cluster}, std::uint64_t{cluster} + 1,
                                     std::uint64_t{1048576 + 1}}) {
        const std::string path = dir / ("f" + std::to_string(size));
        test::writeFile(path, std::string(size, 'M'));
        TShredder s;
        s.IntMethod = TShredMethod::smUSDOD_ECE;  // 00 FF random 7F 00 FF random
        PassSnapshots snaps;
        snaps.attach(s);
        resetRandomIntForTesting();
        ASSERT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::success);
        const std::uint64_t expectedSize = roundUp(size, cluster);
        ASSERT_EQ(snaps.before.size(), 7u);
        EXPECT_EQ(snaps.before[0], Bytes(size, 'M'));
        EXPECT_EQ(snaps.before[1], Bytes(expectedSize, 0x00)) << size;
        EXPECT_EQ(snaps.before[2], Bytes(expectedSize, 0xFF)) << size;
        EXPECT_EQ(snaps.before[4], Bytes(expectedSize, 0x7F)) << size;
        EXPECT_EQ(snaps.before[5], Bytes(expectedSize, 0x00)) << size;
        EXPECT_EQ(snaps.before[6], Bytes(expectedSize, 0xFF)) << size;
        // Random passes: one buffer of draws per pass, written chunk after chunk.
        ReferenceGenerator ref;
        const Bytes pass3 = nextBuffer(ref);
        const Bytes pass7 = nextBuffer(ref);
        Bytes expected3(expectedSize), expected7(expectedSize);
        for (std::uint64_t i = 0; i < expectedSize; ++i) {
            expected3[i] = pass3[i % 1048576];
            expected7[i] = pass7[i % 1048576];
        }
        EXPECT_EQ(snaps.before[3], expected3) << size;
        // Kept at its own length, the slack past it overwritten all the same.
        EXPECT_EQ(test::readFile(path), Bytes(expected7.begin(), expected7.begin() + size)) << size;
        // The generator went on exactly as if every buffer had been filled.
        EXPECT_EQ(RandomInt(256), ref.next()) << size;
    }
}

// Past the page cache where the file system offers it (the temporary
// folder's disk), through it where it does not (tmpfs): the same bytes in
// every pass, and one flush to the device at the end of each pass.
TEST(OverwriteFile, OneFlushPerPassAndTheSameBytesWithOrWithoutThePageCache) {
    for (const bool onTmpfs : {false, true}) {
        test::TempDir dir;
        std::unique_ptr<test::ScratchMount> tmpfs;
        std::string folder = dir.path();
        if (onTmpfs) {
            tmpfs = std::make_unique<test::ScratchMount>(test::ScratchMount::Kind::tmpfs, 16 << 20);
            if (!tmpfs->ok()) {
                GTEST_SKIP() << tmpfs->reason();
            }
            folder = tmpfs->mountPoint();
        }
        const std::string path = folder + "/f";
        // More than one request of 8 MiB, and a tail that is no whole buffer.
        const std::uint64_t size = 9 * 1048576 + 1;
        test::writeFile(path, std::string(size, 'M'));
        int flushes = 0;
        platform::FaultOs count([&](platform::Call call, std::string_view) {
            flushes += call == platform::Call::flush ? 1 : 0;
            return std::error_code();
        });
        TShredder s(count);
        s.IntMethod = TShredMethod::smUSDOD_E;  // 00, FF, random
        PassSnapshots snaps;
        snaps.attach(s);
        resetRandomIntForTesting();
        ASSERT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::success) << onTmpfs;
        EXPECT_EQ(flushes, 3) << onTmpfs;
        const std::uint64_t rounded = roundUp(size, TShredder::GetClusterSize(path));
        ASSERT_EQ(snaps.before.size(), 3u);
        EXPECT_EQ(snaps.before[1], Bytes(rounded, 0x00)) << onTmpfs;
        EXPECT_EQ(snaps.before[2], Bytes(rounded, 0xFF)) << onTmpfs;
        ReferenceGenerator ref;
        const Bytes buffer = nextBuffer(ref);
        const Bytes last = test::readFile(path);
        ASSERT_EQ(last.size(), size);  // kept at its own length
        for (std::uint64_t i = 0; i < size; ++i) {
            ASSERT_EQ(last[i], buffer[i % 1048576]) << "byte " << i << (onTmpfs ? " on tmpfs" : "");
        }
    }
}

TEST(OverwriteFile, PatternRestartsAtEveryChunkOnDisk) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, std::string(2500, 'M'));
    TShredder s;
    s.IntMethod = TShredMethod::smGutmann;
    s.IntFileBufferSize = 1000;
    PassSnapshots snaps;
    snaps.attach(s);
    ASSERT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::success);
    ASSERT_EQ(snaps.before.size(), 35u);
    const Bytes& pass7 = snaps.before[7];
    const std::uint8_t pattern[3] = {0x92, 0x49, 0x24};
    for (std::size_t i = 0; i < pass7.size(); ++i) {
        ASSERT_EQ(pass7[i], pattern[(i % 1000) % 3]) << "byte " << i;
    }
    EXPECT_EQ(pass7[999], 0x92);
    EXPECT_EQ(pass7[1000], 0x92);
}

// A file system may keep a small file's data in its own record and move it
// to a block of its own once the file grows: the first pass writes the
// file's own length and gets it to the disk before the file grows to the end
// of its block; later passes find the block and write it whole. Seen from the OS seam: what the file holds
// when each write and flush is asked for.
TEST(OverwriteFile, TheFilesOwnLengthIsWrittenBeforeItGrows) {
    test::TempDir dir;
    const std::string path = dir / "small";
    const std::uint32_t cluster = TShredder::GetClusterSize(dir.path());
    ASSERT_GT(cluster, 221u);
    test::writeFile(path, std::string(221, 'M'));
    std::vector<std::string> calls;
    std::vector<Bytes> seen;  // the file at each write
    platform::FaultOs record([&](platform::Call call, std::string_view) {
        if (call == platform::Call::write) {
            seen.push_back(test::readFile(path));
            calls.push_back("write@" + std::to_string(seen.back().size()));
        } else if (call == platform::Call::flush) {
            calls.push_back("flush");
        }
        return std::error_code();
    });
    TShredder s(record);
    s.IntMethod = TShredMethod::smZeros;
    s.IntPasses = 2;
    ASSERT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::success);
    const std::string grown = "write@" + std::to_string(cluster);
    EXPECT_EQ(calls, (std::vector<std::string>{"write@221", "flush", "write@221", "flush",  // pass 1
                                               grown, "flush"}));                          // pass 2
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], Bytes(221, 0));  // the file's own bytes, before it grew
    EXPECT_EQ(test::readFile(path), Bytes(221, 0));
}

TEST(OverwriteFile, SegmentOnlyCoversTheRange) {
    test::TempDir dir;
    const std::string path = dir / "f";
    const std::size_t size = 3 * 1048576;
    test::writeFile(path, std::string(size, 'M'));
    TShredder s;
    s.IntMethod = TShredMethod::smOnes;
    ASSERT_EQ(s.OverwriteFile(path, true, true, nullptr, true), ShredResult::success);
    Bytes expected(size, 'M');
    std::fill(expected.begin(), expected.begin() + 1048576, 0xFF);
    EXPECT_EQ(test::readFile(path), expected);

    s.IntSegmentOffset = 1048576 + 10;
    s.IntSegmentLength = 20;
    s.IntMethod = TShredMethod::smZeros;
    ASSERT_EQ(s.OverwriteFile(path, true, true, nullptr, true), ShredResult::success);
    std::fill(expected.begin() + 1048576 + 10, expected.begin() + 1048576 + 30, 0x00);
    EXPECT_EQ(test::readFile(path), expected);

    s.IntSegmentOffset = 10 * 1048576;  // beyond the end: nothing is written
    ASSERT_EQ(s.OverwriteFile(path, true, true, nullptr, true), ShredResult::success);
    EXPECT_EQ(test::readFile(path), expected);
}

TEST(OverwriteFile, EmptyFileAndZeroPassesWriteNothingAndDelete) {
    test::TempDir dir;
    for (const auto& [content, passes] : {std::pair{std::string(), 1}, {std::string("abc"), 0}}) {
        const std::string path = dir / "f";
        test::writeFile(path, content);
        TShredder s;
        s.IntPasses = passes;
        int passEvents = 0;
        s.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t,
                                            std::int32_t) { ++passEvents; };
        EXPECT_EQ(s.OverwriteFile(path, false, true, nullptr, false), ShredResult::success);
        EXPECT_EQ(passEvents, passes);
        EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{});
    }
}

// Each failure answers -1, says which item, which step and the system's
// reason, and leaves the file as it was: nothing is removed that was not
// overwritten.
TEST(OverwriteFile, FailuresAnswerMinusOneAndSayWhy) {
    using std::errc;
    const struct {
        const char* name;
        const char* given;  // below the folder, in which "f" holds "keep"; nullptr: ""
        bool locked;        // another program holds "f" exclusively
        std::int32_t bufferSize;
        bool refuseData;  // a handler that gives no data
        const char* action;
        std::optional<errc> code;  // none: no system error behind it
    } cases[] = {
        {"missing", "missing", false, 1048576, false, "cannot open", errc::no_such_file_or_directory},
        {"empty path", nullptr, false, 1048576, false, "cannot open", errc::no_such_file_or_directory},
        {"locked", "f", true, 1048576, false, "cannot open for writing",
         errc::device_or_resource_busy},
        // Instead of looping for ever.
        {"buffer size 0", "f", false, 0, false, "buffer size below 1", errc::invalid_argument},
        // Before any write.
        {"no data", "f", false, 1048576, true, "no data for the pass", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = c.given != nullptr ? dir / c.given : std::string();
        test::writeFile(dir / "f", "keep");
        const int fd = c.locked ? ::open((dir / "f").c_str(), O_RDONLY) : -1;
        if (c.locked) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }
        TShredder s;
        s.IntFileBufferSize = c.bufferSize;
        if (c.refuseData) {
            s.OnOverwriteDataReq = [](TShredder&, std::int32_t, std::uint32_t, bool& ok,
                                      TShredBlock&) { ok = false; };
        }
        EXPECT_EQ(s.OverwriteFile(path, false, true, nullptr, false), ShredResult::failure);
        if (fd >= 0) {
            ::close(fd);
        }
        EXPECT_EQ(s.lastError().path, path);
        EXPECT_EQ(s.lastError().action, c.action);
        const std::error_code& got = s.lastError().code;
        EXPECT_TRUE(c.code ? got == *c.code : !got)
            << "reason: " << (got ? got.message() : "none") << ", expected "
            << (c.code ? std::make_error_code(*c.code).message() : "none");
        EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"f"});
        EXPECT_EQ(test::readFile(dir / "f"), (Bytes{'k', 'e', 'e', 'p'}));
    }
}

TEST(OverwriteFile, CancelDuringPassTwoOfThreeStopsAndStillRemoves) {
    struct Case {
        const char* name;
        bool viaWindow;  // the progress window's button, or the polled event
    };
    for (const Case& c : {Case{"window", true}, Case{"event", false}}) {
        test::TempDir dir;
        test::RecordingFrontEnd fe;
        const std::string path = dir / "f";
        test::writeFile(path, std::string(10000, 'M'));
        TShredder s;
        s.IntMethod = TShredMethod::smRCMP;
        std::vector<int> passes;
        bool cancel = false;
        s.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t pass,
                                            std::int32_t total) {
            EXPECT_EQ(total, 3);
            passes.push_back(pass);
            if (pass == 2) {
                if (c.viaWindow) {
                    fe.views.back()->pressCancel();
                } else {
                    cancel = true;
                }
            }
        };
        s.OnCheckForUserCancel = [&](TShredder&, bool& userCancelled) {
            userCancelled = userCancelled || cancel;
        };
        EXPECT_EQ(s.OverwriteFile(path, false, false, nullptr, false), ShredResult::cancelled)
            << c.name;
        EXPECT_EQ(passes, (std::vector<int>{1, 2})) << c.name;
        EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{}) << c.name;
        ASSERT_EQ(fe.views.size(), 1u);
        EXPECT_TRUE(fe.views[0]->shown);
        EXPECT_EQ(fe.views[0]->captions.back(), "Shredding (RCMP (DSX) pass 2/3) " + path);
    }
}

TEST(OverwriteFile, AKeptFileKeepsItsLengthWhateverEndsThePasses) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, std::string(10001, 'M'));
    TShredder s;
    s.IntMethod = TShredMethod::smRCMP;
    bool cancel = false;
    s.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t pass,
                                        std::int32_t) { cancel = pass == 2; };
    s.OnCheckForUserCancel = [&](TShredder&, bool& userCancelled) { userCancelled = cancel; };
    EXPECT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::cancelled);
    EXPECT_EQ(test::readFile(path), Bytes(10001, 0x00));  // pass 1 of RCMP, at its length
}

// Only the cancel means cancelled. Anything else raised during the passes
// (by a handler, or a failed allocation) fails the file, which stays as the
// passes so far left it, at its length, with the exception's text as the
// reason.
TEST(OverwriteFile, OnlyTheCancelCancelsAndAnyOtherExceptionFailsWithItsText) {
    const struct {
        const char* name;
        std::function<void()> raise;
        ShredResult result;
        const char* reason;
    } cases[] = {
        {"cancel", [] { throw EUserCancelled(); }, ShredResult::cancelled, ""},
        {"runtime_error", [] { throw std::runtime_error("the handler broke"); }, ShredResult::failure,
         "the handler broke"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, ShredResult::failure, "std::bad_alloc"},
        {"no exception class", [] { throw 42; }, ShredResult::failure, "unexpected error"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string path = dir / "f";
        test::writeFile(path, std::string(3000, 'M'));
        TShredder s;
        s.IntMethod = TShredMethod::smRCMP;
        s.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t pass,
                                            std::int32_t) {
            if (pass == 2) {
                c.raise();
            }
        };
        EXPECT_EQ(s.OverwriteFile(path, false, true, nullptr, false), c.result) << c.name;
        EXPECT_EQ(s.lastError().action, c.reason) << c.name;
        if (c.result == ShredResult::cancelled) {
            // Cancelled after a whole pass: nothing of its own was left.
            EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{}) << c.name;
        } else {
            EXPECT_EQ(test::readFile(path), Bytes(3000, 0x00)) << c.name;  // pass 1 of RCMP
        }
    }
}

TEST(OverwriteFile, ParentWindowCancelsAndCustomDataIsAskedPerWrite) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, std::string(3000, 'M'));
    TShredder s;
    s.IntFileBufferSize = 1024;
    int calls = 0;
    s.OnOverwriteDataReq = [&](TShredder&, std::int32_t, std::uint32_t bytesRequired, bool&,
                               TShredBlock& out) {
        EXPECT_EQ(bytesRequired, 1023u);
        std::fill(out.begin(), out.end(), static_cast<std::uint8_t>('a' + calls++));
    };
    test::RecordingFrontEnd fe;
    ASSERT_EQ(s.OverwriteFile(path, false, false, nullptr, true), ShredResult::success);
    const std::uint32_t cluster = TShredder::GetClusterSize(path);
    const std::size_t size = roundUp(3000, cluster);
    EXPECT_EQ(calls, static_cast<int>((size + 1023) / 1024));
    const Bytes content = test::readFile(path);
    EXPECT_EQ(content[0], 'a');
    EXPECT_EQ(content[1024], 'b');
    EXPECT_TRUE(fe.views[0]->captions.back().starts_with("Shredding (Custom pass 1/1) "));

    TKVXProgressDialog parent(nullptr);
    parent.pbCancelClick();
    EXPECT_EQ(s.OverwriteFile(path, false, true, &parent, true), ShredResult::cancelled);
}

TEST(ShredItem, ReadOnlyFileIsShreddedAndFolderPathsGoToTheFolderShredder) {
    test::TempDir dir;
    test::writeFile(dir / "ro", "secret");
    ::chmod((dir / "ro").c_str(), 0444);
    TShredder s;
    EXPECT_EQ(s.ShredItem(dir / "ro", false, true, false), ShredResult::success);
    test::makeDir(dir / "d");
    EXPECT_EQ(s.ShredItem(dir / "d", true, true, true), ShredResult::success);  // flags ignored
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(s.ShredItem(dir / "missing", false, true, false), ShredResult::failure);
    EXPECT_EQ(s.ShredItem("", false, true, false), ShredResult::success);
}

TEST(ShredItem, LinkIsRemovedAndItsTargetUntouched) {
    test::TempDir dir;
    test::TempDir outside;
    test::writeFile(outside / "target", "keep me");
    test::makeSymlink(outside / "target", dir / "link");
    test::makeSymlink(outside.path(), dir / "dirlink");
    TShredder s;
    EXPECT_EQ(s.ShredItem(dir / "link", false, true, false), ShredResult::success);
    EXPECT_EQ(s.ShredItem(dir / "dirlink", false, true, false), ShredResult::success);
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(test::readFile(outside / "target"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
}

TEST(ShredItem, OverwritesAWholeBlockDeviceAndLeavesTheNode) {
    test::LoopDevice loop(2 * 1048576 + 4096);
    if (!loop.ok()) {
        GTEST_SKIP() << loop.reason();
    }
    TShredder s;
    s.IntMethod = TShredMethod::smOnes;
    ASSERT_EQ(s.ShredItem(loop.device(), false, true, false), ShredResult::success);
    EXPECT_TRUE(TShredder::IsDevicePath(loop.device()));
    EXPECT_TRUE(platform::Os::standard().isBlockDevice(loop.device()));
    ::sync();
    EXPECT_EQ(test::readFile(loop.device()), Bytes(2 * 1048576 + 4096, 0xFF));
}

// Every look at a named item goes through the shredder's own Os: a file
// that Os no longer finds after its attributes were read (gone between the
// two looks) is not written, and the run says why.
TEST(ShredItem, AFileItsOsLosesAfterTheAttributeCheckIsLeftAlone) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, "secret");
    platform::FaultOs faults(platform::FaultOs::failCall(platform::Call::entryInfo, "", ENOENT, 2));
    TShredder s(faults);
    EXPECT_EQ(s.ShredItem(path, false, true, false), ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "cannot open");
    EXPECT_EQ(s.lastError().code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(test::readFile(path), (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
}

TEST(ClusterSize, OnlyForAbsolutePaths) {
    EXPECT_EQ(TShredder::GetClusterSize("relative/file"), 1u);
    EXPECT_EQ(TShredder::GetClusterSize(""), 1u);
    EXPECT_EQ(TShredder::GetClusterSize("/nonexistent/path/x"), 1u);
    EXPECT_GE(TShredder::GetClusterSize("/"), 512u);
    EXPECT_FALSE(TShredder::IsDevicePath("/"));
    EXPECT_EQ(TShredder::DeviceDriveLetter("/"), "");
}

TEST(ClusterSize, SmallFileGrowsToOneClusterOnTmpfs) {
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 1 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    const std::string path = mnt.mountPoint() + "/one";
    test::writeFile(path, "x");
    TShredder s;
    s.IntMethod = TShredMethod::smZeros;
    s.IntPasses = 2;
    PassSnapshots snaps;
    snaps.attach(s);
    ASSERT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::success);
    ASSERT_EQ(snaps.before.size(), 2u);
    EXPECT_EQ(snaps.before[1], Bytes(4096, 0));  // the first pass covered the whole page
    EXPECT_EQ(test::readFile(path), Bytes(1, 0));  // kept at its own length
}

TEST(OverwriteFile, AFullDiskFailsTheWriteAndNamesTheReason) {
    // An overwrite in place takes no new blocks, and leaves a sparse file's
    // holes alone: a full disk is staged.
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, "0123456789");
    platform::FaultOs full(platform::FaultOs::failCall(platform::Call::write, "", ENOSPC));
    TShredder s(full);
    EXPECT_EQ(s.OverwriteFile(path, false, true, nullptr, false), ShredResult::failure);
    EXPECT_EQ(s.lastError().path, path);
    EXPECT_EQ(s.lastError().action, "cannot write");
    EXPECT_EQ(s.lastError().code, std::errc::no_space_on_device);
    EXPECT_EQ(test::readFile(path), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

// The RCMP text is dated by the shredder's own Os: one that cannot tell the
// local time gives the calendar's start, whatever the clock says.
TEST(OverwriteFile, TheRcmpTextIsDatedByTheShreddersOwnOs) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, std::string(40, 'M'));
    platform::FaultOs noClock(platform::FaultOs::failCall(platform::Call::localTime, "", EIO));
    TShredder s(noClock);
    s.IntMethod = TShredMethod::smRCMP;
    ASSERT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::success);
    const std::string text = std::string("1") + noClock.decimalSeparator() + "4019700101000000";
    Bytes expected;
    for (std::size_t i = 0; i < 40; ++i) {
        expected.push_back(static_cast<std::uint8_t>(text[i % text.size()]));
    }
    EXPECT_EQ(test::readFile(path), expected);
}

TEST(OverwriteFile, ReadingBackPassesOnExt4AndFailsWhereTheDiskGivesOtherBytes) {
    test::ScratchMount fs(test::ScratchMount::Kind::ext4, 32 << 20);
    if (!fs.ok()) {
        GTEST_SKIP() << fs.reason();
    }
    using V = TShredder::ItemRecord::Verification;
    const std::string path = fs.mountPoint() + "/secret.bin";
    // Longer than the pass buffer, and not a whole number of blocks.
    test::writeFile(path, std::string(3 * 1048576 + 1234, 's'));
    platform::FaultOs faults;
    TShredder s(faults);
    s.IntMethod = TShredMethod::smUSDOD_E;
    s.verifyWrites = true;
    EXPECT_EQ(s.ShredItem(path, false, true, false), ShredResult::success);
    EXPECT_EQ(s.itemRecord.verification, V::passed);
    EXPECT_EQ(s.itemRecord.passesDone, 3);
    EXPECT_FALSE(platform::Os::standard().fileExists(path));

    // The disk answers one byte other than the last pass wrote: staged by
    // the hook, which changes the file before its first read.
    test::writeFile(path, std::string(3 * 1048576 + 1234, 's'));
    constexpr off_t kChanged = 2 * 1048576 + 77;
    bool changed = false;
    faults.setHook([&](platform::Call call, std::string_view) {
        if (call == platform::Call::read && !changed) {
            changed = true;
            const int fd = ::open(path.c_str(), O_RDWR);
            unsigned char byte = 0;
            EXPECT_EQ(::pread(fd, &byte, 1, kChanged), 1);
            byte = static_cast<unsigned char>(~byte);
            EXPECT_EQ(::pwrite(fd, &byte, 1, kChanged), 1);
            ::close(fd);
        }
        return std::error_code();
    });
    s.itemRecord = {};
    EXPECT_EQ(s.ShredItem(path, false, true, false), ShredResult::failure);
    EXPECT_EQ(s.itemRecord.verification, V::failed);
    EXPECT_EQ(s.lastError().action, "read back other bytes than written at offset " + std::to_string(kChanged));
    EXPECT_TRUE(platform::Os::standard().fileExists(path));  // a file that failed is not removed
}

}  // namespace
}  // namespace nirvok

namespace nirvok {
namespace {

// What OnItemProgress told, and what the windows said, over one item.
struct ProgressLog {
    std::vector<ItemProgress> steps;
    void hook(TShredder& s) {
        s.OnItemProgress = [this](TShredder&, const ItemProgress& p) { steps.push_back(p); };
    }
    bool neverBack() const {
        for (std::size_t i = 1; i < steps.size(); ++i) {
            if (steps[i].workDone < steps[i - 1].workDone || steps[i].file < steps[i - 1].file) {
                return false;
            }
        }
        return true;
    }
};

TEST(ItemProgress, OneFileCountsEveryPassAndTheWindowNamesThePass) {
    const test::SpeakIn russian(Language::russian);
    test::TempDir dir;
    test::RecordingFrontEnd fe;
    test::writeFile(dir / "f", std::string(10000, 'M'));
    TShredder s;
    s.IntMethod = TShredMethod::smRCMP;  // three passes
    s.IntFileBufferSize = 4096;
    ProgressLog log;
    log.hook(s);
    ASSERT_EQ(s.ShredItem(dir / "f", false, false, false), ShredResult::success);
    ASSERT_FALSE(log.steps.empty());
    EXPECT_TRUE(log.neverBack());
    EXPECT_EQ(log.steps.back().workDone, 30000);
    EXPECT_EQ(log.steps.back().workTotal, 30000);  // its data, each pass
    EXPECT_EQ(log.steps.back().files, 1);
    ASSERT_EQ(fe.views.size(), 1u);
    EXPECT_EQ(fe.views[0]->details,
              (std::vector<std::string>{"проход 1 из 3", "проход 2 из 3", "проход 3 из 3"}));
}

TEST(ItemProgress, AFolderIsCountedFirstAndItsFilesShowTheFoldersWay) {
    const test::SpeakIn russian(Language::russian);
    test::TempDir dir;
    test::RecordingFrontEnd fe;
    test::makeDir(dir / "tree");
    test::makeDir(dir / "tree/.sub");
    test::writeFile(dir / "tree/a", std::string(1000, 'a'));
    test::writeFile(dir / "tree/.sub/b", std::string(3000, 'b'));
    test::writeFile(dir / "tree/.sub/c", "");
    test::makeSymlink("a", dir / "tree/link");  // no file of its own
    TShredder s;
    s.IntMethod = TShredMethod::smUSDOD_E;  // three passes
    EXPECT_EQ(s.MeasureItem(dir / "tree"), (ItemSize{3, 4000}));
    EXPECT_EQ(s.MeasureItem(dir / "tree/.sub/b"), (ItemSize{1, 3000}));
    EXPECT_EQ(s.MeasureItem(dir / "tree/link"), (ItemSize{}));
    EXPECT_EQ(s.MeasureItem(dir / "missing"), std::nullopt);
    ProgressLog log;
    log.hook(s);
    ASSERT_EQ(s.ShredItem(dir / "tree", false, false, false), ShredResult::success);
    EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{});
    ASSERT_FALSE(log.steps.empty());
    EXPECT_TRUE(log.neverBack());
    for (const ItemProgress& p : log.steps) {
        EXPECT_EQ(p.files, 3);
        EXPECT_EQ(p.workTotal, 12000);
        EXPECT_LE(p.workDone, p.workTotal);
    }
    EXPECT_EQ(log.steps.front().file, 1);
    EXPECT_EQ(log.steps.back().file, 3);
    // Each file's window says where in the folder it is; the last file's
    // bar shows the folder all but done.
    std::set<std::string> said;
    for (const auto& view : fe.views) {
        said.insert(view->details.begin(), view->details.end());
    }
    EXPECT_TRUE(said.contains("файл 1 из 3 · проход 1 из 3"));
    // b and c are small and share one batch, pass by pass: the window
    // counts on to the furthest file met, and never back.
    EXPECT_TRUE(said.contains("файл 2 из 3 · проход 1 из 3"));
    EXPECT_FALSE(said.contains("файл 2 из 3 · проход 2 из 3"));
    EXPECT_TRUE(said.contains("файл 3 из 3 · проход 3 из 3"));
    EXPECT_FALSE(said.contains("проход 1 из 3"));  // never without its file
}

}  // namespace
}  // namespace nirvok

namespace nirvok {
namespace {

// Something that is no std::exception, raised by a progress handler once a
// pass was written, fails the file and never leaves the engine.
TEST(OverwriteFile, AHandlerRaisingSomethingElseFailsTheFile) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, std::string(8192, 'M'));
    TShredder s;
    s.IntMethod = TShredMethod::smRCMP;
    s.OnItemProgress = [](TShredder&, const ItemProgress& p) {
        if (p.workDone > 0) {
            throw 42;
        }
    };
    ShredResult r = ShredResult::success;
    EXPECT_NO_THROW(r = s.OverwriteFile(path, false, true, nullptr, false));
    EXPECT_EQ(r, ShredResult::failure);
    EXPECT_EQ(s.lastError().action, "unexpected error");
    EXPECT_EQ(test::readFile(path).size(), 8192u);  // it stays
}

// A file shorter than a block whose length is a whole number of buffers:
// the handler is asked once for each buffer written, also where the pass
// stops at the file's length to flush it before it grows.
TEST(OverwriteFile, TheDataHandlerIsAskedOncePerBufferUpToTheFilesLength) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, std::string(2048, 'M'));
    const std::uint32_t cluster = TShredder::GetClusterSize(path);
    if (cluster <= 2048) {
        GTEST_SKIP() << "needs a block larger than the file";
    }
    TShredder s;
    s.IntFileBufferSize = 1024;
    int calls = 0;
    s.OnOverwriteDataReq = [&](TShredder&, std::int32_t, std::uint32_t, bool&, TShredBlock& out) {
        std::fill(out.begin(), out.end(), static_cast<std::uint8_t>('a' + calls++));
    };
    ASSERT_EQ(s.OverwriteFile(path, false, true, nullptr, true), ShredResult::success);
    EXPECT_EQ(calls, static_cast<int>((cluster + 1023) / 1024));
}

}  // namespace
}  // namespace nirvok
