// Path text of the platform: the separator and how a path splits into its
// folder and its name. Pure functions: nothing here asks the system, so they
// are free functions rather than calls of the Os interface; each platform's
// implementation folder defines them by its own rules.
//
// Paths are byte strings: they are never decoded, only passed on.
#pragma once

#include <string>
#include <string_view>

namespace nirvok::platform {

extern const char kPathSeparator;

// Whether `c` separates the components of a path a user writes: '/' on
// Linux; '\' and '/' on Windows, where the layer makes every path it
// resolves use '\' (kPathSeparator).
bool isPathSeparator(char c);

// Whether `path` starts at a root, rather than at the folder a process
// works in: "/..." on Linux; on Windows "C:\...", "\\server\share..." or
// the long form.
bool isAbsolutePath(std::string_view path);

// Whether the canonical path `path` (as Os::resolveItemPath gives it) names
// the root of a file-system tree, which has no folder above it: "/" on
// Linux; on Windows the root of a drive ("C:\") or of a share
// ("\\server\share\"), plain or in the long form ("\\?\C:\",
// "\\?\UNC\server\share\").
bool isRootPath(std::string_view path);

// Whether the canonical path `path` is `folder` or lies inside it, component
// by component ("/a/bc" is not inside "/a/b"), names compared as the
// platform's file systems compare them: byte for byte on Linux, without
// regard to case on Windows.
bool isWithinPath(std::string_view path, std::string_view folder);

// The path of the device the system names `name` (as DeviceUser names
// them): "/dev/sda1" for "sda1" on Linux, "\\.\PhysicalDrive1" for
// "PhysicalDrive1" on Windows.
std::string devicePath(std::string_view name);

// folder + name, with one separator between them unless the folder already
// ends in one. An empty folder gives "/" + name.
std::string joinPath(std::string_view folder, std::string_view name);

// Removes one trailing separator, except from the root "/" itself.
std::string stripTrailingSeparator(std::string_view path);

// Removes every trailing separator, except from the root "/" itself: the
// path that names an entry itself (the kernel follows a link named with a
// trailing separator, even under O_NOFOLLOW).
std::string trimTrailingSeparators(std::string_view path);

// Everything up to and including the last separator ("" when there is none).
std::string folderPart(std::string_view path);

// Everything after the last separator.
std::string namePart(std::string_view path);

// The device path of a drive: "\\.\D:" for the letter "d" on Windows; on
// Linux, where a device is named by its node, the text as given.
std::string drivePath(std::string_view drive);

// True when name matches a mask with the classic wildcard rules: '*' any run
// of characters, '?' exactly one; "*" and "*.*" match every name, and a mask
// ending in ".*" also matches the name without any extension. Matching is
// exact about case, as Linux names are.
bool matchesMask(std::string_view mask, std::string_view name);

}  // namespace nirvok::platform
