/*
 * Registers XML files that cut named slices out of atlas pictures, hands the slices out as pixmaps
 * and draws them stretched with fixed-size caps. Registration parses a file completely and reads
 * only the picture headers; the pixels are decoded when a slice is first asked for on the GUI
 * thread. Drawing asks the shared manager for a pixmap and its caps, divides source and target
 * into a 3 x 3 grid and paints the cells that are not empty. One mutex guards the registry, the
 * atlases' decoded state and the pixmap cache, so a slice must be registered before it can be
 * drawn.
 */
#include "Brindle/Brindle.h"

#include "Quillon/OY_Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// Larger configuration files are not ours; refusing them keeps a stray file
// from being read into memory whole.
constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;

// Both members are in 1x pixels even when the 2x atlas supplies the art; sliceNamed doubles the
// rectangle at the moment it cuts.
struct Slice
{
    QRect rect; // 1x pixels in the atlas
    Brindle::SliceCaps caps;
};

struct Atlas
{
    QString path;
    // Grows slice by slice during parsing, then is replaced by the picture's real size, which
    // ensureDecoded later demands exactly.
    QSize expectedSize;  // what the slices need, checked at registration
    QImage image;        // decoded on first use; guarded by Impl::mutex
    bool failed = false; // decoding failed once: not tried again
};

struct ImageEntry
{
    // Keeps the order of the file, which the hash beside it does not.
    QStringList sliceOrder;
    QHash<QString, Slice> slices;
    Atlas atlas1x;
    Atlas atlas2x; // path empty when the image has no 2x art
};

// A missing attribute reads as 0 and passes only when optional. One that is present must be a
// whole number of at least 0, so left="-3" or left="x" fails although left may be left out.
bool readInt(const QXmlStreamAttributes& attributes, QLatin1String name, int* value, bool optional)
{
    if (!attributes.hasAttribute(name)) {
        *value = 0;
        return optional;
    }
    bool ok = false;
    *value = attributes.value(name).toInt(&ok);
    return ok && *value >= 0;
}

// A PNG atlas goes straight to Qt's own PNG reader: left to guess, Qt
// loads every image plug-in (and libtiff, libwebp, ...) to ask each one,
// which is most of the time the guide's artwork costs before it paints.
void readPngDirectly(QImageReader& reader, const QString& path)
{
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return;
    reader.setFormat("png");
    // With detection off the suffix decides: a picture of another format named .png counts as
    // unreadable instead of being recognised by its content.
    reader.setAutoDetectImageFormat(false);
}

// The atlas' pixel size from its header only, so that registration stays
// cheap; an empty size when the file is not a readable picture.
QSize atlasSize(const QString& path)
{
    QImageReader reader(path);
    readPngDirectly(reader, path);
    return reader.canRead() ? reader.size() : QSize();
}

// Also false while no application object exists, so no pixmap is attempted then.
bool isGuiThread()
{
    return qGuiApp && QThread::currentThread() == qGuiApp->thread();
}

QString cacheKey(const QString& imageName, const QString& sliceName, bool is2x)
{
    // The line feed keeps the two names apart: image "ab" with slice "c" and image "a" with slice
    // "bc" would otherwise share a key.
    return imageName + QLatin1Char('\n') + sliceName + QLatin1String(is2x ? "@2" : "@1");
}

} // namespace

struct SlicesManager::Impl
{
    mutable std::mutex mutex;
    QSet<QString> addedFiles;              // canonical paths; guarded by mutex
    QStringList imageOrder;                // guarded by mutex
    QHash<QString, ImageEntry> images;     // guarded by mutex
    mutable QHash<QString, QPixmap> cache; // guarded by mutex
    mutable QSet<QString> reportedMissing; // guarded by mutex

    // Parses one configuration file; false with a reason on any fault.
    static bool parse(const QString& path, QString* imageName, ImageEntry* entry, QString* reason);
    // Decodes the atlas when needed; false when it cannot be used.
    static bool ensureDecoded(Atlas& atlas);
};

// Fills the caller's objects as it goes, so after a failure they may be half filled and must be
// thrown away, as addConfigFile does. It touches no shared state and therefore runs without the
// mutex.
bool SlicesManager::Impl::parse(const QString& path, QString* imageName, ImageEntry* entry, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    if (file.size() > kMaxConfigBytes) {
        *reason = QStringLiteral("file too large");
        return false;
    }
    // Picture names are resolved against the folder of the configuration file, not the working
    // directory; an absolute name is used as it stands.
    const QDir folder = QFileInfo(path).absoluteDir();
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"sliceImage") {
        *reason = xml.hasError() ? xml.errorString() : QStringLiteral("no sliceImage element");
        return false;
    }
    const QXmlStreamAttributes root = xml.attributes();
    *imageName = root.value(QLatin1String("name")).toString();
    if (imageName->isEmpty()) {
        *reason = QStringLiteral("sliceImage without a name");
        return false;
    }
    const QString file1x = root.value(QLatin1String("file")).toString();
    const QString file2x = root.value(QLatin1String("file2x")).toString();
    if (!file1x.isEmpty())
        entry->atlas1x.path = folder.filePath(file1x);
    if (!file2x.isEmpty())
        entry->atlas2x.path = folder.filePath(file2x);

    // The loop ends both at the closing root tag and on malformed XML, which is why hasError is
    // asked right after it.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"slice") {
            *reason = QStringLiteral("unexpected element %1").arg(xml.name());
            return false;
        }
        const QXmlStreamAttributes a = xml.attributes();
        const QString name = a.value(QLatin1String("name")).toString();
        Slice slice;
        int x, y, w, h;
        // The chain stops at the first bad attribute and may leave later variables unset. The
        // condition below tests ok first, so they are not read in that case. Limiting x + w and y
        // + h to half the int range leaves room for doubling them for 2x art. Caps may fill a
        // slice completely but not overlap: width 10 accepts left 4 with right 6, but not left 5
        // with right 6.
        const bool ok = !name.isEmpty() && readInt(a, QLatin1String("x"), &x, false) &&
                        readInt(a, QLatin1String("y"), &y, false) &&
                        readInt(a, QLatin1String("width"), &w, false) &&
                        readInt(a, QLatin1String("height"), &h, false) &&
                        readInt(a, QLatin1String("left"), &slice.caps.left, true) &&
                        readInt(a, QLatin1String("top"), &slice.caps.top, true) &&
                        readInt(a, QLatin1String("right"), &slice.caps.right, true) &&
                        readInt(a, QLatin1String("bottom"), &slice.caps.bottom, true);
        // Sums in 64 bits: the attributes are outside input.
        if (!ok || w == 0 || h == 0 || qint64(x) + w > std::numeric_limits<int>::max() / 2 ||
            qint64(y) + h > std::numeric_limits<int>::max() / 2 ||
            qint64(slice.caps.left) + slice.caps.right > w ||
            qint64(slice.caps.top) + slice.caps.bottom > h) {
            *reason = QStringLiteral("bad slice \"%1\" at line %2").arg(name).arg(xml.lineNumber());
            return false;
        }
        if (entry->slices.contains(name)) {
            *reason = QStringLiteral("slice \"%1\" given twice").arg(name);
            return false;
        }
        slice.rect = QRect(x, y, w, h);
        entry->slices.insert(name, slice);
        entry->sliceOrder.append(name);
        // Collects the smallest picture that holds the slices so far: one at 0,0 of 10 x 10 and
        // one at 10,5 of 20 x 20 need 30 x 25.
        entry->atlas1x.expectedSize = entry->atlas1x.expectedSize.expandedTo(QSize(x + w, y + h));
        // Moves past the slice's end tag, so the next round finds its sibling; elements nested in
        // a slice are ignored.
        xml.skipCurrentElement();
    }
    if (xml.hasError()) {
        *reason = xml.errorString();
        return false;
    }
    // Nothing may follow the root element but white space and comments.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() || xml.hasError()) {
            *reason = xml.hasError() ? xml.errorString() : QStringLiteral("content after sliceImage");
            return false;
        }
    }
    // An image without slices may do without a picture; it is registered and simply has nothing to
    // draw.
    if (!entry->slices.isEmpty() && entry->atlas1x.path.isEmpty()) {
        *reason = QStringLiteral("slices without a picture file");
        return false;
    }
    // Stands only when there is no 1x picture. The size is then an invalid one, which atlasSize
    // does not return, so a 2x picture on its own is refused below.
    entry->atlas2x.expectedSize = entry->atlas1x.expectedSize * 2;
    if (!entry->atlas1x.path.isEmpty()) {
        const QSize size = atlasSize(entry->atlas1x.path);
        if (!size.isValid() || size.width() < entry->atlas1x.expectedSize.width() ||
            size.height() < entry->atlas1x.expectedSize.height()) {
            *reason =
                QStringLiteral("picture %1 unreadable or smaller than its slices").arg(entry->atlas1x.path);
            return false;
        }
        // From here on the size is the picture's own, not the minimum. The 2x picture must be
        // exactly twice that, because slice rectangles are simply doubled to find their place in
        // it.
        entry->atlas1x.expectedSize = size;
        entry->atlas2x.expectedSize = size * 2;
    }
    if (!entry->atlas2x.path.isEmpty() && atlasSize(entry->atlas2x.path) != entry->atlas2x.expectedSize) {
        *reason = QStringLiteral("picture %1 unreadable or not twice the 1x size").arg(entry->atlas2x.path);
        return false;
    }
    return true;
}

// The caller holds the mutex, since this writes the image and the failed flag. The first failure
// is final for the process, so it is also logged just once per atlas.
bool SlicesManager::Impl::ensureDecoded(Atlas& atlas)
{
    if (!atlas.image.isNull())
        return true;
    if (atlas.failed || atlas.path.isEmpty())
        return false;
    QImageReader reader(atlas.path);
    readPngDirectly(reader, atlas.path);
    QImage image = reader.read();
    // The file may have changed since registration: its size is checked again.
    if (image.isNull() || image.size() != atlas.expectedSize) {
        OY_Logger::share().logError(QStringLiteral("Slices: cannot read picture %@ (%@)"), atlas.path,
                                    reader.errorString());
        atlas.failed = true;
        return false;
    }
    atlas.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

SlicesManager::SlicesManager() : d(new Impl)
{}

SlicesManager& SlicesManager::defaultManager()
{
    // As the object is never deleted, its cached pixmaps are not destroyed at exit, after the
    // application object may be gone.
    static SlicesManager* manager = new SlicesManager; // lives for the process
    return *manager;
}

// Adding the same file again succeeds without effect, while a different file that reuses an image
// name is refused and the first one stays. Parsing happens between two locked sections so that
// slow file access does not hold up drawing; that gap is why the file is looked up a second time.
bool SlicesManager::addConfigFile(const QString& path)
{
    // No path is what a bundle gives for a resource it lacks; the caller
    // knows that already.
    if (path.isEmpty())
        return false;
    // Resolves links and relative parts, so one file reached by two paths counts once. The result
    // is empty when the file does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    {
        std::unique_lock lock(d->mutex);
        if (!canonical.isEmpty() && d->addedFiles.contains(canonical))
            return true;
    }
    QString imageName;
    ImageEntry entry;
    QString reason;
    if (canonical.isEmpty() || !Impl::parse(canonical, &imageName, &entry, &reason)) {
        OY_Logger::share().logError(QStringLiteral("Slices: refused configuration file %@: %@"), path,
                                    canonical.isEmpty() ? QStringLiteral("missing") : reason);
        return false;
    }
    std::unique_lock lock(d->mutex);
    if (d->addedFiles.contains(canonical)) // added by another thread meanwhile
        return true;
    if (d->images.contains(imageName)) {
        lock.unlock();
        OY_Logger::share().logError(
            QStringLiteral("Slices: refused configuration file %@: image %@ is already registered"), path,
            imageName);
        return false;
    }
    d->addedFiles.insert(canonical);
    d->imageOrder.append(imageName);
    d->images.insert(imageName, std::move(entry));
    return true;
}

// The mutex stays held through decoding and cutting, so two callers cannot decode one atlas twice
// and no registration can move the entries referred to here. An unknown slice is logged once per
// pair of names.
QPixmap SlicesManager::sliceNamed(const QString& sliceName, const QString& imageName,
                                  qreal devicePixelRatio) const
{
    std::unique_lock lock(d->mutex);
    auto image = d->images.find(imageName);
    const bool known = image != d->images.end() && image->slices.contains(sliceName);
    if (!known) {
        const QString key = cacheKey(imageName, sliceName, false);
        if (!d->reportedMissing.contains(key)) {
            d->reportedMissing.insert(key);
            lock.unlock();
            OY_Logger::share().logError(QStringLiteral("Slices: no slice \"%@\" in image \"%@\""), sliceName,
                                        imageName);
        }
        return {};
    }
    // A ratio of 1.25 gets 1x art, 1.5 and above get 2x art if there is any. Once the 2x atlas has
    // failed, later calls choose the 1x key directly.
    const bool wants2x = devicePixelRatio >= 1.5 && !image->atlas2x.path.isEmpty() && !image->atlas2x.failed;
    const QString key = cacheKey(imageName, sliceName, wants2x);
    if (auto cached = d->cache.constFind(key); cached != d->cache.constEnd())
        return *cached;
    // Pixmaps are made on the GUI thread only (Qt gives a null one elsewhere,
    // which must not be cached).
    if (!isGuiThread())
        return {};

    const Slice& slice = image->slices[sliceName];
    QPixmap pixmap;
    if (wants2x && Impl::ensureDecoded(image->atlas2x)) {
        // A slice at 10,20 of 30 x 40 is cut from 20,40 with 60 x 80 pixels. The pixel ratio of 2
        // set below makes it measure 30 x 40 again.
        const QRect rect(slice.rect.topLeft() * 2, slice.rect.size() * 2);
        pixmap = QPixmap::fromImage(image->atlas2x.image.copy(rect));
        pixmap.setDevicePixelRatio(2.0);
    } else if (Impl::ensureDecoded(image->atlas1x)) {
        pixmap = QPixmap::fromImage(image->atlas1x.image.copy(slice.rect));
    }
    // A failed decode is cached as well: it is not retried on every draw.
    d->cache.insert(key, pixmap);
    return pixmap;
}

QPixmap SlicesManager::sliceNamed(const QString& sliceName, const QString& imageName) const
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return sliceNamed(sliceName, imageName, ratio);
}

// Empty for an unknown image or slice, which differs from a known slice whose caps are all 0.
std::optional<Brindle::SliceCaps> SlicesManager::capsOf(const QString& sliceName,
                                                        const QString& imageName) const
{
    std::unique_lock lock(d->mutex);
    auto image = d->images.constFind(imageName);
    if (image == d->images.constEnd())
        return std::nullopt;
    auto slice = image->slices.constFind(sliceName);
    if (slice == image->slices.constEnd())
        return std::nullopt;
    return slice->caps;
}

bool SlicesManager::hasImage(const QString& imageName) const
{
    std::unique_lock lock(d->mutex);
    return d->images.contains(imageName);
}

QStringList SlicesManager::sliceNames(const QString& imageName) const
{
    std::unique_lock lock(d->mutex);
    auto image = d->images.constFind(imageName);
    // An unknown image and one without slices both give an empty list; hasImage tells them apart.
    return image == d->images.constEnd() ? QStringList() : image->sliceOrder;
}

QStringList SlicesManager::imageNames() const
{
    std::unique_lock lock(d->mutex);
    return d->imageOrder;
}

namespace {

// The three columns (or rows) of a part drawing: caps at their own size,
// shrunk in proportion when the destination is narrower than both together.
struct Span
{
    qreal start[3];
    qreal length[3];
};

// With origin 0, total 100 and caps 10 and 20 the starts are 0, 10, 80 and the lengths 10, 70, 20.
// With total 15 the caps are halved to 5 and 10 and the middle gets length 0.
Span splitSpan(qreal origin, qreal total, qreal first, qreal last)
{
    if (first + last > total && first + last > 0) {
        const qreal factor = total / (first + last);
        first *= factor;
        last *= factor;
    }
    return {{origin, origin + first, origin + total - last}, {first, total - first - last, last}};
}

void drawParts(QPainter* painter, const QRectF& rect, const QString& sliceName, const QString& imageName,
               QPainter::CompositionMode compositing, qreal alpha, bool flip, bool ninePart)
{
    if (!painter || rect.isEmpty())
        return;
    SlicesManager& manager = SlicesManager::defaultManager();
    // The ratio of the device painted on picks the art, so a 2x target gets 2x slices whatever the
    // screen has.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = manager.sliceNamed(sliceName, imageName, ratio);
    const std::optional<Brindle::SliceCaps> caps = manager.capsOf(sliceName, imageName);
    if (pixmap.isNull() || !caps)
        return;
    // Taken from the pixmap, not the painter: after a fallback to 1x art the two differ, and the
    // source rectangles must match the pixels really there.
    const qreal scale = pixmap.devicePixelRatio();
    const QSizeF size = pixmap.deviceIndependentSize();
    // Zero caps make the outer rows empty for a three-part image, so only the middle row is drawn,
    // stretched over the full height.
    const qreal top = ninePart ? caps->top : 0;
    const qreal bottom = ninePart ? caps->bottom : 0;

    const Span srcX = splitSpan(0, size.width(), caps->left, caps->right);
    const Span srcY = splitSpan(0, size.height(), top, bottom);
    const Span dstX = splitSpan(rect.x(), rect.width(), caps->left, caps->right);
    const Span dstY = splitSpan(rect.y(), rect.height(), top, bottom);

    painter->save();
    painter->setCompositionMode(compositing);
    painter->setOpacity(painter->opacity() * alpha);
    if (flip) {
        // Together the two calls map y to top + bottom - y: in a rectangle from 10 to 50, 10
        // becomes 50 and 50 becomes 10. The picture is mirrored in place, caps included.
        painter->translate(0, rect.top() + rect.bottom());
        painter->scale(1, -1);
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(dstX.start[column], dstY.start[row], dstX.length[column], dstY.length[row]);
            // Source rectangles count the pixmap's real pixels, hence the factor: a left cap of 10
            // reads 20 pixels from 2x art.
            const QRectF source(srcX.start[column] * scale, srcY.start[row] * scale,
                                srcX.length[column] * scale, srcY.length[row] * scale);
            if (target.isEmpty() || source.isEmpty())
                continue;
            painter->drawPixmap(target, pixmap, source);
        }
    }
    painter->restore();
}

} // namespace

void SliceAssistant::draw3PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                                    const QString& imageName, QPainter::CompositionMode compositing,
                                    qreal alpha, bool flip)
{
    drawParts(painter, rect, sliceName, imageName, compositing, alpha, flip, false);
}

void SliceAssistant::draw9PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                                    const QString& imageName, QPainter::CompositionMode compositing,
                                    qreal alpha, bool flip)
{
    drawParts(painter, rect, sliceName, imageName, compositing, alpha, flip, true);
}
