#include "front/VisibleText.h"

#include <gtest/gtest.h>

namespace nirvok {
namespace {

TEST(visibleText, OnlyPrintableTextGoesThroughAsItIs) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"/путь/file.txt", "/путь/file.txt"},
        {"a\nb", "a\\nb"},
        {"a\\nb", "a\\\\nb"},  // a backslash and n: not a line break
        {"C:\\", "C:\\\\"},
        {"\x1b]0;PWNED\x07", "\\x1b]0;PWNED\\x07"},
        {"bad\xff\xc3", "bad\\xff\\xc3"},
        {"c1\xc2\x9b", "c1\\xc2\\x9b"},  // a C1 control
        {"rtl\xe2\x80\xae"
         "exe.txt",
         "rtl\\xe2\\x80\\xae"
         "exe.txt"},                               // U+202E
        {"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},       // U+2028
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // an emoji stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleText(c.text), c.shown);
    }
}

}  // namespace
}  // namespace nirvok
