/*
 * Loads fonts from resource files of the main bundle and hands out copies at a requested point
 * size. A request first looks for the finished font in one cache; on a miss it goes to the second
 * cache, which holds one entry without a size per file, and only then to the file. One mutex, held
 * for the whole request, covers both caches, so two threads cannot register the same file twice.
 */
#include "Foundation/NSFont+Extension.h"

#include "Host/Bundle.h"

#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QRawFont>
#include <QStringList>

Q_LOGGING_CATEGORY(lcCustomFont, "brennow.foundation.font")

namespace NSFontExtension {

namespace {

QMutex cacheMutex;
QHash<QString, QFont> fontCache;                 // guarded by cacheMutex; "<file>-<size>"
QHash<QString, std::optional<QFont>> fontOfFile; // guarded by cacheMutex; none: the file holds no font

// The font of the resource file (family, weight and style, no size), added to
// the font database on first use.
std::optional<QFont> fontOfResource(const QString& file)
{
    // The caller must already hold cacheMutex; locking it again here would deadlock, as QMutex is
    // not recursive.
    const auto known = fontOfFile.constFind(file);
    if (known != fontOfFile.constEnd())
        return *known;
    std::optional<QFont> font;
    const QString path = Host::Bundle::mainBundle().pathForResource(file);
    const int id = path.isEmpty() ? -1 : QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    // This raw font serves only to read the weight and style from the file, so its pixel size of
    // 12 has no effect on the result.
    const QRawFont raw = families.isEmpty() ? QRawFont() : QRawFont(path, 12);
    if (!raw.isValid()) {
        qCWarning(lcCustomFont) << "no font in resource" << file;
    } else {
        font.emplace(families.first());
        font->setWeight(QFont::Weight(raw.weight()));
        font->setStyle(raw.style());
    }
    // Failures are stored too, so a file without a font is looked up and warned about once.
    fontOfFile.insert(file, font);
    return font;
}

} // namespace

std::optional<QFont> customFontWithName(const QString& name, const QString& type, double size)
{
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString key = QStringLiteral("%1-%2").arg(name, QString::number(size));
    QMutexLocker lock(&cacheMutex);
    const auto cached = fontCache.constFind(key);
    if (cached != fontCache.constEnd())
        return *cached;
    std::optional<QFont> font = fontOfResource(file);
    // Written as a negation so that a NaN size is refused along with zero and negative ones.
    if (!font || !(size > 0))
        return std::nullopt;
    // Only this copy gets the size; the entry in fontOfFile stays without one and can serve other
    // sizes.
    font->setPointSizeF(size);
    fontCache.insert(key, *font);
    return font;
}

std::optional<QFont> customFontOfSize(double size)
{
    return customTTFFontWithName(QStringLiteral("NotoSans-Regular"), size);
}

std::optional<QFont> customBoldFontOfSize(double size)
{
    return customTTFFontWithName(QStringLiteral("NotoSans-Bold"), size);
}

std::optional<QFont> customTTFFontWithName(const QString& name, double size)
{
    return customFontWithName(name, QStringLiteral("ttf"), size);
}

} // namespace NSFontExtension
