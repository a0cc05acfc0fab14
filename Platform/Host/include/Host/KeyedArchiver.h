#pragma once

// Keyed archives: the object-graph property lists that project packages and
// the menu model are stored in ("$archiver" "NSKeyedArchiver", "$version"
// 100000, "$objects", "$top"/"root", "$class" references to class records
// with "$classname" and "$classes").
//
// Built-in codings:
//   Dictionary -> NSMutableDictionary ("NS.keys", "NS.objects")
//   Array      -> NSMutableArray ("NS.objects")
//   QString, qint64/int, bool, double, float, QByteArray -> plain entries of
//                 "$objects" (NSString, NSNumber, NSData)
//   QDateTime  -> NSDate ("NS.time", seconds since 2001-01-01 UTC)
//   QRectF / QSizeF / QPointF -> NSValue ("NS.rectval" / "NS.sizeval" /
//                 "NS.pointval" as geometry strings, "NS.special" 3 / 2 / 1)
//   ObjectRef  -> the object's class name and its encodeWithCoder keys
// Decoding also accepts NSDictionary, NSArray, NSMutableString, NSMutableData.
//
// The same container or object reached twice is stored once and decodes to
// one shared handle. Cycles are refused when writing and when reading.
// A value that cannot be written fails the whole archive with an error whose
// message starts with the value's key path from the root: coder keys,
// dictionary keys and list indices joined by "/", as
// "TitlePages/0/frames/1/menu_itemSlideshow/0/Font: cannot archive a value of
// type QFont" (Host::archiveProblem in Value.h finds such values beforehand).
//
// Reading is for untrusted files: only built-in classes and classes
// registered with registerClass() are made; unknown classes, references out
// of range, cycles, nesting deeper than PropertyList::kMaxDepth, wrong value
// types and malformed or truncated data give an Error (domain "KeyedArchive";
// code 1 a bad archive, 2 a value that cannot be archived, 3 a file that
// cannot be read or written), never a crash; nor does an exception thrown by
// encodeWithCoder or a factory escape. Keys a class does not ask for are
// ignored. Keys starting with "$" are stored with one more "$", as the
// platform does, so they never clash with the archive's own keys.
//
// Not thread-safe per instance; the class registry is thread-safe.

#include "Host/PropertyList.h"
#include "Host/Result.h"
#include "Host/Value.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace Host {

class KeyedUnarchiver;

class KeyedArchiver
{
public:
    // The whole archive of one root value (an invalid root archives "$null").
    static Result<QByteArray> archivedData(const QVariant& root,
                                           PropertyList::Format format = PropertyList::Format::Binary);
    static Result<void> archiveRootObject(const QVariant& root, const QString& path,
                                          PropertyList::Format format = PropertyList::Format::Binary);

    // Used inside Object::encodeWithCoder. Keys are written in call order.
    void encodeObject(const QVariant& value, const QString& key); // invalid -> "$null"
    void encodeObject(const ObjectRef& object, const QString& key);
    void encodeBool(bool value, const QString& key);
    void encodeInt(int value, const QString& key);
    void encodeInt32(qint32 value, const QString& key);
    void encodeInt64(qint64 value, const QString& key);
    void encodeInteger(qint64 value, const QString& key);
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);
    void encodeBytes(const QByteArray& bytes, const QString& key);
    // Geometry as the platform's strings, inline.
    void encodeRect(const QRectF& rect, const QString& key);
    void encodeSize(const QSizeF& size, const QString& key);
    void encodePoint(const QPointF& point, const QString& key);

    // First error met while encoding (a cycle, an unsupported value).
    bool hasError() const;
    const Error& error() const;

    ~KeyedArchiver();

private:
    KeyedArchiver();
    struct Impl;
    std::unique_ptr<Impl> d;
};

class KeyedUnarchiver
{
public:
    // Makes an object of a registered class from its archive record; runs on
    // the thread that reads the archive. Returns null after calling
    // coder.failWithError() when the record is bad.
    using Factory = std::function<ObjectRef(KeyedUnarchiver& coder)>;

    // Process-wide registry of archivable classes; a later registration of
    // the same name replaces the earlier one, an empty factory removes it.
    // Built-in class names cannot be replaced here (only by classOverrides).
    // May be called from any thread.
    static void registerClass(const QString& className, Factory factory);
    template <class T> static void registerClass(const QString& className)
    {
        registerClass(className, [](KeyedUnarchiver& c) -> ObjectRef { return T::initWithCoder(c); });
    }
    static bool isClassRegistered(const QString& className);

    // The root object of an archive.
    static Result<QVariant> unarchiveObjectWithData(const QByteArray& data);
    static Result<QVariant> unarchiveObjectWithFile(const QString& path);
    // As above, with extra class-name mappings for this read only (older
    // class names read as newer classes); they take precedence over built-in
    // and registered classes.
    static Result<QVariant> unarchiveObjectWithData(const QByteArray& data,
                                                    const QHash<QString, Factory>& classOverrides);

    // Used inside a Factory, about the record being decoded.
    bool containsValueForKey(const QString& key) const;
    QVariant decodeObjectForKey(const QString& key); // missing or "$null" -> invalid
    // Typed object reads: a present value of another kind is an error.
    QString decodeStringForKey(const QString& key);
    Dictionary decodeDictionaryForKey(const QString& key);
    Array decodeArrayForKey(const QString& key);
    ObjectRef decodeObjectRefForKey(const QString& key);
    // Scalars: a missing key gives 0 / false; a value of another kind is an
    // error. Numbers read as any number kind (booleans as 0 / 1); a value out
    // of the asked type's range is an error.
    bool decodeBoolForKey(const QString& key);
    int decodeIntForKey(const QString& key);
    qint32 decodeInt32ForKey(const QString& key);
    qint64 decodeInt64ForKey(const QString& key);
    qint64 decodeIntegerForKey(const QString& key);
    float decodeFloatForKey(const QString& key);
    double decodeDoubleForKey(const QString& key);
    QByteArray decodeBytesForKey(const QString& key);
    QRectF decodeRectForKey(const QString& key);
    QSizeF decodeSizeForKey(const QString& key);
    QPointF decodePointForKey(const QString& key);

    // Marks the whole read as failed; the first error is kept.
    void failWithError(const QString& message);
    bool hasError() const;

    ~KeyedUnarchiver();

private:
    KeyedUnarchiver();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Host
