#include "front/ListFile.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

using Lines = std::vector<std::string>;

TEST(ListFile, LineBreaksOfEveryKind) {
    const struct {
        const char* text;
        Lines expected;
    } cases[] = {
        {"", {}},
        {"/a", {"/a"}},
        {"/a\n", {"/a"}},
        {"/a\r\n/b\r/c\n/d", {"/a", "/b", "/c", "/d"}},
        {"/a\n\n/b\n", {"/a", "", "/b"}},
        {"\r\n", {""}},
        {"/путь с пробелом\n", {"/путь с пробелом"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitListLines(c.text), c.expected) << c.text;
    }
}

TEST(ListFile, ReadsAFileOrSaysWhyNot) {
    test::TempDir dir;
    test::writeFile(dir / "list.txt", "/x\r\n/y\r\n");
    std::error_code ec;
    EXPECT_EQ(ReadListFile(dir / "list.txt", ec), (Lines{"/x", "/y"}));
    EXPECT_FALSE(ec);
    EXPECT_EQ(ReadListFile(dir / "missing.txt", ec), std::nullopt);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace nirvok
