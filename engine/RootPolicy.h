// The one rule on the root of the whole system and on "." and "..": no front
// end lists them for a run and the engine never shreds them, as rm refuses
// them. Every place that refuses them asks this, so that they cannot drift
// apart.
#pragma once

#include <string>

#include "sys/platform/Platform.h"

namespace nirvok {

enum class RootRefusal {
    none,
    rootFolder,  // the root of the whole system
    dotName,     // the last component is "." or "..": the folder one works in, or the one above
};

// Why `item` is refused: rootFolder for the root of the whole system however
// it is written ("/", "//", "/.", "/bin/..", a link to "/" followed by "/.",
// a folder mounted from it), else dotName for an item whose last component
// is "." or "..", else none (also when the item cannot be looked up: the
// run then fails on it with the system's reason).
// `opened` is the identity of the folder the caller has already opened for
// `item`: it is judged instead of looking the path up again, so that a
// folder swapped onto the path meanwhile cannot pass.
RootRefusal rootRefusalOf(const std::string& item, const platform::FileId* opened = nullptr);

// The refusal in the engine's words ("refusing to shred the root folder"),
// which TranslateText gives in the user's language; "" for none.
const char* rootRefusalText(RootRefusal refusal);

}  // namespace nirvok
