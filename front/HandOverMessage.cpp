/*
 * Joins paths into one NUL-delimited string and splits it again; unpacking keeps no state, so each
 * call needs the data from its first byte.
 */
#include "front/HandOverMessage.h"

namespace nirvok {

std::string packHandOver(const std::vector<std::string>& paths) {
    std::string data;
    for (const std::string& path : paths) {
        if (!path.empty()) {
            data += path;
            data += '\0';
        }
    }
    data += '\0';
    return data;
}

std::optional<std::vector<std::string>> unpackHandOver(std::string_view data) {
    std::vector<std::string> paths;
    while (true) {
        const std::size_t end = data.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;  // more is to come
        }
        // Whatever follows the closing NUL is ignored.
        if (end == 0) {
            return paths;
        }
        paths.emplace_back(data.substr(0, end));
        // The NUL goes too: left in front, it would read as the end of the list.
        data.remove_prefix(end + 1);
    }
}

}  // namespace nirvok
