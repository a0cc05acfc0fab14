/*
 * Checks file access, keeps a list of bookmarked paths and styles a small underlined label. Access
 * is asked of the system each time, so a bookmark is a plain path that carries no rights. The list
 * is saved to a property list and loaded back from it; loading also notes the paths in
 * shouldReleaseUrls_, which resetCurrentBookmark logs and clears.
 */
#include "BrennowCode/AppStoreFun.h"
#include "BrennowCode/BookMarkManager.h"
#include "BrennowCode/URLField.h"

#include "Host/PropertyList.h"
#include "Host/Value.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QVariantMap>

#include <unistd.h>

namespace {

bool accessible(const QString& path, int mode)
{
    // access() tests the real user ID and describes this moment only, so a later open can still
    // fail.
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

BookMarkManager::~BookMarkManager()
{
    resetCurrentBookmark();
}

// The tests run from existence to writing and the first failure decides, so a folder that can be
// written but not read is NotReadable.
int BookMarkManager::getFoldStatus(const QString& path)
{
    if (path.isEmpty() || !accessible(path, F_OK))
        return Missing;
    if (!accessible(path, R_OK))
        return NotReadable;
    return accessible(path, W_OK) ? ReadWrite : ReadOnly;
}

void BookMarkManager::addBookMarkWithPath(const QString& path)
{
    // Paths without both rights are silently left out. Adding a path twice keeps one entry, as it
    // is its own key.
    if (getFoldStatus(path) == ReadWrite)
        bookMarkList_.insert(path, path);
}

bool BookMarkManager::savePermissionWithPath(const QString& file)
{
    QVariantMap map;
    for (auto it = bookMarkList_.cbegin(); it != bookMarkList_.cend(); ++it)
        map.insert(it.key(), it.value());
    const auto written = Host::PropertyList::writeFile(file, map, Host::PropertyList::Format::Xml);
    if (!written)
        qWarning("Bookmarks: cannot write %s", qPrintable(file));
    return bool(written);
}

bool BookMarkManager::getPermissionWithBookMarkDataPath(const QString& file)
{
    const auto read = Host::PropertyList::readFile(file);
    if (!read)
        return false;
    const Host::Dictionary dictionary = Host::toDictionary(read.value());
    if (dictionary.isNull())
        return false;
    // The old list is cleared only once the file has been read as a dictionary, so a failed load
    // leaves it as it was.
    bookMarkList_.clear();
    for (const QString& key : dictionary.keys()) {
        const QString path = dictionary.string(key);
        if (path.isEmpty())
            continue; // a record of another system: nothing to resolve
        bookMarkList_.insert(key, path);
        // No sandbox: there is no access to start; the status is logged as before.
        qInfo("%s =======  %i", qPrintable(path), getFoldStatus(path));
        shouldReleaseUrls_.append(path);
    }
    return true;
}

void BookMarkManager::resetCurrentBookmark()
{
    for (const QString& path : std::as_const(shouldReleaseUrls_))
        qInfo("release the bookmark of url:%s =======  %i", qPrintable(path), getFoldStatus(path));
    shouldReleaseUrls_.clear();
    bookMarkList_.clear();
}

void BookMarkManager::deleteBookMarkWithPath(const QString&) {}

bool isOSOfLion()
{
    return true;
}

bool AppStoreFun::sandboxIsReadWriteAble(const QString& path)
{
    // The combined mask needs both rights at once.
    return !path.isEmpty() && accessible(path, R_OK | W_OK);
}

bool AppStoreFun::isRightVersionProj(const QString& projectPath)
{
    return QFileInfo(projectPath + QLatin1String("/permission.plist")).isFile();
}

bool AppStoreFun::isPathHidden(const QString& path)
{
    const QFileInfo info(path);
    // A path that does not exist is not hidden, whatever its name; a dangling link does count as
    // existing.
    return (info.exists() || info.isSymLink()) && info.fileName().startsWith(QLatin1Char('.'));
}

URLField::URLField(QWidget* parent) : UrlLabel(parent) {}

void URLField::setFieldTitle(const QString& title)
{
    QFont font = this->font();
    font.setPixelSize(11);
    font.setUnderline(true);
    setFont(font);
    setStringValue(title);
}

QSize URLField::fieldSize() const
{
    // Empty text gives an invalid QSize, not the height of an empty line. Otherwise the current
    // font counts, so setFieldTitle comes first.
    if (text().isEmpty())
        return {};
    return QFontMetrics(font()).size(Qt::TextSingleLine, text());
}
