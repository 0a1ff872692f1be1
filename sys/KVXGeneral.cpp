#include "sys/KVXGeneral.h"

#include "sys/FileAttributes.h"
#include "sys/platform/Os.h"

namespace nirvok {

std::string ToShortPath(const std::string& path) {
    return ToShortPath(path, platform::Os::defaultOs());
}

std::string ToShortPath(const std::string& path, platform::Os& os) {
    if (path.empty() || getFileAttributes(path, os) == attr::kInvalid) {
        return {};
    }
    auto shortForm = os.shortPath(path);
    return shortForm ? *shortForm : std::string();
}

int SetFileDosDate(const platform::File& file, std::uint32_t dosDateTime) {
    return SetFileDosDate(file, dosDateTime, platform::Os::defaultOs());
}

int SetFileDosDate(const platform::File& file, std::uint32_t dosDateTime, platform::Os& os) {
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFFu;
    const int day = static_cast<int>(date & 0x1F);
    const int month = static_cast<int>((date >> 5) & 0x0F);
    const int year = 1980 + static_cast<int>(date >> 9);
    const int second = 2 * static_cast<int>(time & 0x1F);
    const int minute = static_cast<int>((time >> 5) & 0x3F);
    const int hour = static_cast<int>(time >> 11);
    if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
        return platform::systemError(std::errc::invalid_argument).value();
    }
    const auto when = os.localTimeToEpoch(year, month, day, hour, minute, second);
    if (!when) {
        return platform::systemError(std::errc::invalid_argument).value();
    }
    return file.setTimes(*when).value();
}

int osVersionFromInfo(bool ntPlatform, std::uint32_t major, std::uint32_t minor,
                      bool workstation) {
    using R = WindowsRelease;
    auto v = [](R r) { return static_cast<int>(r); };
    if (!ntPlatform) {
        return minor == 0 ? v(R::win95) : minor == 10 ? v(R::win98) : v(R::winMe);
    }
    if (major < 5) {
        return v(R::winNT);
    }
    if (major == 5) {
        switch (minor) {
            case 0: return v(R::win2000);
            case 1: return v(R::winXP);
            // Nothing reads the R2 difference; 5.2 is reported as 2003.
            case 2: return v(R::winServer2003);
            default: return v(R::win2000);
        }
    }
    if (major == 6) {
        if (minor == 0) {
            return workstation ? v(R::winVista) : v(R::winServer2008);
        }
        if (minor == 1) {
            return workstation ? v(R::win7) : v(R::winServer2008R2);
        }
        return v(R::winVista);
    }
    return v(R::win7);
}

int GetOSVersion() {
    const OsVersionInfo info = osVersionInfo();
    return osVersionFromInfo(info.ntPlatform, info.major, info.minor, info.workstation);
}

bool IsWindowsVista() { return GetOSVersion() == static_cast<int>(WindowsRelease::winVista); }

std::string DriveDevicePath(const std::string& drive) { return platform::drivePath(drive); }

bool GetPartitionInfo(const std::string& devicePath, TPartitionInfo& info) {
    const auto length = platform::Os::defaultOs().blockDeviceLength(devicePath);
    if (!length) {
        return false;
    }
    info.StartingOffset = 0;
    info.PartitionLength = static_cast<std::int64_t>(*length);
    return true;
}

bool GetDrivePartitionInfo(const std::string& drive, TPartitionInfo& info) {
    return GetPartitionInfo(DriveDevicePath(drive), info);
}

std::string SubstituteParams(std::string_view text, const std::vector<ParamValue>& values) {
    std::string out(text);
    for (std::size_t n = values.size(); n >= 1; --n) {
        std::string key = "%";
        key += std::to_string(n);
        const ParamValue& value = values[n - 1];
        const std::string replacement = std::holds_alternative<std::int64_t>(value)
                                            ? std::to_string(std::get<std::int64_t>(value))
                                            : std::get<std::string>(value);
        out = replaceAll(out, key, replacement);
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string_view::npos);
    return out;
}

}  // namespace nirvok
