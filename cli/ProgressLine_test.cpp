// nirvok-cli's progress line: its fields, how it gives way to a narrow
// terminal, and the columns text takes there.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/TerminalFrontEnd.h"

namespace nirvok::cli {
namespace {

// Splits `line` at the two spaces between fields.
std::vector<std::string> piecesOf(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at = line.find("  "); at != std::string::npos; at = line.find("  ", from)) {
        pieces.push_back(line.substr(from, at - from));
        from = at + 2;
    }
    pieces.push_back(line.substr(from));
    return pieces;
}

ProgressFields everyField(const std::string& name) {
    ProgressFields f;
    f.name = name;
    f.item = 2;
    f.items = 3;
    f.file = 1;
    f.files = 2;
    f.pass = 3;
    f.passes = 7;
    f.percent = 42;
    f.bytesDone = std::int64_t{12} << 20;
    f.bytesTotal = std::int64_t{28} << 20;
    f.bytesPerSecond = 2.4 * (1 << 20);
    f.secondsLeft = 5;
    return f;
}

TEST(ProgressLine, TellsEveryFieldInEitherLanguage) {
    const ProgressFields f = everyField("/data/folder/file");
    EXPECT_EQ(progressLine(f, Language::english, 200),
              "/data/folder/file  item 2/3  file 1/2  pass 3/7  [########------------] 42%  "
              "12.0 MiB of 28.0 MiB  2.4 MiB/s  5 seconds left");
    EXPECT_EQ(progressLine(f, Language::russian, 200),
              "/data/folder/file  элемент 2/3  файл 1/2  проход 3/7  [########------------] 42%  "
              "12,0 МиБ из 28,0 МиБ  2,4 МиБ/с  ещё 5 секунд");
    // A free-space wipe counts its fill files and knows no total.
    ProgressFields wipe;
    wipe.name = "/mnt";
    wipe.file = 4;
    wipe.pass = 1;
    wipe.passes = 2;
    wipe.bytesDone = 3 << 20;
    EXPECT_EQ(progressLine(wipe, Language::english, 200), "/mnt  file 4  pass 1/2  3.0 MiB");
    EXPECT_EQ(progressLine(wipe, Language::russian, 200), "/mnt  файл 4  проход 1/2  3,0 МиБ");
}

// At every width the line holds only whole fields: the name's start is cut
// first, at a whole character or escape; then the bar shrinks and goes, the
// name goes, and the fields go one by one, the percentage last.
TEST(ProgressLine, EveryWidthShowsOnlyWholeFields) {
    // A name as visibleText shows it, escapes and Cyrillic in it.
    const std::string name = "/data/a\\nb\\x1bc\\\\d/файл-с-длинным-именем.txt";
    // Where the name may begin once its start is cut: not inside an escape
    // or a character.
    std::set<std::string> tails;
    for (std::size_t i = 0; i < name.size();) {
        tails.insert(name.substr(i));
        std::size_t n = 1;
        if (name[i] == '\\') {
            n = name[i + 1] == 'x' ? 4 : 2;
        } else {
            while (i + n < name.size() &&
                   (static_cast<unsigned char>(name[i + n]) & 0xC0) == 0x80) {
                ++n;
            }
        }
        i += n;
    }
    for (const Language language : {Language::english, Language::russian}) {
        const ProgressFields f = everyField(name);
        // The fields by the order they go in, the percentage last.
        const std::vector<std::string> dropped = piecesOf(progressLine(f, language, 1000));
        const std::vector<std::string> order = {dropped[7], dropped[6], dropped[5], dropped[2],
                                                dropped[1], dropped[3], "42%"};
        const std::regex barShape(R"(\[#*-*\] 42%)");
        for (std::size_t width = 1; width <= 160; ++width) {
            SCOPED_TRACE(testing::Message() << "width " << width);
            const std::string line = progressLine(f, language, width);
            EXPECT_LE(textColumns(line), width) << line;
            bool named = false;
            bool barred = false;
            std::set<std::string> seen;
            for (const std::string& piece :
                 line.empty() ? std::vector<std::string>{} : piecesOf(line)) {
                if (std::regex_match(piece, barShape)) {
                    barred = true;
                    seen.insert("42%");
                } else if (piece == name ||
                           (piece.starts_with("…") && tails.contains(piece.substr(3)))) {
                    named = true;
                } else {
                    EXPECT_NE(std::find(order.begin(), order.end(), piece), order.end())
                        << "cut: " << piece;
                    seen.insert(piece);
                }
            }
            // What is shown is what the narrowing left, in its order.
            const std::size_t firstShown = order.size() - seen.size();
            for (std::size_t i = firstShown; i < order.size(); ++i) {
                EXPECT_TRUE(seen.contains(order[i]))
                    << order[i] << " gone before " << order[firstShown];
            }
            if (named || barred) {
                EXPECT_EQ(seen.size(), order.size())
                    << "a field went before the name or the bar: " << line;
            }
            if (barred) {
                EXPECT_TRUE(named) << "the name went before the bar: " << line;
            }
            if (width >= 3) {
                EXPECT_TRUE(seen.contains("42%")) << line;
            }
        }
        EXPECT_EQ(progressLine(f, language, 2), "");
    }
}

// Columns as a terminal draws them, whatever the locale (the program's own
// table, the same on every system): East Asian characters take two, marks
// that combine with the character before them none.
TEST(ProgressLine, TextTakesTheColumnsATerminalGivesIt) {
    const struct {
        const char* text;
        std::size_t columns;
    } cases[] = {
        {"", 0},
        {"file.txt", 8},
        {"файл", 4},
        {"文件名", 6},
        {"ｆｕｌｌ", 8},            // full-width Latin
        {"e\u0301te\u0301", 3},    // e and a combining acute accent, twice
        {"\u1100\u1161\u11A8", 2},  // a Hangul syllable in its jamo
        {"a\u200Bb", 2},           // a zero-width space
        {"\U0001F600", 2},         // an emoji drawn as a picture
        {"\\x1b", 4},             // an escape as visibleText writes it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textColumns(c.text), c.columns) << c.text;
    }
    // A name cut to fit never cuts a wide character in two.
    ProgressFields f;
    f.name = "/data/文件文件文件文件文件文件";
    f.percent = 42;
    for (std::size_t width = 1; width <= 40; ++width) {
        EXPECT_LE(textColumns(progressLine(f, Language::english, width)), width) << width;
    }
}

}  // namespace
}  // namespace nirvok::cli
