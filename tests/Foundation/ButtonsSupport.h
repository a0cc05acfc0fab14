#pragma once

// A slice image of plain colours for the button tests, and pixel helpers.

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

namespace ButtonsSupport {

// The image "TestSlice": slices "normal" (blue), "hover" (green), "down"
// (yellow), "disabled" (magenta), 20 x 10 with 2-point caps, and "icon"
// (cyan) and "icon2" (white), 8 x 8. Registered once per process.
QString testImageName();
QColor normalColor();
QColor hoverColor();
QColor downColor();
QColor disabledColor();
QColor iconColor();

// A transparent or filled ARGB picture of that size at 1x.
QImage canvas(int width, int height, const QColor& ground = Qt::transparent);

// The colours are equal within tolerance per channel (antialiasing, rounding).
bool near(const QColor& a, const QColor& b, int tolerance = 3);

// The pointer entering (at 5, 5) and leaving the widget.
void sendEnter(QWidget& widget);
void sendLeave(QWidget& widget);

} // namespace ButtonsSupport
