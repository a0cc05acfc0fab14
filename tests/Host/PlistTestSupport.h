#pragma once

// Shared by the property-list and keyed-archive tests (one executable).

#include "Host/PropertyList.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtEndian>

#include <ostream>

namespace Host::PropertyList {
// Readable parameter names in test listings.
inline void PrintTo(Format format, std::ostream* out)
{
    *out << (format == Format::Xml ? "Xml" : "Binary");
}
} // namespace Host::PropertyList

namespace PlistTestSupport {
// Runs tests/Host/plist_reader.py ("plist" or "archive" mode) on a file.
QJsonValue readWithPython(const QString& mode, const QString& path, QString* error);

// Builders of hostile documents.
namespace Hostile {

inline QByteArray bigEndian32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

inline QByteArray arrayObject(const QList<quint32>& refs)
{
    QByteArray out;
    if (refs.size() < 15) {
        out.append(char(0xa0 | refs.size()));
    } else {
        out.append(char(0xaf));
        out.append(char(0x12));
        out.append(bigEndian32(static_cast<quint32>(refs.size())));
    }
    for (quint32 r : refs)
        out.append(bigEndian32(r));
    return out;
}

inline QByteArray dictObject(quint32 key, quint32 value)
{
    return QByteArray(1, char(0xd1)) + bigEndian32(key) + bigEndian32(value);
}

// A binary plist of the given encoded objects, 4-byte offsets and references.
inline QByteArray binaryPlist(const QList<QByteArray>& objects, quint64 top = 0, quint8 refSize = 4)
{
    QByteArray out("bplist00");
    QList<quint32> offsets;
    for (const QByteArray& o : objects) {
        offsets.append(static_cast<quint32>(out.size()));
        out.append(o);
    }
    const quint64 tableOffset = static_cast<quint64>(out.size());
    for (quint32 o : offsets)
        out.append(bigEndian32(o));
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = char(refSize);
    qToBigEndian<quint64>(static_cast<quint64>(objects.size()), trailer.data() + 8);
    qToBigEndian<quint64>(top, trailer.data() + 16);
    qToBigEndian<quint64>(tableOffset, trailer.data() + 24);
    out.append(trailer);
    return out;
}

// 0 -> 1 -> ... -> n-1, each an array holding the next.
inline QByteArray binaryChain(int n)
{
    QList<QByteArray> objects;
    for (int i = 0; i < n - 1; ++i)
        objects.append(arrayObject({quint32(i + 1)}));
    objects.append(arrayObject({}));
    return binaryPlist(objects);
}

// `size` bytes of data.
inline QByteArray dataObject(quint32 size)
{
    return QByteArray("\x4f\x12", 2) + bigEndian32(size) + QByteArray(size, 'd');
}

// An array referring `count` times to one data object of `size` bytes.
inline QByteArray sharedData(int count, quint32 size)
{
    return binaryPlist({arrayObject(QList<quint32>(count, 1)), dataObject(size)});
}

// `depth` nested arrays after `head` (which opens the plist element), the
// innermost holding `inner`.
inline QByteArray xmlNested(int depth,
                            const QByteArray& head = "<?xml version=\"1.0\"?><plist version=\"1.0\">",
                            const QByteArray& inner = {})
{
    return head + QByteArray("<array>").repeated(depth) + inner + QByteArray("</array>").repeated(depth) +
           "</plist>";
}

} // namespace Hostile
} // namespace PlistTestSupport
