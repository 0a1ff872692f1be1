// POSIX (Linux) implementation of the checks the layer makes of an entry
// before any of it is touched: whether it may be removed from its folder,
// and whether it lies on a pseudo file system of the kernel.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

namespace {

// Whether the process may act on files whatever their owner (CAP_FOWNER),
// which lifts the sticky rule. When the system cannot be asked, root is
// taken to have it.
bool mayOverrideOwner() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return ::geteuid() == 0;
    }
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Pseudo file systems by their statfs magic number, as the kernel defines
// them. devtmpfs is a tmpfs to statfs, and is told by its mount's type.
struct PseudoFileSystem {
    std::uint32_t magic;
    const char* name;
};
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {PSTOREFS_MAGIC, "pstore"},
    {BPF_FS_MAGIC, "bpf"},
    {0x62656570, "configfs"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {DEVPTS_SUPER_MAGIC, "devpts"},
    {0x19800202, "mqueue"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {0x65735543, "fusectl"},
    {NSFS_MAGIC, "nsfs"},
    {0x67596969, "rpc_pipefs"},
    {0x6e667364, "nfsd"},
};

// The id of the mount `fd` lies on; 0 when the system does not say.
std::uint64_t mountIdOf(int fd) {
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) != 0 ||
        (stx.stx_mask & STATX_MNT_ID) == 0) {
        return 0;
    }
    return stx.stx_mnt_id;
}

// The file-system type of mount `id` as this process's mount table names it;
// "" when it is not found (no /proc mounted, say).
std::string mountType(std::uint64_t id) {
    std::string table;
    if (id == 0 || readText("/proc/self/mountinfo", table)) {
        return {};
    }
    // "ID PARENT MAJ:MIN ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE ..."
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::uint64_t lineId = 0;
        const std::size_t separator = line.find(" - ");
        if (!(std::istringstream(line) >> lineId) || lineId != id || separator == std::string::npos) {
            continue;
        }
        std::string type;
        std::istringstream(line.substr(separator + 3)) >> type;
        return type;
    }
    return {};
}

}  // namespace

RemovalCheck removalCheck(int folderFd, const EntryInfo& entry) {
    // Immutable and append-only folders refuse every removal, even root's.
    // A file system without these flags has neither.
    int flags = 0;
    if (::ioctl(folderFd, FS_IOC_GETFLAGS, &flags) == 0 &&
        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
        return {RemovalBar::folderImmutable, posixError(EPERM)};
    }
    // The effective user, as the removal itself is judged; ACLs count, and
    // a read-only file system answers EROFS.
    if (::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return {RemovalBar::folderAccess, lastPosixError()};
    }
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) {
        return {RemovalBar::folderAccess, lastPosixError()};
    }
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) != 0 && entry.owner != user && folder.st_uid != user &&
        !mayOverrideOwner()) {
        return {RemovalBar::stickyFolder, posixError(EPERM)};
    }
    return {};
}

EntryPrivacy privacyOf(const EntryInfo& entry) {
    EntryPrivacy out;
    out.own = entry.owner == ::geteuid();
    out.othersMayWrite = (entry.mode & 022) != 0;
    out.othersMayEnter = (entry.mode & 077) != 0;
    return out;
}

std::error_code pseudoFileSystemAt(int folderFd, std::string_view name, std::string& kind) {
    if (const std::error_code ec = checkName(name)) {
        return ec;
    }
    // O_PATH: the entry itself, whatever it is, without opening its content
    // (which for some of these files is already an act).
    const Descriptor fd(::openat(folderFd, std::string(name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        return lastPosixError();
    }
    struct statfs fs {};
    if (::fstatfs(fd.get(), &fs) != 0) {
        return lastPosixError();
    }
    const auto magic = static_cast<std::uint32_t>(fs.f_type);
    if ((magic == TMPFS_MAGIC || magic == RAMFS_MAGIC) &&
        mountType(mountIdOf(fd.get())) == "devtmpfs") {
        kind = "devtmpfs";
    }
    for (const PseudoFileSystem& pseudo : kPseudoFileSystems) {
        if (pseudo.magic == magic) {
            kind = pseudo.name;
        }
    }
    return {};
}

}  // namespace nirvok::platform::posix
