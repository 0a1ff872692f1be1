#include "front/ListFile.h"

#include "sys/KVXi18n.h"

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

std::vector<std::string> splitNulList(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t nul = text.find('\0'); nul != std::string_view::npos;
         nul = text.find('\0', start)) {
        names.emplace_back(text.substr(start, nul - start));
        start = nul + 1;
    }
    if (start < text.size()) {
        names.emplace_back(text.substr(start));
    }
    return names;
}

std::optional<std::vector<std::string>> ReadListFile(const std::string& path,
                                                     ListProblem& problem, platform::Os& os) {
    return ReadListFile(path, problem, ListSeparator::lineBreak, os);
}

namespace {

// The names of a list whose content `read` answered.
std::optional<std::vector<std::string>> parseList(platform::Result<std::string> read, ListProblem& problem,
                                                  ListSeparator separator, platform::Os& os) {
    problem = {};
    problem.separator = separator;
    if (read.error() == std::errc::file_too_large) {
        problem.kind = ListProblem::Kind::tooLarge;
        return std::nullopt;
    }
    if (!read) {
        problem.kind = ListProblem::Kind::unreadable;
        problem.error = read.error();
        return std::nullopt;
    }
    const bool nul = separator == ListSeparator::nul;
    // A text someone wrote may be in another encoding than the system's
    // names (UTF-16 on Windows): the layer converts it.
    std::string text = nul ? std::move(read).value() : os.textFileContent(std::move(read).value());
    // A UTF-8 byte-order mark is no part of the first path of a text file;
    // a NUL-separated list is written by a program, which adds none.
    if (!nul && text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    // A NUL-separated list comes from a program that lists names as the
    // file system holds them (find -print0), any bytes but NUL and '/'
    // among them: such a name is taken as it is, as on the command line. A
    // list of lines is a text someone wrote, and bytes that are no text
    // there mean it is not a list at all.
    const std::vector<std::string> lines = nul ? splitNulList(text) : splitListLines(text);
    std::vector<std::string> items;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto kind = nul && line.empty()                    ? ListProblem::Kind::emptyEntry
                          : line.find('\0') != std::string::npos ? ListProblem::Kind::nulByte
                          : line.size() >= 4096                  ? ListProblem::Kind::lineTooLong
                          : !nul && !os.isNameText(line)          ? ListProblem::Kind::notText
                                                                 : ListProblem::Kind::none;
        if (kind != ListProblem::Kind::none) {
            problem.kind = kind;
            problem.line = i + 1;
            return std::nullopt;
        }
        // A blank line names nothing: it separates, and is no item.
        if (!line.empty()) {
            items.push_back(line);
        }
    }
    return items;
}

}  // namespace

std::optional<std::vector<std::string>> ReadListFile(const std::string& path, ListProblem& problem,
                                                     ListSeparator separator, platform::Os& os) {
    return parseList(os.readWholeFile(path, kMaxListBytes), problem, separator, os);
}

std::optional<std::vector<std::string>> ReadStandardInputList(ListProblem& problem, ListSeparator separator,
                                                              platform::Os& os) {
    return parseList(os.readStandardInput(kMaxListBytes), problem, separator, os);
}

std::string describeListProblem(const ListProblem& problem, Language language) {
    const bool entry = problem.separator == ListSeparator::nul;
    const std::vector<ParamValue> at{static_cast<std::int64_t>(problem.line)};
    switch (problem.kind) {
        case ListProblem::Kind::none: return {};
        case ListProblem::Kind::unreadable: return problem.error.message();
        case ListProblem::Kind::tooLarge:
            return TranslateText("the list is larger than 64 MiB", language);
        case ListProblem::Kind::nulByte:
            return TranslateText("line %1 holds a NUL byte (a UTF-16 or binary list?)", language,
                                 at);
        case ListProblem::Kind::notText:
            return TranslateText("line %1 is not text in this system's encoding", language, at);
        case ListProblem::Kind::lineTooLong:
            return TranslateText(entry ? "entry %1 is longer than a path can be"
                                       : "line %1 is longer than a path can be",
                                 language, at);
        case ListProblem::Kind::emptyEntry:
            return TranslateText("entry %1 is empty: an empty name names nothing", language, at);
    }
    return {};
}

}  // namespace nirvok
