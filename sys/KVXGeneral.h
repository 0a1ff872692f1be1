// Small stateless helpers shared by the engine and the windows: the short
// form of a path, stamping an open file with a DOS date-time, the release
// report, the length of a whole device, and %1-style placeholders.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nirvok {

namespace platform {
class File;
class Os;
}

// Returns the path itself when it names an existing entry (a symbolic link
// counts, and is not followed), else the empty string. Linux has no
// separate short form of a name. Looked up through Os::defaultOs(), or
// through `os` when given.
std::string ToShortPath(const std::string& path);
std::string ToShortPath(const std::string& path, platform::Os& os);

// DOS date-time: the packed date in the high 16 bits, the packed time in the
// low 16 bits, both local time.
inline constexpr std::uint32_t kDosDate1Jan1980 = 0x00210000u;

// Sets the access and modification times of the open file `file` to the DOS
// date-time `dosDateTime`, read as local time. Returns 0 on success, else
// the system's error number (EINVAL for a value that is no valid date).
// The local time is read through Os::defaultOs(), or through `os` when
// given (the engine gives the component's own).
int SetFileDosDate(const platform::File& file, std::uint32_t dosDateTime);
int SetFileDosDate(const platform::File& file, std::uint32_t dosDateTime, platform::Os& os);

// Windows release values, as the message dialog's reflow knows them.
enum class WindowsRelease : int {
    win95 = 0,
    win98 = 1,
    winMe = 2,
    winNT = 3,
    win2000 = 4,
    winXP = 5,
    winServer2003 = 6,
    winServer2003R2 = 7,
    winVista = 8,
    winServer2008 = 9,
    winServer2008R2 = 10,
    win7 = 11,
};

// The release table as a pure function of what a system reports.
int osVersionFromInfo(bool ntPlatform, std::uint32_t major, std::uint32_t minor,
                      bool workstation);

// The running release by the table above, from the OS layer's report (on
// Linux a fixed NT 10.0 workstation, so 11).
int GetOSVersion();

// True exactly when GetOSVersion() gives 8.
bool IsWindowsVista();

// The fields of a partition record that callers read.
struct TPartitionInfo {
    std::int64_t StartingOffset = 0;
    std::int64_t PartitionLength = 0;
};

// Device path of a drive. On Linux a drive is named by its block device node,
// so the device path is that node's path unchanged.
std::string DriveDevicePath(const std::string& drive);

// Fills `info` with the length of the block device at `devicePath` and
// returns true; returns false and leaves `info` as it was when the path is
// not a block device or does not answer.
bool GetPartitionInfo(const std::string& devicePath, TPartitionInfo& info);

// GetPartitionInfo applied to DriveDevicePath(drive).
bool GetDrivePartitionInfo(const std::string& drive, TPartitionInfo& info);

// One placeholder value: an integer (written in decimal) or a text.
using ParamValue = std::variant<std::int64_t, std::string>;

// Fills %1..%n with the values, highest number first, each pass scanning left
// to right without rescanning what it just inserted. Placeholders beyond the
// number of values, and %0, stay as they are.
std::string SubstituteParams(std::string_view text, const std::vector<ParamValue>& values);

// `text` with every `from` (not empty) replaced by `to`, left to right.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace nirvok
