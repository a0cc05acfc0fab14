#include "MountInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace DiscRecording::detail {

namespace {

struct MountEntry
{
    QString root;
    QString mountPoint;
    QString source;
};

// The kernel writes space, tab, newline and backslash as \ooo.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (const char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

// Line: id parent major:minor root mount-point options [optional...] - type source super-options
QList<MountEntry> parse(const QByteArray& text)
{
    QList<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.root = unescape(fields[3]);
        entry.mountPoint = unescape(fields[4]);
        entry.source = unescape(fields[separator + 2]);
        entries.append(entry);
    }
    return entries;
}

QString cleaned(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

} // namespace

QString mountPathForDevice(const QString& devicePath, const QByteArray& mountinfo)
{
    const QString device = cleaned(devicePath);
    if (device.isEmpty())
        return {};
    QString bindMount;
    for (const MountEntry& entry : parse(mountinfo)) {
        // Sources such as /dev/mapper/... are links to the device itself.
        if (entry.source != device && !(entry.source.startsWith(QLatin1Char('/')) &&
                                        QFileInfo(entry.source).canonicalFilePath() == device))
            continue;
        if (entry.root == QLatin1String("/"))
            return entry.mountPoint;
        if (bindMount.isEmpty())
            bindMount = entry.mountPoint;
    }
    return bindMount;
}

QString deviceForMountPath(const QString& mountPath, const QByteArray& mountinfo)
{
    const QString wanted = cleaned(mountPath);
    if (wanted.isEmpty())
        return {};
    QString source;
    for (const MountEntry& entry : parse(mountinfo)) {
        if (entry.mountPoint == wanted)
            source = entry.source; // later lines are mounted on top
    }
    return source.startsWith(QLatin1Char('/')) ? source : QString();
}

} // namespace DiscRecording::detail
