#include "cli/TerminalFrontEnd.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "front/RunOutcome.h"
#include "front/VisibleText.h"
#include "sys/platform/Os.h"
#include "ui/WorkEstimate.h"

namespace nirvok::cli {

namespace {

constexpr std::string_view kSeparator = "  ";
// The bar's cells when there is room, and the fewest it still shows.
constexpr std::size_t kBarCells = 20;
constexpr std::size_t kFewestBarCells = 5;
// The fewest columns of a name worth showing: less tells nothing.
constexpr std::size_t kFewestNameColumns = 12;
constexpr std::string_view kEllipsis = "…";

// The code point of the UTF-8 sequence at `at`, and its length.
char32_t decode(std::string_view s, std::size_t at, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[at]);
    length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (at + length > s.size()) {
        length = 1;
        return c;
    }
    if (length == 1) {
        return c;
    }
    char32_t cp = c & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    }
    return cp;
}

// Code points a terminal draws in no column of their own: combining marks,
// Hangul medial vowels and final consonants, zero-width and bidirectional
// format characters, variation selectors. By ranges, in order; not every
// mark of every script, but those of the scripts names are written in.
constexpr std::pair<char32_t, char32_t> kZeroWidth[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0711, 0x0711},
    {0x0730, 0x074A},   {0x07A6, 0x07B0},   {0x07EB, 0x07F3},   {0x0816, 0x0819},   {0x081B, 0x0823},
    {0x0825, 0x0827},   {0x0829, 0x082D},   {0x0859, 0x085B},   {0x08D3, 0x08E1},   {0x08E3, 0x0902},
    {0x093A, 0x093A},   {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D},   {0x0951, 0x0957},
    {0x0962, 0x0963},   {0x0981, 0x0981},   {0x09BC, 0x09BC},   {0x09C1, 0x09C4},   {0x09CD, 0x09CD},
    {0x09E2, 0x09E3},   {0x0A01, 0x0A02},   {0x0A3C, 0x0A3C},   {0x0A41, 0x0A51},   {0x0A70, 0x0A71},
    {0x0A75, 0x0A75},   {0x0A81, 0x0A82},   {0x0ABC, 0x0ABC},   {0x0AC1, 0x0AC8},   {0x0ACD, 0x0ACD},
    {0x0AE2, 0x0AE3},   {0x0B01, 0x0B01},   {0x0B3C, 0x0B3C},   {0x0B3F, 0x0B3F},   {0x0B41, 0x0B44},
    {0x0B4D, 0x0B4D},   {0x0B56, 0x0B56},   {0x0B62, 0x0B63},   {0x0B82, 0x0B82},   {0x0BC0, 0x0BC0},
    {0x0BCD, 0x0BCD},   {0x0C00, 0x0C00},   {0x0C3E, 0x0C40},   {0x0C46, 0x0C56},   {0x0C62, 0x0C63},
    {0x0CBC, 0x0CBC},   {0x0CCC, 0x0CCD},   {0x0D00, 0x0D01},   {0x0D41, 0x0D44},   {0x0D4D, 0x0D4D},
    {0x0DCA, 0x0DCA},   {0x0DD2, 0x0DD6},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
    {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECD},   {0x0F18, 0x0F19},   {0x0F35, 0x0F35},
    {0x0F37, 0x0F37},   {0x0F39, 0x0F39},   {0x0F71, 0x0F7E},   {0x0F80, 0x0F84},   {0x0F86, 0x0F87},
    {0x0F8D, 0x0FBC},   {0x0FC6, 0x0FC6},   {0x102D, 0x1030},   {0x1032, 0x1037},   {0x1039, 0x103A},
    {0x103D, 0x103E},   {0x1058, 0x1059},   {0x105E, 0x1060},   {0x1071, 0x1074},   {0x1082, 0x1082},
    {0x1085, 0x1086},   {0x108D, 0x108D},   {0x109D, 0x109D},   {0x1160, 0x11FF},   {0x135D, 0x135F},
    {0x1712, 0x1714},   {0x1732, 0x1734},   {0x1752, 0x1753},   {0x1772, 0x1773},   {0x17B4, 0x17B5},
    {0x17B7, 0x17BD},   {0x17C6, 0x17C6},   {0x17C9, 0x17D3},   {0x17DD, 0x17DD},   {0x180B, 0x180F},
    {0x18A9, 0x18A9},   {0x1920, 0x1922},   {0x1927, 0x1928},   {0x1932, 0x1932},   {0x1939, 0x193B},
    {0x1A17, 0x1A18},   {0x1A1B, 0x1A1B},   {0x1A56, 0x1A56},   {0x1A58, 0x1A7F},   {0x1AB0, 0x1AFF},
    {0x1B00, 0x1B03},   {0x1B34, 0x1B34},   {0x1B36, 0x1B3A},   {0x1B3C, 0x1B3C},   {0x1B42, 0x1B42},
    {0x1B6B, 0x1B73},   {0x1B80, 0x1B81},   {0x1BA2, 0x1BA5},   {0x1BA8, 0x1BA9},   {0x1BAB, 0x1BAD},
    {0x1BE6, 0x1BE6},   {0x1BE8, 0x1BE9},   {0x1BED, 0x1BED},   {0x1BEF, 0x1BF1},   {0x1C2C, 0x1C33},
    {0x1C36, 0x1C37},   {0x1CD0, 0x1CD2},   {0x1CD4, 0x1CE0},   {0x1CE2, 0x1CE8},   {0x1CED, 0x1CED},
    {0x1CF4, 0x1CF4},   {0x1CF8, 0x1CF9},   {0x1DC0, 0x1DFF},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x20D0, 0x20F0},   {0x2CEF, 0x2CF1},   {0x2D7F, 0x2D7F},   {0x2DE0, 0x2DFF},
    {0x302A, 0x302D},   {0x3099, 0x309A},   {0xA66F, 0xA672},   {0xA674, 0xA67D},   {0xA69E, 0xA69F},
    {0xA6F0, 0xA6F1},   {0xA802, 0xA802},   {0xA806, 0xA806},   {0xA80B, 0xA80B},   {0xA825, 0xA826},
    {0xA8C4, 0xA8C5},   {0xA8E0, 0xA8F1},   {0xA8FF, 0xA8FF},   {0xA926, 0xA92D},   {0xA947, 0xA951},
    {0xA980, 0xA982},   {0xA9B3, 0xA9B3},   {0xA9B6, 0xA9B9},   {0xA9BC, 0xA9BD},   {0xA9E5, 0xA9E5},
    {0xAA29, 0xAA2E},   {0xAA31, 0xAA32},   {0xAA35, 0xAA36},   {0xAA43, 0xAA43},   {0xAA4C, 0xAA4C},
    {0xAA7C, 0xAA7C},   {0xAAB0, 0xAAB0},   {0xAAB2, 0xAAB4},   {0xAAB7, 0xAAB8},   {0xAABE, 0xAABF},
    {0xAAC1, 0xAAC1},   {0xAAEC, 0xAAED},   {0xAAF6, 0xAAF6},   {0xABE5, 0xABE5},   {0xABE8, 0xABE8},
    {0xABED, 0xABED},   {0xD7B0, 0xD7FF},   {0xFB1E, 0xFB1E},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x101FD, 0x101FD}, {0x102E0, 0x102E0}, {0x10376, 0x1037A},
    {0x10A01, 0x10A0F}, {0x10A38, 0x10A3F}, {0x10AE5, 0x10AE6}, {0x10D24, 0x10D27}, {0x10F46, 0x10F50},
    {0x11001, 0x11001}, {0x11038, 0x11046}, {0x1107F, 0x11081}, {0x110B3, 0x110B6}, {0x110B9, 0x110BA},
    {0x11100, 0x11102}, {0x11127, 0x1112B}, {0x1112D, 0x11134}, {0x1D167, 0x1D169}, {0x1D173, 0x1D182},
    {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD}, {0x1D242, 0x1D244}, {0x1E000, 0x1E02A}, {0x1E8D0, 0x1E8D6},
    {0x1E944, 0x1E94A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// Code points a terminal draws in two columns: East Asian wide and
// full-width characters, and the emoji drawn as pictures (Unicode 15).
constexpr std::pair<char32_t, char32_t> kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x2E99},   {0x2E9B, 0x2EF3},   {0x2F00, 0x2FD5},   {0x2FF0, 0x2FFB},   {0x3000, 0x303E},
    {0x3041, 0x3096},   {0x3099, 0x30FF},   {0x3105, 0x312F},   {0x3131, 0x318E},   {0x3190, 0x31E3},
    {0x31F0, 0x321E},   {0x3220, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA48C},   {0xA490, 0xA4C6},
    {0xA960, 0xA97C},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE52},
    {0xFE54, 0xFE66},   {0xFE68, 0xFE6B},   {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x187F7}, {0x18800, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3},
    {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B000, 0x1B122}, {0x1B132, 0x1B132}, {0x1B150, 0x1B152},
    {0x1B155, 0x1B155}, {0x1B164, 0x1B167}, {0x1B170, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248},
    {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F},
    {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD},
    {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8}, {0x1FAF0, 0x1FAF8}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

bool inRanges(std::span<const std::pair<char32_t, char32_t>> ranges, char32_t cp) {
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                        [](char32_t c, const auto& range) { return c < range.first; });
    return after != ranges.begin() && cp <= std::prev(after)->second;
}

// The columns a terminal gives a code point, by the tables above rather
// than the C library's, which knows widths only under a UTF-8 locale (and
// on Windows not at all): one for anything else.
std::size_t codePointColumns(char32_t cp) {
    if (cp < 0x300) {
        return 1;
    }
    if (inRanges(kZeroWidth, cp)) {
        return 0;
    }
    return inRanges(kWide, cp) ? 2 : 1;
}

// The pieces a name can be cut between: a whole escape ("\n", "\\",
// "\xHH"; "<HH>" on Windows) or one character.
std::vector<std::string_view> unitsOf(std::string_view text) {
    std::vector<std::string_view> units;
    const bool windows = windowsEscapes();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        if (windows && text[i] == '<') {
            n = std::min<std::size_t>(4, text.size() - i);
        } else if (!windows && text[i] == '\\' && i + 1 < text.size()) {
            n = text[i + 1] == 'x' ? std::min<std::size_t>(4, text.size() - i) : 2;
        } else {
            (void)decode(text, i, n);
        }
        units.push_back(text.substr(i, n));
        i += n;
    }
    return units;
}

// The end of `name` that fits in `columns`, after "…" when its start is cut.
std::string nameTail(const std::string& name, std::size_t columns) {
    if (textColumns(name) <= columns) {
        return name;
    }
    if (columns < 2) {  // "…" and a character at least
        return {};
    }
    const std::vector<std::string_view> units = unitsOf(name);
    std::size_t used = 1;
    std::size_t first = units.size();
    while (first > 0) {
        const std::size_t w = textColumns(std::string(units[first - 1]));
        if (used + w > columns) {
            break;
        }
        used += w;
        --first;
    }
    if (first == units.size()) {
        return {};
    }
    std::string tail(kEllipsis);
    for (std::size_t i = first; i < units.size(); ++i) {
        tail += units[i];
    }
    return tail;
}

std::string bar(int percent, std::size_t cells) {
    const auto filled = static_cast<std::size_t>(std::clamp(percent, 0, 100)) * cells / 100;
    return "[" + std::string(filled, '#') + std::string(cells - filled, '-') + "]";
}

std::string join(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            line += (line.empty() ? "" : std::string(kSeparator)) + part;
        }
    }
    return line;
}

}  // namespace

std::size_t textColumns(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        columns += codePointColumns(decode(text, i, n));
        i += n;
    }
    return columns;
}

std::string progressLine(const ProgressFields& f, Language language, std::size_t columns) {
    using I = std::int64_t;
    const auto size = [&](std::int64_t bytes) {
        return formatSize(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)), language);
    };
    // The fields in the order they are dropped, and where each stands.
    enum Field { left, rate, bytes, file, item, pass, percent, count };
    std::string text[count];
    if (f.secondsLeft) {
        text[left] = TranslateText("%1 left", language, {durationText(*f.secondsLeft, language)});
    }
    if (f.bytesPerSecond) {
        text[rate] = TranslateText("%1/s", language, {size(static_cast<I>(*f.bytesPerSecond))});
    }
    if (f.bytesDone) {
        text[bytes] = f.bytesTotal ? TranslateText("%1 of %2", language,
                                                   {size(*f.bytesDone), size(*f.bytesTotal)})
                                   : size(*f.bytesDone);
    }
    if (f.files > 0) {
        text[file] = TranslateText("file %1/%2", language, {f.file, f.files});
    } else if (f.file > 0) {
        text[file] = TranslateText("file %1", language, {f.file});
    }
    if (f.items > 0) {
        text[item] = TranslateText("item %1/%2", language,
                                   {static_cast<I>(f.item), static_cast<I>(f.items)});
    }
    // One pass of one says nothing.
    if (f.pass > 0 && f.passes > 1) {
        text[pass] = TranslateText("pass %1/%2", language, {I{f.pass}, I{f.passes}});
    }
    if (f.percent) {
        text[percent] = std::to_string(std::clamp(*f.percent, 0, 100)) + "%";
    }
    const auto compose = [&](const std::string& name, const std::string& barText, int dropped) {
        std::string kept[count];
        for (int i = dropped; i < count; ++i) {
            kept[i] = text[i];
        }
        // The bar stands next to its percentage.
        const std::string barred = barText.empty()         ? kept[percent]
                                   : kept[percent].empty() ? barText
                                                           : barText + " " + kept[percent];
        return join({name, kept[item], kept[file], kept[pass], barred, kept[bytes], kept[rate],
                     kept[left]});
    };
    const auto fits = [&](const std::string& line) { return textColumns(line) <= columns; };

    const std::string& name = f.name;
    const bool hasBar = f.percent.has_value();
    // Everything, with the name cut as far as it may be and the bar shrunk.
    for (std::size_t cells = kBarCells; hasBar && cells >= kFewestBarCells; --cells) {
        const std::string barText = bar(*f.percent, cells);
        const std::size_t rest = textColumns(compose("", barText, 0)) + kSeparator.size();
        if (cells == kBarCells && !name.empty() && columns >= rest) {
            const std::string shown = nameTail(name, columns - rest);
            if (!shown.empty() && (shown == name || textColumns(shown) >= kFewestNameColumns)) {
                return compose(shown, barText, 0);
            }
        }
        const std::string shortest = nameTail(name, kFewestNameColumns);
        if (!name.empty() && fits(compose(shortest, barText, 0))) {
            return compose(shortest, barText, 0);
        }
    }
    // Without the bar: the name takes what room there is.
    {
        const std::string none = compose("", "", 0);
        const std::size_t rest = textColumns(none) + (none.empty() ? 0 : kSeparator.size());
        if (!name.empty() && columns >= rest) {
            const std::string shown = nameTail(name, columns - rest);
            if (!shown.empty() && (shown == name || textColumns(shown) >= kFewestNameColumns)) {
                return compose(shown, "", 0);
            }
        }
    }
    // Without the name, then without the fields one by one.
    for (int dropped = 0; dropped < count; ++dropped) {
        if (const std::string line = compose("", "", dropped); fits(line)) {
            return line;
        }
    }
    return {};
}

class TerminalView;

// The one terminal line. Several windows can be alive at once (a free-space
// wipe keeps a hidden window for each overwrite it runs): the line shows the
// newest window that is shown, and Ctrl-C presses that window's button.
struct TerminalFrontEnd::Line {
    platform::Stream stream = platform::Stream::error;
    platform::Os* os = nullptr;
    bool show = true;
    bool drawn = false;
    std::vector<TerminalView*> views;  // alive, oldest first
    std::chrono::steady_clock::time_point lastDraw{};

    // A run followed: the whole run's state comes from it.
    std::unique_ptr<RunProgress> run;
    std::unique_ptr<FollowRun> follow;
    std::int64_t lastFile = 0;

    // A free-space wipe followed: the fill files it overwrote and what it
    // wrote into them.
    struct FreeSpace {
        std::string volume;
        WorkEstimate estimate;
        std::string fileName;
        std::int64_t file = 0;
        std::int32_t pass = 0;
        std::int32_t passes = 0;
        std::int64_t writtenBefore = 0;
        std::int64_t written = 0;  // of the file at work
        // The shredder's handlers before, given back at the end.
        TItemProgressEvent itemProgress;
        TNotifyStartingFileOverwritePass passStarting;
    };
    std::optional<FreeSpace> freeSpace;

    TerminalView* active() const;
    ProgressFields fields() const;
    void draw(bool force);

    // A progress line that cannot be written is not worth stopping for.
    void write(const std::string& s) const { (void)os->writeAll(stream, s); }

    void clear() {
        if (drawn) {
            write("\r\033[K");
            drawn = false;
        }
    }
};

class TerminalView : public ProgressView {
public:
    explicit TerminalView(std::shared_ptr<TerminalFrontEnd::Line> line) : line_(std::move(line)) {
        line_->views.push_back(this);
    }
    ~TerminalView() override {
        auto& v = line_->views;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    void setCancelHandler(std::function<void()> onCancel) override { cancel = std::move(onCancel); }
    void setCaption(const std::string& text) override {
        const std::string escaped = visibleText(text);
        if (escaped != caption) {
            caption = escaped;
            redraw(true);
        }
    }
    void setBar(int, int, int position) override { percent = position; }
    void setTimeRemainingVisible(bool) override {}
    void setTimeRemainingText(const std::string&) override {}
    void setStatusPanelVisible(bool) override {}
    void setStatusText(const std::string&) override {}
    void setDetailText(const std::string&) override {}
    void setCancelEnabled(bool) override {}
    void show() override {
        shown = true;
        redraw(true);
    }
    void repaint() override { redraw(false); }

    std::function<void()> cancel;
    std::string caption;
    int percent = 0;
    bool shown = false;

private:
    void redraw(bool force) {
        if (line_->active() == this) {
            line_->draw(force);
        }
    }

    std::shared_ptr<TerminalFrontEnd::Line> line_;
};

TerminalView* TerminalFrontEnd::Line::active() const {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if ((*it)->shown) {
            return *it;
        }
    }
    return views.empty() ? nullptr : views.back();
}

ProgressFields TerminalFrontEnd::Line::fields() const {
    ProgressFields f;
    const TerminalView* view = active();
    if (run) {
        const RunState s = run->state();
        f.name = visibleText(s.name);
        f.item = s.item;
        f.items = s.items;
        f.file = s.file;
        f.files = s.files;
        f.pass = s.pass;
        f.passes = s.passes;
        if (s.bytesTotal > 0) {
            __extension__ using Wide = __int128;
            f.percent = static_cast<int>(static_cast<Wide>(s.bytesDone) * 100 / s.bytesTotal);
        }
        f.bytesDone = s.bytesDone;
        f.bytesTotal = s.bytesTotal;
        f.bytesPerSecond = s.bytesPerSecond;
        if (s.bytesDone < s.bytesTotal) {
            f.secondsLeft = s.secondsLeft;
        }
    } else if (freeSpace) {
        // How much of the free space the fill files have taken, from the
        // wipe's own window; the bytes are those written, over every pass.
        f.name = visibleText(freeSpace->volume);
        f.file = freeSpace->file;
        f.pass = freeSpace->pass;
        f.passes = freeSpace->passes;
        if (view != nullptr) {
            f.percent = view->percent;
        }
        if (freeSpace->file > 0) {
            const std::int64_t written = freeSpace->writtenBefore + freeSpace->written;
            f.bytesDone = written;
            const auto now =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch());
            f.bytesPerSecond = freeSpace->estimate.rate(now.count(), written);
        }
    } else if (view != nullptr) {
        f.name = view->caption;
        f.percent = view->percent;
    }
    return f;
}

void TerminalFrontEnd::Line::draw(bool force) {
    const TerminalView* view = active();
    if (!show || (!run && (view == nullptr || !view->shown))) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Ten frames a second are enough for a person and cost nothing.
    if (!force && drawn && now - lastDraw < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw = now;
    // Read at every frame: the terminal may have been resized. The last
    // column stays empty, or some terminals would wrap the line.
    const auto columns = os->terminalColumns(stream);
    const std::size_t width = (columns && *columns > 0) ? *columns - 1u : 79u;
    write("\r\033[K" +
          progressLine(fields(), currentLanguage().value_or(Language::english), width));
    drawn = true;
}

TerminalFrontEnd::TerminalFrontEnd(platform::Stream stream, bool showProgress, platform::Os& os)
    : line_(std::make_shared<Line>()), interrupts_(os.countInterrupts()) {
    line_->stream = stream;
    line_->os = &os;
    line_->show = showProgress;
    registerFrontEnd(this);
}

TerminalFrontEnd::~TerminalFrontEnd() {
    registerFrontEnd(nullptr);
    line_->follow.reset();
    if (followed_ != nullptr && line_->freeSpace) {
        followed_->OnItemProgress = line_->freeSpace->itemProgress;
        followed_->OnStartingFileOverwritePass = line_->freeSpace->passStarting;
    }
    clearLine();
}

void TerminalFrontEnd::followRun(const std::vector<std::string>& items, TShredder& shredder) {
    if (!line_->show) {
        return;  // nothing to measure the items for
    }
    followed_ = &shredder;
    Line& line = *line_;
    line.run = std::make_unique<RunProgress>(items, shredder);
    line.follow = std::make_unique<FollowRun>(shredder, *line.run, [&line](bool newPass) {
        // A new pass or file is drawn at once; the bytes within one wait
        // for the next frame.
        const RunState s = line.run->state();
        const bool newFile = s.file != line.lastFile;
        line.lastFile = s.file;
        line.draw(newPass || newFile);
    });
}

void TerminalFrontEnd::startItem(std::size_t index) {
    if (line_->run) {
        line_->run->startItem(index);
        line_->lastFile = 0;
        line_->draw(true);
    }
}

void TerminalFrontEnd::followFreeSpace(const std::string& volume, TShredder& shredder) {
    if (!line_->show) {
        return;
    }
    followed_ = &shredder;
    Line& line = *line_;
    line.freeSpace.emplace();
    line.freeSpace->volume = volume;
    line.freeSpace->itemProgress = shredder.OnItemProgress;
    line.freeSpace->passStarting = shredder.OnStartingFileOverwritePass;
    shredder.OnStartingFileOverwritePass = [&line](TShredder&, const std::string& name,
                                                   std::int32_t pass, std::int32_t passes) {
        Line::FreeSpace& w = *line.freeSpace;
        if (!w.estimate.started()) {
            w.estimate.start(
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count());
        }
        // Each fill file's first pass starts once.
        if (pass == 1 || name != w.fileName) {
            ++w.file;
            w.fileName = name;
        }
        w.pass = pass;
        w.passes = passes;
        line.draw(true);
    };
    shredder.OnItemProgress = [&line](TShredder&, const ItemProgress& progress) {
        // A fill file's work only grows over its passes: less is the next
        // file's start, told before its first pass.
        Line::FreeSpace& w = *line.freeSpace;
        const std::int64_t done = std::max<std::int64_t>(progress.workDone, 0);
        if (done < w.written) {
            w.writtenBefore += w.written;
        }
        w.written = done;
        line.draw(false);
    };
}

void TerminalFrontEnd::processMessages() {
    // Ctrl-C presses the cancel button of the window at work; one pressed
    // while no window is open waits for the next.
    TerminalView* view = line_->active();
    if (handledInterrupts_ < interrupts_->count() && view != nullptr && view->cancel) {
        handledInterrupts_ = interrupts_->count();
        view->cancel();
    }
}

std::unique_ptr<ProgressView> TerminalFrontEnd::createProgressView() {
    return std::make_unique<TerminalView>(line_);
}

bool TerminalFrontEnd::stopRequested() const {
    return interrupts_->count() >= 2;
}

void TerminalFrontEnd::clearLine() {
    line_->clear();
}

}  // namespace nirvok::cli
