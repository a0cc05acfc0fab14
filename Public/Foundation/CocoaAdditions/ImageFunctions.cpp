/*
 * Reads pictures from disk or from the main bundle's resources. Each read goes through one helper
 * with a decode limit, and a missing or undecodable picture comes back as a null image or pixmap,
 * not as an error. The functions returning QImage read afresh on each call; the pixmap lookup
 * works on the GUI thread only and caches by name and by whether a 2x picture was wanted.
 */
#include "Foundation/ImageFunctions.h"

#include "Foundation/NSImage+Extend.h"

#include "Host/Bundle.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QThread>

#include <mutex>

namespace {

// Pictures larger than this (decoded) are refused rather than read whole.
constexpr int kDecodeLimitMegabytes = 256;

QImage readPicture(const QString& path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAllocationLimit(kDecodeLimitMegabytes);
    return reader.read();
}

const QStringList& pictureSuffixes()
{
    // The order is the search order: when a name without a known suffix exists in several types,
    // the earlier type wins.
    static const QStringList suffixes = {QStringLiteral("png"),  QStringLiteral("tif"),
                                         QStringLiteral("tiff"), QStringLiteral("jpg"),
                                         QStringLiteral("jpeg"), QStringLiteral("gif")};
    return suffixes;
}

// The resource path of the picture name (with its own extension or one of
// ours); *path2x gets its "@2x" sibling of the same type when there is one.
QString resourcePicturePath(const QString& name, QString* path2x)
{
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    QString base = name;
    QStringList types = pictureSuffixes();
    const QString suffix = QFileInfo(name).suffix();
    // Only a known picture suffix counts as the type: "icon.PNG" becomes base "icon" with the
    // single type "PNG", its case kept, while "icon.v2" stays whole and is tried as "icon.v2.png",
    // "icon.v2.tif" and so on.
    if (types.contains(suffix.toLower())) {
        base.chop(suffix.size() + 1);
        types = {suffix};
    }
    for (const QString& type : std::as_const(types)) {
        const QString path = bundle.pathForResource(base, type);
        if (!path.isEmpty()) {
            *path2x = bundle.pathForResource(base + QStringLiteral("@2x"), type);
            return path;
        }
    }
    return {};
}

} // namespace

QImage getImageWithPicPath(const QString& path, int width, int height)
{
    const QImage picture = readPicture(path);
    if (picture.isNull())
        return {};
    return NSImageExtend::prepareThumbnail(picture, QSizeF(width, height));
}

QImage createImageWithName(const QString& fileNameWithExtension)
{
    if (fileNameWithExtension.isEmpty())
        return {};
    // The name goes to the bundle as given: no suffix is tried and no "@2x" sibling is looked for.
    return readPicture(Host::Bundle::mainBundle().pathForResource(fileNameWithExtension));
}

QImage bundlePicture(const QString& name)
{
    if (name.isEmpty())
        return {};
    QString path2x;
    return readPicture(resourcePicturePath(name, &path2x));
}

QPixmap imageNamed(const QString& name)
{
    // Pixmaps exist only on the GUI thread of a GUI application.
    if (name.isEmpty() || !qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return {};
    const bool wants2x = qGuiApp && qGuiApp->devicePixelRatio() >= 1.5;
    static std::mutex mutex;
    static QHash<QString, QPixmap> cache; // guarded by mutex
    const QString key = name + (wants2x ? QStringLiteral("@2x") : QString());
    std::lock_guard lock(mutex);
    if (auto cached = cache.constFind(key); cached != cache.constEnd())
        return *cached;
    QString path2x;
    const QString path = resourcePicturePath(name, &path2x);
    QPixmap pixmap;
    if (wants2x && !path2x.isEmpty()) {
        pixmap = QPixmap::fromImage(readPicture(path2x));
        pixmap.setDevicePixelRatio(2.0);
    }
    // Also reached when a 2x file was found but did not decode.
    if (pixmap.isNull())
        pixmap = QPixmap::fromImage(readPicture(path));
    // A null pixmap is cached too, so a name that failed once is not searched for again under the
    // same key.
    cache.insert(key, pixmap);
    return pixmap;
}
