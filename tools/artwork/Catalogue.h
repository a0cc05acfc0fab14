#pragma once

// The artwork catalogue: one row per slice of a registered slice image and per
// named picture file, as tools/artwork/catalogue.csv lists them.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace Artwork {

struct Entry
{
    QString image; // registered slice image, or "file" for a named picture file
    QString name;  // slice name, or the file name with its extension
    QString role;
    int width = 0; // nominal size at 1x
    int height = 0;
    int left = 0; // caps of three- and nine-part roles
    int top = 0;
    int right = 0;
    int bottom = 0;
    QString state;
    QString glyph;
    QString note;

    QSize size() const { return {width, height}; }
    bool isFile() const { return image == QLatin1String("file"); }
    bool isThreePart() const { return (left > 0 || right > 0) && top == 0 && bottom == 0; }
    bool isNinePart() const { return top > 0 || bottom > 0; }
};

// The registered slice images, in registration order.
QStringList sliceImageNames();
// The image that is registered with no file and no slices.
QString emptyImageName();

// The catalogue in the source tree, for the gallery and the tests.
QString sourceCataloguePath();

// Reads the catalogue; on a malformed file returns nothing and sets *error.
QList<Entry> readCatalogue(const QString& path, QString* error);

// "name.png" -> "name@2x.png" (also for any other extension).
QString twiceName(const QString& fileName);

} // namespace Artwork
