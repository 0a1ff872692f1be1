// Text as it may be shown to a person, on a terminal or in a window.
#pragma once

#include <string>
#include <string_view>

namespace nirvok {

// `text` (a path, say) with control characters, bytes that are no UTF-8 and
// the marks that reorder or break text shown as escapes (\n, \xHH), and a
// backslash as \\, so that a name can neither forge lines, drive a terminal
// nor hide what it is, and two names never print alike.
// On Windows, where '\' separates names and no name holds '<', a path is
// shown as written and an escape is <HH>.
std::string visibleText(std::string_view text);

// Whether visibleText writes the escapes of Windows (<HH>) rather than
// backslash escapes.
bool windowsEscapes();

}  // namespace nirvok
