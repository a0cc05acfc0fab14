/*
 * Gathers helpers for menu pictures, masks, text fitting, rectangles, paging, and file names and
 * sizes; many just forward to Trennic. Pictures pass through canvas(), a QPainter, bmpData() and
 * writeFile(), while drawMaskImg() sends the BMP bytes through maskFromBmp() first. A failed
 * conversion yields an empty array, which writeFile() skips, so an existing file stays untouched.
 */
#include "BrennowCode/ToolFunction.h"

#include "BrennowCode/QVComponentManager.h"

#include "Quillon/OY_Logger.h"
#include "Trennic/MediaDVDCommon.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/ShellServices.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace {

// 14 bytes of file header and 40 of info header.
constexpr int kBmpHeaderSize = 54;

void writeFile(const QString& path, const QByteArray& data, bool atomically)
{
    // Empty data means that an earlier step produced nothing; it is dropped without a log entry.
    if (path.isEmpty() || data.isEmpty())
        return;
    if (atomically) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // failure keeps the old file.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
            return;
        OY_Logger::share().logError(QStringLiteral("Cannot write %@: %@"), path, file.errorString());
        return;
    }
    // Opening this way empties the target at once, so a failed write can leave a partial file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        OY_Logger::share().logError(QStringLiteral("Cannot write %@: %@"), path, file.errorString());
}

QByteArray pngData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return data;
}

void writeLE32(QByteArray& data, int at, quint32 value);

// The picture as a 32-bit bottom-up BMP whose fourth byte is the alpha (Qt's
// own writer drops it), as the mask conversion and the menu pictures expect.
QByteArray bmpData(const QImage& image)
{
    // The limit counts pixels: at four bytes each, pixels and header together stay below 2^31, so
    // neither the product below nor the header fields overflow.
    if (image.isNull() || qint64(image.width()) * image.height() > 0x1fffffff - kBmpHeaderSize)
        return {};
    // ARGB32 gives the QRgb layout the loop reads and colours not multiplied by alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const quint32 pixelBytes = quint32(argb.width()) * argb.height() * 4;
    // Zero filling also sets the header fields not written below, among them compression. A 2 by 2
    // picture takes 54 + 16 = 70 bytes.
    QByteArray data(kBmpHeaderSize + qsizetype(pixelBytes), '\0');
    data[0] = 'B';
    data[1] = 'M';
    writeLE32(data, 2, kBmpHeaderSize + pixelBytes);
    writeLE32(data, 10, kBmpHeaderSize);
    writeLE32(data, 14, 40);
    writeLE32(data, 18, argb.width());
    writeLE32(data, 22, argb.height());
    data[26] = 1;
    data[28] = 32;
    writeLE32(data, 34, pixelBytes);
    char* out = data.data() + kBmpHeaderSize;
    // A positive height in the header means the bottom row comes first. Rows need no padding,
    // since four-byte pixels always end on a multiple of four.
    for (int y = argb.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            *out++ = char(qBlue(line[x]));
            *out++ = char(qGreen(line[x]));
            *out++ = char(qRed(line[x]));
            *out++ = char(qAlpha(line[x]));
        }
    }
    return data;
}

// Built byte by byte, so it depends neither on the machine's byte order nor on alignment. The
// caller must make sure that four bytes exist at the position.
quint32 readLE32(const QByteArray& data, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void writeLE32(QByteArray& data, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char((value >> (8 * i)) & 0xff);
}

// A canvas of the size for the BMP writers: transparent, 32 bits a pixel.
QImage canvas(const QSize& size)
{
    return Trennic::ToolFunction::createEmptyImg(QSizeF(size));
}

} // namespace

QImage ToolFunction::nsImageToCGImageRef(const QImage& image)
{
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
}

QImage ToolFunction::nsImageFromCGImageRef(const QImage& bitmap)
{
    return nsImageFromCIImage(bitmap, bitmap.size());
}

QImage ToolFunction::nsImageToCIImage(const QImage& image)
{
    return Trennic::ToolFunction::nsImageToCIImage(image);
}

QImage ToolFunction::nsImageFromCIImage(const QImage& image, const QSizeF& size)
{
    return Trennic::ToolFunction::nsImageFromCIImage(image, size);
}

QRectF ToolFunction::imageRectFromImgSize(const QSizeF& imageSize, double maxW, double maxH)
{
    return Trennic::ToolFunction::imageRectFromImgSize(imageSize.width(), imageSize.height(), maxW, maxH);
}

// Only the size of clipRect is passed on; its origin has no effect.
QImage ToolFunction::clipImage(const QImage& source, const QRectF& clipRect, const QRectF& drawRect)
{
    if (drawRect.isEmpty())
        return {};
    return Trennic::MediaDVDCreater::clipImage(source, drawRect, clipRect.size());
}

QImage ToolFunction::createEmptyImg(const QSizeF& size)
{
    return Trennic::ToolFunction::createEmptyImg(size);
}

void ToolFunction::saveImage(const QImage& image, const QString& pngPath)
{
    writeFile(pngPath, pngData(image), true);
}

void ToolFunction::genPicture(const QImage& image, const QSizeF& size, const QString& path)
{
    // The size is rounded to whole pixels. On a canvas 100 high, a picture 30 high is drawn from y
    // 70; a taller one starts at a negative y and loses its top.
    QImage picture = canvas(size.toSize());
    if (picture.isNull() || image.isNull())
        return;
    QPainter painter(&picture);
    // Natural size at the bottom left; the rest is cut.
    painter.drawImage(QPointF(0, picture.height() - image.height()), image);
    painter.end();
    writeFile(path, bmpData(picture), true);
}

void ToolFunction::drawStillImg(const QImage& image, const QString& path)
{
    QImage picture = canvas(image.size());
    if (picture.isNull())
        return;
    QPainter painter(&picture);
    // Source mode copies alpha as it is instead of blending with the canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image);
    painter.end();
    // Clears the bottom left pixel to transparent black, which is the first pixel in the bottom-up
    // file.
    picture.setPixel(0, picture.height() - 1, 0);
    writeFile(path, bmpData(picture), false);
}

QByteArray ToolFunction::drawMaskImg(const QImage& image, const QString& savePath, qint32 systemFlag)
{
    // The mask is returned whether or not it could be saved, and a null image gives an empty one.
    const QByteArray mask = maskFromBmp(bmpData(image), systemFlag != 0);
    if (!savePath.isEmpty())
        writeFile(savePath, mask, true);
    return mask;
}

QByteArray ToolFunction::maskFromBmp(const QByteArray& bmp, bool systemFlag)
{
    // The length is checked first because the reads below reach into the fixed header.
    if (bmp.size() < kBmpHeaderSize || !bmp.startsWith("BM"))
        return {};
    // Read as signed, so a top-down bitmap, which stores a negative height, is turned away below.
    const qint64 width = qint32(readLE32(bmp, 18));
    const qint64 height = qint32(readLE32(bmp, 22));
    const int depth = uchar(bmp[28]) | uchar(bmp[29]) << 8;
    const quint32 compression = readLE32(bmp, 30);
    const qint64 offset = readLE32(bmp, 10);
    // 32-bit bitmaps may carry their channel masks (compression 3) in the
    // usual byte order; anything else is not a plain pixel array.
    if ((depth != 24 && depth != 32) || !(compression == 0 || (depth == 32 && compression == 3)))
        return {};
    const int bytesPerPixel = depth / 8;
    // BMP rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes, stored as
    // 12.
    const qint64 sourceRow = (width * bytesPerPixel + 3) / 4 * 4;
    const qint64 outputBytes = width * height * 4;
    if (width <= 0 || height <= 0 || outputBytes > 0x7fffffff - kBmpHeaderSize ||
        offset < kBmpHeaderSize || offset + sourceRow * height > bmp.size())
        return {};

    // Width, height and the other fields not rewritten are inherited from the source. The pixels
    // start right after the 54 bytes, even if the source had a longer header.
    QByteArray out = bmp.left(kBmpHeaderSize);
    writeLE32(out, 2, quint32(kBmpHeaderSize + outputBytes));
    writeLE32(out, 10, kBmpHeaderSize);
    writeLE32(out, 14, 40); // the plain info header, whatever the source carried
    out[28] = 32;
    out[29] = 0;
    writeLE32(out, 30, 0);
    writeLE32(out, 34, quint32(outputBytes));
    out.resize(kBmpHeaderSize + outputBytes);

    const auto* source = reinterpret_cast<const uchar*>(bmp.constData()) + offset;
    auto* target = reinterpret_cast<uchar*>(out.data()) + kBmpHeaderSize;
    for (qint64 y = 0; y < height; ++y) {
        // The source pointer is set anew for each row to skip the padding; the target simply runs
        // on, as its rows have none.
        const uchar* pixel = source + y * sourceRow;
        for (qint64 x = 0; x < width; ++x, pixel += bytesPerPixel, target += 4) {
            // A 24-bit pixel has no fourth byte of its own: it counts as opaque.
            const bool opaque = bytesPerPixel == 3 || pixel[3] != 0;
            // All three colours must exceed 125. With the flag set, an opaque 200, 130, 126
            // becomes four bytes of 255, while 200, 130, 125 becomes four zeros. Without the flag,
            // the first is inverted to 55, 125, 129 with full alpha.
            const bool light = pixel[0] > 125 && pixel[1] > 125 && pixel[2] > 125 && opaque;
            if (systemFlag) {
                const uchar value = light ? 255 : 0;
                target[0] = target[1] = target[2] = target[3] = value;
            } else {
                target[0] = 255 - pixel[0];
                target[1] = 255 - pixel[1];
                target[2] = 255 - pixel[2];
                target[3] = 255;
            }
        }
    }
    return out;
}

QString ToolFunction::timeFormat(qint32 hours, qint32 minutes, qint32 seconds)
{
    return Trennic::ToolFunction::timeFormat(hours, minutes, seconds);
}

// Measures the text as a single line; the height comes from the font, not from the text.
QSizeF ToolFunction::getSizeForStr(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

QString ToolFunction::changeLongStr(const QString& text, int width, const QFont& font)
{
    const qint64 drawn = qint64(getSizeForStr(text, font).width());
    // The second test also prevents a division by zero below.
    if (drawn < width || drawn <= 0)
        return text;
    // Estimates by average character width, leaving about four characters for the dots. For 40
    // characters drawn 400 wide and a width of 200, it keeps (20 - 4) / 2 = 8 at each end. The
    // result is not measured again.
    const qint64 kept = qint64((double(width) * text.size() / double(drawn) - 4) / 2);
    if (kept <= 0)
        return QStringLiteral("...");
    return text.left(kept) + QStringLiteral("...") + text.right(kept);
}

QString ToolFunction::changeLongStr(const QString& text, int width, const QString& fontName, double pointSize)
{
    QFont font(fontName);
    // A size of zero or less keeps the font's default size.
    font.setPointSizeF(pointSize > 0 ? pointSize : font.pointSizeF());
    return changeLongStr(text, width, font);
}

// Scales the size only and leaves the origin. At rate 2, (10, 20, 30, 40) becomes (10, 20, 60,
// 80).
QRectF ToolFunction::modifyRectByRate(const QRectF& rect, double rate)
{
    return QRectF(rect.topLeft(), rect.size() * rate);
}

// Scales the origin too and shifts x alone by the unscaled amendment. At rate 2 and amendment 5,
// (10, 20, 30, 40) becomes (25, 40, 60, 80).
QRectF ToolFunction::modifyRectByRate(const QRectF& rect, double rate, int amendment)
{
    return QRectF(rect.x() * rate + amendment, rect.y() * rate, rect.width() * rate, rect.height() * rate);
}

bool ToolFunction::rectIntersectsRect(const QRectF& a, const QRectF& b)
{
    return a.intersects(b);
}

bool ToolFunction::rectContainsRect(const QRectF& outer, const QRectF& inner)
{
    // A rectangle with a zero or negative side counts as inside nothing.
    return !inner.isEmpty() && outer.contains(inner);
}

bool ToolFunction::rectContainsPoint(const QRectF& rect, const QPointF& point)
{
    // Half-open as the model's rectangles are: the far edges lie outside.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

qint32 ToolFunction::getPageNumByCoreArray(qint32 count, qint32 perPage)
{
    if (perPage <= 0 || count <= 0)
        return 0;
    // Division rounded up: 13 entries at 6 a page give 3 pages. The sum is made in 64 bits so that
    // it cannot overflow.
    return qint32((qint64(count) + perPage - 1) / perPage);
}

// The index starts at 0. Four pages give 1, 3, 3 and 2; a single page gives 0.
qint32 ToolFunction::getBtncountByPageNum(qint32 pageIndex, qint32 pageCount)
{
    if (pageIndex == 0)
        return pageCount > 1 ? 1 : 0;
    return pageIndex == pageCount - 1 ? 2 : 3;
}

float ToolFunction::getLocalSize(const QString& path)
{
    return Trennic::MediaDVDCommon::getLocalSize(path);
}

qint32 ToolFunction::getDirectorySizeByEnumeratorFile(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Links count as nothing, and the iterator does not descend into linked folders, so data
        // outside the tree is left out.
        bytes += it.fileInfo().isSymLink() ? 0 : it.fileInfo().size();
    }
    // Whole units of 1048576 bytes, rounded down on the total rather than per file, and capped at
    // the largest qint32.
    return qint32(std::min<qint64>(bytes / 1048576, std::numeric_limits<qint32>::max()));
}

// drawTextByRate() uses this test too, so a text with one of these characters is not drawn.
bool ToolFunction::isAvailable(const QString& name)
{
    return !name.contains(QLatin1Char(':')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char('/'));
}

QString ToolFunction::removeIllegalCharacters(const QString& name)
{
    QString result = name;
    for (const QChar illegal : {QLatin1Char(':'), QLatin1Char('\\'), QLatin1Char('/')}) {
        const qsizetype at = result.indexOf(illegal);
        if (at >= 0)
            return result.remove(at, 1);
    }
    return result;
}

bool ToolFunction::isDVDFileFolder(const QString& path)
{
    return IsDVDFolder(path);
}

bool IsVTSFolder(const QString& folder)
{
    return Trennic::IsVTSFolder(folder);
}

int fontSizeForAreaSize(const QString& text, const QString& fontName, double width, double height)
{
    constexpr int kLargest = 10000;
    if (width <= 0 || height <= 0)
        return 0;
    QFont font(fontName);
    // One weight heavier than the named face.
    font.setWeight(QFont::Weight(std::min(int(font.weight()) + 100, int(QFont::Black))));
    // Tries sizes upwards and returns the last that fitted on one line. If even size 1 is too
    // large, the result is 0.
    for (int size = 1; size <= kLargest; ++size) {
        font.setPointSize(size);
        const QSizeF measured = ToolFunction::getSizeForStr(text, font);
        if (measured.width() > width || measured.height() > height)
            return size - 1;
    }
    return kLargest;
}

QString hyperlinkFromString(const QString& text, const QString& url)
{
    // Escaping the quotes keeps the address inside its attribute. Both values go into one arg()
    // call, which fills the places in a single pass; with chained calls, a "%20" in the address
    // could be taken for a place marker.
    return QStringLiteral("<a href=\"%1\" style=\"color: blue; text-decoration: underline;\">%2</a>")
        .arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}
