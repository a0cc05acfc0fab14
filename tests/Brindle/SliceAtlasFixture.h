#pragma once

// A small slice atlas written into a folder: one asymmetric slice whose every
// pixel has its own colour, at 1x and 2x, so that drawn caps can be compared
// with the source pixel for pixel.

#include "support/TestEnvironment.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace SliceAtlasFixture {

// The slice: 12 x 10 at (5, 4) in a 30 x 20 atlas; caps left 3, top 2,
// right 4, bottom 3.
constexpr int kX = 5, kY = 4, kWidth = 12, kHeight = 10;
constexpr int kLeft = 3, kTop = 2, kRight = 4, kBottom = 3;

// Colour of the slice's pixel (x, y) at a scale; no two pixels alike.
inline QRgb pixelColor(int x, int y, int scale)
{
    return qRgba(40 + x * 7, 30 + y * 9, scale == 1 ? 60 : 200, 255);
}

// The slice alone, as drawn into the atlas.
inline QImage slicePicture(int scale)
{
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, pixelColor(x, y, scale));
    return image;
}

inline QImage atlas(int scale)
{
    QImage image(30 * scale, 20 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    const QImage slice = slicePicture(scale);
    for (int y = 0; y < slice.height(); ++y)
        for (int x = 0; x < slice.width(); ++x)
            image.setPixel(kX * scale + x, kY * scale + y, slice.pixel(x, y));
    return image;
}

// Writes <name>.xml with its atlases (the 2x one when with2x) into folder and
// gives the configuration file's path.
inline QString write(const QString& folder, const QString& name, bool with2x = true)
{
    atlas(1).save(folder + "/" + name + ".png");
    if (with2x)
        atlas(2).save(folder + "/" + name + "@2x.png");
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<sliceImage name=\"%1\" file=\"%1.png\"%2>\n"
                                       "  <slice name=\"box\" x=\"%3\" y=\"%4\" width=\"%5\" height=\"%6\""
                                       " left=\"%7\" top=\"%8\" right=\"%9\" bottom=\"%10\"/>\n"
                                       "  <slice name=\"plain\" x=\"0\" y=\"0\" width=\"2\" height=\"2\"/>\n"
                                       "</sliceImage>\n")
                            .arg(name, with2x ? QStringLiteral(" file2x=\"%1@2x.png\"").arg(name) : QString())
                            .arg(kX)
                            .arg(kY)
                            .arg(kWidth)
                            .arg(kHeight)
                            .arg(kLeft)
                            .arg(kTop)
                            .arg(kRight)
                            .arg(kBottom);
    const QString path = folder + "/" + name + ".xml";
    TestEnvironment::writeFile(path, xml.toUtf8());
    return path;
}

} // namespace SliceAtlasFixture
