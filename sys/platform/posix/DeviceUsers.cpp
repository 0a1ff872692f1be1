// POSIX (Linux) implementation of the OS layer: what uses a block device.
//
// The exclusive open of a device (O_EXCL) is the kernel's own answer for
// everything that claims it: a mounted file system, swap, device mapper,
// RAID, on the device, a partition of it or the disk it is part of. But a
// loop device set up over a device claims nothing, and a refused claim says
// only that the device is busy, not why; so the layer also looks at what
// this process can see: the mounts, the swap list, sysfs's holders and
// every loop device's backing file, for the device itself, its partitions
// and the disk it is a partition of. Everything is compared by device
// number, never by name: the same device may be reached through any node.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sys/platform/posix/Posix.h"

namespace nirvok::platform::posix {

std::optional<dev_t> parseDeviceNumber(const std::string& text) {
    unsigned major = 0;
    unsigned minor = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u:%u%c", &major, &minor, &end) < 2 ||
        (end != 0 && end != '\n')) {
        return std::nullopt;
    }
    return makedev(major, minor);
}

std::optional<dev_t> blockDeviceAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return std::nullopt;
    }
    return st.st_rdev;
}

std::string unescapeOctal(const std::string& text) {
    const auto octal = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in a folder of sysfs ("." and ".." left out); none when it
// cannot be read.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name(entry->d_name);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return names;
}

// One device whose blocks are those of the device asked about, or hold them.
struct Member {
    dev_t device;
    std::string part;    // "" for the device asked about
    std::string folder;  // its sysfs folder
};

// The device, its partitions or the disk it is a partition of.
std::error_code familyOf(dev_t device, std::vector<Member>& out) {
    std::string folder;
    if (const std::error_code ec = sysBlockFolder(device, folder)) {
        return ec;
    }
    out.push_back(Member{device, "", folder});
    std::string text;
    if (::access((folder + "/partition").c_str(), F_OK) == 0) {
        const std::string whole = stripTrailingSeparator(folderPart(folder));
        if (!readText(whole + "/dev", text)) {
            if (const auto number = parseDeviceNumber(text)) {
                out.push_back(Member{*number, namePart(whole), whole});
            }
        }
        return {};
    }
    for (const std::string& name : namesIn(folder)) {
        const std::string part = folder + "/" + name;
        if (::access((part + "/partition").c_str(), F_OK) == 0 && !readText(part + "/dev", text)) {
            if (const auto number = parseDeviceNumber(text)) {
                out.push_back(Member{*number, name, part});
            }
        }
    }
    return {};
}

const Member* memberOf(const std::vector<Member>& family, std::optional<dev_t> device) {
    if (!device) {
        return nullptr;
    }
    for (const Member& m : family) {
        if (m.device == *device) {
            return &m;
        }
    }
    return nullptr;
}

// Mounts: the device number of each mount's file system, or, for a file
// system that numbers itself (btrfs), the device its source names.
std::error_code addMounts(const std::vector<Member>& family, std::vector<DeviceUser>& out) {
    std::string text;
    if (const std::error_code ec = readText("/proc/self/mountinfo", text)) {
        return ec;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, number, root, point;
        if (!(fields >> id >> parent >> number >> root >> point)) {
            continue;
        }
        auto device = parseDeviceNumber(number);
        const Member* m = memberOf(family, device);
        if (m == nullptr && device && major(*device) == 0) {
            // The fields after the separator: type, source, options.
            const std::size_t dash = line.find(" - ");
            std::istringstream rest(dash == std::string::npos ? "" : line.substr(dash + 3));
            std::string type, source;
            if (rest >> type >> source && source.starts_with('/')) {
                m = memberOf(family, blockDeviceAt(unescapeOctal(source)));
            }
        }
        if (m != nullptr) {
            out.push_back(DeviceUser{DeviceUser::Kind::mounted, m->part, unescapeOctal(point)});
        }
    }
    return {};
}

std::error_code addSwap(const std::vector<Member>& family, std::vector<DeviceUser>& out) {
    std::string text;
    if (const std::error_code ec = readText("/proc/swaps", text)) {
        return ec;
    }
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string path, type;
        if (fields >> path >> type && type == "partition") {
            if (const Member* m = memberOf(family, blockDeviceAt(unescapeOctal(path)))) {
                out.push_back(DeviceUser{DeviceUser::Kind::swap, m->part, ""});
            }
        }
    }
    return {};
}

void addHolders(const std::vector<Member>& family, std::vector<DeviceUser>& out) {
    for (const Member& m : family) {
        for (const std::string& holder : namesIn(m.folder + "/holders")) {
            out.push_back(DeviceUser{DeviceUser::Kind::holder, m.part, holder});
        }
    }
}

void addLoops(const std::vector<Member>& family, std::vector<DeviceUser>& out) {
    std::string backing;
    for (const std::string& name : namesIn("/sys/block")) {
        // Only a loop device that is set up has a backing file.
        if (readText("/sys/block/" + name + "/loop/backing_file", backing)) {
            continue;
        }
        while (!backing.empty() && backing.back() == '\n') {
            backing.pop_back();
        }
        if (const Member* m = memberOf(family, blockDeviceAt(backing))) {
            out.push_back(DeviceUser{DeviceUser::Kind::loop, m->part, name});
        }
    }
}

}  // namespace

Result<std::vector<DeviceUser>> blockDeviceUsers(std::uint64_t device) {
    std::vector<DeviceUser> users;
    std::vector<Member> family;
    if (const std::error_code ec = familyOf(static_cast<dev_t>(device), family)) {
        return ec;
    }
    if (const std::error_code ec = addMounts(family, users)) {
        return ec;
    }
    if (const std::error_code ec = addSwap(family, users)) {
        return ec;
    }
    addHolders(family, users);
    addLoops(family, users);
    return users;
}

Result<std::vector<DeviceUser>> PosixOs::blockDeviceUsers(std::uint64_t device) {
    return posix::blockDeviceUsers(device);
}

}  // namespace nirvok::platform::posix
