// POSIX (Linux) implementation of the OS layer: the medium under an item.
//
// Everything is looked up by device number in sysfs (/sys/dev/block/MAJ:MIN),
// never by a node's name, which may be any. A partition has no queue or
// identity of its own there: those are its disk's, the folder above it. A
// file system that numbers itself (btrfs gives each mount an anonymous
// device) names its device as the source of its mount.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <initializer_list>
#include <sstream>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

namespace {

// The text of a small sysfs file without the blanks and line ends around it
// (SCSI pads its vendor with blanks); empty when it cannot be read.
std::string attribute(const std::string& path) {
    std::string text;
    if (readText(path, text)) {
        return {};
    }
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\0'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The first of `paths` that sysfs answers with some text.
std::string firstAttribute(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) {
        if (std::string text = attribute(path); !text.empty()) {
            return text;
        }
    }
    return {};
}

std::optional<bool> flag(const std::string& path) {
    const std::string text = attribute(path);
    if (text == "0" || text == "1") {
        return text == "1";
    }
    return std::nullopt;
}

// The device that the mount `mountId` (numbered `device`) names as its
// source, for a file system that numbers itself; none when its source is no
// block device (tmpfs, a network share). The mount is found by its id where
// statx tells it: btrfs gives each subvolume a number of its own, which the
// mount table does not show.
std::optional<dev_t> sourceDeviceOf(std::uint64_t mountId, dev_t device) {
    const auto mount = mountLineOf(mountId, device);
    if (mount && mount->source.starts_with('/')) {
        return blockDeviceAt(mount->source);
    }
    return std::nullopt;
}

// What sysfs tells of the block device `device`; nothing when it does not
// know it.
void describeDevice(dev_t device, MediumFacts& facts) {
    std::string folder;
    if (major(device) == 0 || sysBlockFolder(device, folder)) {
        return;
    }
    facts.deviceName = namePart(folder);
    std::string node = facts.deviceName;
    std::istringstream uevent(attribute(folder + "/uevent"));
    for (std::string line; std::getline(uevent, line);) {
        if (line.starts_with("DEVNAME=")) {
            node = line.substr(8);
        }
    }
    facts.device = "/dev/" + node;
    std::string disk = folder;
    facts.partition = ::access((folder + "/partition").c_str(), F_OK) == 0;
    if (facts.partition) {
        disk = stripTrailingSeparator(folderPart(folder));
        facts.disk = namePart(disk);
    }
    facts.vendor = attribute(disk + "/device/vendor");
    facts.model = attribute(disk + "/device/model");
    // SCSI and NVMe keep the serial with the device, virtio with the disk.
    facts.serial = firstAttribute({disk + "/device/serial", disk + "/serial"});
    facts.wwid = firstAttribute({disk + "/wwid", disk + "/device/wwid"});
    facts.rotational = flag(disk + "/queue/rotational");
    const std::string discardMax = attribute(disk + "/queue/discard_max_bytes");
    if (!discardMax.empty()) {
        facts.discard = discardMax != "0";
    }
    // Only a loop device that is set up has a backing file.
    facts.backingFile = attribute(disk + "/loop/backing_file");
    facts.loop = !facts.backingFile.empty();
}

}  // namespace

Result<MediumFacts> PosixOs::mediumFacts(const std::string& path) {
    if (path.empty()) {
        return posixError(ENOENT);
    }
    const std::string entry = trimTrailingSeparators(path);
    // O_PATH: the entry itself, a link or a FIFO too, is neither followed
    // nor opened for its content.
    const Descriptor fd(::open(entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        return lastPosixError();
    }
    EntryInfo info;
    std::uint64_t mountId = 0;
    if (const std::error_code ec = statxEntry(fd.get(), "", AT_EMPTY_PATH, info, &mountId)) {
        return ec;
    }
    MediumFacts facts;
    if (info.type == EntryType::blockDevice) {
        describeDevice(static_cast<dev_t>(info.deviceNumber), facts);
        return facts;
    }
    struct statfs fs {};
    if (::fstatfs(fd.get(), &fs) != 0) {
        return lastPosixError();
    }
    fileSystemAt(fd.get(), facts.fileSystem, facts.kind);
    auto device = static_cast<dev_t>(info.id.device);
    if (major(device) == 0) {
        device = sourceDeviceOf(mountId, device).value_or(device);
    }
    describeDevice(device, facts);
    return facts;
}

}  // namespace nirvok::platform::posix
