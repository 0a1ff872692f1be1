#include "sys/KVXGeneral.h"

#include <cerrno>

#include "sys/platform/Platform.h"

namespace nirvok {

std::string ToShortPath(const std::string& path) {
    if (path.empty() || platform::getFileAttributes(path) == platform::attr::kInvalid) {
        return {};
    }
    return path;
}

int SetFileDosDate(int fd, std::uint32_t dosDateTime) {
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFFu;
    const int day = static_cast<int>(date & 0x1F);
    const int month = static_cast<int>((date >> 5) & 0x0F);
    const int year = 1980 + static_cast<int>(date >> 9);
    const int second = 2 * static_cast<int>(time & 0x1F);
    const int minute = static_cast<int>((time >> 5) & 0x3F);
    const int hour = static_cast<int>(time >> 11);
    if (day < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
        return EINVAL;
    }
    const auto when = platform::localTimeToEpoch(year, month, day, hour, minute, second);
    if (!when) {
        return EINVAL;
    }
    return platform::setFileTimes(fd, *when).value();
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
    const platform::OsVersionInfo info = platform::osVersionInfo();
    return osVersionFromInfo(info.ntPlatform, info.major, info.minor, info.workstation);
}

bool IsWindowsVista() { return GetOSVersion() == static_cast<int>(WindowsRelease::winVista); }

std::string DriveDevicePath(const std::string& drive) { return drive; }

bool GetPartitionInfo(const std::string& devicePath, TPartitionInfo& info) {
    const auto length = platform::blockDeviceLength(devicePath);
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
        std::string next;
        std::size_t pos = 0;
        for (std::size_t hit = out.find(key); hit != std::string::npos;
             hit = out.find(key, pos)) {
            next.append(out, pos, hit - pos);
            next += replacement;
            pos = hit + key.size();
        }
        next.append(out, pos, std::string::npos);
        out = std::move(next);
    }
    return out;
}

}  // namespace nirvok
