// POSIX (Linux) implementation of the OS layer: an open folder, whose entries
// are examined, opened, renamed and removed relative to its descriptor
// (*at calls), and the opening of the folders a path names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <vector>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

class PosixFolder final : public FolderHandle {
public:
    PosixFolder(Descriptor fd, const FileId& id, std::uint64_t mountId)
        : fd_(std::move(fd)), id_(id), mountId_(mountId) {}

    const FileId& id() const override { return id_; }

    std::error_code openAt(std::string_view name, Folder& out, const FileId* expected,
                           bool otherFileSystem) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        Descriptor fd;
        EntryInfo info;
        std::uint64_t mount = 0;
        if (const std::error_code ec = openFolderAt(fd_.get(), std::string(name).c_str(), fd, info, mount)) {
            return ec;
        }
        if (!otherFileSystem && mountedInFolder(info, mount, id_, mountId_)) {
            return posixError(EXDEV);
        }
        if (expected != nullptr && info.id != *expected) {
            return posixError(ESTALE);
        }
        out = makeFolder(std::move(fd), info.id, mount);
        return {};
    }

    std::error_code statAt(std::string_view name, EntryInfo& out) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        std::uint64_t mount = 0;
        if (const std::error_code ec = statxEntry(fd_.get(), std::string(name).c_str(), 0, out, &mount)) {
            return ec;
        }
        out.mountRoot = mountedInFolder(out, mount, id_, mountId_);
        return {};
    }

    std::error_code list(std::vector<DirEntry>& out) const override {
        // A descriptor of its own, so that reading moves no shared offset.
        Descriptor fd(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) {
            return lastPosixError();
        }
        const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd.get()));
        if (!dir) {
            return lastPosixError();
        }
        (void)fd.release();  // the DIR closes it now
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                return errno != 0 ? lastPosixError() : std::error_code();
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") {
                continue;
            }
            DirEntry item;
            item.name.assign(name);
            std::uint64_t mount = 0;
            if (const std::error_code ec = statxEntry(fd_.get(), entry->d_name, 0, item.info, &mount)) {
                if (ec == std::errc::no_such_file_or_directory) {
                    continue;  // gone since it was listed
                }
                return ec;
            }
            item.info.mountRoot = mountedInFolder(item.info, mount, id_, mountId_);
            out.push_back(std::move(item));
        }
    }

    std::error_code openFileAt(std::string_view name, const FileOpening& how,
                               File& out) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        const std::string n(name);
        EntryInfo before;
        if (const std::error_code ec = statxEntry(fd_.get(), n.c_str(), 0, before)) {
            return ec;
        }
        switch (before.type) {
            case EntryType::regular: break;
            case EntryType::symlink: return posixError(ELOOP);
            case EntryType::directory: return posixError(EISDIR);
            case EntryType::blockDevice:
                if (how.allowBlockDevice) {
                    break;
                }
                return posixError(EINVAL);
            case EntryType::other: return posixError(EINVAL);
        }
        if (how.expected != nullptr && before.id != *how.expected) {
            return posixError(ESTALE);
        }
        if (before.type == EntryType::regular && before.readOnly) {
            return posixError(EACCES);
        }
        // The entry may be swapped between the check above and the open
        // below: what is opened is checked again.
        if (how.checked) {
            if (const std::error_code ec = how.checked(n)) {
                return ec;
            }
        }
        // O_NONBLOCK: should a FIFO have been swapped in, the open cannot
        // hang. O_EXCL claims a block device as a file system claims the
        // device it is mounted from: the kernel refuses the claim (EBUSY)
        // while anything has one on the device, on a partition of it or on
        // the disk it is part of, and refuses theirs while this one lasts.
        const int exclusive = before.type == EntryType::blockDevice ? O_EXCL : 0;
        Descriptor fd(::openat(fd_.get(), n.c_str(),
                               O_RDWR | exclusive | (how.writeThrough ? O_DSYNC : 0) | O_NOFOLLOW |
                                   O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) {
            return lastPosixError();
        }
        EntryInfo after;
        if (const std::error_code ec = statxEntry(fd.get(), "", AT_EMPTY_PATH, after)) {
            return ec;
        }
        if (after.id != before.id || after.type != before.type) {
            return posixError(ESTALE);
        }
        if (const std::error_code ec = lockExclusive(fd.get())) {
            return ec;
        }
        if (const std::error_code ec = clearNonBlocking(fd.get())) {
            return ec;
        }
        out = File(makeFile(std::move(fd)));
        return {};
    }

    std::error_code createFileAt(std::string_view name, File& out,
                                 bool writeThrough) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        const std::string n(name);
        Descriptor fd(::openat(fd_.get(), n.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | (writeThrough ? O_DSYNC : 0) |
                                   O_NOFOLLOW | O_CLOEXEC,
                               0600));
        if (!fd.valid()) {
            return lastPosixError();
        }
        if (const std::error_code ec = lockExclusive(fd.get())) {
            ::unlinkat(fd_.get(), n.c_str(), 0);  // made here, and of no use
            return ec;
        }
        out = File(makeFile(std::move(fd)));
        return {};
    }

    std::error_code unlinkAt(std::string_view name) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        const std::string n(name);
        EntryInfo info;
        if (const std::error_code ec = statxEntry(fd_.get(), n.c_str(), 0, info)) {
            return ec;
        }
        if (info.type == EntryType::directory) {
            return posixError(EISDIR);
        }
        // The read-only attribute is a file's: a FIFO, socket or device node
        // without the write bit is removed like any entry.
        if (info.type == EntryType::regular && info.readOnly) {
            return posixError(EACCES);
        }
        return ::unlinkat(fd_.get(), n.c_str(), 0) != 0 ? lastPosixError() : std::error_code();
    }

    std::error_code rmdirAt(std::string_view name) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        return ::unlinkat(fd_.get(), std::string(name).c_str(), AT_REMOVEDIR) != 0
                   ? lastPosixError()
                   : std::error_code();
    }

    // fusefat, the FAT driver that refuses the flag, drops an entry whose
    // rename it fails part-way (a long name that needs the folder to grow),
    // leaving its blocks taken and nothing to remove: there the entry keeps
    // its name, which the fill of the folder's free entries after the run
    // overwrites (engine/NameSlots).
    bool plainRenameLosesEntries() const {
        std::string name;
        FileSystemKind kind = FileSystemKind::ordinary;
        struct statfs fs {};
        constexpr std::uint32_t kFuseMagic = 0x65735546;
        if (::fstatfs(fd_.get(), &fs) != 0 || static_cast<std::uint32_t>(fs.f_type) != kFuseMagic) {
            return false;
        }
        fileSystemAt(fd_.get(), name, kind);
        return name == "vfat";
    }

    std::error_code renameAtNoReplace(std::string_view from, std::string_view to) const override {
        if (const std::error_code ec = checkName(to)) {
            return ec;
        }
        if (const std::error_code ec = checkName(from)) {
            return ec;
        }
        const std::string f(from);
        const std::string t(to);
        if (::renameat2(fd_.get(), f.c_str(), fd_.get(), t.c_str(), RENAME_NOREPLACE) == 0) {
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return lastPosixError();
        }
        // Asked again each time: a refusal costs no round trip to the driver
        // once the kernel knows it, and a mount's id is used again after an
        // unmount, so what was found of one could be taken for another.
        if (plainRenameLosesEntries()) {
            return posixError(EINVAL);
        }
        // The file system does not know the flag (a FUSE driver without
        // rename2: ntfs-3g, exfat-fuse; old kernels' drivers), or refused it:
        // a plain rename once the target name is seen to be free, as
        // coreutils' mv does. Between the look and the rename another
        // program could make an entry of that name and lose it; that is
        // accepted here, as the names renamed to are fresh random ones in a
        // folder being destroyed, where no one else has reason to create
        // them. A case-blind file system finds an entry differing in case
        // only, which the plain rename would replace: it counts as taken.
        struct stat taken{};
        if (::fstatat(fd_.get(), t.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            return posixError(EEXIST);
        }
        if (errno != ENOENT) {
            return lastPosixError();
        }
        if (::renameat(fd_.get(), f.c_str(), fd_.get(), t.c_str()) != 0) {
            return lastPosixError();
        }
        return {};
    }

    std::error_code renameAtReplacing(std::string_view from, std::string_view to) const override {
        if (const std::error_code ec = checkName(to)) {
            return ec;
        }
        if (const std::error_code ec = checkName(from)) {
            return ec;
        }
        if (::renameat(fd_.get(), std::string(from).c_str(), fd_.get(), std::string(to).c_str()) != 0) {
            return lastPosixError();
        }
        return {};
    }

    std::error_code setReadOnlyAt(std::string_view name, bool readOnly) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        return setReadOnly(fd_.get(), std::string(name), readOnly);
    }

    std::error_code chmodAt(std::string_view name, unsigned mode) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        return ::fchmodat(fd_.get(), std::string(name).c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0
                   ? lastPosixError()
                   : std::error_code();
    }

    std::error_code readFileAt(std::string_view name, std::size_t limit,
                               std::string& out) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        const Descriptor fd(::openat(fd_.get(), std::string(name).c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) {
            return lastPosixError();
        }
        EntryInfo info;
        if (const std::error_code ec = statxEntry(fd.get(), "", AT_EMPTY_PATH, info)) {
            return ec;
        }
        if (info.type != EntryType::regular) {
            return posixError(EINVAL);
        }
        if (info.size > limit) {
            return posixError(EFBIG);
        }
        out.resize(static_cast<std::size_t>(info.size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got =
                ::pread(fd.get(), out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                const std::error_code ec = got < 0 ? lastPosixError() : posixError(EIO);
                out.clear();
                return ec;
            }
            done += static_cast<std::size_t>(got);
        }
        return {};
    }

    std::error_code mkdirAt(std::string_view name, unsigned mode) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        return ::mkdirat(fd_.get(), std::string(name).c_str(), static_cast<mode_t>(mode)) != 0
                   ? lastPosixError()
                   : std::error_code();
    }

    std::error_code addOwnerAccess() const override {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) {
            return lastPosixError();
        }
        constexpr mode_t kNeeded = S_IWUSR | S_IXUSR;
        if (st.st_uid != ::geteuid() || (st.st_mode & kNeeded) == kNeeded) {
            return {};
        }
        return ::fchmod(fd_.get(), (st.st_mode & 07777) | kNeeded) != 0 ? lastPosixError()
                                                                         : std::error_code();
    }

    std::error_code lock() const override { return lockExclusive(fd_.get()); }

    std::error_code flushFileSystem() const override {
        return ::syncfs(fd_.get()) != 0 ? lastPosixError() : std::error_code();
    }

    RemovalCheck removalCheck(const EntryInfo& entry) const override {
        return posix::removalCheck(fd_.get(), entry);
    }

    std::error_code pseudoFileSystemAt(std::string_view name, std::string& kind) const override {
        return posix::pseudoFileSystemAt(fd_.get(), name, kind);
    }

    // The owner and modes statx told are all there is: nothing to ask.
    std::error_code privacyAt(std::string_view name, const EntryInfo& entry,
                              EntryPrivacy& out) const override {
        if (const std::error_code ec = checkName(name)) {
            return ec;
        }
        out = privacyOf(entry);
        return {};
    }

private:
    Descriptor fd_;
    FileId id_;
    std::uint64_t mountId_ = 0;  // the mount the folder lies on; 0: not known
};

}  // namespace

std::error_code openFolderAt(int dirfd, const char* name, Descriptor& fd, EntryInfo& info,
                             std::uint64_t& mountId) {
    fd = Descriptor(::openat(dirfd, name, kFolderOpenFlags));
    if (!fd.valid()) {
        return lastPosixError();
    }
    return statxEntry(fd.get(), "", AT_EMPTY_PATH, info, &mountId);
}

Folder makeFolder(Descriptor fd, const FileId& id, std::uint64_t mountId) {
    return Folder(std::make_unique<PosixFolder>(std::move(fd), id, mountId));
}

std::error_code PosixOs::openFolder(const std::string& path, Folder& out) {
    out = Folder();
    const std::string entry = trimTrailingSeparators(path);
    if (entry.empty()) {
        return posixError(ENOENT);
    }
    Descriptor fd;
    EntryInfo info;
    std::uint64_t mount = 0;
    if (const std::error_code ec = openFolderAt(AT_FDCWD, entry.c_str(), fd, info, mount)) {
        return ec;
    }
    out = makeFolder(std::move(fd), info.id, mount);
    return {};
}

std::error_code PosixOs::openParentOf(const std::string& path, Folder& parent, std::string& name) {
    const auto resolved = resolveItemPath(path);
    if (!resolved) {
        return resolved.error();
    }
    if (*resolved == "/") {
        return posixError(EINVAL);
    }
    name = namePart(*resolved);
    return openFolder(folderPart(*resolved), parent);
}

}  // namespace nirvok::platform::posix
