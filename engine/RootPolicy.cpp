#include "engine/RootPolicy.h"

#include <algorithm>

#include "sys/platform/Path.h"

namespace nirvok {

namespace pf = platform;

namespace {

bool onlySeparators(const std::string& item) {
    return !item.empty() && std::all_of(item.begin(), item.end(), pf::isPathSeparator);
}

}  // namespace

RootRefusal rootRefusal(const std::string& item, const RootFacts& facts) {
    if (onlySeparators(item) || (facts.resolved && pf::isRootPath(*facts.resolved)) ||
        facts.systemRootIdentity == true) {
        return RootRefusal::rootFolder;
    }
    const std::string last = pf::namePart(pf::trimTrailingSeparators(item));
    return last == "." || last == ".." ? RootRefusal::dotName : RootRefusal::none;
}

RootRefusal rootRefusalOf(pf::Os& os, const std::string& item) {
    // Only separators: the root, with nothing to look up.
    if (onlySeparators(item)) {
        return RootRefusal::rootFolder;
    }
    RootFacts facts;
    if (const auto resolved = os.resolveItemPath(item)) {
        facts.resolved = *resolved;
        // The same folder by another path, mounted from it.
        const auto info = os.entryInfo(*resolved);
        facts.systemRootIdentity = info && info->type == pf::EntryType::directory && os.isSystemRoot(info->id);
    }
    return rootRefusal(item, facts);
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
