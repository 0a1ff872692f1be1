#include "sys/platform/Os.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace nirvok::platform {
namespace {

Os& os() { return Os::standard(); }

TEST(PathVocabulary, JoinStripAndParts) {
    EXPECT_EQ(joinPath("/a/b", "c"), "/a/b/c");
    EXPECT_EQ(joinPath("/a/b/", "c"), "/a/b/c");
    EXPECT_EQ(joinPath("/", "c"), "/c");
    EXPECT_EQ(joinPath("/a", ""), "/a/");
    EXPECT_EQ(stripTrailingSeparator("/a/b/"), "/a/b");
    EXPECT_EQ(stripTrailingSeparator("/a/b"), "/a/b");
    EXPECT_EQ(stripTrailingSeparator("/"), "/");
    EXPECT_EQ(stripTrailingSeparator("./"), ".");
    EXPECT_EQ(folderPart("/docs/a:b.txt"), "/docs/");  // ':' is an ordinary character
    EXPECT_EQ(namePart("/docs/a:b.txt"), "a:b.txt");
    EXPECT_EQ(folderPart("plain"), "");
    EXPECT_EQ(namePart("plain"), "plain");
}

TEST(MatchesMask, ClassicWildcards) {
    const struct {
        const char* mask;
        const char* name;
        bool expected;
    } cases[] = {
        {"*.*", "noext", true},      {"*.*", ".profile", true},  {"*", "a.b.c", true},
        {"*.txt", "a.txt", true},    {"*.txt", "a.txt.bak", false},
        {"*.txt", "A.TXT", false},   // names are case-sensitive here
        {"A*", "AB", true},          {"A*", "B", false},         {"a?c", "abc", true},
        {"a?c", "ac", false},        {"report.*", "report", true},
        {"report.*", "report.doc", true}, {"report.*", "reports", false},
        {"*a*b", "xxaxxb", true},    {"*a*b", "xxaxxbx", false}, {"", "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesMask(c.mask, c.name), c.expected) << c.mask << " vs " << c.name;
    }
}

std::vector<std::string> listed(const Folder& folder) {
    std::vector<DirEntry> entries;
    EXPECT_FALSE(folder.list(entries));
    std::vector<std::string> names;
    for (const DirEntry& e : entries) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Folder, ListsEveryEntryAndOpensOnlyWhatWasListed) {
    test::TempDir dir;
    test::writeFile(dir / "f.txt", "abc");
    test::writeFile(dir / ".hid", "");
    test::makeDir(dir / "sub");
    test::makeSymlink(dir / "sub", dir / "lnk");
    Folder top;
    ASSERT_FALSE(os().openFolder(dir.path(), top));
    using V = std::vector<std::string>;
    EXPECT_EQ(listed(top), (V{".hid", "f.txt", "lnk", "sub"}));
    EntryInfo info;
    ASSERT_FALSE(top.statAt("f.txt", info));
    EXPECT_EQ(info.type, EntryType::regular);
    EXPECT_EQ(info.size, 3u);
    ASSERT_FALSE(top.statAt("lnk", info));
    EXPECT_EQ(info.type, EntryType::symlink);
    ASSERT_FALSE(top.statAt("sub", info));
    const FileId sub = info.id;
    FileId other = sub;
    other.inode += 1;

    const struct {
        const char* name;
        const FileId* expected;
        int error;  // errno, 0 for success
    } cases[] = {
        {"sub", &sub, 0},
        {"sub", &other, ESTALE},  // swapped since it was listed
        {"lnk", nullptr, ENOTDIR},  // never through a link
        {"f.txt", nullptr, ENOTDIR},
        {"missing", nullptr, ENOENT},
        {"..", nullptr, EINVAL},  // one plain component only
        {"sub/.", nullptr, EINVAL},
        {"", nullptr, EINVAL},
    };
    for (const auto& c : cases) {
        Folder out;
        const std::error_code ec = top.openAt(c.name, out, c.expected);
        EXPECT_EQ(ec.value(), c.error) << c.name << ": " << ec.message();
        EXPECT_EQ(out.isOpen(), c.error == 0) << c.name;
    }
    EXPECT_EQ(os().openFolder(dir / "lnk", top), std::errc::not_a_directory);
    EXPECT_EQ(os().openFolder(dir / "lnk/", top), std::errc::not_a_directory);
    EXPECT_EQ(os().openFolder("", top), std::errc::no_such_file_or_directory);
}

TEST(Folder, OpenFileAtRefusesWhatMustNotBeWritten) {
    test::TempDir dir;
    test::writeFile(dir / "plain", "x");
    test::writeFile(dir / "ro", "x");
    ::chmod((dir / "ro").c_str(), 0444);
    test::writeFile(dir / "locked", "x");
    test::makeDir(dir / "sub");
    test::makeSymlink(dir / "plain", dir / "lnk");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const int holder = ::open((dir / "locked").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // another program holds it
    Folder top;
    ASSERT_FALSE(os().openFolder(dir.path(), top));
    const struct {
        const char* name;
        int error;  // errno, 0 for success
    } cases[] = {
        {"plain", 0},
        {"ro", EACCES},  // until its read-only attribute is cleared
        {"locked", EBUSY},
        {"sub", EISDIR},
        {"lnk", ELOOP},
        {"fifo", EINVAL},
        {"missing", ENOENT},
    };
    for (const auto& c : cases) {
        File file;
        EXPECT_EQ(top.openFileAt(c.name, {}, file).value(), c.error) << c.name;
        EXPECT_EQ(file.isOpen(), c.error == 0) << c.name;
    }
    ::close(holder);
}

// FUSE drivers answer RENAME_NOREPLACE with EINVAL: the rename is still
// made, and still never replaces, the second time (when the kernel knows
// the refusal) as well as the first; where case does not count, a name
// differing only in case is taken too. fusefat, which loses an entry whose plain
// rename fails part-way, is left to refuse every rename.
TEST(Folder, RenamesWithoutReplacingWhereTheFileSystemRefusesTheFlag) {
    using K = test::ScratchMount::Kind;
    const struct {
        K kind;
        const char* takenInOtherCase;  // "" where case counts
        bool renames;                  // false: the driver loses entries in a plain rename
    } cases[] = {{K::ntfs, "", true}, {K::exfat, "B", true}, {K::vfat, "B", false}};
    for (const auto& c : cases) {
        test::ScratchMount fs(c.kind, 32 << 20);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        test::writeFile(fs.mountPoint() + "/a", "from");
        test::writeFile(fs.mountPoint() + "/b", "kept");
        Folder top;
        ASSERT_FALSE(os().openFolder(fs.mountPoint(), top));
        for (int round = 0; round < 2 && !c.renames; ++round) {
            EXPECT_EQ(top.renameAtNoReplace("a", "c"), std::errc::invalid_argument);
            EXPECT_EQ(top.renameAtNoReplace("a", "b"), std::errc::file_exists);
        }
        for (int round = 0; round < 2 && c.renames; ++round) {
            EXPECT_EQ(top.renameAtNoReplace("a", "b"), std::errc::file_exists) << fs.mountPoint();
            if (*c.takenInOtherCase != '\0') {
                EXPECT_EQ(top.renameAtNoReplace("a", c.takenInOtherCase), std::errc::file_exists);
            }
            EXPECT_FALSE(top.renameAtNoReplace("a", "c")) << fs.mountPoint();
            EXPECT_FALSE(top.renameAtNoReplace("c", "a")) << fs.mountPoint();
        }
        EXPECT_EQ(top.renameAtNoReplace("missing", "d"), std::errc::no_such_file_or_directory);
        const std::vector<std::uint8_t> a = test::readFile(fs.mountPoint() + "/a");
        const std::vector<std::uint8_t> b = test::readFile(fs.mountPoint() + "/b");
        EXPECT_EQ(std::string(a.begin(), a.end()), "from");
        EXPECT_EQ(std::string(b.begin(), b.end()), "kept");
        top = Folder();
        EXPECT_TRUE(fs.unmount());
    }
}

TEST(Folder, RemovesRenamesAndRestoresOwnerAccess) {
    test::TempDir dir;
    test::writeFile(dir / "a", "from");
    test::writeFile(dir / "b", "kept");
    test::makeDir(dir / "d");
    Folder top;
    ASSERT_FALSE(os().openFolder(dir.path(), top));
    EXPECT_EQ(top.renameAtNoReplace("a", "b"), std::errc::file_exists);
    EXPECT_FALSE(top.renameAtNoReplace("a", "c"));
    test::writeFile(dir / "e", "older");
    EXPECT_EQ(top.renameAtReplacing("c", "d"), std::errc::is_a_directory);
    EXPECT_FALSE(top.renameAtReplacing("c", "e"));
    const std::vector<std::uint8_t> moved = test::readFile(dir / "e");
    EXPECT_EQ(std::string(moved.begin(), moved.end()), "from");
    EXPECT_FALSE(top.renameAtReplacing("e", "c"));
    EXPECT_EQ(top.unlinkAt("d"), std::errc::is_a_directory);
    EXPECT_FALSE(top.unlinkAt("c"));
    EXPECT_FALSE(top.rmdirAt("d"));
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"b"}));

    test::makeDir(dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    Folder ro;
    ASSERT_FALSE(top.openAt("ro", ro));
    EXPECT_FALSE(ro.addOwnerAccess());
    struct stat st {};
    ::stat((dir / "ro").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// Read only: the entries are examined, never opened.
TEST(Folder, TellsTheKernelsOwnFileSystemsFromOthers) {
    test::TempDir dir;
    test::writeFile(dir / "f", "x");
    // The type of the file system mounted on /dev, which a container may
    // give a plain tmpfs.
    std::string devType;
    std::ifstream mounts("/proc/self/mounts");
    for (std::string device, point, type, rest; mounts >> device >> point >> type && std::getline(mounts, rest);) {
        if (point == "/dev") {
            devType = type;
        }
    }
    const struct {
        std::string folder;
        const char* name;
        std::string kind;  // "" for a file system of data
        int error;
    } cases[] = {
        {"/proc", "version", "proc", 0},
        {"/proc", "self", "proc", 0},  // a link, not followed
        {"/sys", "kernel", "sysfs", 0},
        {"/dev", "null", devType == "devtmpfs" ? "devtmpfs" : "", 0},
        {dir.path(), "f", "", 0},  // a tmpfs when run as root
        {dir.path(), "missing", "", ENOENT},
        {dir.path(), "..", "", EINVAL},
    };
    for (const auto& c : cases) {
        Folder folder;
        ASSERT_FALSE(os().openFolder(c.folder, folder)) << c.folder;
        std::string kind = "unset";
        EXPECT_EQ(folder.pseudoFileSystemAt(c.name, kind).value(), c.error) << c.folder << "/" << c.name;
        EXPECT_EQ(kind, c.kind) << c.folder << "/" << c.name;
    }
}

TEST(ResolveItemPath, CanonicalFolderPartLastComponentKept) {
    test::TempDir dir;
    test::makeDir(dir / "real");
    test::makeSymlink(dir / "real", dir / "via");
    const std::string real = *os().resolveItemPath(dir / "real");
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/.", "/"},
        {"/./", "/"},
        {"/..", "/"},
        {"/etc/..", "/"},
        {dir / "via/x", real + "/x"},     // links of the folder part are resolved
        {dir / "via", *os().resolveItemPath(dir.path()) + "/via"},  // the item itself is not
        {dir / "real/./x/", real + "/x"},
        {dir / "via/.", real},
    };
    for (const auto& c : cases) {
        const auto got = os().resolveItemPath(c.given);
        ASSERT_TRUE(got) << c.given << ": " << got.error().message();
        EXPECT_EQ(*got, c.expected) << c.given;
    }
    EXPECT_EQ(os().resolveItemPath("").error(), std::errc::no_such_file_or_directory);
    // A trailing separator asks for a folder: a link or a file is none.
    test::writeFile(dir / "file", "");
    EXPECT_EQ(os().resolveItemPath(dir / "via/").error(), std::errc::not_a_directory);
    EXPECT_EQ(os().resolveItemPath(dir / "file/").error(), std::errc::not_a_directory);
    EXPECT_EQ(os().resolveItemPath(dir / "missing/x").error(), std::errc::no_such_file_or_directory);
}

// A whole file is read up to its limit and no further, whatever it is, and
// written over whatever the path held, with the reason of a failed write.
TEST(WholeFiles, ReadUpToTheLimitAndWrittenWithTheirError) {
    test::TempDir dir;
    test::writeFile(dir / "four", "1234");
    const struct {
        std::string path;
        std::size_t limit;
        const char* text;  // nullptr: fails
        int error;
    } reads[] = {
        {dir / "four", 4, "1234", 0},
        {dir / "four", 3, nullptr, EFBIG},
        {"/dev/zero", 1 << 16, nullptr, EFBIG},  // endless
        {"/dev/null", 0, "", 0},
        {dir / "missing", 4, nullptr, ENOENT},
        {dir.path(), 4, nullptr, EISDIR},
    };
    for (const auto& r : reads) {
        const auto got = os().readWholeFile(r.path, r.limit);
        EXPECT_EQ(got.error().value(), r.error) << r.path << " " << r.limit;
        if (r.text != nullptr && got) {
            EXPECT_EQ(*got, r.text) << r.path;
        }
    }
    EXPECT_FALSE(os().writeWholeFile(dir / "four", "ab"));
    EXPECT_EQ(*os().readWholeFile(dir / "four", 100), "ab");  // emptied first
    EXPECT_EQ(os().writeWholeFile("/dev/full", "x"), std::errc::no_space_on_device);
    EXPECT_EQ(os().writeWholeFile(dir / "missing/x", "x"), std::errc::no_such_file_or_directory);
}

TEST(Volumes, BlockSizeAndFreeSpaceOfASizedTmpfs) {
    test::ScratchMount mount(test::ScratchMount::Kind::tmpfs, 8 << 20);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.reason();
    }
    EXPECT_EQ(*os().blockSize(mount.mountPoint()), 4096u);
    EXPECT_EQ(*os().freeBytesAvailable(mount.mountPoint()), std::uint64_t{8} << 20);
    test::writeFile(mount.mountPoint() + "/f", std::string(1 << 20, 'x'));
    EXPECT_EQ(*os().freeBytesAvailable(mount.mountPoint()), std::uint64_t{7} << 20);
    EXPECT_FALSE(os().blockSize("relative/missing"));
    EXPECT_FALSE(os().freeBytesAvailable(""));
    EXPECT_FALSE(os().isBlockDevice(mount.mountPoint()));
    EXPECT_EQ(os().volumeSpace(mount.mountPoint())->totalBytes, std::uint64_t{8} << 20);
}

// The mount table as the kernel writes it, escapes undone: a bind mount of a
// part shows that part as its root, and read-only whichever way it was made
// so; whether entries can be made is asked of the folder itself.
TEST(Volumes, MountTableAndWriteAccess) {
    test::ScratchMount mount(test::ScratchMount::Kind::tmpfs, 8 << 20);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.reason();
    }
    const std::string& top = mount.mountPoint();
    test::makeDir(top + "/part");
    test::makeDir(top + "/a b\\c");
    test::writeFile(top + "/file", "x");
    const std::string bind = top + "/a b\\c";
    ASSERT_EQ(::mount((top + "/part").c_str(), bind.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount(nullptr, bind.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{bind};

    const auto table = os().mountedFileSystems();
    ASSERT_TRUE(table) << table.error().message();
    const auto at = [&](const std::string& point) {
        const auto it = std::find_if(table->begin(), table->end(),
                                     [&](const MountEntry& m) { return m.mountPoint == point; });
        return it == table->end() ? MountEntry{} : *it;
    };
    const MountEntry scratch = at(top);
    const MountEntry part = at(bind);
    EXPECT_EQ(scratch.fileSystem, "tmpfs");
    EXPECT_EQ(scratch.root, "/");
    EXPECT_FALSE(scratch.readOnly);
    EXPECT_EQ(scratch.device, os().entryInfo(top)->id.device);
    EXPECT_EQ(part.fileSystem, "tmpfs");
    EXPECT_EQ(part.root, "/part");
    EXPECT_TRUE(part.readOnly);
    EXPECT_EQ(part.device, scratch.device);
    EXPECT_EQ(part.source, scratch.source);
    EXPECT_EQ(at("/proc").fileSystem, "proc");

    EXPECT_FALSE(os().writeAccess(top));
    EXPECT_EQ(os().writeAccess(bind), std::errc::read_only_file_system);
    EXPECT_EQ(os().writeAccess(top + "/file"), std::errc::not_a_directory);
    EXPECT_EQ(os().writeAccess(top + "/missing"), std::errc::no_such_file_or_directory);
}

// NTFS, exFAT and FAT disks are named as what they are, through the kernel's
// driver or a FUSE one, and judged as file systems that write in place.
TEST(StorageFacts, NameTheDiskFileSystemsThatFuseDriversServe) {
    using K = test::ScratchMount::Kind;
    for (const auto& [kind, name] : {std::pair{K::ntfs, "ntfs"}, std::pair{K::exfat, "exfat"},
                                     std::pair{K::vfat, "vfat"}, std::pair{K::xfs, "xfs"}}) {
        SCOPED_TRACE(name);
        test::ScratchMount fs(kind, kind == K::xfs ? 320 << 20 : 32 << 20);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        test::writeFile(fs.mountPoint() + "/file", "content");
        const auto facts = os().storageFacts(fs.mountPoint() + "/file");
        ASSERT_TRUE(facts) << facts.error().message();
        EXPECT_EQ(facts->fileSystem, name);
        EXPECT_EQ(facts->kind, FileSystemKind::ordinary);
        const auto medium = os().mediumFacts(fs.mountPoint());
        ASSERT_TRUE(medium) << medium.error().message();
        EXPECT_EQ(medium->fileSystem, name);
        if (kind != K::vfat) {  // fusefat opens the device itself: its mount names no device
            EXPECT_EQ(medium->device, fs.loopDevice());
        }
    }
}

// The medium of an item is found by device number: the loop device under a
// file system (btrfs, which numbers its mounts itself, by its mount's
// source), a device node named itself whatever file system holds the node,
// a partition with its disk; a link is not followed.
TEST(MediumFacts, NameTheDeviceUnderAnItemAndTheFileALoopDeviceHolds) {
    using K = test::ScratchMount::Kind;
    for (const K kind : {K::ext4, K::btrfs}) {
        test::ScratchMount fs(kind, kind == K::btrfs ? 128 << 20 : 16 << 20);
        if (!fs.ok()) {
            GTEST_SKIP() << fs.reason();
        }
        const std::string loopName = namePart(fs.loopDevice());
        SCOPED_TRACE(loopName + (kind == K::btrfs ? " btrfs" : " ext4"));
        test::writeFile("/sys/block/" + loopName + "/queue/rotational", "0");
        test::TempDir elsewhere;
        test::writeFile(elsewhere / "target", "x");
        test::writeFile(fs.mountPoint() + "/file", "content");
        test::makeSymlink(elsewhere / "target", fs.mountPoint() + "/link");
        for (const char* name : {"/file", "/link", ""}) {
            const auto facts = os().mediumFacts(fs.mountPoint() + name);
            ASSERT_TRUE(facts) << name << ": " << facts.error().message();
            EXPECT_EQ(facts->fileSystem, kind == K::btrfs ? "btrfs" : "ext4") << name;
            EXPECT_EQ(facts->kind,
                      kind == K::btrfs ? FileSystemKind::copyOnWrite : FileSystemKind::ordinary);
            EXPECT_EQ(facts->device, fs.loopDevice()) << name;
            EXPECT_EQ(facts->deviceName, loopName);
            EXPECT_FALSE(facts->partition);
            EXPECT_EQ(facts->rotational, false);
            EXPECT_TRUE(facts->loop);
            EXPECT_EQ(facts->backingFile, fs.image());
        }
        // The device itself, not the file system of /dev.
        const auto device = os().mediumFacts(fs.loopDevice());
        ASSERT_TRUE(device);
        EXPECT_EQ(device->fileSystem, "");
        EXPECT_EQ(device->device, fs.loopDevice());
        EXPECT_EQ(device->backingFile, fs.image());
        EXPECT_TRUE(device->discard.has_value());
    }

    test::PartitionedLoopDisk disk(32 << 20, "marker");
    if (!disk.ok()) {
        GTEST_SKIP() << disk.reason();
    }
    const auto partition = os().mediumFacts(disk.partition());
    ASSERT_TRUE(partition);
    EXPECT_EQ(partition->device, disk.partition());
    EXPECT_TRUE(partition->partition);
    EXPECT_EQ(partition->disk, namePart(disk.disk()));
    EXPECT_TRUE(partition->rotational.has_value());  // the disk's: a partition has no queue
    EXPECT_EQ(partition->backingFile, disk.image());  // the disk's, too

    test::TempDir memory;
    const auto inMemory = os().mediumFacts(memory.path());
    ASSERT_TRUE(inMemory);
    if (test::runningAsRoot()) {  // the tests' own tmpfs
        EXPECT_EQ(inMemory->fileSystem, "tmpfs");
        EXPECT_EQ(inMemory->kind, FileSystemKind::memory);
        EXPECT_EQ(inMemory->device, "");
        EXPECT_FALSE(inMemory->rotational.has_value());
    }
    EXPECT_EQ(os().mediumFacts(memory / "missing").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(os().mediumFacts("").error(), std::errc::no_such_file_or_directory);
}

// Started programs are reaped at the next start, by the starting thread: no
// zombie stays behind and no thread is added.
TEST(StartProgram, ReapsEndedChildrenWithoutAThread) {
    const auto threads = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Threads:", 0) == 0) {
                return std::stoi(line.substr(8));
            }
        }
        return -1;
    };
    const int before = threads();
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(os().startProgram({"true"}));
    }
    EXPECT_EQ(threads(), before);
    ::usleep(300000);
    ASSERT_FALSE(os().startProgram({"sleep", "0.3"}));  // reaps the three
    int status = 0;
    EXPECT_GT(::waitpid(-1, &status, WNOHANG), -1) << "the last one is still ours to reap";
    ::usleep(500000);
    EXPECT_TRUE(os().startProgram({"no-such-program-nirvok"}));  // fails, but reaps first
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);  // nothing left: every child was reaped
    EXPECT_EQ(errno, ECHILD);
}

TEST(RaiseOpenFileLimit, TakesTheSoftLimitUpToTheHardOne) {
    const int status = test::runUnprivileged([] {
        const struct rlimit low = {64, 4096};
        struct rlimit now {};
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0 || os().raiseOpenFileLimit() ||
            ::getrlimit(RLIMIT_NOFILE, &now) != 0) {
            return 2;
        }
        return now.rlim_cur == 4096 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(CompareTextIgnoreCase, OrdersWithoutRegardToCase) {
    EXPECT_LT(os().compareTextIgnoreCase("a.txt", "B.txt"), 0);
    EXPECT_LT(os().compareTextIgnoreCase("B.txt", "c.txt"), 0);
    EXPECT_EQ(os().compareTextIgnoreCase("ABC", "abc"), 0);
    EXPECT_GT(os().compareTextIgnoreCase("b", "A"), 0);
    EXPECT_LT(os().compareTextIgnoreCase("a", "ab"), 0);
    EXPECT_LT(os().compareTextIgnoreCase("a\xff", "b"), 0);  // not valid text: bytes, case folded
}

}  // namespace
}  // namespace nirvok::platform
