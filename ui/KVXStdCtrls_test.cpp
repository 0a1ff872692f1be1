#include "ui/KVXStdCtrls.h"

#include <gtest/gtest.h>

namespace nirvok {
namespace {

// Every character is 10 pixels wide.
int tenPerChar(const std::string& s) {
    int chars = 0;
    for (unsigned char c : s) {
        chars += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return chars * 10;
}

TEST(truncateLabelText, FitsShortensAndDropsTheDots) {
    const struct {
        const char* caption;
        int width;
        const char* expected;
    } cases[] = {
        {"abcdef", 60, "abcdef"},   // exactly as wide: no dots
        {"abcdef", 59, "ab..."},    // one pixel short still makes room for the dots
        {"abcdef", 1000, "abcdef"},
        {"abcdef", 30, "..."},
        {"abcdef", 25, ".."},
        {"abcdef", 5, ""},
        {"", 0, ""},
        {"Удаление", 60, "Уда..."},  // whole letters, never half of one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncateLabelText(c.caption, c.width, tenPerChar), c.expected)
            << c.caption << " in " << c.width;
    }
    int calls = 0;
    truncateLabelText("", 0, [&](const std::string&) { return ++calls; });
    EXPECT_EQ(calls, 0);  // an empty caption is not measured
}

}  // namespace
}  // namespace nirvok
