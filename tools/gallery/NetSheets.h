#pragma once

// The gallery's sheets of the network features.

#include "Sheets.h"

namespace Gallery {

// "updatemessage": the answers of an update check (a newer version with its
// link, up to date, failed). 1x and 2x.
QList<Sheet> netSheets();

} // namespace Gallery
