// Windows implementation of the OS layer: drives. Free space and cluster
// size from GetDiskFreeSpace, the file system from GetVolumeInformation,
// the medium from the storage queries of the volume's device.
#include <limits>
#include <vector>

#include "sys/platform/windows/Win.h"

namespace nirvok::platform::windows {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The file system's name as the layers above know it (Linux's names, which
// the engine's rules are written in) and its kind.
void nameFileSystem(std::wstring_view windowsName, bool network, std::string& name, FileSystemKind& kind) {
    const std::string text = toUtf8(windowsName);
    kind = FileSystemKind::ordinary;
    if (network) {
        name = "cifs";
        kind = FileSystemKind::network;
    } else if (text == "NTFS") {
        name = "ntfs";
    } else if (text == "FAT" || text == "FAT32" || text == "FAT12" || text == "FAT16") {
        name = "vfat";
    } else if (text == "exFAT") {
        name = "exfat";
    } else if (text == "ReFS") {
        // Integrity streams write each change to new clusters.
        name = "refs";
        kind = FileSystemKind::copyOnWrite;
    } else if (text == "UDF" || text == "CDFS") {
        name = "udf";
    } else {
        name = text;
    }
}

std::error_code rootOfPath(const std::string& path, std::wstring& root) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    return volumeRootOf(full, root);
}

std::error_code clusterOf(const std::wstring& root, std::uint32_t& out) {
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    if (::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) == 0) {
        return lastWin32Error();
    }
    const std::uint64_t unit = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
    if (unit == 0 || unit > (1u << 30)) {
        return win32Error(ERROR_INVALID_DATA);
    }
    out = static_cast<std::uint32_t>(unit);
    return {};
}

// The device of a drive ("\\.\D:"), opened for queries only: that needs no
// administrator.
Handle openVolumeDevice(const std::wstring& root) {
    if (root.size() < 2 || root[1] != L':') {
        return Handle();
    }
    const std::wstring device = L"\\\\.\\" + root.substr(0, 2);
    return Handle(::CreateFileW(device.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
}

template <typename Answer>
bool queryProperty(HANDLE device, STORAGE_PROPERTY_ID property, Answer& answer) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = property;
    query.QueryType = PropertyStandardQuery;
    DWORD n = 0;
    return ::DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer, sizeof answer, &n,
                             nullptr) != 0 &&
           n >= sizeof answer;
}

std::optional<bool> seeksOf(HANDLE device) {
    DEVICE_SEEK_PENALTY_DESCRIPTOR seek{};
    if (device == nullptr || !queryProperty(device, StorageDeviceSeekPenaltyProperty, seek)) {
        return std::nullopt;
    }
    return seek.IncursSeekPenalty != 0;
}

std::string fieldOf(const std::vector<unsigned char>& buffer, DWORD offset) {
    if (offset == 0 || offset >= buffer.size()) {
        return {};
    }
    std::string text;
    for (std::size_t i = offset; i < buffer.size() && buffer[i] != 0; ++i) {
        text.push_back(static_cast<char>(buffer[i]));
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    while (!text.empty() && text.front() == ' ') {
        text.erase(text.begin());
    }
    return text;
}

}  // namespace

void fileSystemOf(HANDLE h, std::string& name, FileSystemKind& kind) {
    wchar_t fileSystem[MAX_PATH + 1] = {};
    std::wstring path;
    std::wstring root;
    const bool network = !finalPathOf(h, path) && !volumeRootOf(path, root) && isNetworkRoot(root);
    if (::GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH) == 0 &&
        !network) {
        return;
    }
    nameFileSystem(fileSystem, network, name, kind);
}

Result<std::uint32_t> WindowsOs::blockSize(const std::string& path) {
    std::wstring root;
    if (const std::error_code ec = rootOfPath(path, root)) {
        return ec;
    }
    std::uint32_t unit = 0;
    if (const std::error_code ec = clusterOf(root, unit)) {
        return ec;
    }
    return unit;
}

Result<VolumeSpace> WindowsOs::volumeSpace(const std::string& path) {
    std::wstring root;
    if (const std::error_code ec = rootOfPath(path, root)) {
        return ec;
    }
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER free{};
    if (::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free) == 0) {
        return lastWin32Error();
    }
    VolumeSpace space;
    space.availableBytes = available.QuadPart;
    space.freeBytes = free.QuadPart;
    space.totalBytes = total.QuadPart;
    if (const std::error_code ec = clusterOf(root, space.blockSize)) {
        return ec;
    }
    // Windows file systems keep no fixed count of files: only the space
    // ends the making of them.
    space.freeFiles = std::numeric_limits<std::uint64_t>::max();
    return space;
}

Result<StorageFacts> WindowsOs::storageFacts(const std::string& path) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    const Handle h(::CreateFileW(longPath(full).c_str(), FILE_READ_ATTRIBUTES | FILE_READ_DATA, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    Handle attributesOnly;
    HANDLE entry = h.get();
    if (!h.valid()) {
        // Another program may hold the file without sharing its data: its
        // attributes can still be read.
        attributesOnly = Handle(::CreateFileW(longPath(full).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                              OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!attributesOnly.valid()) {
            return lastWin32Error();
        }
        entry = attributesOnly.get();
    }
    EntryInfo info;
    if (const std::error_code ec = infoOf(entry, info)) {
        return ec;
    }
    StorageFacts facts;
    facts.type = info.type;
    facts.links = info.links;
    fileSystemOf(entry, facts.fileSystem, facts.kind);
    // FAT and exFAT keep no owner or access list; NTFS and ReFS do.
    facts.permissionsKept = facts.fileSystem != "vfat" && facts.fileSystem != "exfat";
    FILE_BASIC_INFO basic{};
    const DWORD attributes =
        ::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) != 0 ? basic.FileAttributes : 0;
    if ((attributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED)) != 0) {
        facts.extentFlags |= extent::kEncoded;
    }
    if (info.type == EntryType::regular && (attributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0) {
        // Where a sparse file's clusters lie is told by the system; a file
        // that is not sparse is overwritten where its data is.
        facts.extentsListed = false;
        FILE_ALLOCATED_RANGE_BUFFER query{};
        query.Length.QuadPart = static_cast<LONGLONG>(info.size);
        FILE_ALLOCATED_RANGE_BUFFER answer{};
        DWORD n = 0;
        if (h.valid() && (::DeviceIoControl(h.get(), FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, &answer,
                                            sizeof answer, &n, nullptr) != 0 ||
                          ::GetLastError() == ERROR_MORE_DATA)) {
            facts.extentsListed = true;
        }
    } else {
        facts.extentsListed = true;
    }
    std::wstring finalPath;
    std::wstring root;
    if (!finalPathOf(entry, finalPath) && !volumeRootOf(finalPath, root)) {
        const Handle device = openVolumeDevice(root);
        facts.rotational = seeksOf(device.get());
    }
    return facts;
}

Result<MediumFacts> WindowsOs::mediumFacts(const std::string& path) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    const Handle h(::CreateFileW(longPath(full).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) {
        return lastWin32Error();
    }
    MediumFacts facts;
    fileSystemOf(h.get(), facts.fileSystem, facts.kind);
    std::wstring finalPath;
    std::wstring root;
    if (finalPathOf(h.get(), finalPath) || volumeRootOf(finalPath, root) || isNetworkRoot(root)) {
        return facts;
    }
    const Handle device = openVolumeDevice(root);
    if (!device.valid()) {
        return facts;
    }
    facts.deviceName = toUtf8(root.substr(0, 2));
    facts.device = "\\\\.\\" + facts.deviceName;
    facts.rotational = seeksOf(device.get());
    DEVICE_TRIM_DESCRIPTOR trim{};
    if (queryProperty(device.get(), StorageDeviceTrimProperty, trim)) {
        facts.discard = trim.TrimEnabled != 0;
    }
    std::vector<unsigned char> buffer(4096);
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    DWORD n = 0;
    if (::DeviceIoControl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buffer.data(),
                          static_cast<DWORD>(buffer.size()), &n, nullptr) != 0 &&
        n >= sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
        buffer.resize(n);
        const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
        facts.vendor = fieldOf(buffer, descriptor->VendorIdOffset);
        facts.model = fieldOf(buffer, descriptor->ProductIdOffset);
        facts.serial = fieldOf(buffer, descriptor->SerialNumberOffset);
    }
    return facts;
}

std::error_code WindowsOs::scrubJournal(const std::string& /*path*/) {
    // Windows offers no call that empties a file system's journal.
    return win32Error(ERROR_NOT_SUPPORTED);
}

Result<std::uint64_t> WindowsOs::blockDeviceLength(const std::string& path) {
    const auto wide = toWide(path);
    if (!wide) {
        return win32Error(ERROR_INVALID_NAME);
    }
    const Handle h(::CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_RANDOM_ACCESS, nullptr));
    if (!h.valid()) {
        return lastWin32Error();
    }
    // A partition (a volume) tells its length in its partition record; a
    // whole disk answers the length query.
    PARTITION_INFORMATION partition{};
    DWORD got = 0;
    if (::DeviceIoControl(h.get(), IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, &partition, sizeof partition, &got,
                          nullptr) != 0 &&
        got >= sizeof partition) {
        return static_cast<std::uint64_t>(partition.PartitionLength.QuadPart);
    }
    GET_LENGTH_INFORMATION length{};
    DWORD n = 0;
    if (::DeviceIoControl(h.get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &n, nullptr) ==
        0) {
        return lastWin32Error();
    }
    return static_cast<std::uint64_t>(length.Length.QuadPart);
}

Result<std::vector<DeviceUser>> WindowsOs::blockDeviceUsers(std::uint64_t /*device*/) {
    // A volume is claimed by locking it when it is opened (FSCTL_LOCK_VOLUME);
    // what uses it shows there.
    return std::vector<DeviceUser>{};
}

Result<std::vector<MountEntry>> WindowsOs::mountedFileSystems() {
    std::vector<MountEntry> out;
    std::wstring drives(512, L'\0');
    const DWORD n = ::GetLogicalDriveStringsW(static_cast<DWORD>(drives.size()), drives.data());
    if (n == 0 || n > drives.size()) {
        return lastWin32Error();
    }
    drives.resize(n);
    for (std::size_t at = 0; at < drives.size();) {
        const std::wstring root = drives.c_str() + at;
        at += root.size() + 1;
        if (root.empty()) {
            break;
        }
        const UINT type = ::GetDriveTypeW(root.c_str());
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) {
            continue;
        }
        MountEntry m;
        m.mountPoint = toUtf8(root);
        m.root = std::string(1, kPathSeparator);
        if (type == DRIVE_REMOTE) {
            // A share that does not answer must not make the list wait: it
            // is not asked.
            m.fileSystem = "cifs";
            m.source = m.mountPoint;
            out.push_back(std::move(m));
            continue;
        }
        wchar_t label[MAX_PATH + 1] = {};
        wchar_t fileSystem[MAX_PATH + 1] = {};
        DWORD serial = 0;
        DWORD longest = 0;
        DWORD flags = 0;
        if (::GetVolumeInformationW(root.c_str(), label, MAX_PATH, &serial, &longest, &flags, fileSystem,
                                    MAX_PATH) == 0) {
            continue;  // a drive without a medium
        }
        FileSystemKind kind = FileSystemKind::ordinary;
        nameFileSystem(fileSystem, false, m.fileSystem, kind);
        m.device = serial;
        m.readOnly = (flags & FILE_READ_ONLY_VOLUME) != 0;
        wchar_t volume[MAX_PATH + 1] = {};
        m.source = ::GetVolumeNameForVolumeMountPointW(root.c_str(), volume, MAX_PATH) != 0 ? toUtf8(volume)
                                                                                              : m.mountPoint;
        out.push_back(std::move(m));
    }
    return out;
}

std::error_code WindowsOs::writeAccess(const std::string& path) {
    std::wstring full;
    if (const std::error_code ec = fullPathOf(path, full)) {
        return ec;
    }
    const DWORD attributes = ::GetFileAttributesW(longPath(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return lastWin32Error();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return win32Error(ERROR_DIRECTORY);
    }
    std::wstring root;
    DWORD flags = 0;
    if (!volumeRootOf(full, root) &&
        ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != 0 &&
        (flags & FILE_READ_ONLY_VOLUME) != 0) {
        return win32Error(ERROR_WRITE_PROTECT);
    }
    return {};
}

}  // namespace nirvok::platform::windows
