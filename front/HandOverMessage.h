// What a second start (or a file manager's) hands over to the window that is
// open already, through the channel of the desktop program: the paths as
// bytes, each ended by a NUL, which no path holds, and then one more NUL (an
// empty path, which names nothing) that ends the hand-over. The window
// answers kHandOverTaken once it has the whole of it, so that the start
// knows its paths were listed and need no window of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nirvok {

inline constexpr char kHandOverTaken = '\x06';

// The hand-over of `paths`, each as its exact bytes; empty ones are left out.
std::string packHandOver(const std::vector<std::string>& paths);

// The paths of a hand-over once its end has arrived; none while it has not
// (a start that gave up before the end hands nothing over). None of the
// paths is a hand-over that only brings the window forward.
std::optional<std::vector<std::string>> unpackHandOver(std::string_view data);

}  // namespace nirvok
