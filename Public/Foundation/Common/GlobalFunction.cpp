/*
 * Path and size helpers that work on plain strings and file information. isSubPath() climbs from a
 * path towards the root with parentOf() and compares text, so it neither touches the disk nor
 * resolves links or "..".
 */
#include "Foundation/GlobalFunction.h"

#include "Foundation/GolobFun.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The path without its last component: "/a/b/" -> "/a", "/a" -> "/",
// "a" -> "".
QString parentOf(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

} // namespace

bool isSubPath(const QString& parent, const QString& path)
{
    if (parent.isNull() || path.isNull())
        return false;
    if (path == parent)
        return true;
    QString ancestor = path;
    // For parent "/a" and path "/a/b/c" the ancestors are "/a/b", then "/a", which matches. The
    // climb stops once an ancestor is shorter than the parent, and after 20 levels in any case.
    for (int level = 0; level < 20; ++level) {
        const QString next = parentOf(ancestor);
        if (next.isEmpty() || next == ancestor || next.size() < parent.size())
            return false;
        if (next == parent)
            return true;
        ancestor = next;
    }
    return false;
}

quint64 getFileSize(const QString& path)
{
    // A missing file gives 0, the same as an empty one.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return 0;
    return static_cast<quint64>(std::max<qint64>(info.size(), 0));
}

QString convertSizeToString(qint64 bytes)
{
    return GolobFun::convertSizeToString(bytes);
}

void copyBundleResourceIfNecessary()
{}

bool isFolderAvailableAsOutputFolder()
{
    return false;
}
