/*
 * Answers questions about paths, finds unused file names, formats times and draws stretchable
 * images. The renaming functions build numbered candidates and leave the search to
 * UtilityText::firstFreePath. The two drawing functions cut an image into caps that keep their
 * thickness and a middle that stretches, pair each source cell with a target cell, and hand the
 * pairs to drawPart. Their geometry is in points, and drawPart alone converts to image pixels.
 */
#include "Foundation/UserfulFunctions.h"

#include "Foundation/CommonFunctions.h"
#include "UtilityText.h"

#include "Host/StringFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <unistd.h>

bool FolderExist(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// QFileInfo follows links, so a dangling link is no file here, although AutoRenameItem treats its
// name as taken.
bool FileExist(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

namespace {

// access() judges by the real user and group ids, and a missing item fails either test.
bool hasAccess(const QString& path, int mode)
{
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// Expands just "~" and a leading "~/"; "~name/x" stays as it is. cleanPath works on the text
// alone, so "a/../b" becomes "b" without links being looked up, and a trailing slash is dropped.
QString standardizedPath(const QString& path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded.replace(0, 1, QDir::homePath());
    return QDir::cleanPath(expanded);
}

} // namespace

bool ItemWritable(const QString& path)
{
    return hasAccess(path, W_OK);
}

bool ItemReadable(const QString& path)
{
    return hasAccess(path, R_OK);
}

// Returns the cleaned path itself when it is free, else a numbered one: with "/d/a.tar.gz" taken,
// the suffix is "gz" and the first candidate is "/d/a.tar-1.gz". The parent folder is passed to
// MakeSureFolderExist even if the name is free.
QString AutoRenameItem(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString standard = standardizedPath(path);
    const QFileInfo info(standard);
    MakeSureFolderExist(info.path());
    if (!UtilityText::itemExists(standard))
        return standard;
    const QString extension = info.suffix();
    // The extra 1 removes the dot, which AutoRenameItemWithNo puts back after the number.
    const QString base = extension.isEmpty() ? standard : standard.chopped(extension.size() + 1);
    return AutoRenameItemWithNo(base, extension, 1);
}

// Returns an empty string when every number up to 99999 is taken. It creates nothing, so the name
// is not reserved for the caller.
QString AutoRenameItemWithNo(const QString& basePath, const QString& extension, int firstNumber)
{
    return UtilityText::firstFreePath(firstNumber, [&](int n) {
        return extension.isEmpty()
                   ? Host::stringWithFormat(QStringLiteral("%@-%d"), basePath, n)
                   : Host::stringWithFormat(QStringLiteral("%@-%d.%@"), basePath, n, extension);
    });
}

// Gives hours:minutes:seconds:frames, with a frame rate of 0 read as 25. For 3723480 ms at 25 a
// frame lasts 40 ms, the remaining 480 ms make 12 frames, and the result is "01:02:03:12".
QString timeFormatEx(qint64 milliseconds, int frameRate)
{
    const qint64 rate = frameRate == 0 ? 25 : frameRate;
    // Above 1000 frames a second a frame is shorter than the millisecond
    // counted here: count each millisecond as a frame instead of dividing by 0.
    const qint64 msPerFrame = std::max<qint64>(1000 / rate, 1);
    const qint64 hours = milliseconds / 3600000;
    const qint64 rest = milliseconds - hours * 3600000;
    const qint64 minutes = rest / 60000;
    const qint64 seconds = (rest - minutes * 60000) / 1000;
    const qint64 frames = (milliseconds % 1000) / msPerFrame;
    const auto part = [](qint64 value) {
        return Host::stringWithFormat(value < 10 ? QStringLiteral("0%lld") : QStringLiteral("%lld"), value);
    };
    return Host::stringWithFormat(QStringLiteral("%@:%@:%@:%@"), part(hours), part(minutes), part(seconds),
                                  part(frames));
}

namespace {

// One part: from a cell of the image (in points) into a cell of the view.
// Cells of no area draw nothing.
void drawPart(QPainter* painter, const QImage& image, const QRectF& source, const QRectF& target)
{
    if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0)
        return;
    // drawImage takes its source rectangle in image pixels: at a ratio of 2, a cell 10 points wide
    // covers 20 pixels.
    const qreal ratio = image.devicePixelRatio();
    const QRectF pixels(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                        source.height() * ratio);
    painter->drawImage(target, image, pixels);
}

// Whether two rectangles share an area; an empty or negative one meets nothing.
bool meets(const QRectF& a, const QRectF& b)
{
    // QRectF::intersects normalizes negative sizes and could report a hit for them, so the signs
    // are tested first.
    return a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0 && a.intersects(b);
}

QSizeF pointSize(const QImage& image)
{
    return QSizeF(image.width(), image.height()) / image.devicePixelRatio();
}

// Saves the painter's state and restores it at the end of the scope, so callers keep their own
// opacity and composition mode. It needs a painter that is not null, so it is created after that
// check.
class PaintState
{
public:
    explicit PaintState(QPainter* painter) : m_painter(painter)
    {
        m_painter->save();
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter->setOpacity(1.0);
    }
    ~PaintState() { m_painter->restore(); }

private:
    QPainter* m_painter;
};

} // namespace

// Draws the corners at their own size, stretches the edges along one axis and the centre along
// both. The size of the bounds is cut to whole points, but their origin is kept as given.
void drawImage9PartInVisibleRectOfViewBounds(QPainter* painter, const QImage& image,
                                             const QRectF& visibleRect, const QRectF& bounds)
{
    if (!painter || image.isNull())
        return;
    const PaintState state(painter);
    const QSizeF size = pointSize(image);
    // Subtracting 1 leaves at least one point for the middle: a width of 21 gives caps of 10 and a
    // middle of 1, a width of 20 caps of 9 and a middle of 2.
    const qreal c = std::trunc((size.width() - 1) / 2);
    const qreal r = std::trunc((size.height() - 1) / 2);
    const qreal W = std::trunc(bounds.width());
    const qreal H = std::trunc(bounds.height());
    const qreal x0 = bounds.x();
    const qreal y0 = bounds.y();
    // The extra 2 makes up for the fractions cut from position and size: 0.9 plus 10.9 ends at
    // 11.8, and 0 plus 12 still covers it.
    const QRectF visible(std::trunc(visibleRect.x()), std::trunc(visibleRect.y()),
                         std::trunc(visibleRect.width()) + 2, std::trunc(visibleRect.height()) + 2);

    // Columns and rows of the image and of the view; the view is drawn with
    // the picture upright, its bottom row at the bottom of the bounds.
    const qreal imageColumnX[3] = {0, c, size.width() - c};
    const qreal imageColumnW[3] = {c, size.width() - 2 * c, c};
    const qreal viewColumnX[3] = {x0, x0 + c, x0 + W - c};
    // In bounds narrower than both caps the middle width is negative, and drawPart then skips that
    // column.
    const qreal viewColumnW[3] = {c, W - 2 * c, c};
    // Index 0 is the bottom row.
    const qreal imageRowY[3] = {size.height() - r, r, 0};
    const qreal imageRowH[3] = {r, size.height() - 2 * r, r};
    const qreal viewRowY[3] = {y0 + H - r, y0 + r, y0};
    const qreal viewRowH[3] = {r, H - 2 * r, r};

    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF source(imageColumnX[column], imageRowY[row], imageColumnW[column], imageRowH[row]);
            const QRectF target(viewColumnX[column], viewRowY[row], viewColumnW[column], viewRowH[row]);
            // Only the centre is trimmed to the visible area. Trimming a corner's target without
            // its source would squash the picture, so the other eight cells are drawn whole.
            if (row == 1 && column == 1) {
                if (meets(target, visible))
                    drawPart(painter, image, source, target.intersected(visible));
            } else {
                drawPart(painter, image, source, target);
            }
        }
    }
}

// Stretches the image along one axis between two caps; across that axis each part fills the full
// size of the bounds. Parts outside the visible area are skipped, and only the middle is trimmed
// to it.
void drawImage3PartInVisibleRectOfViewBounds(QPainter* painter, const QImage& image, bool horizontal,
                                             const QRectF& visibleRect, const QRectF& bounds)
{
    if (!painter || image.isNull())
        return;
    const PaintState state(painter);
    const QSizeF size = pointSize(image);
    const qreal W = std::trunc(bounds.width());
    const qreal H = std::trunc(bounds.height());
    const qreal x0 = bounds.x();
    const qreal y0 = bounds.y();
    QRectF sources[3];
    QRectF targets[3];
    QRectF visible;
    if (horizontal) {
        visible = QRectF(std::trunc(visibleRect.x()), visibleRect.y(), visibleRect.width() + 2,
                         visibleRect.height());
        const qreal v = std::trunc((size.width() - 1) / 2);
        // Caps shrink in a short view so that a middle remains: with v = 10 and W = 15 each cap is
        // drawn 7 wide and the middle 1.
        const qreal cap = std::min(v, std::trunc((W - 1) / 2));
        sources[0] = QRectF(0, 0, v, size.height());
        sources[1] = QRectF(v, 0, size.width() - 2 * v, size.height());
        sources[2] = QRectF(size.width() - v, 0, v, size.height());
        targets[0] = QRectF(x0, y0, cap, bounds.height());
        targets[1] = QRectF(x0 + cap, y0, W - 2 * cap, bounds.height());
        targets[2] = QRectF(x0 + W - cap, y0, cap, bounds.height());
    } else {
        visible = QRectF(visibleRect.x(), std::trunc(visibleRect.y()), visibleRect.width(),
                         visibleRect.height() + 2);
        const qreal v = std::trunc((size.height() - 1) / 2);
        // Bottom cap, middle, top cap, with the picture upright.
        sources[0] = QRectF(0, size.height() - v, size.width(), v);
        sources[1] = QRectF(0, v, size.width(), size.height() - 2 * v);
        sources[2] = QRectF(0, 0, size.width(), v);
        targets[0] = QRectF(x0, y0 + H - v, bounds.width(), v);
        targets[1] = QRectF(x0, y0 + v, bounds.width(), H - 2 * v);
        targets[2] = QRectF(x0, y0, bounds.width(), v);
    }
    for (int part = 0; part < 3; ++part) {
        if (!meets(targets[part], visible))
            continue;
        drawPart(painter, image, sources[part],
                 part == 1 ? targets[part].intersected(visible) : targets[part]);
    }
}
