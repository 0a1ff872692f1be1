// The languages the program speaks: the command line's and the windows'.
#pragma once

namespace nirvok {

enum class TLanguage { english, russian };

}  // namespace nirvok
