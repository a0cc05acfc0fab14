// Runs as artwork CATALOGUE.csv OUT_DIR: draws every slice of the catalogue
// into its image's 1x and 2x atlases with their slice configuration files, and
// every named picture file at 1x and 2x. The same catalogue gives the same
// bytes on every run.

#include "Catalogue.h"
#include "Draw.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

using namespace Artwork;

namespace {

// Shelf limit in 1x pixels: the 2x atlas reuses the same layout doubled, so it can reach 1024. It
// is not a hard bound, since place() lets a single wider slice widen the atlas.
constexpr int atlasWidth = 512;
constexpr int padding = 2; // between slices, so that 2x filtering never bleeds

// Points into the catalogue list that main() holds, so that list must stay alive and unchanged
// while placements are in use.
struct Placed
{
    const Entry* entry;
    QPoint origin; // 1x
};

// Shelf packing in catalogue order.
QList<Placed> place(const QList<const Entry*>& entries, QSize* atlasSize)
{
    // With slices of 300x40, 200x60 and 100x20, the first two land at (0,0) and (302,0). The third
    // would end at 604, so it opens a new shelf at (0,62), and the atlas becomes 502x82.
    QList<Placed> placed;
    int x = 0, y = 0, shelf = 0, width = 0;
    for (const Entry* e : entries) {
        // The x > 0 test keeps a slice wider than the limit on the shelf it starts. Without it,
        // such a slice would first close an empty shelf and waste a padding row.
        if (x > 0 && x + e->width > atlasWidth) {
            x = 0;
            y += shelf + padding;
            shelf = 0;
        }
        placed.append({e, QPoint(x, y)});
        x += e->width + padding;
        shelf = std::max(shelf, e->height);
        // Here x already includes the gap after this slice; taking it off keeps the atlas from
        // ending in an empty padding column.
        width = std::max(width, x - padding);
    }
    *atlasSize = QSize(std::max(1, width), std::max(1, y + shelf));
    return placed;
}

// Encodes by the path's suffix and replaces the target only on commit. QSaveFile writes to a
// temporary file, so a failed encode leaves an earlier picture untouched.
bool save(const QImage& image, const QString& path, QString* error)
{
    // Names in the catalogue may hold subfolders, and QSaveFile does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "tif")
        format = "tiff";
    QImageWriter writer(&file, format);
    // JPEG has no alpha channel, so its pixels go out as opaque RGB32; the other formats keep
    // their transparency.
    const QImage out = format == "jpg" ? image.convertToFormat(QImage::Format_RGB32)
                                       : image.convertToFormat(QImage::Format_ARGB32);
    if (format == "jpg")
        writer.setQuality(95);
    // The order matters: commit() runs only after the encoder succeeded, so a half-written picture
    // never takes the target's name.
    if (!writer.write(out) || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
        return false;
    }
    return true;
}

// Same commit rule as save(), but it makes no folder: the target's folder must already exist,
// which main() sees to for OUT_DIR.
bool writeText(const QString& path, const QString& text, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Escapes &, <, > and the double quote, enough for the double-quoted attributes written below.
QString attr(const QString& s) { return s.toHtmlEscaped(); }

// Writes the atlases first and the XML last, so a failed atlas returns before the description is
// replaced.
bool writeImage(const QString& imageName, const QList<const Entry*>& entries, const QString& outDir, QString* error)
{
    QString xml;
    QTextStream ts(&xml);
    // An image without slices gets a bare element with no file attributes, and no atlas is drawn
    // for it.
    if (entries.isEmpty()) {
        ts << "<sliceImage name=\"" << attr(imageName) << "\"/>\n";
        ts.flush();
        return writeText(outDir + QLatin1Char('/') + imageName + QLatin1String(".xml"), xml, error);
    }
    QSize size;
    const QList<Placed> placed = place(entries, &size);
    // One layout serves both scales: a slice at (302,0) is drawn at (604,0) in the 2x atlas. The
    // XML therefore carries 1x coordinates only.
    for (int scale : {1, 2}) {
        QImage atlas(size * scale, QImage::Format_ARGB32_Premultiplied);
        atlas.fill(Qt::transparent);
        QPainter painter(&atlas);
        // Copies the slice's pixels, alpha included, instead of blending them with what is in the
        // atlas.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const Placed& pl : placed)
            painter.drawImage(pl.origin * scale, renderEntry(*pl.entry, scale));
        painter.end();
        const QString file = scale == 1 ? imageName + QLatin1String(".png") : imageName + QLatin1String("@2x.png");
        if (!save(atlas, outDir + QLatin1Char('/') + file, error))
            return false;
    }
    ts << "<sliceImage name=\"" << attr(imageName) << "\" file=\"" << attr(imageName) << ".png\" file2x=\""
       << attr(imageName) << "@2x.png\">\n";
    for (const Placed& pl : placed) {
        const Entry& e = *pl.entry;
        ts << "  <slice name=\"" << attr(e.name) << "\" x=\"" << pl.origin.x() << "\" y=\"" << pl.origin.y()
           << "\" width=\"" << e.width << "\" height=\"" << e.height << "\" left=\"" << e.left << "\" top=\""
           << e.top << "\" right=\"" << e.right << "\" bottom=\"" << e.bottom << "\"/>\n";
    }
    ts << "</sliceImage>\n";
    ts.flush();
    return writeText(outDir + QLatin1Char('/') + imageName + QLatin1String(".xml"), xml, error);
}

} // namespace

// The application icon for the desktop: the SVG drawn at each hicolor size
// into OUT_DIR/hicolor/<n>x<n>/apps/<name>.png, the SVG itself as the scalable one.
int drawAppIcon(const QString& svgPath, const QString& outDir)
{
    // Each size is rendered afresh from the vector source, so small icons are not shrunk copies of
    // large ones.
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "artwork: cannot read %s\n", qPrintable(svgPath));
        return 1;
    }
    const QString name = QFileInfo(svgPath).completeBaseName();
    QString error;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString folder = outDir + QStringLiteral("/hicolor/%1x%1/apps").arg(side);
        QDir().mkpath(folder);
        if (!save(icon, folder + QLatin1Char('/') + name + QLatin1String(".png"), &error)) {
            std::fprintf(stderr, "artwork: %s\n", qPrintable(error));
            return 1;
        }
    }
    const QString scalable = outDir + QStringLiteral("/hicolor/scalable/apps");
    QDir().mkpath(scalable);
    // QFile::copy() refuses to overwrite, so a second run would fail without this removal.
    QFile::remove(scalable + QLatin1Char('/') + name + QLatin1String(".svg"));
    return QFile::copy(svgPath, scalable + QLatin1Char('/') + name + QLatin1String(".svg")) ? 0 : 1;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The count includes the program name: four arguments for the icon mode, three for the
    // catalogue mode. Wrong usage exits with 2, failed work with 1.
    if (args.size() == 4 && args.at(1) == QLatin1String("--app-icon"))
        return drawAppIcon(args.at(2), args.at(3));
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: artwork CATALOGUE.csv OUT_DIR\n");
        return 2;
    }
    QString error;
    const QList<Entry> entries = readCatalogue(args.at(1), &error);
    // An empty list stands for both a failed read and a catalogue without entries; the error text
    // tells them apart.
    if (entries.isEmpty()) {
        std::fprintf(stderr, "artwork: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("empty catalogue") : error));
        return 1;
    }
    const QString outDir = args.at(2);
    QDir().mkpath(outDir);

    // Holds pointers into entries, which is const and outlives the map. Appending in loop order
    // keeps the catalogue order that place() packs by.
    QMap<QString, QList<const Entry*>> byImage;
    for (const Entry& e : entries) {
        if (e.isFile()) {
            // The name is joined to OUT_DIR, so absolute paths and names with two dots in a row
            // are refused; "icons/../../x.png" stops the run here.
            if (e.name.contains(QLatin1String("..")) || QDir::isAbsolutePath(e.name)) {
                std::fprintf(stderr, "artwork: file name outside the resources: %s\n", qPrintable(e.name));
                return 1;
            }
            for (int scale : {1, 2}) {
                const QString file = scale == 1 ? e.name : twiceName(e.name);
                if (!save(renderEntry(e, scale), outDir + QLatin1Char('/') + file, &error)) {
                    std::fprintf(stderr, "artwork: %s\n", qPrintable(error));
                    return 1;
                }
            }
        } else if (!sliceImageNames().contains(e.image)) {
            std::fprintf(stderr, "artwork: %s: unknown image %s\n", qPrintable(e.name), qPrintable(e.image));
            return 1;
        } else {
            byImage[e.image].append(&e);
        }
    }
    QStringList images = sliceImageNames();
    images << emptyImageName();
    // Goes through the known names rather than the map's keys, so an image that no entry mentions
    // still gets its XML: value() gives an empty list for it.
    for (const QString& image : images) {
        if (!writeImage(image, byImage.value(image), outDir, &error)) {
            std::fprintf(stderr, "artwork: %s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}
