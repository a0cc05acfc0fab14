#pragma once

// Line glyphs drawn on a 24-unit grid: round-cap strokes of 2 units, scaled
// into the box they are given.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace Artwork {

// Draws the named glyph into box (made square around its centre); false for
// an unknown name. widen thickens the strokes by that many pixels (outlines).
bool drawGlyph(QPainter& painter, const QString& glyph, const QRectF& box, const QColor& colour,
               qreal widen = 0);

} // namespace Artwork
