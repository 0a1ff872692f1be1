#include "engine/RootPolicy.h"

namespace nirvok {

namespace pf = platform;

RootRefusal rootRefusalOf(const std::string& item, const pf::FileId* opened) {
    // Only separators: the root, whether or not the lookup below succeeds.
    if (!item.empty() && item.find_first_not_of(pf::kPathSeparator) == std::string::npos) {
        return RootRefusal::rootFolder;
    }
    if (opened != nullptr) {
        if (pf::isSystemRoot(*opened)) {
            return RootRefusal::rootFolder;
        }
    } else if (const auto resolved = pf::resolveItemPath(item)) {
        if (*resolved == "/") {
            return RootRefusal::rootFolder;
        }
        // The same folder by another path, mounted from it.
        const auto info = pf::entryInfo(*resolved);
        if (info && info->type == pf::EntryType::directory && pf::isSystemRoot(info->id)) {
            return RootRefusal::rootFolder;
        }
    }
    const std::string last = pf::namePart(pf::trimTrailingSeparators(item));
    return last == "." || last == ".." ? RootRefusal::dotName : RootRefusal::none;
}

const char* rootRefusalText(RootRefusal refusal) {
    switch (refusal) {
        case RootRefusal::rootFolder: return "refusing to shred the root folder";
        case RootRefusal::dotName: return "refusing to shred '.' or '..'";
        case RootRefusal::none: break;
    }
    return "";
}

}  // namespace nirvok
