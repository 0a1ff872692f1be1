#include "front/FreeSpacePresenter.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "front/Reach.h"
#include "front/RunOutcome.h"
#include "front/RunReport.h"

namespace nirvok {

namespace {

// File systems whose free space holds nothing of anyone's: the kernel's own
// views, and memory, which keeps nothing once the power goes.
constexpr std::string_view kNotOnADisk[] = {
    "proc",     "sysfs",       "cgroup",   "cgroup2",    "devtmpfs",  "devpts",  "mqueue",
    "debugfs",  "tracefs",     "securityfs", "pstore",   "bpf",       "configfs", "fusectl",
    "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",   "selinuxfs",
    "nfsd",     "tmpfs",       "ramfs",    "rootfs",     "squashfs",  "iso9660",
};

// Shares of another machine: the wipe would fill a disk that is not here,
// through a network that may not carry it.
constexpr std::string_view kNetwork[] = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph", "afs", "coda", "glusterfs", "lustre",
    "davfs", "ncpfs", "sshfs", "virtiofs",
};

bool contains(std::span<const std::string_view> set, std::string_view type) {
    return std::find(set.begin(), set.end(), type) != set.end();
}

bool isFuse(const std::string& type) {
    return type == "fuse" || type == "fuseblk" || type.starts_with("fuse.");
}

// FUSE mounts named by the disk file system they serve; any other FUSE
// mount is not local: its "disk" is whatever its program makes of it.
bool local(const std::string& type) {
    return !type.empty() && !contains(kNotOnADisk, type) && !contains(kNetwork, type) && !isFuse(type);
}

// What a FUSE mount's type says of the disk file system under it, when no
// one looked: a driver over a block device is one (ntfs-3g, exfat-fuse), and
// fusefat names itself; empty for any other.
std::string fuseDiskByType(const platform::MountEntry& m) {
    static const std::pair<std::string_view, std::string_view> kDrivers[] = {
        {"fuse.fusefat", "vfat"}, {"fuse.exfat", "exfat"}, {"fuse.ntfs-3g", "ntfs"}, {"fuse.ntfs", "ntfs"}};
    for (const auto& [type, name] : kDrivers) {
        if (m.fileSystem == type) {
            return std::string(name);
        }
    }
    return m.fileSystem == "fuseblk" ? "fuseblk" : "";
}

// Whether `path` is `folder` or lies below it.
bool isWithin(const std::string& path, const std::string& folder) { return platform::isWithinPath(path, folder); }

// A mount of a whole file system, not of a part of one (a bind mount's).
bool wholeFileSystem(const platform::MountEntry& m) { return m.root == std::string(1, platform::kPathSeparator); }

// Folders the system keeps for itself, whatever is mounted there.
bool systemPlace(const std::string& point) {
    if (isWithin(point, "/run/media")) {
        return false;  // where desktops mount removable media
    }
    return isWithin(point, "/proc") || isWithin(point, "/sys") || isWithin(point, "/dev") || isWithin(point, "/run");
}

Volume::Kind kindOf(const platform::MountEntry& m) {
    if (m.fileSystem == "udf") {
        return Volume::Kind::optical;
    }
    if (isWithin(m.mountPoint, "/media") || isWithin(m.mountPoint, "/run/media")) {
        return Volume::Kind::removable;
    }
    return Volume::Kind::fixed;
}

}  // namespace

std::vector<Volume> volumesToOffer(const std::vector<platform::MountEntry>& mounts, const std::string& home,
                                   const std::function<bool(const std::string&)>& mayWrite,
                                   const std::function<std::string(const platform::MountEntry&)>& fuseDisk) {
    // FUSE mounts that serve a disk file system go by its name; the others
    // (and network ones, which are not asked: a share that does not answer
    // would hang the list) are left out.
    std::vector<platform::MountEntry> named = mounts;
    for (platform::MountEntry& m : named) {
        if (isFuse(m.fileSystem) && !contains(kNetwork, m.fileSystem.substr(m.fileSystem.find('.') + 1))) {
            m.fileSystem = fuseDisk ? fuseDisk(m) : fuseDiskByType(m);
        }
    }
    // A later mount on the same point hides the earlier one.
    std::vector<const platform::MountEntry*> visible;
    for (const platform::MountEntry& m : named) {
        std::erase_if(visible, [&](const platform::MountEntry* seen) { return seen->mountPoint == m.mountPoint; });
        visible.push_back(&m);
    }
    // The mount the home folder lies on: the deepest one above it.
    const platform::MountEntry* homeMount = nullptr;
    for (const platform::MountEntry* m : visible) {
        if (!home.empty() && isWithin(home, m->mountPoint) &&
            (homeMount == nullptr || m->mountPoint.size() > homeMount->mountPoint.size())) {
            homeMount = m;
        }
    }
    std::erase_if(visible, [](const platform::MountEntry* m) {
        return m->readOnly || (!local(m->fileSystem) && m->fileSystem != "fuseblk") || systemPlace(m->mountPoint) ||
               !platform::isAbsolutePath(m->mountPoint);
    });
    // A part of a file system that is mounted whole as well: the same free
    // space twice.
    std::erase_if(visible, [&](const platform::MountEntry* m) {
        return !wholeFileSystem(*m) && std::any_of(visible.begin(), visible.end(), [&](const platform::MountEntry* whole) {
                   return wholeFileSystem(*whole) && whole->device == m->device && whole->source == m->source;
               });
    });
    std::vector<Volume> out;
    for (const platform::MountEntry* m : visible) {
        Volume v;
        v.mountPoint = m->mountPoint;
        v.device = m->source;
        v.fileSystem = m->fileSystem;
        v.kind = kindOf(*m);
        if (mayWrite(m->mountPoint)) {
            v.folder = m->mountPoint;
        } else if (m == homeMount && mayWrite(home)) {
            v.folder = home;  // where an ordinary user can make the wipe's folder
        } else {
            continue;
        }
        out.push_back(std::move(v));
    }
    std::sort(out.begin(), out.end(), [](const Volume& a, const Volume& b) { return a.mountPoint < b.mountPoint; });
    return out;
}

std::optional<std::size_t> volumeHolding(const std::vector<Volume>& volumes, const std::string& path) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        if (isWithin(path, volumes[i].mountPoint) &&
            (!best || volumes[i].mountPoint.size() > volumes[*best].mountPoint.size())) {
            best = i;
        }
    }
    return best;
}

std::string groupDigits(std::uint64_t value, Language language) {
    // Russian groups with a no-break space, English with a comma.
    const std::string separator = language == Language::russian ? "\u00a0" : ",";
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

WipeQuestion wipeQuestion(const Volume& volume, std::optional<std::uint64_t> bytes, Language language) {
    WipeQuestion q;
    q.instruction = TranslateText("Wipe the free space of the volume %1 (%2)?", language,
                                  {volume.mountPoint, volume.device});
    if (!bytes) {
        q.details = TranslateText(
            "All the free space of the %1 file system on %2 will be written; the file system does not "
            "say how much there is. The files on the volume are not touched. The wipe can take a long "
            "time.",
            language, {volume.fileSystem, volume.device});
        return q;
    }
    const std::string amount = formatSize(*bytes, language) + " (" +
                               byteCount(*bytes, language, groupDigits(*bytes, language)) + ")";
    q.details = TranslateText(
        "%1 will be written: all the free space of the %2 file system on %3. The files on the "
        "volume are not touched. The wipe can take a long time.",
        language, {amount, volume.fileSystem, volume.device});
    return q;
}

std::string wipeMessage(std::string headline, const std::vector<std::string>& notes) {
    for (const std::string& note : notes) {
        headline += "\n\n" + note;
    }
    return headline;
}

FreeSpacePresenter::FreeSpacePresenter(FreeSpaceView& view, TShredder& shredder, WorkClock clock)
    : view_(view), shredder_(shredder), notice_(std::move(clock)) {
    shredder_.IntSegmentLength = 1048576;
    shredder_.OnCheckForUserCancel = [this](TShredder&, bool& userCancelled) {
        userCancelled = userCancelled || cancelRequested_;
    };
}

void FreeSpacePresenter::offer(const std::string& home, const std::string& currentFolder) {
    platform::Os& os = shredder_.os();
    volumes_.clear();
    chosen_.reset();
    const auto mounts = os.mountedFileSystems();
    if (!mounts) {
        view_.showVolumes(volumes_, std::nullopt);
        view_.showErrorText(TranslateText("Cannot read the list of mounted volumes: %1",
                                          currentLanguage().value_or(Language::russian),
                                          {mounts.error().message()}));
        return;
    }
    std::vector<Volume> volumes = volumesToOffer(
        *mounts, home, [&os](const std::string& folder) { return !os.writeAccess(folder); },
        [&os](const platform::MountEntry& m) {
            // Only a driver over a block device is asked what it serves:
            // another FUSE mount (gvfs, rclone) may hang on a look inside.
            if (m.fileSystem != "fuseblk") {
                return fuseDiskByType(m);
            }
            // The file system's own name when the mount serves a disk.
            const auto facts = os.storageFacts(m.mountPoint);
            // A driver over a block device whose file system cannot be told
            // (its device unreadable to this user) still serves a disk.
            return facts && facts->kind == platform::FileSystemKind::ordinary && facts->fileSystem != "fuse"
                       ? facts->fileSystem
                       : fuseDiskByType(m);
        });
    for (Volume& v : volumes) {
        // A file system that counts no blocks (FAT32 through fusefat) does
        // not know its free space.
        if (const auto space = os.volumeSpace(v.folder); space && space->totalBytes > 0) {
            v.size = space->totalBytes;
            // What the wipe will take: every free block for root.
            v.freeBytes = os.currentUser() == 0 ? space->freeBytes : space->availableBytes;
            v.spaceKnown = true;
        }
    }
    list(std::move(volumes), currentFolder);
}

void FreeSpacePresenter::list(std::vector<Volume> volumes, const std::string& currentFolder) {
    volumes_ = std::move(volumes);
    chosen_.reset();
    for (std::size_t i = 0; i < volumes_.size() && !chosen_; ++i) {
        if (!chosenMountPoint_.empty() && volumes_[i].mountPoint == chosenMountPoint_) {
            chosen_ = i;
        }
    }
    if (!chosen_) {
        chosen_ = volumeHolding(volumes_, currentFolder);
    }
    if (!chosen_ && !volumes_.empty()) {
        chosen_ = 0;
    }
    view_.showVolumes(volumes_, chosen_);
}

void FreeSpacePresenter::volumeChosen(std::optional<std::size_t> index) {
    chosen_ = index && *index < volumes_.size() ? index : std::nullopt;
    if (chosen_) {
        chosenMountPoint_ = volumes_[*chosen_].mountPoint;
    }
}

void FreeSpacePresenter::wipeClicked() {
    if (wiping_ || !chosen_) {
        return;
    }
    const Volume volume = volumes_[*chosen_];
    chosenMountPoint_ = volume.mountPoint;
    const Language language = currentLanguage().value_or(Language::russian);
    // Measured now: the list may have been shown a while ago.
    platform::Os& os = shredder_.os();
    const auto space = os.volumeSpace(volume.folder);
    if (!space) {
        view_.showErrorText(TranslateText("Cannot read the free space of %1: %2", language,
                                          {volume.mountPoint, space.error().message()}));
        return;
    }
    // None when the file system counts no blocks: not known, rather than 0.
    std::optional<std::uint64_t> bytes;
    if (space->totalBytes > 0) {
        bytes = os.currentUser() == 0 ? space->freeBytes : space->availableBytes;
    }
    if (!view_.confirmWipe(wipeQuestion(volume, bytes, language))) {
        return;
    }
    wipe(volume.folder);
}

void FreeSpacePresenter::wipe(const std::string& folder) {
    // One wipe at a time: the button stays off while this one runs, and
    // comes back however it ends, once its outcome has been said.
    struct Wiping {
        FreeSpacePresenter& p;
        explicit Wiping(FreeSpacePresenter& presenter) : p(presenter) {
            p.view_.setWipeEnabled(false);
            p.wiping_ = true;
            p.cancelRequested_ = false;
        }
        ~Wiping() {
            p.wiping_ = false;
            p.view_.setWipeEnabled(true);
        }
        Wiping(const Wiping&) = delete;
        Wiping& operator=(const Wiping&) = delete;
    };
    const Wiping wiping(*this);
    notice_.started();
    view_.workStarted();
    const Language language = currentLanguage().value_or(Language::russian);
    RunReport report(RunFacts{"nirvok", {"nirvok"}, shredder_.IntMethod, shredder_.PassCount(), false}, language,
                     shredder_.os());
    report.beginFreeSpace(folder, checkReach(folder));
    FreeSpaceOutcome wipe = wipeFreeSpace(shredder_, folder, language);
    report.endFreeSpace(wipe);
    for (const std::string& note : wipe.journalNotes) {
        report.addNote("journal-not-scrubbed", note);
    }
    report_ = report.json();
    view_.setSaveReportEnabled(true);
    // What the wipe could not reach, or left alone, is said with the result;
    // then where the fill files' names may stay in the journal.
    std::vector<std::string> notes = std::move(wipe.outcome.notes);
    notes.insert(notes.end(), wipe.journalNotes.begin(), wipe.journalNotes.end());
    const WipeEnding outcome{wipe.outcome.result,
                              wipe.outcome.result == ShredResult::failure ? wipe.outcome.message : std::string(),
                              std::move(notes)};
    if (notice_.due([this] { return view_.isActive(); })) {
        view_.notifyWipeOutcome(outcome);
    }
    view_.showWipeOutcome(outcome);
}

void FreeSpacePresenter::saveReportClicked() {
    if (wiping_ || !report_) {
        return;
    }
    saveReportAsked(shredder_.os(), view_, *report_);
}

bool FreeSpacePresenter::closeRequested() {
    if (wiping_) {
        cancelRequested_ = true;
        return false;
    }
    return true;
}

}  // namespace nirvok
