// What a second start (or a file manager's) hands over to the window that is
// open already, through the channel of the desktop program: the paths as
// bytes, each ended by a NUL, which no path holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nirvok {

// The hand-over of `paths`, each as its exact bytes.
std::string packHandOver(const std::vector<std::string>& paths);

// The paths of a hand-over as it arrived; what follows the last NUL counts
// as a path too, and empty ones, which name nothing, are left out. None is a
// hand-over that only brings the window forward.
std::vector<std::string> unpackHandOver(std::string_view data);

}  // namespace nirvok
