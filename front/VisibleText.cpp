#include "front/VisibleText.h"

#include "sys/platform/Path.h"

namespace nirvok {

namespace {

// Length of the valid UTF-8 sequence at the start of `s` for a printable
// character, or 0: C1 controls are not, and neither are the marks that
// reorder or break text (U+2028, U+2029, U+202A-U+202E, U+2066-U+2069).
std::size_t printableUtf8(std::string_view s) {
    const auto u = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = u(0);
    const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || c > 0xF4 || s.size() < n) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((u(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Overlong forms, surrogates, values past U+10FFFF and C1 controls.
    if ((n == 3 && c == 0xE0 && u(1) < 0xA0) || (n == 3 && c == 0xED && u(1) >= 0xA0) ||
        (n == 4 && c == 0xF0 && u(1) < 0x90) || (n == 4 && c == 0xF4 && u(1) >= 0x90) ||
        (n == 2 && c == 0xC2 && u(1) < 0xA0)) {
        return 0;
    }
    if (n == 3 && c == 0xE2 &&
        ((u(1) == 0x80 && (u(2) == 0xA8 || u(2) == 0xA9 || (u(2) >= 0xAA && u(2) <= 0xAE))) ||
         (u(1) == 0x81 && u(2) >= 0xA6 && u(2) <= 0xA9))) {
        return 0;
    }
    return n;
}

}  // namespace

bool windowsEscapes() { return platform::kPathSeparator == '\\'; }

// Control characters and bytes that are no UTF-8 in a name would let it
// forge lines or drive the terminal: they are shown escaped, as \n or \xHH.
// A backslash is escaped too, as \\, or a name holding a backslash and "n"
// would print as one holding a line break.
std::string visibleText(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    if (windowsEscapes()) {
        // Windows separates a path's names with '\', which no name holds,
        // and no name holds '<' either: an escape is written <HH>, and a
        // path shows as the user wrote it.
        for (std::size_t i = 0; i < text.size();) {
            const auto u = static_cast<unsigned char>(text[i]);
            if (u >= 0x20 && u < 0x7f && text[i] != '<') {
                out += text[i++];
            } else if (const std::size_t n = u >= 0x80 ? printableUtf8(text.substr(i)) : 0; n > 0) {
                out.append(text, i, n);
                i += n;
            } else {
                out += '<';
                out += digits[u >> 4];
                out += digits[u & 0x0f];
                out += '>';
                ++i;
            }
        }
        return out;
    }
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (text[i] == '\\') {
            out += "\\\\";
            ++i;
        } else if (u >= 0x20 && u < 0x7f) {
            out += text[i++];
        } else if (const std::size_t n = u >= 0x80 ? printableUtf8(text.substr(i)) : 0; n > 0) {
            out.append(text, i, n);
            i += n;
        } else if (text[i] == '\n') {
            out += "\\n";
            ++i;
        } else {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 0x0f];
            ++i;
        }
    }
    return out;
}

}  // namespace nirvok
