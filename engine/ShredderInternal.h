// Pieces of the Shredder unit shared between its source files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Shredder.h"

namespace nirvok::platform {
class Folder;
}

namespace nirvok::detail {

// Fills the first `used` bytes of the buffer with the data of `pass` of
// `method` and leaves the rest as it was. The generator still advances as if
// the whole buffer had been filled, so what is written, and every later
// draw, is the same as with a full fill.
void FillMethodData(TShredMethod method, std::int32_t pass, TShredBlock& block, std::size_t used);

// The second of the three names an item is given before it goes: 245
// letters a and ".aaa", 249 characters, within any name limit.
inline const std::string kLongName = std::string(245, 'a') + ".aaa";

// Renames the entry `name` of `dir` three times (a random name of its shape,
// the long name, a single letter) and gives the name it ends under. A failed
// rename is no error: the entry goes on under the last name that worked.
std::string RenameAway(const platform::Folder& dir, std::string name);

}  // namespace nirvok::detail
