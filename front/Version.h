// What `--version` prints, the same for both programs.
#pragma once

#include <string>
#include <string_view>

namespace nirvok {

// The GNU form: the program's name with the package and its version, the
// copyright, the licence and the warranty, in the current language.
std::string versionText(std::string_view program);

// The version alone ("1.4.0"), as a report records it.
std::string versionNumber();

}  // namespace nirvok
