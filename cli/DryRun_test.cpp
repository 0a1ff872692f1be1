// nirvok-cli --dry-run and --verbose as a user runs them, and a mount point
// named as the item.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "sys/platform/Os.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Args = std::vector<std::string>;

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

const std::string kTmpfsWarning =
    "it is in memory (tmpfs): pages of it may have gone to swap, which the overwrite does not reach";

std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Runs nirvok-cli with no input, its two output streams kept apart. The
// tests read English unless `environment` says otherwise; the warning every
// item on a tmpfs gets is left out (the tests of warnings use other file
// systems).
CliResult runCli(const Args& args, const Args& environment = {"LC_ALL=", "LANGUAGE=", "LC_MESSAGES=C"}) {
    const test::TempDir streams;
    const std::string out = streams / "out";
    const std::string err = streams / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) {
            ::_exit(126);
        }
        for (const auto& variable : environment) {
            ::putenv(const_cast<char*>(variable.c_str()));
        }
        test::execProgram(NIRVOK_CLI, args);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CliResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readText(out);
    std::istringstream lines(readText(err));
    for (std::string line; std::getline(lines, line);) {
        if (!line.ends_with(kTmpfsWarning)) {
            r.err += line + "\n";
        }
    }
    return r;
}

// Every entry below `root` with what a run would change of it: its kind and
// mode, its size, its change time and a regular file's content.
using Snapshot = std::map<std::string, std::tuple<unsigned, long long, long long, long, std::string>>;

Snapshot snapshot(const std::string& root) {
    Snapshot s;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &st) != 0) {
            continue;
        }
        // Nothing of another file system is looked into.
        if (S_ISDIR(st.st_mode) && it->path().filename() == "mnt") {
            it.disable_recursion_pending();
        }
        s[path.substr(root.size())] = {st.st_mode, static_cast<long long>(st.st_size),
                                       static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec,
                                       S_ISREG(st.st_mode) ? readText(path) : std::string()};
    }
    return s;
}

// tree/a (5 bytes) with its second name tree/hard, tree/sub/b (7), tree/link
// to a file outside; beside it loose (3), outside (1000), a folder and a
// link to it.
struct Fixture {
    test::TempDir dir;
    Fixture() {
        test::makeDir(dir / "tree/sub");
        test::makeDir(dir / "folder");
        test::writeFile(dir / "tree/a", "aaaaa");
        EXPECT_EQ(::link((dir / "tree/a").c_str(), (dir / "tree/hard").c_str()), 0);
        test::writeFile(dir / "tree/sub/b", "bbbbbbb");
        test::writeFile(dir / "outside", std::string(1000, 'o'));
        test::makeSymlink(dir / "outside", dir / "tree/link");
        test::makeSymlink(dir / "folder", dir / "sym");
        test::writeFile(dir / "loose", "ccc");
    }
};

TEST(NirvokCliDryRun, SaysWhatARunWouldDestroyAndTouchesNothing) {
    struct Case {
        Args args;  // "@" stands for the test folder
        int status;
        std::string out;  // "@" as above
        std::string err;  // the start of its first line, after "nirvok-cli: "
        bool realRunAgrees = false;  // a run without -n fails the same way before writing
    };
    const Case cases[] = {
        {{"-n", "@/tree", "@/loose"}, 0,
         "@/tree: folder with 2 files, 1 subfolder, 1 symbolic link, 12 bytes\n"
         "@/loose: file, 3 bytes\n"
         "in all: 3 files, 2 folders, 1 symbolic link, 15 bytes; 45 bytes to write in 3 passes\n",
         ""},
        // Counted once however often and however deep an item is named.
        {{"--dry-run", "-m", "zeros", "-p", "2", "@/tree/sub/b", "@/tree", "@/tree/"}, 0,
         "@/tree/sub/b: file, 7 bytes\n"
         "@/tree: folder with 1 file, 1 subfolder, 1 symbolic link, 5 bytes\n"
         "@/tree/: counted with an item before\n"
         "in all: 2 files, 2 folders, 1 symbolic link, 12 bytes; 24 bytes to write in 2 passes\n",
         ""},
        {{"-n", "-m", "ones", "@/tree/link"}, 0,
         "@/tree/link: symbolic link, never followed: only the entry would go\n"
         "in all: 0 files, 0 folders, 1 symbolic link, 0 bytes; 0 bytes to write in 1 pass\n",
         ""},
        {{"-n", "-k", "-s", "0:2", "@/loose"}, 0,
         "@/loose: file, 3 bytes\n"
         "in all: 1 file, 0 folders, 0 symbolic links, 3 bytes; at most 2 bytes of each file to write in 3 passes\n"
         "files would be overwritten and kept in place\n",
         ""},
        // What a run fails on before its first write fails the dry run.
        {{"-n", "@/missing", "@/loose"}, 1,
         "@/loose: file, 3 bytes\n"
         "in all: 1 file, 0 folders, 0 symbolic links, 3 bytes; 9 bytes to write in 3 passes\n",
         "@/missing: cannot open: No such file or directory", true},
        {{"-n", "@/sym/"}, 1, "in all: 0 files, 0 folders, 0 symbolic links, 0 bytes; 0 bytes to write in 3 passes\n",
         "@/sym/: cannot open: Not a directory", true},
        {{"-n", "-f", "@/loose"}, 1, "", "@/loose: not a folder of a mounted file system: Not a directory", true},
        {{"-n", "-f", "@/missing"}, 1, "", "@/missing: not a folder of a mounted file system: No such file", true},
        // Refused as a run refuses.
        {{"-n", "--report", "@/report.json", "@/loose"}, 2, "", "--report cannot go with --dry-run"},
        {{"-n", "@/loose", "/"}, 2, "", "/: refusing"},
    };
    for (const Case& c : cases) {
        Fixture f;
        const auto at = [&](std::string text) {
            for (std::size_t p = text.find('@'); p != std::string::npos; p = text.find('@', p + f.dir.path().size())) {
                text.replace(p, 1, f.dir.path());
            }
            return text;
        };
        Args args;
        std::transform(c.args.begin(), c.args.end(), std::back_inserter(args), at);
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Snapshot before = snapshot(f.dir.path());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, at(c.out));
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(r.err.starts_with("nirvok-cli: " + at(c.err))) << r.err;
        }
        EXPECT_EQ(snapshot(f.dir.path()), before);
        if (c.realRunAgrees) {
            Args real;
            std::copy_if(args.begin(), args.end(), std::back_inserter(real),
                         [](const std::string& a) { return a != "-n"; });
            const CliResult run = runCli(real);
            EXPECT_EQ(run.status, c.status);
            EXPECT_NE(run.err.find("nirvok-cli: " + at(c.err)), std::string::npos) << run.err;
        }
    }
}

TEST(NirvokCliDryRun, SpeaksTheUsersLanguage) {
    Fixture f;
    const CliResult r = runCli({"-n", "-m", "zeros", f.dir / "tree", f.dir / "tree/sub/b"},
                         {"LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=ru_RU.UTF-8"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, f.dir / "tree: папка: 2 файла, 1 вложенная папка, 1 символическая ссылка, 12 байт\n" +
                         f.dir / "tree/sub/b: уже учтён с одним из предыдущих элементов\n" +
                         "всего: 2 файла, 2 папки, 1 символическая ссылка, 12 байт; записать 12 байт за 1 проход\n");
}

TEST(NirvokCliDryRun, WarnsAsARunWouldAndSizesDevicesAndFreeSpace) {
    test::ScratchMount ext4(test::ScratchMount::Kind::ext4, 16 << 20);
    test::ScratchMount inner(test::ScratchMount::Kind::tmpfs, 1 << 20);
    test::LoopDevice loop(1 << 20);
    if (!ext4.ok() || !inner.ok() || !loop.ok()) {
        GTEST_SKIP() << ext4.reason() << inner.reason() << loop.reason();
    }
    const std::string m = ext4.mountPoint();
    test::makeDir(m + "/tree");
    test::writeFile(m + "/tree/f", "ffff");
    ASSERT_EQ(::link((m + "/tree/f").c_str(), (m + "/elsewhere").c_str()), 0);
    test::writeFile(m + "/over", "");
    test::writeFile(m + "/precious", "precious");
    ASSERT_EQ(::mount((m + "/precious").c_str(), (m + "/over").c_str(), nullptr, MS_BIND, nullptr), 0);
    test::makeDir(m + "/mnt");
    ASSERT_EQ(::mount(inner.mountPoint().c_str(), (m + "/mnt").c_str(), nullptr, MS_BIND, nullptr), 0);
    test::writeFile(m + "/mnt/inside", "12345678");
    const Snapshot before = snapshot(m);
    const std::string inside = readText(m + "/mnt/inside");

    // Files with names outside the folder: only the names inside would go.
    CliResult r = runCli({"-n", m + "/tree"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, m + "/tree: folder with 1 file, 0 subfolders, 0 symbolic links, 4 bytes\n"
                         "in all: 1 file, 1 folder, 0 symbolic links, 4 bytes; 12 bytes to write in 3 passes\n");
    EXPECT_EQ(r.err, "nirvok-cli: warning: " + m +
                         "/tree: 1 file with names (hard links) outside it: only the names inside would go, "
                         "the content would stay under the others\n");

    // A loop device: warned of, and sized as the device it is.
    r = runCli({"-n", "-m", "zeros", loop.device()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, loop.device() + ": block device, 1048576 bytes, overwritten whole and left in place\n"
                                      "in all: 0 files, 0 folders, 0 symbolic links, 1048576 bytes; 1048576 bytes "
                                      "to write in 1 pass\n");
    EXPECT_TRUE(r.err.starts_with("nirvok-cli: warning: " + loop.device() + ": it is a loop device")) << r.err;

    // A file mounted over fails as a run would, before anything is written;
    // a mount point named itself loses its content and stays, which a run
    // counts as a failure.
    r = runCli({"-n", m + "/over", m + "/mnt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, m + "/mnt: folder with 1 file, 0 subfolders, 0 symbolic links, 8 bytes\n"
                         "in all: 1 file, 1 folder, 0 symbolic links, 8 bytes; 24 bytes to write in 3 passes\n");
    EXPECT_EQ(r.err, "nirvok-cli: " + m + "/over: is a mount point, left alone\n" + "nirvok-cli: " + m +
                         "/mnt: its content would be destroyed, the folder itself would stay (a mount point)\n");

    // A device in use is refused as a run refuses it, untouched.
    r = runCli({"-n", ext4.loopDevice()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "in all: 0 files, 0 folders, 0 symbolic links, 0 bytes; 0 bytes to write in 3 passes\n");
    EXPECT_TRUE(r.err.ends_with("nirvok-cli: " + ext4.loopDevice() + ": is in use (it is mounted on " + m + "; it is mounted on " + m +
                                "/over), nothing was written: Device or resource busy\n"))
        << r.err;

    // The free space of the file system of a folder.
    const auto free = platform::Os::standard().freeBytesAvailable(m + "/tree");
    ASSERT_TRUE(free);
    r = runCli({"-n", "-f", m + "/tree"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, m + "/tree: free space of the ext4 file system on " + ext4.loopDevice() + ": " +
                         std::to_string(*free) + " bytes; " + std::to_string(*free * 3) +
                         " bytes to write in 3 passes\n");

    EXPECT_EQ(snapshot(m), before);
    EXPECT_EQ(readText(m + "/mnt/inside"), inside);
    EXPECT_EQ(test::readFile(loop.image()), std::vector<std::uint8_t>(1 << 20, 0));

    // An immutable file fails the first pass of a run, and the dry run says
    // so before it.
    test::writeFile(m + "/fixed", "ffff");
    const int fd = ::open((m + "/fixed").c_str(), O_RDONLY);
    int flags = FS_IMMUTABLE_FL;
    ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    r = runCli({"-n", m + "/fixed"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nirvok-cli: " + m + "/fixed: cannot open for writing: Operation not permitted\n");
    EXPECT_EQ(runCli({"-q", m + "/fixed"}).status, 1);
    flags = 0;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(readText(m + "/fixed"), "ffff");
    ::unlink((m + "/fixed").c_str());
    EXPECT_EQ(::umount((m + "/mnt").c_str()), 0);
    EXPECT_EQ(::umount((m + "/over").c_str()), 0);
}

// FAT32 through fusefat counts no blocks: its free space is not known, and
// is said so, not as 0 bytes that there would be nothing to wipe.
TEST(NirvokCliDryRun, FreeSpaceAFileSystemDoesNotCountIsNotKnown) {
    test::ScratchMount fat(test::ScratchMount::Kind::vfat, 48 << 20, "-F 32");
    if (!fat.ok()) {
        GTEST_SKIP() << fat.reason();
    }
    const CliResult r = runCli({"-n", "-f", fat.mountPoint()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(fat.mountPoint() + ": free space of the vfat file system")) << r.out;
    EXPECT_TRUE(r.out.ends_with(": not known; all of it to write in 3 passes\n")) << r.out;
    EXPECT_EQ(test::listNames(fat.mountPoint()), std::vector<std::string>{});
}

TEST(NirvokCliVerbose, NamesEachEntryAsItIsDestroyed) {
    Fixture f;
    ASSERT_EQ(::mkfifo((f.dir / "tree/sub/fifo").c_str(), 0600), 0);
    const CliResult r = runCli({"-v", "-q", "-m", "zeros", f.dir / "tree", f.dir / "loose"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with(": removed")) {  // not the notes on the hard links
            lines.push_back(line);
        }
    }
    const auto said = [&](const std::string& entry) {
        return std::find(lines.begin(), lines.end(), "nirvok-cli: " + f.dir / entry + ": removed") - lines.begin();
    };
    // Each entry once; both names of a; a folder after what it held, the
    // item last of all.
    const std::string entries[] = {"tree/a", "tree/hard", "tree/sub/b", "tree/sub/fifo", "tree/link",
                                   "tree/sub", "tree", "loose"};
    EXPECT_EQ(lines.size(), std::size(entries)) << r.err;
    for (const std::string& e : entries) {
        EXPECT_LT(said(e), static_cast<long>(lines.size())) << e << "\n" << r.err;
    }
    EXPECT_GT(said("tree/sub"), said("tree/sub/b"));
    EXPECT_GT(said("tree/sub"), said("tree/sub/fifo"));
    EXPECT_EQ(said("tree"), 6);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "tree"));

    // A file kept in place; in Russian too.
    const CliResult kept = runCli({"-v", "-k", "-m", "zeros", f.dir / "outside"},
                            {"LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=ru_RU.UTF-8"});
    EXPECT_EQ(kept.status, 0);
    // (after the warning of the tmpfs it lies on)
    EXPECT_TRUE(kept.err.ends_with("\nnirvok-cli: " + f.dir / "outside: перезаписан и оставлен на месте\n"))
        << kept.err;
    EXPECT_EQ(readText(f.dir / "outside"), std::string(1000, '\0'));
    // Nothing is named that stays.
    const CliResult failed = runCli({"-v", "-q", f.dir / "missing"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.find("removed"), std::string::npos) << failed.err;
}

TEST(NirvokCli, AMountPointNamedLosesItsContentAndStays) {
    test::ScratchMount scratch(test::ScratchMount::Kind::tmpfs, 1 << 20);
    if (!scratch.ok()) {
        GTEST_SKIP() << scratch.reason();
    }
    const std::string m = scratch.mountPoint();
    test::makeDir(m + "/sub");
    test::writeFile(m + "/sub/a", "aaaa");
    test::writeFile(m + "/b", "bb");
    const CliResult r = runCli({"-q", m});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "nirvok-cli: " + m + ": is a mount point: its content was destroyed, the folder itself stays\n");
    EXPECT_TRUE(std::filesystem::is_directory(m));
    EXPECT_EQ(test::listNames(m), std::vector<std::string>{});
    const auto mounts = test::mountPointsUnder(std::filesystem::path(m).parent_path().string());
    EXPECT_NE(std::find(mounts.begin(), mounts.end(), m), mounts.end());
}

}  // namespace
}  // namespace nirvok
