/*
 * Checks the placeholder filling, the translation of texts, the release table, the short path, the
 * DOS date stamp and the device length against tables of cases and real temporary files. The tests
 * share process-wide state, namely the language set by setLanguage, the environment variables and
 * the time zone, so those that change it put it back before they end. The loops use EXPECT, which
 * reports and goes on, so that a failing row does not skip that cleanup.
 */
#include "sys/KVXGeneral.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

// The "%2" row fixes the order of the passes: the pass for 2 turns it into "%1" and the pass for 1
// turns that into "A". With the lowest number first the result would stay "%1".
TEST(SubstituteParams, FillsPlaceholdersHighestNumberFirst) {
    const struct {
        const char* text;
        // The value at index i stands for placeholder i + 1, so an empty list means no pass at all
        // and the text comes back unchanged.
        std::vector<ParamValue> values;
        const char* expected;
    } cases[] = {
        {"%1 of %2", {std::int64_t{3}, std::int64_t{7}}, "3 of 7"},
        // Only %2 and %1 are sought, and %1 matches the start of %12.
        {"%12", {std::string("x"), std::string("y")}, "x2"},
        // The text put in for %2 is itself searched when %1 is filled.
        {"%2", {std::string("A"), std::string("%1")}, "A"},
        {"no values %1", {}, "no values %1"},
        {"%0 and %3 stay, %1 goes", {std::string("v")}, "%0 and %3 stay, v goes"},
        {"%1%1%1", {std::int64_t{-5}}, "-5-5-5"},
        // %10 is filled before %1 eats its first digit.
        {"%10/%1",
         {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}, std::int64_t{5},
          std::int64_t{6}, std::int64_t{7}, std::int64_t{8}, std::int64_t{9}, std::int64_t{10}},
         "10/1"},
        // Not rescanned within one pass: "%1" inserted for %1 stays.
        {"%1", {std::string("%1")}, "%1"},
        {"Путь: %1", {std::string("/tmp/файл")}, "Путь: /tmp/файл"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SubstituteParams(c.text, c.values), c.expected) << "text: " << c.text;
    }
}

TEST(TranslateText, InTheLanguageAskedOrSetOrAsWritten) {
    // The language is shared by the whole process, so the test starts by clearing whatever ran
    // before it and clears it again at its end.
    setLanguage(std::nullopt);
    EXPECT_EQ(TranslateText("Shredding (%1 pass %2/%3) %4"), "Shredding (%1 pass %2/%3) %4");
    EXPECT_EQ(TranslateText("Очистка"), "Очистка");
    // An explicit language translates even while none is set.
    EXPECT_EQ(TranslateText("Wiping", Language::russian), "Очистка");
    setLanguage(Language::russian);
    EXPECT_EQ(TranslateText("file %1 of %2", {std::int64_t{2}, std::int64_t{9}}), "файл 2 из 9");
    // The argument wins over the language set, which is Russian here.
    EXPECT_EQ(TranslateText("file %1 of %2", Language::english, {std::int64_t{2}, std::int64_t{9}}),
              "file 2 of 9");
    EXPECT_EQ(TranslateText("not in the catalogue"), "not in the catalogue");
    setLanguage(std::nullopt);
}

// The C library's order: LANGUAGE's first language we speak unless the
// locale is C or POSIX, then LC_ALL, LC_MESSAGES, LANG.
TEST(Language, IsChosenAsTheCLibraryChoosesItsMessages) {
    // A null member means the variable is unset and "" means it is set but empty; the last row
    // shows that an empty value is passed over like an unset one. The first row names nothing at
    // all, so it gets as far as the system's own language setting and expects English.
    const struct {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, Language::english},
        {nullptr, nullptr, nullptr, "ru_RU.UTF-8", Language::russian},
        {"ru", nullptr, nullptr, "en_US.UTF-8", Language::russian},
        {"en", nullptr, nullptr, "ru_RU.UTF-8", Language::english},
        {"de:ru", nullptr, nullptr, "en_US.UTF-8", Language::russian},
        {"de:fr", nullptr, nullptr, "ru_RU.UTF-8", Language::russian},
        {"ru", nullptr, nullptr, "C", Language::english},
        {"ru", "POSIX", nullptr, "en_US.UTF-8", Language::english},
        {"ru", nullptr, nullptr, "C.UTF-8", Language::russian},
        {nullptr, "en_US.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", Language::english},
        {nullptr, nullptr, "ru_RU.UTF-8", "en_US.UTF-8", Language::russian},
        {"", "", "", "ru_RU.UTF-8", Language::russian},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // An optional keeps "was not set" apart from "was set to an empty string", so the restore can
    // bring back either state.
    std::optional<std::string> saved[4];
    for (int i = 0; i < 4; ++i) {
        if (const char* v = std::getenv(names[i])) {
            // Copied into a string at once, because a later setenv or unsetenv may invalidate the
            // pointer that getenv gave.
            saved[i] = v;
        }
    }
    for (const auto& c : cases) {
        const char* values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        // All four variables are written for each row, so nothing of the previous row or of the
        // caller's environment leaks in.
        for (int i = 0; i < 4; ++i) {
            values[i] ? ::setenv(names[i], values[i], 1) : ::unsetenv(names[i]);
        }
        EXPECT_EQ(languageFromEnvironment(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 4; ++i) {
        saved[i] ? ::setenv(names[i], saved[i]->c_str(), 1) : ::unsetenv(names[i]);
    }
}

// The placeholders a text holds, in order of appearance.
std::vector<std::string> placeholdersOf(const std::string& text) {
    std::vector<std::string> found;
    // Starting again at at + 1 is fine even past the last character, since find then gives npos.
    // Repeated placeholders are kept, so the comparison below also notices one that a translation
    // drops or doubles.
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        // Two characters are taken, so this suits placeholders of one digit. A lone "%" at the end
        // yields just "%", as substr stops at the end of the text.
        found.push_back(text.substr(at, 2));
    }
    return found;
}

// Every entry in both languages, every form of a counted text, the same
// placeholders in each, and no text standing for two entries (a lookup would
// find the first only).
TEST(Catalogue, EveryEntryHasBothLanguagesAndTheSamePlaceholders) {
    // Without this an empty catalogue would pass, since the loop below would have nothing to
    // check.
    ASSERT_GT(catalogue().size(), 50U);
    std::set<std::string> seen;
    for (const CatalogueEntry& e : catalogue()) {
        const std::string key = e.english != nullptr ? e.english : "?";
        std::vector<const char*> forms{e.english, e.russian};
        // One counted form is enough to demand all three; a half-filled entry then fails on the
        // null check.
        const bool counted = e.englishOther || e.russianFew || e.russianMany;
        if (counted) {
            forms.insert(forms.end(), {e.englishOther, e.russianFew, e.russianMany});
        }
        // Forms of one entry may coincide: "%1 байт" serves for 1 and for 5, and "RCMP (DSX)" is
        // alike in both languages. Collecting them in a set first keeps such an entry from
        // clashing with itself in `seen`.
        std::set<std::string> own;
        for (const char* form : forms) {
            // This has to be an ASSERT, as the lines after it build strings from the pointer. The
            // English form comes first in the list, so it is checked before it is used for the
            // other forms.
            ASSERT_NE(form, nullptr) << key << ": a form is missing";
            EXPECT_FALSE(std::string(form).empty()) << key;
            // A translation may put them in another order.
            auto mine = placeholdersOf(form);
            auto keys = placeholdersOf(e.english);
            std::sort(mine.begin(), mine.end());
            std::sort(keys.begin(), keys.end());
            EXPECT_EQ(mine, keys) << key << " / " << form;
            own.insert(form);
        }
        // The key is English: plain ASCII.
        for (const char c : key) {
            // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be negative
            // there and fail the wrong check.
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << key;
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << key << ": the key is not English";
        }
        if (counted) {
            // One side is made a string so that the contents are compared and not two pointers.
            EXPECT_NE(std::string(e.english), e.englishOther) << key << ": English forms alike";
            EXPECT_NE(key.find("%1"), std::string::npos) << key << ": a counted text shows its count";
        }
        for (const std::string& form : own) {
            EXPECT_TRUE(seen.insert(form).second) << "'" << form << "' names two entries";
        }
    }
}

TEST(TranslatePlural, PicksTheFormOfTheCountInEitherLanguage) {
    const struct {
        std::int64_t n;
        const char* russian;
        const char* english;
    } cases[] = {
        {0, "0 секунд", "0 seconds"},     {1, "1 секунда", "1 second"},
        {2, "2 секунды", "2 seconds"},    {4, "4 секунды", "4 seconds"},
        {5, "5 секунд", "5 seconds"},     {11, "11 секунд", "11 seconds"},
        {12, "12 секунд", "12 seconds"},  {14, "14 секунд", "14 seconds"},
        {21, "21 секунда", "21 seconds"}, {22, "22 секунды", "22 seconds"},
        {111, "111 секунд", "111 seconds"}, {101, "101 секунда", "101 seconds"},
    };
    for (const auto& c : cases) {
        // The key is the English plural here and a Russian plural below, so the table also shows
        // that a text is found by a form other than its first. For 111 the last two digits are 11
        // and give "секунд", while 101 ends in 01 and gives "секунда".
        setLanguage(Language::russian);
        EXPECT_EQ(TranslatePlural("%1 seconds", c.n), c.russian);
        setLanguage(Language::english);
        EXPECT_EQ(TranslatePlural("%1 секунд", c.n), c.english);
    }
    setLanguage(Language::russian);
    EXPECT_EQ(TranslatePlural("%1 hour", 3), "3 часа");
    EXPECT_EQ(TranslatePlural("%1 day", 5), "5 дней");
    EXPECT_EQ(TranslatePlural("%1 minute", 1), "1 минута");
    // No language set: the language the text was written in.
    setLanguage(std::nullopt);
    EXPECT_EQ(TranslatePlural("%1 минута", 3), "3 минуты");
    EXPECT_EQ(TranslatePlural("%1 minute", 3), "3 minutes");
    EXPECT_EQ(TranslatePlural("%1 minute", 3, Language::russian), "3 минуты");
    // An unknown text keeps its words but still gets its count.
    EXPECT_EQ(TranslatePlural("not in the catalogue %1", 3), "not in the catalogue 3");
}

// The workstation flag changes the answer for 6.0 (8 or 9) and 6.1 (11 or 10). A minor number
// without a row of its own falls back within its major: 5.7 gives 4 and 6.3 gives 8, while majors
// 7 and 10 give 11.
TEST(GetOSVersion, TableOfReleases) {
    const struct {
        bool nt;
        std::uint32_t major, minor;
        bool workstation;
        int expected;
    } cases[] = {
        {false, 4, 0, true, 0},   {false, 4, 10, true, 1},  {false, 4, 90, true, 2},
        {true, 3, 51, true, 3},   {true, 4, 0, false, 3},   {true, 5, 0, true, 4},
        {true, 5, 0, false, 4},   {true, 5, 1, true, 5},    {true, 5, 3, true, 4},
        {true, 5, 7, false, 4},   {true, 6, 0, true, 8},    {true, 6, 0, false, 9},
        {true, 6, 1, true, 11},   {true, 6, 1, false, 10},  {true, 6, 2, true, 8},
        {true, 6, 3, false, 8},   {true, 7, 0, true, 11},   {true, 10, 0, false, 11},
        // Nothing the function is given tells R2 apart: NT 5.2 is 2003 (6),
        // workstation or not.
        {true, 5, 2, true, 6},    {true, 5, 2, false, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(osVersionFromInfo(c.nt, c.major, c.minor, c.workstation), c.expected)
            << "nt=" << c.nt << " " << c.major << "." << c.minor << " ws=" << c.workstation;
    }
}

TEST(GetOSVersion, LinuxReportsAModernReleaseThatIsNotVista) {
    EXPECT_EQ(GetOSVersion(), 11);
    EXPECT_FALSE(IsWindowsVista());
}

TEST(ToShortPath, ExistingEntriesKeepTheirPathOthersGiveEmpty) {
    test::TempDir dir;
    test::writeFile(dir / "file.txt", "x");
    test::makeDir(dir / "sub");
    // The link's target is not created, so a lookup that followed links would find nothing and
    // return the empty string.
    test::makeSymlink(dir / "nowhere", dir / "dangling");
    EXPECT_EQ(ToShortPath(dir / "file.txt"), dir / "file.txt");
    EXPECT_EQ(ToShortPath(dir / "sub"), dir / "sub");
    EXPECT_EQ(ToShortPath(dir / "dangling"), dir / "dangling");
    EXPECT_EQ(ToShortPath(dir / "missing"), "");
    EXPECT_EQ(ToShortPath(""), "");
}

// The file at `path`, open for writing through the OS layer.
platform::File openForWriting(const std::string& path) {
    platform::Folder folder;
    platform::File file;
    // The result of openFolder is true on failure, hence the negation. If either step fails the
    // returned file is not open, which is why callers assert isOpen() first.
    if (!platform::Os::standard().openFolder(platform::folderPart(path), folder)) {
        (void)folder.openFileAt(platform::namePart(path), {}, file);
    }
    return file;
}

TEST(SetFileDosDate, StampsFirstJanuary1980LocalTime) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::writeFile(path, "data");
    // Three hours east of UTC, written as a POSIX rule so no zone data is needed.
    test::ScopedTimeZone tz("MSK-3");
    platform::File file = openForWriting(path);
    ASSERT_TRUE(file.isOpen());
    // The high half, 0x0021, is year 0 counted from 1980, month 1 (1 << 5 = 32) and day 1; the low
    // half is 0, midnight.
    EXPECT_EQ(SetFileDosDate(file, kDosDate1Jan1980), 0);
    (void)file.close();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 315532800 - 10800 = 315522000, which is 21:00 UTC on 31 December 1979.
    const time_t expected = 315532800 - 3 * 3600;  // 1980-01-01 00:00 at UTC+3
    EXPECT_EQ(st.st_mtime, expected);
    EXPECT_EQ(st.st_atime, expected);
}

TEST(SetFileDosDate, ReportsTheSystemsErrorCode) {
    // The date is valid, so the error can come from the unopened file alone.
    EXPECT_EQ(SetFileDosDate(platform::File(), kDosDate1Jan1980), EBADF);
    test::TempDir dir;
    test::writeFile(dir / "f", "");
    platform::File file = openForWriting(dir / "f");
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(SetFileDosDate(file, 0), EINVAL);  // month 0, day 0: no date
    (void)file.close();
}

TEST(GetPartitionInfo, RefusesWhatIsNoBlockDeviceAndLeavesTheRecord) {
    test::TempDir dir;
    test::writeFile(dir / "img", std::string(4096, 'x'));
    for (const std::string& path : {dir / "img", std::string("/dev/null"), dir / "missing",
                                    std::string()}) {
        // Values other than the defaults show that a refusal really leaves both fields as they
        // were; a fresh record for each path keeps the cases apart.
        TPartitionInfo info{7, 42};
        EXPECT_FALSE(GetPartitionInfo(path, info)) << path;
        EXPECT_EQ(info.PartitionLength, 42) << path;
        EXPECT_EQ(info.StartingOffset, 7) << path;
    }
}

TEST(GetPartitionInfo, ReadsTheLengthOfABlockDevice) {
    test::LoopDevice loop(3 * 1024 * 1024);
    // A loop device cannot be set up on every machine, so the test is skipped with the reason and
    // does not fail.
    if (!loop.ok()) {
        GTEST_SKIP() << loop.reason();
    }
    TPartitionInfo info;
    ASSERT_TRUE(GetDrivePartitionInfo(loop.device(), info));
    // The length is in bytes: 3145728, not 6144 sectors of 512.
    EXPECT_EQ(info.PartitionLength, 3 * 1024 * 1024);
    EXPECT_EQ(DriveDevicePath(loop.device()), loop.device());
}

}  // namespace
}  // namespace nirvok
