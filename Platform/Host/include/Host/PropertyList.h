#pragma once

// Property lists (XML and binary) read and written with libplist, to and from
// Host values: dictionaries become Dictionary handles, arrays Array handles,
// integers qint64, reals double, booleans bool, strings QString, data
// QByteArray, dates QDateTime, keyed-archive UIDs PlistUid.
//
// Input is untrusted: sizes, value counts, nesting and the bytes a document
// expands to are bounded (see the limits below) and checked before libplist
// parses anything; every failure is an Error (domain "PropertyList"; code 1
// malformed or oversized input, 2 a value that cannot be written, 3 a file
// that cannot be read or written), never a crash.
//
// Reals always read back as double. Dates keep whole seconds in XML and
// milliseconds in binary, between 1933 and 2069 (libplist keeps 32-bit
// seconds). XML dictionaries of the single key "CF$UID" read as PlistUid.
//
// All functions are reentrant.

#include "Host/Result.h"
#include "Host/Value.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace Host {

// A keyed-archive object reference ("CF$UID").
struct PlistUid
{
    quint64 value = 0;
    bool operator==(const PlistUid& o) const { return value == o.value; }
};

namespace PropertyList {

enum class Format { Xml, Binary };

// Largest document accepted for reading, deepest nesting, and most values in
// one document (a binary object referenced from several places counts once
// per use, as it is read once per use).
constexpr qint64 kMaxInputBytes = 256LL * 1024 * 1024;
constexpr int kMaxDepth = 512;
constexpr qint64 kMaxValues = 8LL * 1024 * 1024;

// Most bytes one read may produce: its strings and data plus
// kExpandedBytesPerValue for each value, counted as values are (a binary
// object referenced from several places counts once per use, as libplist
// copies it per use): 64 MiB, or 16 times the document when that is more.
// A keyed archive of small records expands to about 6 times its size, one of
// nothing but small scalar keys to about 15.
constexpr qint64 kExpandedBytesPerValue = 32;
constexpr qint64 kMinExpandedLimitBytes = 64LL * 1024 * 1024;
constexpr qint64 maxExpandedBytes(qint64 documentBytes)
{
    return documentBytes > kMinExpandedLimitBytes / 16 ? 16 * documentBytes : kMinExpandedLimitBytes;
}

// Detects the format; *detected (when given) receives it.
Result<QVariant> fromData(const QByteArray& data, Format* detected = nullptr);
Result<QVariant> readFile(const QString& path, Format* detected = nullptr);

// Values that are not property-list types (rectangles, objects, invalid
// values) give an error, as do cycles, nesting deeper than kMaxDepth, strings
// holding NUL and, in XML, control characters XML cannot carry. QVariantMap /
// QVariantList / QStringList are accepted as well as handles. A float is
// written as a real of the same value.
Result<QByteArray> toData(const QVariant& value, Format format);
// Written to a temporary file beside the target, then renamed over it.
Result<void> writeFile(const QString& path, const QVariant& value, Format format);

} // namespace PropertyList

// The platform's geometry strings: "{{x, y}, {w, h}}", "{w, h}", "{x, y}".
// Numbers are written in the shortest form that reads back exactly
// ("{{0, 0}, {720, 576}}", "{0.5, 1.25}").
QString stringFromRect(const QRectF& rect);
QString stringFromSize(const QSizeF& size);
QString stringFromPoint(const QPointF& point);
// Lenient readers: numbers are taken in order from the text, missing ones are
// 0, so "{720,576}", "{{1,2},{3,4}}" and "" all read.
QRectF rectFromString(const QString& text);
QSizeF sizeFromString(const QString& text);
QPointF pointFromString(const QString& text);

} // namespace Host

Q_DECLARE_METATYPE(Host::PlistUid)
