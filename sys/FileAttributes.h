// The classic file-attribute word and release record the engine was designed
// around, imitated on the OS layer's neutral calls: what the engine's masks
// and the message dialog's reflow read, whatever the platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "sys/platform/Os.h"

namespace nirvok {

// Bit values follow the classic file-attribute word so that the engine's
// masks read the same on every platform. On Windows they are the system's
// own word. On Linux:
//   directory  - S_ISDIR of lstat (a symbolic link is never a directory);
//   readOnly   - the owner write bit is missing;
//   hidden     - the name begins with '.' (cannot be set or cleared);
//   system, archive, volumeLabel - never set;
//   reparsePoint - a symbolic link, or a folder that is the root of another
//     mount: an entry the walkers must never descend through.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kVolumeLabel = 0x08;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;
inline constexpr std::uint32_t kReparsePoint = 0x400;
// Answer of getFileAttributes for a path that names nothing: every bit set,
// so callers that test the directory bit alone take the folder branch.
inline constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;
}  // namespace attr

// The attribute word of an entry named `name` with what `info` tells.
std::uint32_t attributesOf(const platform::EntryInfo& info, std::string_view name);

// Attributes of the entry itself (a link is not followed). On failure
// returns attr::kInvalid.
std::uint32_t getFileAttributes(const std::string& path,
                                platform::Os& os = platform::Os::defaultOs());

// Sets the attributes that exist on this platform: on Windows read-only,
// hidden, system and archive as given; on Linux a missing readOnly bit makes
// the entry writable for its owner, a present one read-only, and other bits
// are ignored. A symbolic link is left as it is. Returns an empty
// error_code on success, the system's reason otherwise.
std::error_code setFileAttributes(const std::string& path, std::uint32_t attributes,
                                  platform::Os& os = platform::Os::defaultOs());

// setFileAttributes for the entry `name` of an open folder.
std::error_code setAttributesAt(const platform::Folder& folder, std::string_view name,
                                std::uint32_t attributes);

// The platform and release reported, in the fields of the classic version
// record.
struct OsVersionInfo {
    bool ntPlatform = true;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    bool workstation = true;
};
OsVersionInfo osVersionInfo();

}  // namespace nirvok
