#include "sys/KVXi18n.h"

namespace nirvok {

std::string TranslateText(std::string_view text) { return std::string(text); }

}  // namespace nirvok
