// The text a truncating label draws, independent of any toolkit.
#pragma once

#include <functional>
#include <string>

namespace nirvok {

// The caption shortened with "..." so that `measure` of it is at most
// `width`: the caption loses one character at a time from its end, then the
// dots themselves go one by one. An empty caption is returned unmeasured; a
// caption exactly as wide as the label fits. Characters are UTF-8 code
// points, never cut in the middle.
std::string truncateLabelText(const std::string& caption, int width,
                              const std::function<int(const std::string&)>& measure);

}  // namespace nirvok
