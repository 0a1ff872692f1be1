// The one rule on the root of the whole system and on "." and "..": no front
// end lists them for a run and the engine never shreds them, as rm refuses
// them. Every place that refuses them asks this, so that they cannot drift
// apart.
#pragma once

#include <optional>
#include <string>

#include "sys/platform/Os.h"

namespace nirvok {

enum class RootRefusal {
    none,
    rootFolder,  // the root of the whole system
    dotName,     // the last component is "." or "..": the folder one works in, or the one above
};

// What a caller knows of an item when it asks: each part is left out when
// it was not looked up, so that the rule itself looks up nothing twice.
struct RootFacts {
    std::optional<std::string> resolved;     // its canonical path (Os::resolveItemPath)
    std::optional<bool> systemRootIdentity;  // the folder it names is the system root by identity
};

// The rule: rootFolder for the root of the whole system however it is
// written (only separators, a canonical path "/", or the root's identity
// under another path: a folder mounted from it), else dotName for an item
// whose last component is "." or "..", else none.
RootRefusal rootRefusal(const std::string& item, const RootFacts& facts);

// The rule on the facts looked up through `os`: the canonical path, and for
// a folder whether it is the system root by identity. What a front end asks
// before a run. An item that cannot be looked up is judged by its text
// alone (the run then fails on it with the system's reason).
RootRefusal rootRefusalOf(platform::Os& os, const std::string& item);

// The refusal in the engine's words ("refusing to shred the root folder"),
// which TranslateText gives in the user's language; "" for none.
const char* rootRefusalText(RootRefusal refusal);

}  // namespace nirvok
