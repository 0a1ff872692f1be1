// Reading a list file: one full path per line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace nirvok {

// Splits text into lines that end at CR, at LF or at CR LF. A break after
// the last line adds no item; an empty line is an empty item. Bytes are
// kept as they are (paths are never decoded).
std::vector<std::string> SplitListLines(std::string_view text);

// The lines of the list file at `path`; on failure none, with the reason in
// `error`.
std::optional<std::vector<std::string>> ReadListFile(const std::string& path,
                                                     std::error_code& error);

}  // namespace nirvok
