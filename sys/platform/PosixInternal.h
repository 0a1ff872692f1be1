// What the POSIX files of the OS layer share among themselves; nothing above
// the layer includes it.
#pragma once

#include <linux/fiemap.h>
#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace nirvok::platform::posix {

// The one way a system error number becomes a result.
inline std::error_code posixError(int err) { return {err, std::system_category()}; }
inline std::error_code lastPosixError() { return posixError(errno); }

// Calls `each` with every extent FIEMAP lists of the open file `fd`, in the
// order it lists them, from the file's start to the largest offset there can
// be (extents past the end of the file included), until the last one or
// until `each` answers false. The file's dirty pages are written first:
// data that has no place yet is not listed by every file system.
std::error_code forEachExtent(int fd, const std::function<bool(const fiemap_extent&)>& each);

// The sysfs folder of the block device `device` (/sys/dev/block/MAJ:MIN
// resolved), or the reason there is none.
std::error_code sysBlockFolder(dev_t device, std::string& out);

// The whole text of a small file, as of /proc or /sys.
std::error_code readText(const std::string& path, std::string& out);

}  // namespace nirvok::platform::posix
