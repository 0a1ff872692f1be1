#include "sys/FileAttributes.h"

namespace nirvok {

namespace {

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

}  // namespace

std::uint32_t attributesOf(const platform::EntryInfo& info, std::string_view name) {
    using platform::EntryType;
    if (info.attributeWord) {
        // The system's own word; the root of another volume is a reparse
        // point to the walkers wherever it is mounted.
        std::uint32_t a = *info.attributeWord;
        if (info.type == EntryType::directory && info.mountRoot) {
            a |= attr::kReparsePoint;
        }
        return a == 0 ? attr::kNormal : a;
    }
    std::uint32_t a = 0;
    if (info.type == EntryType::directory) {
        a |= attr::kDirectory;
        if (info.mountRoot) {
            a |= attr::kReparsePoint;
        }
    }
    if (info.type == EntryType::symlink) {
        a |= attr::kReparsePoint;
    } else if (info.readOnly) {
        a |= attr::kReadOnly;
    }
    if (isHiddenName(name)) {
        a |= attr::kHidden;
    }
    return a == 0 ? attr::kNormal : a;
}

std::uint32_t getFileAttributes(const std::string& path, platform::Os& os) {
    const auto info = os.entryInfo(path);
    return info ? attributesOf(*info, platform::namePart(platform::trimTrailingSeparators(path)))
                : attr::kInvalid;
}

std::error_code setFileAttributes(const std::string& path, std::uint32_t attributes,
                                  platform::Os& os) {
    return os.setAttributeWord(path, attributes);
}

std::error_code setAttributesAt(const platform::Folder& folder, std::string_view name,
                                std::uint32_t attributes) {
    return folder.setReadOnlyAt(name, (attributes & attr::kReadOnly) != 0);
}

OsVersionInfo osVersionInfo() {
    const platform::SystemRelease release = platform::Os::defaultOs().systemRelease();
    return OsVersionInfo{release.ntPlatform, release.major, release.minor, release.workstation};
}

}  // namespace nirvok
