// Pieces of the Shredder unit shared between its source files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Shredder.h"

namespace nirvok::detail {

// Fills the first `used` bytes of the buffer with the data of `pass` of
// `method` and leaves the rest as it was. The generator still advances as if
// the whole buffer had been filled, so what is written, and every later
// draw, is the same as with a full fill.
void FillMethodData(TShredMethod method, std::int32_t pass, TShredBlock& block, std::size_t used);

}  // namespace nirvok::detail
