// POSIX (Linux) implementation of the OS layer: volumes (free space, block
// size), the facts that decide whether an overwrite in place reaches a
// file's data, the names of file systems, the ext4 journal, and the length
// of a block device.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

namespace {

// Magic numbers of statfs f_type, as the kernel defines them.
struct KnownFileSystem {
    std::uint64_t magic;
    const char* name;
    FileSystemKind kind;
};
constexpr KnownFileSystem kFileSystems[] = {
    {0xEF53, "ext4", FileSystemKind::ordinary},
    {0x58465342, "xfs", FileSystemKind::ordinary},
    {0x4d44, "vfat", FileSystemKind::ordinary},
    {0x2011BAB0, "exfat", FileSystemKind::ordinary},
    {0x5346544e, "ntfs", FileSystemKind::ordinary},
    {0x9123683E, "btrfs", FileSystemKind::copyOnWrite},
    {0xca451a4e, "bcachefs", FileSystemKind::copyOnWrite},
    {0x2fc12fc1, "zfs", FileSystemKind::copyOnWrite},
    {0xF2F52010, "f2fs", FileSystemKind::copyOnWrite},
    {0x3434, "nilfs2", FileSystemKind::copyOnWrite},
    {0x01021994, "tmpfs", FileSystemKind::memory},
    {0x858458f6, "ramfs", FileSystemKind::memory},
    {0x6969, "nfs", FileSystemKind::network},
    {0x517B, "smb", FileSystemKind::network},
    {0xFF534D42, "cifs", FileSystemKind::network},
    {0xFE534D42, "smb2", FileSystemKind::network},
    {0x65735546, "fuse", FileSystemKind::network},
    {0x01021997, "9p", FileSystemKind::network},
    {0x00c36400, "ceph", FileSystemKind::network},
    {0x5346414F, "afs", FileSystemKind::network},
    {0x73757245, "coda", FileSystemKind::network},
};

// The sysfs folder of the block device `device`; none for a file system
// without a block device of its own (tmpfs, nfs, btrfs).
std::optional<std::string> blockFolderOf(dev_t device) {
    std::string folder;
    if (major(device) == 0 || posix::sysBlockFolder(device, folder)) {
        return std::nullopt;
    }
    return folder;
}

// Whether the block device `device` (or the disk a partition of it lies on)
// spins, from sysfs; none when the system does not say.
std::optional<bool> deviceRotates(dev_t device) {
    const auto block = blockFolderOf(device);
    if (!block) {
        return std::nullopt;
    }
    std::string folder = *block;
    if (::access((folder + "/partition").c_str(), F_OK) == 0) {
        folder = folderPart(folder);
    }
    std::string text;
    if (readText(folder + "/queue/rotational", text) || text.empty() ||
        (text[0] != '0' && text[0] != '1')) {
        return std::nullopt;
    }
    return text[0] == '1';
}

// The FIEMAP flags met in any extent of the open regular file, after its
// dirty pages were written (delayed allocation has no place yet).
std::error_code extentFlagsOf(int fd, std::uint32_t& flags) {
    return forEachExtent(fd, [&](const fiemap_extent& e) {
        if ((e.fe_flags & FIEMAP_EXTENT_SHARED) != 0) {
            flags |= extent::kShared;
        }
        if ((e.fe_flags & (FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_ENCRYPTED)) != 0) {
            flags |= extent::kEncoded;
        }
        if ((e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL)) != 0) {
            flags |= extent::kInline;
        }
        if ((e.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC)) != 0) {
            flags |= extent::kUnknown;
        }
        return true;
    });
}

// Whether the file system tells where the files of the folder open as `fd`
// lie: FIEMAP is asked of the first file with data met in the folder or the
// folders below it, looking at no more than a few hundred entries. True when
// no such file is met: then there is nothing to be in doubt about.
bool folderExtentsListed(int fd) {
    constexpr int kEntriesLooked = 256;
    int looked = 0;
    std::vector<Descriptor> pending;
    pending.emplace_back(::dup(fd));
    while (!pending.empty() && looked < kEntriesLooked) {
        Descriptor folder = std::move(pending.front());
        pending.erase(pending.begin());
        const int listed = folder.valid() ? ::dup(folder.get()) : -1;
        DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (dir == nullptr) {
            if (listed >= 0) {
                ::close(listed);
            }
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            if (++looked > kEntriesLooked) {
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            struct stat st {};
            if (::fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (pending.size() < 16) {
                    pending.emplace_back(::openat(folder.get(), entry->d_name,
                                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                }
                continue;
            }
            if (!S_ISREG(st.st_mode) || st.st_size == 0) {
                continue;
            }
            const Descriptor file(::openat(folder.get(), entry->d_name,
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (!file.valid()) {
                continue;
            }
            std::uint32_t flags = 0;
            ::closedir(dir);
            return !extentFlagsOf(file.get(), flags);
        }
        ::closedir(dir);
    }
    return true;
}

// Whether the ext4 file system on `device` keeps a journal: jbd2 lists each
// journal in /proc, which anyone can read. True when that cannot be told.
bool keepsJournal(dev_t device) {
    const auto block = blockFolderOf(device);
    if (!block || ::access("/proc/fs/jbd2", F_OK) != 0) {
        return true;
    }
    return ::access(("/proc/fs/jbd2/" + namePart(*block) + "-8").c_str(), F_OK) == 0;
}

// Whether the option list `options` ("rw,nosuid,relatime") holds `option`.
bool hasOption(const std::string& options, std::string_view option) {
    std::istringstream list(options);
    for (std::string one; std::getline(list, one, ',');) {
        if (one == option) {
            return true;
        }
    }
    return false;
}

// Whether the ext4 file system on `device` is mounted data=journal. The
// kernel lists every option of each ext4 mount, defaults too, in
// /proc/fs/ext4 (the mount table leaves out those the superblock sets by
// default); the mount table is asked only where that list is not there.
bool journalsData(dev_t device) {
    std::string options;
    if (const auto block = blockFolderOf(device);
        block && !readText("/proc/fs/ext4/" + namePart(*block) + "/options", options)) {
        std::istringstream lines(options);
        for (std::string line; std::getline(lines, line);) {
            if (line == "data=journal") {
                return true;
            }
        }
        return false;
    }
    const auto mount = mountLineOf(0, device);
    return mount && hasOption(mount->superOptions, "data=journal");
}

// Whether this process may scrub an ext4 journal: the ioctl came with Linux
// 5.14 and asks for CAP_SYS_ADMIN in the effective set.
bool mayScrubJournals() {
    struct utsname system {};
    int major = 0;
    int minor = 0;
    if (::uname(&system) != 0 || std::sscanf(system.release, "%d.%d", &major, &minor) != 2 ||
        major < 5 || (major == 5 && minor < 14)) {
        return false;
    }
    std::string status;
    if (readText("/proc/self/status", status)) {
        return false;
    }
    const std::size_t at = status.find("\nCapEff:");
    if (at == std::string::npos) {
        return false;
    }
    const unsigned long long effective = std::strtoull(status.c_str() + at + 9, nullptr, 16);
    constexpr int kCapSysAdmin = 21;
    return ((effective >> kCapSysAdmin) & 1U) != 0;
}

}  // namespace

std::optional<MountLine> mountLineOf(std::uint64_t mountId, dev_t device) {
    std::string text;
    if (readText("/proc/self/mountinfo", text)) {
        return std::nullopt;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, number;
        const std::size_t dash = line.find(" - ");
        if (!(fields >> id >> parent >> number) || dash == std::string::npos ||
            (mountId != 0 ? id != std::to_string(mountId) : parseDeviceNumber(number) != device)) {
            continue;
        }
        // The fields after the separator: type, source, super options.
        std::istringstream rest(line.substr(dash + 3));
        MountLine m;
        rest >> m.type >> m.source >> m.superOptions;
        m.source = unescapeOctal(m.source);
        return m;
    }
    return std::nullopt;
}


Result<std::vector<MountEntry>> PosixOs::mountedFileSystems() {
    std::string text;
    if (const std::error_code ec = readText("/proc/self/mountinfo", text)) {
        return ec;
    }
    std::vector<MountEntry> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // id parent major:minor root mount-point mount-options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, number, root, point, options;
        const std::size_t dash = line.find(" - ");
        if (!(fields >> id >> parent >> number >> root >> point >> options) || dash == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(dash + 3));
        std::string type, source, superOptions;
        if (!(rest >> type >> source)) {
            continue;
        }
        rest >> superOptions;
        MountEntry m;
        m.mountPoint = unescapeOctal(point);
        m.root = unescapeOctal(root);
        m.source = unescapeOctal(source);
        m.fileSystem = unescapeOctal(type);
        m.device = parseDeviceNumber(number).value_or(0);
        m.readOnly = hasOption(options, "ro") || hasOption(superOptions, "ro");
        out.push_back(std::move(m));
    }
    return out;
}

std::error_code PosixOs::writeAccess(const std::string& path) {
    if (path.empty()) {
        return posixError(ENOENT);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return lastPosixError();
    }
    if (!S_ISDIR(st.st_mode)) {
        return posixError(ENOTDIR);
    }
    // The effective ids, as the calls that make entries will be checked.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return lastPosixError();
    }
    return {};
}

void fileSystemOf(std::uint64_t magic, std::string& name, FileSystemKind& kind) {
    for (const KnownFileSystem& known : kFileSystems) {
        if (known.magic == magic) {
            name = known.name;
            kind = known.kind;
            return;
        }
    }
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(magic));
    name = hex;
    kind = FileSystemKind::ordinary;
}

namespace {

constexpr std::uint64_t kFuseMagic = 0x65735546;

// The on-disk file system whose boot sector `sector` (the first 512 bytes
// of a device) is; empty when it is none of those a FUSE driver serves here.
std::string fileSystemInBootSector(const unsigned char* sector) {
    if (std::memcmp(sector + 3, "NTFS    ", 8) == 0) {
        return "ntfs";
    }
    if (std::memcmp(sector + 3, "EXFAT   ", 8) == 0) {
        return "exfat";
    }
    const bool signed55aa = sector[510] == 0x55 && sector[511] == 0xAA;
    if (signed55aa && (std::memcmp(sector + 54, "FAT1", 4) == 0 || std::memcmp(sector + 82, "FAT32", 5) == 0)) {
        return "vfat";
    }
    return {};
}

// The file system on the block device `source` of a fuseblk mount: from
// its boot sector where this process may read it, else from what udev
// noted of the device (readable by anyone on a desktop).
std::string fileSystemOnDevice(const std::string& source, std::optional<dev_t> number) {
    const Descriptor fd(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    unsigned char sector[512];
    if (fd.valid() && ::pread(fd.get(), sector, sizeof sector, 0) == static_cast<ssize_t>(sizeof sector)) {
        return fileSystemInBootSector(sector);
    }
    std::string udev;
    if (!number || readText("/run/udev/data/b" + std::to_string(major(*number)) + ":" +
                                std::to_string(minor(*number)),
                            udev)) {
        return {};
    }
    std::istringstream lines(udev);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("E:ID_FS_TYPE=")) {
            const std::string type = line.substr(13);
            return type == "ntfs" || type == "exfat" || type == "vfat" ? type : std::string();
        }
    }
    return {};
}

// The on-disk file system a FUSE mount numbered `device` serves, from the
// mount table: "fuse.fusefat" names its driver, a fuseblk mount its device.
// Empty when it is another FUSE file system (sshfs, say).
std::string fuseFileSystem(dev_t device) {
    const auto mount = mountLineOf(0, device);
    if (!mount) {
        return {};
    }
    if (mount->type == "fuseblk") {
        return fileSystemOnDevice(mount->source, blockDeviceAt(mount->source));
    }
    static const std::pair<const char*, const char*> kDrivers[] = {
        {"fuse.fusefat", "vfat"}, {"fuse.exfat", "exfat"}, {"fuse.ntfs-3g", "ntfs"}, {"fuse.ntfs", "ntfs"}};
    for (const auto& [subtype, name] : kDrivers) {
        if (mount->type == subtype) {
            return name;
        }
    }
    return {};
}

}  // namespace

void fileSystemAt(int fd, std::string& name, FileSystemKind& kind) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) {
        return;
    }
    const auto magic = static_cast<std::uint32_t>(fs.f_type);
    fileSystemOf(magic, name, kind);
    struct stat st {};
    if (magic != kFuseMagic || ::fstat(fd, &st) != 0) {
        return;
    }
    // NTFS, exFAT and FAT disks are often mounted through a FUSE driver,
    // which writes a file's data where it lies, as the kernel's drivers do.
    if (std::string onDisk = fuseFileSystem(st.st_dev); !onDisk.empty()) {
        name = std::move(onDisk);
        kind = FileSystemKind::ordinary;
    }
}

Result<std::uint32_t> PosixOs::blockSize(const std::string& path) {
    struct statvfs vfs {};
    if (path.empty()) {
        return posixError(ENOENT);
    }
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return lastPosixError();
    }
    return unitOf(vfs);
}

Result<VolumeSpace> PosixOs::volumeSpace(const std::string& path) {
    struct statvfs vfs {};
    if (path.empty()) {
        return posixError(ENOENT);
    }
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return lastPosixError();
    }
    const auto unit = unitOf(vfs);
    if (!unit) {
        return unit.error();
    }
    return VolumeSpace{static_cast<std::uint64_t>(vfs.f_bfree) * *unit,
                       static_cast<std::uint64_t>(vfs.f_bavail) * *unit, *unit,
                       static_cast<std::uint64_t>(vfs.f_ffree),
                       static_cast<std::uint64_t>(vfs.f_blocks) * *unit};
}

Result<StorageFacts> PosixOs::storageFacts(const std::string& path) {
    const std::string entry = trimTrailingSeparators(path);
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) {
        return lastPosixError();
    }
    StorageFacts facts;
    facts.type = S_ISREG(st.st_mode)   ? EntryType::regular
                 : S_ISDIR(st.st_mode) ? EntryType::directory
                 : S_ISLNK(st.st_mode) ? EntryType::symlink
                 : S_ISBLK(st.st_mode) ? EntryType::blockDevice
                                       : EntryType::other;
    facts.links = static_cast<std::uint32_t>(st.st_nlink);
    if (facts.type == EntryType::symlink || facts.type == EntryType::other) {
        return facts;  // nothing of its own to overwrite
    }
    // O_NONBLOCK: a FIFO swapped in cannot hang the check.
    const Descriptor fd(::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return lastPosixError();
    }
    // A device node's own file system (devtmpfs, a tmpfs) holds none of the
    // device's data: its blocks are written raw.
    if (facts.type != EntryType::blockDevice) {
        fileSystemAt(fd.get(), facts.fileSystem, facts.kind);
    }
    // Linux's drivers of these (in the kernel or through FUSE) show the
    // mount's owner and modes on every entry.
    facts.permissionsKept =
        facts.fileSystem != "vfat" && facts.fileSystem != "exfat" && facts.fileSystem != "ntfs";
    facts.rotational = deviceRotates(facts.type == EntryType::blockDevice ? st.st_rdev : st.st_dev);
    if (facts.type == EntryType::regular) {
        // An empty file has no data whose place could be in doubt.
        facts.extentsListed = st.st_size == 0 || !extentFlagsOf(fd.get(), facts.extentFlags);
    } else if (facts.type == EntryType::directory) {
        facts.extentsListed = folderExtentsListed(fd.get());
    }
    if (facts.fileSystem == "ext4") {
        // A folder's flag is taken by every file made in it.
        int flags = 0;
        const bool ownFlag = ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_JOURNAL_DATA_FL) != 0;
        facts.dataJournalled = ownFlag || journalsData(st.st_dev);
        facts.journalScrubbable = keepsJournal(st.st_dev) && mayScrubJournals();
    }
    return facts;
}

std::error_code PosixOs::scrubJournal(const std::string& path) {
    // The ioctl of ext4 and its flag, as the kernel defines them.
    constexpr unsigned long kCheckpoint = _IOW('f', 43, std::uint32_t);
    constexpr std::uint32_t kZeroOut = 0x2;
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        return lastPosixError();
    }
    struct statfs fs {};
    if (::fstatfs(fd.get(), &fs) != 0) {
        return lastPosixError();
    }
    if (static_cast<std::uint32_t>(fs.f_type) != 0xEF53) {
        return posixError(EOPNOTSUPP);
    }
    if (struct stat st {}; ::fstat(fd.get(), &st) == 0 && !keepsJournal(st.st_dev)) {
        return posixError(ENODEV);  // as the ioctl answers, but without needing root
    }
    std::uint32_t flags = kZeroOut;
    if (::ioctl(fd.get(), kCheckpoint, &flags) != 0) {
        return lastPosixError();
    }
    return {};
}

Result<std::uint64_t> PosixOs::blockDeviceLength(const std::string& path) {
    if (path.empty()) {
        return posixError(ENOENT);
    }
    const Descriptor fd(::open(trimTrailingSeparators(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return lastPosixError();
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return lastPosixError();
    }
    if (!S_ISBLK(st.st_mode)) {
        return posixError(ENOTBLK);
    }
    std::uint64_t length = 0;
    if (::ioctl(fd.get(), BLKGETSIZE64, &length) != 0) {
        return lastPosixError();
    }
    return length;
}

}  // namespace nirvok::platform::posix
