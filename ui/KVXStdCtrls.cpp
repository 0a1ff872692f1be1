#include "ui/KVXStdCtrls.h"

namespace nirvok {

namespace {

void dropLastCharacter(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) {
            return;  // the lead byte of the character, or a one-byte one
        }
    }
}

}  // namespace

std::string truncateLabelText(const std::string& caption, int width,
                              const std::function<int(const std::string&)>& measure) {
    if (caption.empty() || measure(caption) <= width) {
        return caption;
    }
    std::string base = caption;
    std::string candidate = base + "...";
    while (!candidate.empty() && measure(candidate) > width) {
        if (base.empty()) {
            dropLastCharacter(candidate);
        } else {
            dropLastCharacter(base);
            candidate = base + "...";
        }
    }
    return candidate;
}

}  // namespace nirvok
