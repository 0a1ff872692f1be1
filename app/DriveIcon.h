// The icons of the volumes in the free-space dialog, drawn rather than
// taken from pictures: sharp at any size and any scale of the screen.
#pragma once

#include <QIcon>

#include "front/FreeSpacePresenter.h"

namespace nirvok {

QIcon driveIcon(Volume::Kind kind);

}  // namespace nirvok
