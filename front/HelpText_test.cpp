/*
 * Checks the file name for English, Russian and no language, and the trimming on in-memory
 * strings.
 */
#include "front/HelpText.h"

#include <gtest/gtest.h>

namespace nirvok {
namespace {

TEST(helpText, TheFileOfTheWindowsLanguage) {
    // STREQ compares characters; EXPECT_EQ on two const char* would compare addresses.
    EXPECT_STREQ(helpTextFile(Language::english), "HelpText.en.txt");
    EXPECT_STREQ(helpTextFile(Language::russian), "HelpText.txt");
    EXPECT_STREQ(helpTextFile(std::nullopt), "HelpText.txt");
}

TEST(helpText, OnlyTheLastLineBreakOfTheFileGoes) {
    const struct {
        std::string file;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"\n", ""},
        {"one\ntwo\n", "one\ntwo"},
        {"one\ntwo", "one\ntwo"},
        {"one\n\n", "one\n"},  // an empty last line the file meant
    };
    for (const auto& c : cases) {
        // The input is streamed so that a failure shows which row broke.
        EXPECT_EQ(helpTextShown(c.file), c.shown) << c.file;
    }
}

}  // namespace
}  // namespace nirvok
