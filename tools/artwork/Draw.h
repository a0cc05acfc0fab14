#pragma once

#include "Catalogue.h"

#include <QImage>

namespace Artwork {

// The entry's picture at the given scale (1 or 2), drawn at that scale: an
// ARGB image of the nominal size times the scale.
QImage renderEntry(const Entry& entry, int scale);

} // namespace Artwork
