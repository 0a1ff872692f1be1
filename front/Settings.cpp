/*
 * Decides what the stored settings mean at a start, while the file access itself goes through a
 * SettingsFiles object. readChoice takes the stored line, has integerIn parse it, and on failure
 * quotes a shortened start of it made printable by visibleText. placeWindow works on the window's
 * outer rectangle, tests it against each screen, and falls back to centring on the primary one. No
 * function here keeps state between calls.
 */
#include "front/Settings.h"

#include <charconv>
#include <algorithm>
#include <cstdint>

#include "front/Algorithms.h"
#include "front/VisibleText.h"

namespace nirvok {

namespace {

// The first `count` characters of UTF-8 text, counted as the windows count
// them (a character beyond the basic plane takes two), and whether there
// was more.
std::string firstCharacters(const std::string& text, std::size_t count, bool& more) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length; the bytes after it are not checked here. A
        // four-byte character counts as two, so with 39 of 40 units used it is left out whole
        // rather than split.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = length == 4 ? 2 : 1;
        if (units + width > count) {
            break;
        }
        units += width;
        i = std::min(text.size(), i + length);
    }
    more = i < text.size();
    return text.substr(0, i);
}

// Bounds of a rectangle's last pixel, as the toolkit counts them.
int rightOf(const ScreenRect& r) { return r.left + r.width - 1; }
int bottomOf(const ScreenRect& r) { return r.top + r.height - 1; }

}  // namespace

std::optional<int> integerIn(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // from_chars takes a minus but no plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        // "+7" becomes "7", while "+-7" keeps its plus and is refused below instead of being read
        // as -7.
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must end at the end of the text: "3x" stops at the x and gives nothing, as does a
    // number too large for int.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool ScreenRect::contains(const ScreenRect& other) const {
    // An empty rectangle's last pixel comes before its first (left 0, width 0 gives -1), so the
    // edge comparisons alone could count it as inside.
    if (width <= 0 || height <= 0 || other.width <= 0 || other.height <= 0) {
        return false;
    }
    return other.left >= left && rightOf(other) <= rightOf(*this) && other.top >= top &&
           bottomOf(other) <= bottomOf(*this);
}

SettingsPlace settingsPlace(bool markedPortable, bool programFolderWritable) {
    return markedPortable && programFolderWritable ? SettingsPlace::besideProgram
                                                   : SettingsPlace::userConfig;
}

StoredChoice readChoice(SettingsFiles& files) {
    std::string error;
    const std::optional<std::string> line = files.readChoiceLine(error);
    // A missing line means two things: with an error text the file could not be read, without one
    // nothing was stored yet.
    if (!line && !error.empty()) {
        return {StoredChoice::Problem::unreadable, 0, error};
    }
    if (!line) {
        return {StoredChoice::Problem::none, kDefaultAlgorithm, {}};
    }
    if (const auto value = integerIn(*line)) {
        return {StoredChoice::Problem::none, *value, {}};
    }
    // A file of anything at all is quoted by its start only.
    constexpr std::size_t kQuoted = 40;
    bool more = false;
    const std::string start = firstCharacters(*line, kQuoted, more);
    return {StoredChoice::Problem::notInteger, 0, visibleText(start) + (more ? "…" : "")};
}

void writeChoice(SettingsFiles& files, int value) {
    files.writeChoice(value == 0 ? std::string("\r\n") : std::to_string(value) + "\r\n");
}

std::optional<std::pair<int, int>> placeWindow(std::pair<int, int> saved, int width, int height,
                                               const FrameMargins& frame, const std::vector<ScreenRect>& screens,
                                               const std::optional<ScreenRect>& primary) {
    // `saved` is the inside's corner, so the frame is taken off to get the outer one: saved (100,
    // 100), size 800 x 600 and a frame of 4, 30, 4, 4 give left 96, top 70, 808 x 634.
    const ScreenRect wanted{saved.first - frame.left, saved.second - frame.top, width + frame.left + frame.right,
                            height + frame.top + frame.bottom};
    for (const ScreenRect& screen : screens) {
        // Each screen is tested alone, so a window spanning two of them fits neither and is
        // centred anew.
        if (screen.contains(wanted)) {
            return saved;
        }
    }
    if (!primary) {
        return std::nullopt;
    }
    // The middle pixel of each, as the toolkit finds it (halves rounded
    // towards zero).
    const auto middle = [](int first, int last) {
        // Summed in 64 bits, because two large int coordinates could overflow an int.
        return static_cast<int>((static_cast<std::int64_t>(first) + last) / 2);
    };
    // On a 1920 pixel wide screen at 0, an 808 wide window gets 959 - 403 = 556. One 2000 wide
    // would get 959 - 999 = -40, which max lifts to 0.
    const int left = std::max(primary->left, middle(primary->left, rightOf(*primary)) - middle(0, wanted.width - 1));
    const int top = std::max(primary->top, middle(primary->top, bottomOf(*primary)) - middle(0, wanted.height - 1));
    return std::pair{left + frame.left, top + frame.top};
}

}  // namespace nirvok
