#pragma once

#include "Sheets.h"

namespace Gallery {

// "backgrounds": the background panels and picture views, 1x beside 2x.
QList<Sheet> backgroundSheets();

} // namespace Gallery
