/*
 * Finds the program's resource folder from the location of its executable and answers questions
 * about resource files and the Info.plist inside it. The paths are worked out once, when
 * mainBundle() first creates the object; the property list is read at the first info question.
 * Typed getters such as bundleName() go through infoString(), which supplies a fallback when a key
 * is missing or is not a string.
 */
#include "Host/Bundle.h"

#include "Host/LocalizedString.h"
#include "Host/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcBundle, "brennow.host.bundle")

namespace Host {

namespace {

// Used when Info.plist is missing or unreadable, so paths stay well formed.
const char kFallbackBrand[] = "Orvantic";
const char kFallbackName[] = "Brennow";

QString runningExecutable()
{
    // Works before (and without) a QCoreApplication.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.symLinkTarget();
}

// A relative resource name must stay inside the resource folder.
bool isSafeRelativePath(const QString& path)
{
    if (path.isEmpty())
        return true;
    if (QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return false;
    // Compares whole path parts: "a/../b" is refused, while "a..b" passes. An empty path passes
    // above because a subfolder is optional; pathForResource() refuses an empty name itself.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !parts.contains(QStringLiteral(".."));
}

} // namespace

struct Bundle::Impl
{
    QString executablePath;
    QString executableFolder;
    QString resourcePath;

    std::once_flag infoOnce;
    Dictionary info; // immutable once loaded

    void loadInfo()
    {
        // Set before anything can fail, so each early return below leaves an empty dictionary
        // rather than a null one.
        info = Dictionary::make();
        if (resourcePath.isEmpty())
            return;
        const QString path = resourcePath + QStringLiteral("/Info.plist");
        const Result<QVariant> read = PropertyList::readFile(path);
        const Dictionary dict = read ? toDictionary(*read) : Dictionary();
        if (!dict) {
            qCWarning(lcBundle) << "cannot read" << path << (read ? QString() : read.error().message);
            return;
        }
        info = dict;
    }
};

Bundle::Bundle() : d(new Impl)
{
    d->executablePath = runningExecutable();
    d->executableFolder = QFileInfo(d->executablePath).absolutePath();
    // For an executable /opt/x/bin/app this gives /opt/x/share/brennow. When that is no folder,
    // resourcePath stays empty, and resource lookups and the info dictionary come back empty.
    const QString candidate = QDir::cleanPath(d->executableFolder + QStringLiteral("/../share/brennow"));
    if (QFileInfo(candidate).isDir())
        d->resourcePath = candidate;
    else
        qCWarning(lcBundle) << "no resource folder at" << candidate;
}

Bundle& Bundle::mainBundle()
{
    static Bundle* bundle = new Bundle; // used by other singletons at exit
    return *bundle;
}

QString Bundle::resourcePath() const
{
    return d->resourcePath;
}

QString Bundle::executablePath() const
{
    return d->executablePath;
}

QString Bundle::executableFolder() const
{
    return d->executableFolder;
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& subfolder) const
{
    if (d->resourcePath.isEmpty() || name.isEmpty() || !isSafeRelativePath(name) ||
        !isSafeRelativePath(subfolder) || type.contains(QLatin1Char('/')))
        return {};
    QString file = name;
    // "icon" with type "png" becomes "icon.png", while "icon.png" keeps its name instead of
    // becoming "icon.png.png".
    if (!type.isEmpty() && !name.endsWith(QLatin1Char('.') + type))
        file += QLatin1Char('.') + type;
    QString path = d->resourcePath;
    if (!subfolder.isEmpty())
        path += QLatin1Char('/') + subfolder;
    path += QLatin1Char('/') + file;
    return QFileInfo::exists(path) ? QDir::cleanPath(path) : QString();
}

Dictionary Bundle::infoDictionary() const
{
    std::call_once(d->infoOnce, [this] { d->loadInfo(); });
    // Hands out copy() instead of info itself, in keeping with the rule that info does not change
    // once loaded.
    return d->info.copy();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const
{
    std::call_once(d->infoOnce, [this] { d->loadInfo(); });
    return d->info.value(key);
}

QString Bundle::infoString(const QString& key, const QString& fallback) const
{
    const QVariant v = objectForInfoDictionaryKey(key);
    // Values of another type, such as a number, are not converted but replaced by the fallback. An
    // empty string is returned as it is, which is why brandName() tests for it.
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QVariant Bundle::objectForLocalizedInfoDictionaryKey(const QString& key) const
{
    const StringTable& localized = StringTable::named(QStringLiteral("InfoPlist"));
    // A translation in the InfoPlist string table wins over the value in Info.plist.
    if (localized.contains(key))
        return localized.value(key);
    return objectForInfoDictionaryKey(key);
}

QString Bundle::bundleName() const
{
    return infoString(QStringLiteral("CFBundleName"), QLatin1String(kFallbackName));
}

QString Bundle::bundleIdentifier() const
{
    return infoString(QStringLiteral("CFBundleIdentifier"));
}

QString Bundle::brandName() const
{
    const QString brand = infoString(QStringLiteral("BrandName"));
    // The brand names folders; never let it climb out of them.
    if (brand.isEmpty() || !isSafeRelativePath(brand) || brand.contains(QLatin1Char('/')))
        return QLatin1String(kFallbackBrand);
    return brand;
}

QString Bundle::version() const
{
    return infoString(QStringLiteral("CFBundleShortVersionString"));
}

} // namespace Host
