#include "front/ListFile.h"

#include <clocale>

#include <gtest/gtest.h>

#include "sys/platform/FaultOs.h"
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
        EXPECT_EQ(splitListLines(c.text), c.expected) << c.text;
    }
}

TEST(ListFile, ReadsAFileOrSaysWhyNot) {
    test::TempDir dir;
    test::writeFile(dir / "list.txt", "/x\r\n/y\r\n");
    ListProblem problem;
    EXPECT_EQ(ReadListFile(dir / "list.txt", problem), (Lines{"/x", "/y"}));
    EXPECT_EQ(problem.kind, ListProblem::Kind::none);
    EXPECT_EQ(ReadListFile(dir / "missing.txt", problem), std::nullopt);
    EXPECT_EQ(problem.kind, ListProblem::Kind::unreadable);
    EXPECT_EQ(problem.error, std::errc::no_such_file_or_directory);
}

// A read that fails midway is the list's problem, with the system's reason.
TEST(ListFile, AReadThatFailsIsUnreadable) {
    test::TempDir dir;
    test::writeFile(dir / "list.txt", "/x\n");
    platform::FaultOs faults(platform::FaultOs::failCall(platform::Call::readWholeFile, "", EIO));
    ListProblem problem;
    EXPECT_EQ(ReadListFile(dir / "list.txt", problem, faults), std::nullopt);
    EXPECT_EQ(problem.kind, ListProblem::Kind::unreadable);
    EXPECT_EQ(problem.error, std::errc::io_error);
}

// A blank line names nothing, but a problem's line number still counts it,
// as an editor does.
TEST(ListFile, BlankLinesAreNoItemsButCountAsLines) {
    test::TempDir dir;
    test::writeFile(dir / "list.txt", "\n/x\n\n\r\n/y\n\n");
    ListProblem problem;
    EXPECT_EQ(ReadListFile(dir / "list.txt", problem), (Lines{"/x", "/y"}));
    test::writeFile(dir / "list.txt", std::string("\n\n/a\0b\n", 7));
    EXPECT_EQ(ReadListFile(dir / "list.txt", problem), std::nullopt);
    EXPECT_EQ(problem.kind, ListProblem::Kind::nulByte);
    EXPECT_EQ(problem.line, 3u);
}

// The UTF-8 locale for one test, and the one before it again on leaving.
class ScopedUtf8Locale {
public:
    ScopedUtf8Locale() {
        const char* saved = std::setlocale(LC_ALL, nullptr);
        before_ = saved != nullptr ? saved : "C";
        ok_ = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    }
    ~ScopedUtf8Locale() { std::setlocale(LC_ALL, before_.c_str()); }
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string before_;
    bool ok_ = false;
};

// A list that cannot be trusted to name what the user meant is refused
// whole, naming the line, before any item of it is used.
TEST(ListFile, ListsThatAreNoTextAreRefusedWhole) {
#ifndef _WIN32
    // Names are UTF-8 on Windows whatever the locale; on Linux they are
    // checked in the locale's encoding.
    const ScopedUtf8Locale utf8;
    ASSERT_TRUE(utf8.ok());
#endif
    test::TempDir dir;
    using K = ListProblem::Kind;
    const struct {
        std::string content;
        K kind;
        std::size_t line;
        const char* message;
    } cases[] = {
        {"/ok\n/путь\n", K::none, 0, ""},
        {"/ok\n/keep" + std::string(1, '\0') + ".txt\n", K::nulByte, 2,
         "line 2 holds a NUL byte (a UTF-16 or binary list?)"},
        {std::string("/\0a\0b\0\n\0", 9), K::nulByte, 1, ""},  // UTF-16 without a mark
        {"/ok\n/bad\xff\xfe\n", K::notText, 2, "line 2 is not text in this system's encoding"},
        {"/a\n/" + std::string(5000, 'x') + "\n", K::lineTooLong, 2,
         "line 2 is longer than a path can be"},
    };
    for (const auto& c : cases) {
        test::writeFile(dir / "list.txt", c.content);
        ListProblem problem;
        const auto lines = ReadListFile(dir / "list.txt", problem);
        EXPECT_EQ(problem.kind, c.kind) << c.content.substr(0, 20);
        EXPECT_EQ(lines.has_value(), c.kind == K::none);
        if (c.kind != K::none) {
            EXPECT_EQ(problem.line, c.line);
        }
        if (*c.message != '\0') {
            EXPECT_EQ(describeListProblem(problem, Language::english), c.message);
        }
    }
#ifndef _WIN32
    // An endless list (a device that never ends) stops at the bound.
    ListProblem problem;
    EXPECT_EQ(ReadListFile("/dev/zero", problem), std::nullopt);
    EXPECT_EQ(problem.kind, K::tooLarge);
    EXPECT_EQ(describeListProblem(problem, Language::russian), "список больше 64 МиБ");
#endif
}

// A list written as UTF-16 with its byte-order mark, as Windows editors and
// shells write text: there its names are read (a lone surrogate, which an
// NTFS name may hold, as the layer carries it; half a unit at the end
// refuses its line); on Linux, whose names are bytes, it is no text.
TEST(ListFile, AUtf16ListIsReadWhereTheSystemWritesItsTextSo) {
    const auto utf16 = [](std::u16string_view text, bool big = false) {
        std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            out += big ? std::string{high, low} : std::string{low, high};
        }
        return out;
    };
    test::TempDir dir;
    ListProblem problem;
    test::writeFile(dir / "list.txt", utf16(u"/путь\r\n/b\U0001F600\r\n"));
    const auto names = ReadListFile(dir / "list.txt", problem);
#ifdef _WIN32
    EXPECT_EQ(names, (Lines{"/путь", "/b\U0001F600"}));
    test::writeFile(dir / "list.txt", utf16(u"/a\n/b", true));
    EXPECT_EQ(ReadListFile(dir / "list.txt", problem), (Lines{"/a", "/b"}));
    const char16_t lone[] = {u'/', u'a', u'\n', u'/', 0xD800, u'b', 0};
    test::writeFile(dir / "list.txt", utf16(lone));
    EXPECT_EQ(ReadListFile(dir / "list.txt", problem), (Lines{"/a", "/\xED\xA0\x80" "b"}));
    test::writeFile(dir / "list.txt", utf16(u"/a\n/b") + "c");
    EXPECT_EQ(ReadListFile(dir / "list.txt", problem), std::nullopt);
    EXPECT_EQ(problem.kind, ListProblem::Kind::notText);
    EXPECT_EQ(problem.line, 2u);
#else
    EXPECT_EQ(names, std::nullopt);
    EXPECT_EQ(problem.kind, ListProblem::Kind::nulByte);
    EXPECT_EQ(problem.line, 1u);
#endif
}

// A NUL-separated list (find -print0) takes a line break as part of a name,
// and refuses an empty entry as an empty PATH is refused.
TEST(ListFile, NulSeparatedListsKeepLineBreaksInNames) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        Lines names;
    } splits[] = {
        {"", {}},
        {"/a"s, {"/a"}},
        {"/a\0"s, {"/a"}},
        {"/a\nb\0/c\r\n\0/d"s, {"/a\nb", "/c\r\n", "/d"}},
        {"/a\0\0/b\0"s, {"/a", "", "/b"}},
    };
    for (const auto& c : splits) {
        EXPECT_EQ(splitNulList(c.text), c.names) << c.text;
    }
    test::TempDir dir;
    using K = ListProblem::Kind;
    const struct {
        std::string content;
        Lines names;
        K kind;
        const char* english;
        const char* russian;
    } cases[] = {
        {"/a\nb\0/путь\0"s, {"/a\nb", "/путь"}, K::none, "", ""},
        // A byte-order mark is a name's first bytes here: a program wrote it.
        {"\xEF\xBB\xBF/x\0"s, {"\xEF\xBB\xBF/x"}, K::none, "", ""},
        {"\0/a\0"s,
         {},
         K::emptyEntry,
         "entry 1 is empty: an empty name names nothing",
         "запись 1 пуста: пустое имя ничего не называет"},
        // Names as the file system holds them, whatever their bytes.
        {"/a\0/b\xff\0"s, {"/a", "/b\xff"}, K::none, "", ""},
        {"/a\0/"s + std::string(5000, 'x'),
         {},
         K::lineTooLong,
         "entry 2 is longer than a path can be",
         "запись 2 длиннее, чем может быть путь"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 12));
        test::writeFile(dir / "list", c.content);
        ListProblem problem;
        const auto names = ReadListFile(dir / "list", problem, ListSeparator::nul);
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(names, c.kind == K::none ? std::optional<Lines>(c.names) : std::nullopt);
        EXPECT_EQ(describeListProblem(problem, Language::english), c.english);
        EXPECT_EQ(describeListProblem(problem, Language::russian), c.russian);
    }
}

}  // namespace
}  // namespace nirvok
