#include "front/ListFile.h"

#include <cstdlib>
#include <cwchar>

namespace nirvok {

std::vector<std::string> splitListLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

namespace {

// True when `line` is text in the locale's encoding; any bytes are, where
// that encoding is a single-byte one.
bool isLocaleText(std::string_view line) {
    if (MB_CUR_MAX == 1) {
        return true;
    }
    std::mbstate_t state{};
    for (std::size_t i = 0; i < line.size();) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, line.data() + i, line.size() - i, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> ReadListFile(const std::string& path,
                                                     ListProblem& problem, platform::Os& os) {
    problem = {};
    auto read = os.readWholeFile(path, kMaxListBytes);
    if (read.error() == std::errc::file_too_large) {
        problem.kind = ListProblem::Kind::tooLarge;
        return std::nullopt;
    }
    if (!read) {
        problem = {ListProblem::Kind::unreadable, 0, read.error()};
        return std::nullopt;
    }
    std::string text = std::move(read).value();
    // A UTF-8 byte-order mark is no part of the first path.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    const std::vector<std::string> lines = splitListLines(text);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto kind = line.find('\0') != std::string::npos ? ListProblem::Kind::nulByte
                          : line.size() >= 4096                  ? ListProblem::Kind::lineTooLong
                          : !isLocaleText(line)                  ? ListProblem::Kind::notText
                                                                 : ListProblem::Kind::none;
        if (kind != ListProblem::Kind::none) {
            problem = {kind, i + 1, {}};
            return std::nullopt;
        }
        // A blank line names nothing: it separates, and is no item.
        if (!line.empty()) {
            items.push_back(line);
        }
    }
    return items;
}

std::string describeListProblem(const ListProblem& problem, Language language) {
    const bool ru = language == Language::russian;
    const std::string line = std::to_string(problem.line);
    switch (problem.kind) {
        case ListProblem::Kind::none: return {};
        case ListProblem::Kind::unreadable: return problem.error.message();
        case ListProblem::Kind::tooLarge:
            return ru ? "список больше 64 МиБ" : "the list is larger than 64 MiB";
        case ListProblem::Kind::nulByte:
            return ru ? "строка " + line + " содержит нулевой байт (список в UTF-16 или двоичный?)"
                      : "line " + line + " holds a NUL byte (a UTF-16 or binary list?)";
        case ListProblem::Kind::notText:
            return ru ? "строка " + line + " не является текстом в кодировке системы"
                      : "line " + line + " is not text in this system's encoding";
        case ListProblem::Kind::lineTooLong:
            return ru ? "строка " + line + " длиннее, чем может быть путь"
                      : "line " + line + " is longer than a path can be";
    }
    return {};
}

}  // namespace nirvok
