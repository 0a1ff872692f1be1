#include "front/HandOverMessage.h"

namespace nirvok {

std::string packHandOver(const std::vector<std::string>& paths) {
    std::string data;
    for (const std::string& path : paths) {
        data += path;
        data += '\0';
    }
    return data;
}

std::vector<std::string> unpackHandOver(std::string_view data) {
    std::vector<std::string> paths;
    while (!data.empty()) {
        const std::size_t end = data.find('\0');
        const std::string_view path = data.substr(0, end);
        if (!path.empty()) {
            paths.emplace_back(path);
        }
        data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
    }
    return paths;
}

}  // namespace nirvok
