#include "front/ListFile.h"

#include <cerrno>
#include <cstdio>

namespace nirvok {

std::vector<std::string> SplitListLines(std::string_view text) {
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

std::optional<std::vector<std::string>> ReadListFile(const std::string& path,
                                                     std::error_code& error) {
    error.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = std::error_code(errno, std::system_category());
        return std::nullopt;
    }
    std::string text;
    char buf[1 << 14];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        error = std::error_code(err, std::system_category());
        return std::nullopt;
    }
    return SplitListLines(text);
}

}  // namespace nirvok
