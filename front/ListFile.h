// Reading a list file: one full path per line, or names separated by NUL
// bytes (as find -print0 writes them).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "front/Language.h"
#include "sys/platform/Os.h"

namespace nirvok {

// Splits text into lines that end at CR, at LF or at CR LF. A break after
// the last line adds no item; an empty line is an empty item. Bytes are
// kept as they are (paths are never decoded).
std::vector<std::string> splitListLines(std::string_view text);

// Splits text into the names a NUL byte ends. A NUL after the last name adds
// no item; two NULs in a row make an empty item; a line break is part of a
// name.
std::vector<std::string> splitNulList(std::string_view text);

// How the names of a list are separated.
enum class ListSeparator { lineBreak, nul };

// Why a list file was refused as a whole, before any item of it was used.
struct ListProblem {
    enum class Kind {
        none,
        unreadable,   // `error` says why
        tooLarge,     // more than kMaxListBytes
        nulByte,      // a NUL byte on `line` (a UTF-16 or binary list)
        notText,      // `line` is not text in the encoding of the system's names
        lineTooLong,  // `line` is longer than a path can be
        emptyEntry,   // entry `line` of a NUL-separated list is empty
    };
    Kind kind = Kind::none;
    std::size_t line = 0;  // from 1; the entry of a NUL-separated list
    std::error_code error;
    ListSeparator separator = ListSeparator::lineBreak;
};

// The largest list file read.
inline constexpr std::size_t kMaxListBytes = std::size_t{64} << 20;

// The paths of the list file at `path`: its lines, less the empty ones,
// which name nothing (the line numbers of a problem still count them). A
// list that is too large, or any of whose lines holds a NUL byte, is no
// text in the encoding of the system's names (Os::isNameText: the locale's
// on Linux, UTF-8 on Windows, where a list written as UTF-16 is converted
// first) or is longer than a path can be, is refused whole: no item of it
// could be trusted to name what the user meant. A NUL-separated list
// (`separator` nul) is refused as well for an empty entry, a slip as an
// empty PATH is. On failure answers none, with the reason in `problem`.
// Read through `os`.
std::optional<std::vector<std::string>> ReadListFile(const std::string& path, ListProblem& problem,
                                                     platform::Os& os = platform::Os::defaultOs());
std::optional<std::vector<std::string>> ReadListFile(const std::string& path, ListProblem& problem,
                                                     ListSeparator separator,
                                                     platform::Os& os = platform::Os::defaultOs());

// The same for the list on the standard input ("-l -"), read to its end.
std::optional<std::vector<std::string>> ReadStandardInputList(ListProblem& problem, ListSeparator separator,
                                                              platform::Os& os = platform::Os::defaultOs());

// The reason of a refused list, as a clause for a message.
std::string describeListProblem(const ListProblem& problem, Language language);

}  // namespace nirvok
