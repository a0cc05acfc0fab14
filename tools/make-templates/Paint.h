#pragma once

// The pictures of the templates, drawn with QPainter.

#include "Design.h"

#include <QImage>

namespace MakeTemplates {

enum class Page { Main, Title };
enum class Button { Home, Previous, Play, Next };

// A still page background; with layerOnly, only what lies over the moving
// ground of a motion background, on transparency.
QImage background(const Template& t, Ratio ratio, Page page, bool layerOnly = false);
// The picture drawn over a frame slot: shadow and border around a hole
// shaped like the mask of that variant.
QImage frameOverlay(const Template& t, const FrameSlot& slot, int variant, bool mainPage);
// White shape on black (alpha made from it) or on transparency (used as it is).
QImage mask(const Template& t, const QSizeF& size, int variant, bool alpha);
QImage maskSheet(const Template& t, Ratio ratio, bool alpha);
QImage button(const Look& look, Button kind);
// The page as a viewer would see it with sample titles, for thumbnails: the
// main page, or for text lists and templates without one the first title page.
QImage preview(const Template& t, Ratio ratio);
// The family a "Family-Style" font name draws with, and whether it is bold.
QFont fontFor(const QString& fontName, int pixelSize);

} // namespace MakeTemplates
