#pragma once

// A menu text laid out and drawn exactly as the disc's renderer does it
// (HXTextMenuElement), for the renderer itself and for every view that must
// show what the disc will show (the page editor, the preview).
//
// The text is laid out at one point per pixel, left aligned and centred
// vertically on its line box, in a box of the frame's size divided by the
// ratios (its natural size when the frame is empty); that picture is then
// stretched by the ratios to the frame's size. The ratios are "output pixels
// per unit of the page's uiSize": the disc canvas's, or a view's.
//
// Needs a QGuiApplication (TextAttributes::canRenderText); without one the
// picture is null. Free functions without state; any thread, each caller
// with its own painter.

#include "Lumivane/TextAttributes.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace Lumivane {

// Sides above this give no picture (logged), so model data cannot ask for
// unbounded pictures.
inline constexpr int kMaxMenuTextPictureSide = 16384;

// The text picture (Format_ARGB32_Premultiplied), of the frame's size rounded
// up; null when there is nothing to draw or it would be too large. A ratio
// that is not finite or not above 0 counts as 1.
QImage menuTextPicture(const QString& text, const TextAttributes& attributes, const QSizeF& frameSize,
                       double xRatio, double yRatio);

// Draws the text into target (the painter's top-down coordinates) as the
// renderer draws it into a frame of that size: the bottom-left part of the
// picture that fits, unscaled, at the target's bottom-left corner. Laid out
// at the painter's device pixel ratio, so it stays crisp on dense screens.
void drawMenuText(QPainter& painter, const QRectF& target, const QString& text,
                  const TextAttributes& attributes, double xRatio, double yRatio);

} // namespace Lumivane
