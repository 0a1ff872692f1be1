// What a run leaves on the device, read from the raw image afterwards: one
// row per file system and kind of item, each with what it must leave (no
// content; on some, no names) and the warning it must give before it writes.
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace nirvok::cli {
namespace {

namespace fs = std::filesystem;
using Kind = test::ScratchMount::Kind;

const std::string kMarker = "CONTENTMARK-";

// The index sits in the first characters, where every stored form of the
// name keeps it (test::nameForms).
std::string itemName(int i, const char* rest) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Z@#%02d-%s", i, rest);
    return buf;
}

std::string content(int i, std::size_t size) {
    char unit[32];
    std::snprintf(unit, sizeof unit, "CONTENTMARK-%04d-", i);
    std::string out;
    while (out.size() < size) {
        out += unit;
    }
    out.resize(size);
    return out;
}

enum class Fixture {
    smallFiles,  // 10 files of 221 bytes: resident in NTFS's MFT records
    largeFile,   // one file of 1 MiB
    files,       // 10 files of 6,000 bytes
    tree,        // a folder of 5 folders of 9 files: 51 names
    pastEnd,     // a file with an extent allocated past its end, over an earlier file's data
    deleted,     // 10 files of 128 KiB written and removed, for a free-space wipe
};

struct Made {
    std::vector<std::string> names;  // every name the fixture made
    std::vector<std::string> items;  // what the run is given
    std::string probe;               // a file whose content must be whole when the warning comes
};

struct Extent {
    std::uint64_t logical;
    std::uint64_t physical;
    std::uint64_t length;
};

// The extents of the open file `fd`, as FIEMAP lists them.
std::vector<Extent> extentsOf(int fd) {
    constexpr std::size_t kMax = 64;
    std::vector<char> buffer(sizeof(fiemap) + kMax * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kMax;
    std::vector<Extent> out;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            out.push_back({e.fe_logical, e.fe_physical, e.fe_length});
        }
    }
    return out;
}

// `device` is the block device under `dir`'s file system.
Made makeFixture(Fixture fixture, const std::string& dir, const std::string& device) {
    Made m;
    const auto file = [&](int i, const char* rest, std::size_t size, const std::string& in) {
        const std::string name = itemName(i, rest);
        test::writeFile(in + "/" + name, content(i, size));
        m.names.push_back(name);
        return in + "/" + name;
    };
    switch (fixture) {
        case Fixture::smallFiles:
        case Fixture::files:
            for (int i = 0; i < 10; ++i) {
                m.items.push_back(file(i, "payroll.txt", fixture == Fixture::files ? 6000 : 221, dir));
            }
            break;
        case Fixture::largeFile: m.items.push_back(file(0, "ledger.bin", 1 << 20, dir)); break;
        case Fixture::tree: {
            const std::string top = dir + "/" + itemName(0, "tree");
            test::makeDir(top);
            m.names.push_back(itemName(0, "tree"));
            m.items.push_back(top);
            int i = 1;
            for (int d = 0; d < 5; ++d) {
                const std::string sub = top + "/" + itemName(i, "folder");
                test::makeDir(sub);
                m.names.push_back(itemName(i++, "folder"));
                for (int f = 0; f < 9; ++f, ++i) {
                    const std::string path = file(i, "notes.txt", f % 2 ? 300 : 5000, sub);
                    m.probe = m.probe.empty() ? path : m.probe;
                }
            }
            break;
        }
        case Fixture::pastEnd: {
            // What an earlier file left on the blocks now allocated past the
            // end: written to the device under those very blocks, wherever
            // the file system put them.
            const std::string kept = file(0, "prealloc.bin", 8192, dir);
            const int fd = ::open(kept.c_str(), O_WRONLY);
            EXPECT_EQ(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 8192, 4 << 20), 0) << std::strerror(errno);
            ::fsync(fd);
            const int dev = ::open(device.c_str(), O_WRONLY);
            std::size_t stale = 0;
            for (const auto& [logical, physical, length] : extentsOf(fd)) {
                if (logical >= 8192) {
                    const std::string old = content(1, length);
                    stale += static_cast<std::size_t>(
                        ::pwrite(dev, old.data(), old.size(), static_cast<off_t>(physical)));
                }
            }
            ::fsync(dev);
            ::close(dev);
            ::close(fd);
            EXPECT_GE(stale, std::size_t{4} << 20) << "no extent past the end was found to write under";
            m.items.push_back(kept);
            break;
        }
        case Fixture::deleted:
            for (int i = 0; i < 10; ++i) {
                file(i, "payroll.txt", 128 << 10, dir);
            }
            ::sync();
            for (const auto& name : m.names) {
                fs::remove(dir + "/" + name);
            }
            break;
    }
    if (fixture != Fixture::tree && fixture != Fixture::deleted) {
        m.probe = m.items.front();
    }
    ::sync();
    return m;
}

// The warning a row must give before the first write: its first line holds
// this text.
const std::string kWarnsOfJournalledContent =
    "its content is written through the journal of ext4, and copies of it stay there";
const std::string kWarnsOfNamesKept = "xfs keeps the names of what is removed in its directory blocks";

struct Row {
    const char* id;
    Kind kind;
    std::uint64_t size;
    const char* mkfs;
    const char* mount;
    Fixture fixture;
    bool asNobody;
    bool freeSpace;
    // What the image may hold afterwards.
    bool contentInJournal;  // content may stay in the journal (it was warned of)
    bool namesInRegion;     // names may stay in the MFT, the journal or the log
    bool namesOutside;      // names may stay elsewhere
    const std::string* warning;  // a warning that must come before the work
};

const Row kRows[] = {
    // id                kind         size        mkfs      mount           fixture               nobody free   cj     nIn    nOut   warning
    {"NtfsSmallFiles",   Kind::ntfs,  64 << 20,   "",       "",             Fixture::smallFiles,  false, false, false, false, true,  nullptr},
    {"NtfsLargeFile",    Kind::ntfs,  64 << 20,   "",       "",             Fixture::largeFile,   false, false, false, false, true,  nullptr},
    {"NtfsTree",         Kind::ntfs,  64 << 20,   "",       "",             Fixture::tree,        false, false, false, true,  true,  nullptr},
    {"ExfatFiles",       Kind::exfat, 64 << 20,   "",       "",             Fixture::files,       false, false, false, false, false, nullptr},
    {"ExfatTree",        Kind::exfat, 64 << 20,   "",       "",             Fixture::tree,        false, false, false, false, false, nullptr},
    {"FatFiles",         Kind::vfat,  64 << 20,   "",       "",             Fixture::files,       false, false, false, false, false, nullptr},
    {"FatTree",          Kind::vfat,  64 << 20,   "",       "",             Fixture::tree,        false, false, false, false, false, nullptr},
    {"Fat32Files",       Kind::vfat,  64 << 20,   "-F 32",  "",             Fixture::files,       false, false, false, false, false, nullptr},
    {"Ext4DataJournal",  Kind::ext4,  64 << 20,   "",       "data=journal", Fixture::files,       true,  false, true,  true,  true,  &kWarnsOfJournalledContent},
    {"XfsFiles",         Kind::xfs,   320 << 20,  "",       "",             Fixture::files,       false, false, false, true,  true,  &kWarnsOfNamesKept},
    {"XfsTree",          Kind::xfs,   320 << 20,  "",       "",             Fixture::tree,        false, false, false, true,  true,  &kWarnsOfNamesKept},
    {"Ext4PastEnd",      Kind::ext4,  64 << 20,   "",       "",             Fixture::pastEnd,     false, false, false, true,  true,  nullptr},
    {"XfsPastEnd",       Kind::xfs,   320 << 20,  "",       "",             Fixture::pastEnd,     false, false, false, true,  true,  &kWarnsOfNamesKept},
    {"ExfatFreeSpace",   Kind::exfat, 32 << 20,   "",       "",             Fixture::deleted,     false, true,  false, true,  true,  nullptr},
    {"NtfsFreeSpace",    Kind::ntfs,  32 << 20,   "",       "",             Fixture::deleted,     false, true,  false, true,  true,  nullptr},
    {"FatFreeSpace",     Kind::vfat,  32 << 20,   "",       "",             Fixture::deleted,     false, true,  false, true,  true,  nullptr},
};

// Names the row in a failure, not its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.id; }

struct Outcome {
    int status = -1;
    std::string errors;       // the standard error, whole
    bool spokeFirst = false;  // it wrote to the standard error before the probe changed
};

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// True when a thread of `pid` sits in a write to its standard error.
bool writingToStandardError(pid_t pid) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "syscall");
        std::string number, fd;
        // write is 1 and writev 20 on x86-64; the first argument is the fd.
        if (in >> number >> fd && (number == "1" || number == "20") && fd == "0x2") {
            return true;
        }
    }
    return false;
}

// Runs nirvok-cli with a standard error that is full before it starts, so
// its first message blocks it until the test has looked at `probe`: what
// it wrote by then is all it wrote before it said anything.
Outcome runBlockingOnFirstMessage(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& cwd, bool asNobody, const std::string& probe) {
    Outcome o;
    int err[2];
    if (::pipe(err) != 0 || ::fcntl(err[1], F_SETPIPE_SZ, 4096) < 0) {
        ADD_FAILURE() << "no pipe: " << std::strerror(errno);
        return o;
    }
    ::fcntl(err[1], F_SETFL, O_NONBLOCK);
    std::size_t filler = 0;
    while (::write(err[1], "\n", 1) == 1) {
        ++filler;
    }
    ::fcntl(err[1], F_SETFL, 0);
    const std::vector<std::uint8_t> before = probe.empty() ? std::vector<std::uint8_t>{} : test::readFile(probe);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDWR);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::setenv("LC_MESSAGES", "C", 1);
        if (::chdir(cwd.c_str()) != 0 ||
            (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(test::kNobody) != 0 ||
                          ::setuid(test::kNobody) != 0))) {
            ::_exit(126);
        }
        test::execProgram(program, args);
    }
    ::close(err[1]);
    // Until it speaks or ends; it does one or the other.
    int status = 0;
    bool ended = false;
    while (!writingToStandardError(pid)) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        ::usleep(2000);
    }
    const bool spoke = !ended;
    if (spoke) {
        o.spokeFirst = probe.empty() || test::readFile(probe) == before;
    }
    std::string all = readAll(err[0]);
    ::close(err[0]);
    if (!ended) {
        ::waitpid(pid, &status, 0);
    }
    o.errors = all.size() >= filler ? all.substr(filler) : "";
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

class NirvokCliForensics : public ::testing::TestWithParam<Row> {};

TEST_P(NirvokCliForensics, LeavesWhatItsRowAllows) {
    const Row& row = GetParam();
    test::ScratchMount mount(row.kind, row.size, row.mkfs, row.mount);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.reason();
    }
    test::ProgramCopy program(NIRVOK_CLI);
    if (row.asNobody && !program.ok()) {
        GTEST_SKIP() << program.reason();
    }
    std::string dir = mount.mountPoint();
    if (row.asNobody) {
        // nobody must reach the mount through the scratch folder above it.
        ::chmod(fs::path(mount.mountPoint()).parent_path().c_str(), 0755);
        dir += "/home";
        test::makeDir(dir);
    }
    const Made made = makeFixture(row.fixture, dir, mount.loopDevice());
    if (row.asNobody) {
        test::run("chown -R 65534:65534 '" + dir + "'");
    }

    std::vector<std::string> args{"-q"};
    if (row.freeSpace) {
        args.insert(args.end(), {"-m", "random", "--free-space", mount.mountPoint()});
    } else {
        args.insert(args.end(), made.items.begin(), made.items.end());
    }
    const Outcome o = runBlockingOnFirstMessage(row.asNobody ? program.path() : std::string(NIRVOK_CLI),
                                                args, dir, row.asNobody, made.probe);
    EXPECT_EQ(o.status, 0) << o.errors;
    // The names of a wipe's own files tell nothing: none is warned of.
    if (row.freeSpace) {
        EXPECT_EQ(o.errors.find("could not be renamed"), std::string::npos) << o.errors;
    }
    if (row.warning != nullptr) {
        EXPECT_TRUE(o.spokeFirst) << "no warning before the work; it said: " << o.errors;
        const std::string first = o.errors.substr(0, o.errors.find('\n'));
        EXPECT_NE(first.find(*row.warning), std::string::npos) << first;
    }
    for (const std::string& item : made.items) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(item))) << item;
    }

    ASSERT_TRUE(mount.unmount());
    const std::vector<std::uint8_t> bytes = test::readFile(mount.image());
    test::ByteRanges region;
    if (row.kind == Kind::ext4) {
        region = test::ext4JournalRanges(mount.image());
    } else if (row.kind == Kind::xfs) {
        region = test::xfsLogRange(mount.image());
    } else if (row.kind == Kind::ntfs) {
        region = test::ntfsMftRecords(bytes);
    }
    const test::SplitCount contentLeft = test::countSplit(bytes, kMarker, region);
    const test::SplitCount namesLeft = test::namesFound(bytes, made.names, region);
    EXPECT_EQ(contentLeft.outside, 0u) << "content outside the journal, log or MFT";
    if (!row.contentInJournal) {
        EXPECT_EQ(contentLeft.inside, 0u) << "content in the journal, log or MFT";
    }
    if (!row.namesInRegion) {
        EXPECT_EQ(namesLeft.inside, 0u) << "names in the journal, log or MFT, of " << made.names.size();
    }
    if (!row.namesOutside) {
        EXPECT_EQ(namesLeft.outside, 0u) << "names outside the journal, log or MFT, of " << made.names.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Images, NirvokCliForensics, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.id); });

}  // namespace
}  // namespace nirvok::cli
