#include "tests/support/TestSupport.h"

#ifndef _WIN32
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <grp.h>
#include <sched.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace nirvok::test {

namespace {

// A path given as UTF-8, as the program's paths are, for std::filesystem
// (which would read a narrow string in the ANSI code page on Windows).
fs::path native(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';

// A test process run as root (as CI runs them) works in a mount namespace of
// its own, made before any test: the folder where every test makes its files
// (TMPDIR) is a fresh tmpfs there, and every other file system is read-only,
// so that no test that shreds or wipes can reach the machine's own disk,
// whatever goes wrong in it. The kernel's own views (/proc, /sys, /dev) stay
// as they are: loop devices and their settings live there.
struct Confinement {
    static constexpr const char* kScratch = "/tmp/nirvok-tests";
    Confinement() {
        if (::geteuid() != 0) {
            return;
        }
        // One empty folder on the machine's /tmp serves every test process
        // as the place of its own tmpfs.
        (void)::mkdir(kScratch, 0755);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("nirvok-tests", kScratch, "tmpfs", 0, "mode=1777") != 0) {
            std::fprintf(stderr, "tests: cannot confine to a private scratch folder: %s\n",
                         std::strerror(errno));
            std::exit(1);
        }
        ::setenv("TMPDIR", kScratch, 1);
        std::ifstream mounts("/proc/self/mountinfo");
        std::string line;
        std::vector<std::string> points;
        while (std::getline(mounts, line)) {
            std::istringstream fields(line);
            std::string id, parent, device, root, point;
            fields >> id >> parent >> device >> root >> point;
            points.push_back(unescapeMountPoint(point));
        }
        for (const std::string& point : points) {
            const auto under = [&](const char* top) {
                return point == top || point.rfind(std::string(top) + "/", 0) == 0;
            };
            if (under(kScratch) || under("/proc") || under("/sys") || under("/dev")) {
                continue;
            }
            (void)::mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        }
        if (::access("/", W_OK) == 0 && ::mkdir("/nirvok-confinement-check", 0700) == 0) {
            ::rmdir("/nirvok-confinement-check");
            std::fprintf(stderr, "tests: / is still writable; refusing to run\n");
            std::exit(1);
        }
    }

    // Mount points in mountinfo escape blanks and the like as \ooo.
    static std::string unescapeMountPoint(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 3 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                out += text[i];
            }
        }
        return out;
    }
};
const Confinement confinement;

// /sys/block/<name>/<file> of the block device at `devicePath`.
std::string sysBlockFile(const std::string& devicePath, const std::string& file) {
    return "/sys/block/" + devicePath.substr(devicePath.rfind('/') + 1) + "/" + file;
}

#endif

std::string tempRoot() {
#ifdef _WIN32
    // Under Wine the prefix's own temporary folder, in the scratch memory of
    // the run (tools/windows).
    return utf8Of(fs::temp_directory_path());
#else
    const char* env = std::getenv("TMPDIR");
    return (env != nullptr && *env != '\0') ? env : "/tmp";
#endif
}

#ifndef _WIN32

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string capture(const std::string& commandLine) {
    std::string out;
    if (FILE* p = ::popen(commandLine.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p) != nullptr) {
            out += buf;
        }
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

void makeImage(const std::string& path, std::uint64_t size) {
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, size);
}
#endif

}  // namespace

TempDir::TempDir() : TempDir(tempRoot()) {}

TempDir::TempDir(const std::string& parent) {
    // A name no one can guess, made only when it is not taken: the folder
    // is this test's alone, open to its owner only.
    static std::mt19937_64 draw{std::random_device{}()};
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
        std::string name = "nirvok-test-";
        for (int i = 0; i < 10; ++i) {
            name += kLetters[draw() % kLetters.size()];
        }
        const std::string path = parent + kSeparator + name;
        std::error_code ec;
        if (fs::create_directory(native(path), ec)) {
            fs::permissions(native(path), fs::perms::owner_all, fs::perm_options::replace, ec);
            path_ = path;
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("cannot make a temporary folder under " + parent);
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write bits so that read-only entries can be removed.
    for (auto it = fs::recursive_directory_iterator(native(path_), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink()) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(native(path_), ec);
#ifndef _WIN32
    if (ec || fs::exists(path_)) {
        // A tree deeper than PATH_MAX: rm works through folder handles.
        run("chmod -R u+rwx " + quote(path_) + " 2>/dev/null; rm -rf --one-file-system " +
            quote(path_));
    }
#endif
}

std::string TempDir::operator/(const std::string& relative) const { return path_ + kSeparator + relative; }

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& content) {
    writeFile(path, std::string(content.begin(), content.end()));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::vector<std::uint8_t> out;
    std::ifstream in(native(path), std::ios::binary);
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        out.insert(out.end(), buf, buf + in.gcount());
    }
    return out;
}

void makeDir(const std::string& path) { fs::create_directories(native(path)); }

void makeSymlink(const std::string& target, const std::string& link) {
    fs::create_symlink(native(target), native(link));
}

std::vector<std::string> listNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(native(folder), ec)) {
        names.push_back(utf8Of(e.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32

bool runningAsRoot() { return ::geteuid() == 0; }

std::vector<std::string> mountPointsUnder(const std::string& folder) {
    std::vector<std::string> out;
    std::ifstream in("/proc/self/mounts");
    std::string device, point, rest;
    while (in >> device >> point && std::getline(in, rest)) {
        if (point.rfind(folder + "/", 0) == 0) {
            out.push_back(point);
        }
    }
    return out;
}

int run(const std::string& commandLine) {
    const int status = std::system(commandLine.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void execProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

namespace {

struct KindTools {
    const char* name;
    const char* mkfs;     // the command, before its options and the image
    const char* package;  // Debian's package of the tools
};

KindTools kindTools(ScratchMount::Kind kind) {
    using K = ScratchMount::Kind;
    switch (kind) {
        case K::btrfs: return {"btrfs", "mkfs.btrfs -q -f --nodiscard", "btrfs-progs"};
        case K::xfs: return {"xfs", "mkfs.xfs -q -f -K", "xfsprogs"};
        case K::ntfs: return {"ntfs", "mkfs.ntfs -q -f -F", "ntfs-3g"};
        case K::exfat: return {"exfat", "mkfs.exfat", "exfatprogs"};
        case K::vfat: return {"vfat", "mkfs.vfat", "dosfstools"};
        case K::ext4:
        case K::tmpfs: break;
    }
    return {"ext4", "mkfs.ext4 -q -F -E nodiscard", "e2fsprogs"};
}

bool isMountPoint(const std::string& path) {
    struct stat self {};
    struct stat parent {};
    return ::stat(path.c_str(), &self) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

// Waits up to `seconds` for the child `pid` to end; kills it after that.
void awaitChild(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        ::usleep(50000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

ScratchMount::ScratchMount(Kind kind, std::uint64_t sizeBytes, const std::string& mkfsOptions,
                           const std::string& mountOptions) {
    if (!runningAsRoot()) {
        reason_ = "needs root to mount a scratch file system";
        return;
    }
    mountPoint_ = dir_ / "mnt";
    makeDir(mountPoint_);
    if (kind == Kind::tmpfs) {
        const std::string options = "size=" + std::to_string(sizeBytes) +
                                    (mountOptions.empty() ? "" : "," + mountOptions);
        if (::mount("nirvok-test", mountPoint_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::string("cannot mount tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        ok_ = true;
        return;
    }
    const KindTools tools = kindTools(kind);
    image_ = dir_ / "fs.img";
    makeImage(image_, sizeBytes);
    const std::string options = mkfsOptions.empty() && kind == Kind::ext4 ? "-b 4096" : mkfsOptions;
    if (run(std::string(tools.mkfs) + " " + options + " " + quote(image_) + " >/dev/null 2>&1") != 0) {
        reason_ = std::string("mkfs of ") + tools.name + " failed (package " + tools.package + " missing?)";
        return;
    }
    loop_ = capture("losetup -f --show " + quote(image_) + " 2>/dev/null");
    if (loop_.empty()) {
        reason_ = "no loop device available";
        return;
    }
    // A loop device over a file in memory says it is flash; the scratch
    // volume stands for a disk, so it says it spins (a test of flash
    // says otherwise).
    std::ofstream(sysBlockFile(loop_, "queue/rotational")) << "1";
    if (kind == Kind::ntfs || kind == Kind::exfat || kind == Kind::vfat) {
        if (!mountWithDriver(kind, mountOptions)) {
            return;
        }
    } else if (::mount(loop_.c_str(), mountPoint_.c_str(), tools.name, 0,
                       mountOptions.empty() ? nullptr : mountOptions.c_str()) != 0) {
        reason_ = std::string("cannot mount the image: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    ok_ = true;
}

// The driver runs in the foreground as a child of the test, so that an
// unmount can wait for it to end: only then has it written all it holds.
bool ScratchMount::mountWithDriver(Kind kind, const std::string& mountOptions) {
    std::vector<std::string> args;
    const std::string extra = mountOptions.empty() ? "" : "," + mountOptions;
    switch (kind) {
        case Kind::ntfs: args = {"ntfs-3g", "-o", "no_detach" + extra, loop_, mountPoint_}; break;
        case Kind::exfat:
            args = {"mount.exfat-fuse", "-d", "-o", "allow_other" + extra, loop_, mountPoint_};
            break;
        default: args = {"fusefat", "-f", "-o", "rw+" + extra, loop_, mountPoint_}; break;
    }
    const std::string log = dir_ / "driver.log";
    driver_ = ::fork();
    if (driver_ == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
            ::_exit(127);
        }
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (driver_ < 0) {
        reason_ = std::string("cannot start ") + args[0] + ": " + std::strerror(errno);
        return false;
    }
    for (int i = 0; i < 200; ++i) {
        if (isMountPoint(mountPoint_)) {
            return true;
        }
        int status = 0;
        if (::waitpid(driver_, &status, WNOHANG) == driver_) {
            driver_ = -1;
            reason_ = args[0] + " did not mount the image (package " + kindTools(kind).package +
                      " or fuse missing?)";
            return false;
        }
        ::usleep(50000);
    }
    reason_ = args[0] + " did not mount the image within 10 seconds";
    ::kill(driver_, SIGTERM);
    awaitChild(driver_, 10);
    driver_ = -1;
    return false;
}

bool ScratchMount::unmount() {
    if (mounted_) {
        ::sync();
        if (::umount(mountPoint_.c_str()) != 0) {
            return false;
        }
        mounted_ = false;
    }
    if (driver_ > 0) {
        awaitChild(driver_, 60);
        driver_ = -1;
    }
    if (!loop_.empty()) {
        run("losetup -d " + quote(loop_) + " 2>/dev/null");
        loop_.clear();
    }
    return true;
}

ScratchMount::~ScratchMount() {
    if (mounted_ && ::umount(mountPoint_.c_str()) != 0) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    mounted_ = false;
    unmount();
}

LoopDevice::LoopDevice(std::uint64_t sizeBytes) {
    if (!runningAsRoot()) {
        reason_ = "needs root to attach a loop device";
        return;
    }
    image_ = dir_ / "dev.img";
    makeImage(image_, sizeBytes);
    device_ = capture("losetup -f --show " + quote(image_) + " 2>/dev/null");
    if (device_.empty()) {
        reason_ = "no loop device available";
    }
}

LoopDevice::~LoopDevice() {
    if (!device_.empty()) {
        run("losetup -d " + quote(device_) + " 2>/dev/null");
    }
}

PartitionedLoopDisk::PartitionedLoopDisk(std::uint64_t sizeBytes, const std::string& marker) {
    if (!runningAsRoot()) {
        reason_ = "needs root to attach a loop device";
        return;
    }
    image_ = dir_ / "disk.img";
    makeImage(image_, sizeBytes);
    if (run("echo ',,L' | sfdisk -q " + quote(image_) + " >/dev/null 2>&1") != 0) {
        reason_ = "sfdisk failed (package fdisk missing?)";
        return;
    }
    disk_ = capture("losetup -P -f --show " + quote(image_) + " 2>/dev/null");
    if (disk_.empty()) {
        reason_ = "no loop device available";
        return;
    }
    partition_ = disk_ + "p1";
    // A kernel built without partition-table readers is told of the
    // partition by partx, which reads the table itself.
    if (::access(partition_.c_str(), F_OK) != 0 &&
        run("partx -a " + quote(disk_) + " >/dev/null 2>&1") != 0) {
        reason_ = "the partition of " + disk_ + " cannot be made known to the kernel";
        return;
    }
    if (run("mkfs.ext4 -q -F -E nodiscard,lazy_itable_init=0,lazy_journal_init=0 " +
            quote(partition_) + " >/dev/null 2>&1") != 0) {
        reason_ = "mkfs.ext4 failed on " + partition_;
        return;
    }
    const std::string mountPoint = mountPartition();
    if (mountPoint.empty()) {
        return;
    }
    writeFile(mountPoint + "/" + marker, marker);
    ::sync();
    if (::umount(mountPoint.c_str()) != 0) {
        reason_ = "cannot unmount " + mountPoint;
        return;
    }
    mounts_.pop_back();
    ok_ = true;
}

std::string PartitionedLoopDisk::mountPartition() {
    const std::string mountPoint = dir_ / ("mnt" + std::to_string(mounts_.size() + 1));
    makeDir(mountPoint);
    if (::mount(partition_.c_str(), mountPoint.c_str(), "ext4", 0, nullptr) != 0) {
        reason_ = std::string("cannot mount ") + partition_ + ": " + std::strerror(errno);
        return "";
    }
    mounts_.push_back(mountPoint);
    return mountPoint;
}

bool PartitionedLoopDisk::swapOn(const std::string& device) {
    if (run("mkswap -q " + quote(device) + " >/dev/null 2>&1 && swapon " + quote(device) +
            " 2>/dev/null") != 0) {
        reason_ = "the kernel takes no swap on " + device;
        return false;
    }
    swaps_.push_back(device);
    return true;
}

std::string PartitionedLoopDisk::loopOver(const std::string& device) {
    const std::string loop = capture("losetup -f --show " + quote(device) + " 2>/dev/null");
    if (loop.empty()) {
        reason_ = "no loop device available over " + device;
    } else {
        loops_.push_back(loop);
    }
    return loop;
}

PartitionedLoopDisk::~PartitionedLoopDisk() {
    for (const std::string& swap : swaps_) {
        run("swapoff " + quote(swap) + " 2>/dev/null");
    }
    for (const std::string& point : mounts_) {
        if (::umount(point.c_str()) != 0) {
            ::umount2(point.c_str(), MNT_DETACH);
        }
    }
    for (const std::string& loop : loops_) {
        run("losetup -d " + quote(loop) + " 2>/dev/null");
    }
    if (!disk_.empty()) {
        run("losetup -d " + quote(disk_) + " 2>/dev/null");
    }
}

std::vector<std::string> makeDeepChain(const std::string& base, int depth, std::size_t nameLength,
                                       const std::string& fileName, const std::string& content) {
    std::vector<std::string> names;
    int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && dir >= 0; ++i) {
        std::string name = std::to_string(i) + "-";
        name.resize(nameLength, 'd');
        const int next = ::mkdirat(dir, name.c_str(), 0755) == 0
                             ? ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY)
                             : -1;
        ::close(dir);
        dir = next;
        names.push_back(name);
    }
    if (dir < 0) {
        throw std::runtime_error("cannot make a deep chain below " + base);
    }
    const int fd = ::openat(dir, fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool written = fd >= 0 && ::write(fd, content.data(), content.size()) ==
                                        static_cast<ssize_t>(content.size());
    if (fd >= 0) {
        ::close(fd);
    }
    ::close(dir);
    if (!written) {
        throw std::runtime_error("cannot write the file at the bottom of a deep chain");
    }
    return names;
}

int runUnprivileged(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (runningAsRoot() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(125);
        }
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramCopy::ProgramCopy(const std::string& program)
    : path_(dir_ / std::filesystem::path(program).filename().string()) {
    std::ifstream in(program, std::ios::binary);
    std::ofstream out(path_, std::ios::binary);
    out << in.rdbuf();
    out.close();
    if (!in || !out || ::chmod(path_.c_str(), 0755) != 0 || ::chmod(dir_.path().c_str(), 0755) != 0) {
        reason_ = "cannot copy " + program + " to " + path_;
        return;
    }
    const std::string copy = path_;
    if (runUnprivileged([&] { return ::access(copy.c_str(), X_OK) == 0 ? 0 : 1; }) != 0) {
        reason_ = "the user nobody cannot run " + path_ + ": a folder above it is closed to others";
    }
}

std::vector<std::uint8_t> imageWithoutJournal(const std::string& image, std::uint32_t blockSize) {
    std::vector<std::uint8_t> bytes = readFile(image);
    std::istringstream blocks(capture("debugfs -R 'blocks <8>' " + quote(image) + " 2>/dev/null"));
    std::uint64_t block = 0;
    int count = 0;
    while (blocks >> block) {
        const std::uint64_t start = block * blockSize;
        if (start + blockSize <= bytes.size()) {
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                      bytes.begin() + static_cast<std::ptrdiff_t>(start + blockSize), 0);
            ++count;
        }
    }
    EXPECT_GT(count, 0) << "no journal blocks found";
    return bytes;
}

bool dropCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    const auto bit = static_cast<std::uint32_t>(CAP_TO_MASK(capability));
    auto& set = data[CAP_TO_INDEX(capability)];
    set.effective &= ~bit;
    set.permitted &= ~bit;
    set.inheritable &= ~bit;
    return ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) == 0 &&
           ::syscall(SYS_capset, &header, data) == 0;
}

#else

// Under Wine no test makes a volume or a device, runs as another user or
// looks at the machine's mounts: the tests that need one skip with this
// reason, and run in the Linux build.
namespace {
constexpr const char* kLinuxOnly =
    "scratch volumes, loop devices and other users are made by the Linux tests only";
}  // namespace

bool runningAsRoot() { return false; }

std::vector<std::string> mountPointsUnder(const std::string&) { return {}; }

ScratchMount::ScratchMount(Kind, std::uint64_t, const std::string&, const std::string&) : reason_(kLinuxOnly) {}
ScratchMount::~ScratchMount() = default;
bool ScratchMount::unmount() { return false; }

LoopDevice::LoopDevice(std::uint64_t) : reason_(kLinuxOnly) {}
LoopDevice::~LoopDevice() = default;

PartitionedLoopDisk::PartitionedLoopDisk(std::uint64_t, const std::string&) : reason_(kLinuxOnly) {}
PartitionedLoopDisk::~PartitionedLoopDisk() = default;
std::string PartitionedLoopDisk::mountPartition() { return {}; }
bool PartitionedLoopDisk::swapOn(const std::string&) { return false; }
std::string PartitionedLoopDisk::loopOver(const std::string&) { return {}; }

ProgramCopy::ProgramCopy(const std::string&) : reason_(kLinuxOnly) {}

std::vector<std::string> makeDeepChain(const std::string& base, int depth, std::size_t nameLength,
                                       const std::string& fileName, const std::string& content) {
    // The long form ("\\?\") takes a path past MAX_PATH, and takes it as
    // written: every separator a backslash.
    std::wstring path = fs::absolute(native(base)).wstring();
    std::replace(path.begin(), path.end(), L'/', L'\\');
    path = L"\\\\?\\" + path;
    std::vector<std::string> names;
    for (int i = 0; i < depth; ++i) {
        std::string name = std::to_string(i) + "-";
        name.resize(nameLength, 'd');
        path += L'\\' + native(name).wstring();
        std::error_code ec;
        if (!fs::create_directory(fs::path(path), ec)) {
            throw std::runtime_error("cannot make a deep chain below " + base);
        }
        names.push_back(name);
    }
    std::ofstream out(fs::path(path + L'\\' + native(fileName).wstring()), std::ios::binary);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write the file at the bottom of a deep chain");
    }
    return names;
}

#endif

std::string utf16le(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

bool containsBytes(const std::vector<std::uint8_t>& haystack, const std::string& needle) {
    const std::string_view all(reinterpret_cast<const char*>(haystack.data()), haystack.size());
    return all.find(needle) != std::string_view::npos;
}

#ifndef _WIN32

ByteRanges ext4JournalRanges(const std::string& image) {
    std::uint64_t blockSize = 0;
    std::istringstream header(capture("dumpe2fs -h " + quote(image) + " 2>/dev/null"));
    for (std::string line; std::getline(header, line);) {
        if (line.rfind("Block size:", 0) == 0) {
            blockSize = std::stoull(line.substr(line.find(':') + 1));
        }
    }
    ByteRanges ranges;
    std::istringstream blocks(capture("debugfs -R 'blocks <8>' " + quote(image) + " 2>/dev/null"));
    for (std::uint64_t block = 0; blockSize != 0 && blocks >> block;) {
        if (!ranges.empty() && ranges.back().end == block * blockSize) {
            ranges.back().end += blockSize;
        } else {
            ranges.push_back({block * blockSize, (block + 1) * blockSize});
        }
    }
    EXPECT_FALSE(ranges.empty()) << "no journal blocks found in " << image;
    return ranges;
}

ByteRanges xfsLogRange(const std::string& image) {
    std::istringstream out(capture("xfs_db -r -c 'sb 0' -c 'p logstart logblocks blocksize agblocks agblklog' " +
                                   quote(image) + " 2>/dev/null"));
    std::map<std::string, std::uint64_t> field;
    for (std::string line; std::getline(out, line);) {
        const auto eq = line.find(" = ");
        if (eq != std::string::npos) {
            field[line.substr(0, eq)] = std::stoull(line.substr(eq + 3));
        }
    }
    if (field.size() < 5) {
        ADD_FAILURE() << "xfs_db gave no log position for " << image;
        return {};
    }
    // logstart is a file system block number: its allocation group in the
    // high bits, the block within the group in the low agblklog bits.
    const std::uint64_t start = field["logstart"];
    const std::uint64_t group = start >> field["agblklog"];
    const std::uint64_t within = start & ((std::uint64_t{1} << field["agblklog"]) - 1);
    const std::uint64_t begin = (group * field["agblocks"] + within) * field["blocksize"];
    return {{begin, begin + field["logblocks"] * field["blocksize"]}};
}

#endif

ByteRanges ntfsMftRecords(const std::vector<std::uint8_t>& bytes) {
    ByteRanges ranges;
    for (std::size_t at = 0; at + 1024 <= bytes.size(); at += 1024) {
        if (std::memcmp(bytes.data() + at, "FILE", 4) == 0) {
            ranges.push_back({at, at + 1024});
        }
    }
    return ranges;
}

namespace {

bool insideAny(const ByteRanges& ranges, std::uint64_t at) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const ByteRange& r) { return r.begin <= at && at < r.end; });
}

// Offsets of every occurrence of `needle`, overlaps left out. Found with
// string_view::find, whose memchr runs at full speed in this unoptimised
// build and is checked by the sanitizers only up to what it found (memmem is
// checked to the end on every call, and a searcher of the library's own is
// compiled without optimisation: a scan of an image for many names took
// minutes either way).
std::vector<std::uint64_t> occurrences(const std::vector<std::uint8_t>& bytes, const std::string& needle) {
    std::vector<std::uint64_t> at;
    if (needle.empty()) {
        return at;
    }
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t p = all.find(needle); p != std::string_view::npos; p = all.find(needle, p + needle.size())) {
        at.push_back(p);
    }
    return at;
}

}  // namespace

SplitCount countSplit(const std::vector<std::uint8_t>& bytes, const std::string& needle,
                      const ByteRanges& ranges) {
    SplitCount count;
    for (const std::uint64_t at : occurrences(bytes, needle)) {
        ++(insideAny(ranges, at) ? count.inside : count.outside);
    }
    return count;
}

std::vector<std::string> nameForms(const std::string& name) {
    std::string shortTail = name.substr(1, 5);
    for (char& c : shortTail) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return {name, utf16le(name.substr(0, 5)), shortTail};
}

SplitCount namesFound(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& names,
                      const ByteRanges& ranges) {
    SplitCount count;
    for (const std::string& name : names) {
        bool in = false;
        bool out = false;
        for (const std::string& form : nameForms(name)) {
            const SplitCount c = countSplit(bytes, form, ranges);
            in = in || c.inside > 0;
            out = out || c.outside > 0;
        }
        count.inside += in ? 1 : 0;
        count.outside += out ? 1 : 0;
    }
    return count;
}

}  // namespace nirvok::test
