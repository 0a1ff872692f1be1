// The translation hook every built-in text of the engine and the progress
// window passes through before it is shown.
#pragma once

#include <string>
#include <string_view>

namespace nirvok {

// Returns the text unchanged: the program shows its built-in texts as they
// are. Kept as the single place where a translation would plug in.
std::string TranslateText(std::string_view text);

}  // namespace nirvok
