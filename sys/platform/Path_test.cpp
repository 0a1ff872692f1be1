// The path text the layers above ask about, by each platform's rules: what
// separates, what is a root, what lies inside what.
#include "sys/platform/Path.h"

#include <gtest/gtest.h>

namespace nirvok::platform {
namespace {

struct Within {
    const char* path;
    const char* folder;
    bool inside;
};

#ifdef _WIN32

TEST(PathText, RootsAndContainmentByTheRulesOfWindows) {
    EXPECT_TRUE(isPathSeparator('\\') && isPathSeparator('/'));
    for (const char* root : {"C:\\", "c:/", "\\\\server\\share\\", "\\\\server\\share", "\\\\?\\C:\\",
                             "\\\\?\\UNC\\server\\share\\"}) {
        EXPECT_TRUE(isRootPath(root)) << root;
        EXPECT_TRUE(isAbsolutePath(root)) << root;
    }
    for (const char* notRoot : {"C:\\a", "C:", "\\", "\\\\server\\", "\\\\server\\share\\a", "\\\\?\\C:\\a", ""}) {
        EXPECT_FALSE(isRootPath(notRoot)) << notRoot;
    }
    for (const char* relative : {"a\\b", "C:a", "\\a", ""}) {
        EXPECT_FALSE(isAbsolutePath(relative)) << relative;
    }
    const Within cases[] = {
        {"C:\\A\\b", "c:\\a", true},  // NTFS names compare without regard to case
        {"C:\\ПАПКА\\x", "C:\\папка", true},
        {"C:\\a", "C:\\a", true},
        {"C:\\a", "C:\\", true},
        {"C:\\ab", "C:\\a", false},
        {"C:\\a", "C:\\a\\b", false},
        {"D:\\a", "C:\\a", false},
    };
    for (const Within& c : cases) {
        EXPECT_EQ(isWithinPath(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
    EXPECT_EQ(devicePath("PhysicalDrive1"), "\\\\.\\PhysicalDrive1");
}

#else

TEST(PathText, RootsAndContainmentByTheRulesOfLinux) {
    EXPECT_TRUE(isPathSeparator('/'));
    EXPECT_FALSE(isPathSeparator('\\'));  // a byte of a name like any other
    EXPECT_TRUE(isRootPath("/"));
    for (const char* notRoot : {"/a", "//a", "", "C:\\"}) {
        EXPECT_FALSE(isRootPath(notRoot)) << notRoot;
    }
    EXPECT_TRUE(isAbsolutePath("/a"));
    EXPECT_FALSE(isAbsolutePath("a/b"));
    EXPECT_FALSE(isAbsolutePath(""));
    const Within cases[] = {
        {"/a/b", "/a", true},   {"/a", "/a", true},     {"/x", "/", true},
        {"/a/bc", "/a/b", false}, {"/a", "/a/b", false}, {"/a/B", "/a/b", false},
    };
    for (const Within& c : cases) {
        EXPECT_EQ(isWithinPath(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
    EXPECT_EQ(devicePath("sda1"), "/dev/sda1");
}

#endif

}  // namespace
}  // namespace nirvok::platform
