#pragma once

// The gallery's sheet of the progress, waiting and busy views.

#include "Sheets.h"

namespace Gallery {

// "progress": the sliced progress bar empty, narrow, half, full, plain and
// waiting; the picture bar; the download and numbered-frame animations at a
// few steps; the capacity bar under, at and over the disc; the thin strip;
// the busy overlay wide and narrow; the spinner; the turning circles. 1x and
// 2x each.
QList<Sheet> progressSheets();

} // namespace Gallery
