/*
 * Converts between QVariant object graphs and keyed-archive property lists, in which a flat
 * "$objects" array holds the objects and records refer to them by index. Writing starts in
 * archivedData, which walks the graph through Impl::encode and lets objects write themselves in
 * encodeWithCoder. Reading starts in unarchiveObjectWithData, which checks the envelope and then
 * resolves references on demand through Impl::decode and class factories. Both sides keep the
 * first error and make later coder calls ineffective, so coders need not check after each call.
 * Keyed encode and decode calls need an open record, which exists only inside encodeWithCoder or a
 * factory.
 */
#include "Host/KeyedArchiver.h"

#include "PlistSupport.h"

#include <plist/plist.h>

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

namespace Host {

namespace {

const QString kArchiveDomain = QStringLiteral("KeyedArchive");

// kBadArchive is for input that does not form a usable archive, kArchiveUnsupported for values
// that cannot be written, kArchiveFileError for failures of the file itself.
enum ArchiveErrorCode { kBadArchive = 1, kArchiveUnsupported = 2, kArchiveFileError = 3 };

// This marker sits at index 0 of "$objects", so a reference to 0 means nil in both directions.
const QString kNull = QStringLiteral("$null");
const QString kClassKey = QStringLiteral("$class");

// Dictionaries and arrays are written under their mutable names, and both spellings read back
// alike. The string and data classes matter only for reading: the writer puts plain strings and
// byte blocks straight into "$objects".
const QString kMutableDictionary = QStringLiteral("NSMutableDictionary");
const QString kDictionary = QStringLiteral("NSDictionary");
const QString kMutableArray = QStringLiteral("NSMutableArray");
const QString kArray = QStringLiteral("NSArray");
const QString kMutableString = QStringLiteral("NSMutableString");
const QString kString = QStringLiteral("NSString");
const QString kMutableData = QStringLiteral("NSMutableData");
const QString kData = QStringLiteral("NSData");
const QString kDate = QStringLiteral("NSDate");
const QString kValue = QStringLiteral("NSValue");
const QString kObject = QStringLiteral("NSObject");

// NSValue kinds ("NS.special").
enum ValueKind { kPointValue = 1, kSizeValue = 2, kRectValue = 3 };

// The platform's escape for keys that would clash with "$class" and friends.
QString escapedKey(const QString& key)
{
    // "$class" becomes "$$class" and "$x" becomes "$$x", so a coder's key cannot overwrite the
    // record's own "$class". Writing and reading must both go through here. Keys of archived
    // dictionaries do not, as they are stored as string entries and not as record keys.
    return key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
}

struct Registry
{
    QMutex mutex;
    QHash<QString, KeyedUnarchiver::Factory> factories; // guarded by mutex
};

// The local static is built on first use, and that is thread-safe, so classes can be registered
// from static initialisers in any order.
Registry& registry()
{
    static Registry instance;
    return instance;
}

// These are the names decodeRecord handles itself before it asks the registry, so a class added to
// one place must be added to the other.
bool isBuiltInClass(const QString& name)
{
    static const QSet<QString> names = {
        kMutableDictionary, kDictionary, kMutableArray, kArray, kMutableString, kString,
        kMutableData,       kData,       kDate,         kValue};
    return names.contains(name);
}

Result<QByteArray> readArchiveFile(const QString& path)
{
    return PlistSupport::readBoundedFile(path, PropertyList::kMaxInputBytes, kArchiveDomain, kBadArchive,
                                         kArchiveFileError);
}

} // namespace

// ---- KeyedArchiver -------------------------------------------------------------------

struct KeyedArchiver::Impl
{
    // Puts "$null" at index 0 before anything else is appended. That frees 0 to serve as the uid
    // for nil and for failure in the methods below.
    Impl(KeyedArchiver* owner, PropertyList::Format format)
        : q(owner), format(format), objects(plist_new_array())
    {
        append(plist_new_string("$null"));
    }

    KeyedArchiver* q;
    PropertyList::Format format;
    PlistSupport::NodePtr objects; // "$objects"; records below stay owned by it
    // Equals the length of objects, and so is the uid that the next append returns.
    quint64 count = 0;
    QHash<QString, quint64> strings;      // uniqued string entries
    QHash<QString, quint64> classes;      // class records by name
    QHash<const void*, quint64> finished; // containers and objects already written
    QSet<const void*> open;               // containers and objects being written
    QList<QVariant> keepAlive;            // converted temporaries, so identities stay unique
    std::vector<plist_t> records;         // records being filled by encodeWithCoder
    int depth = 0;                        // containers and objects being written
    QStringList path;                     // keys and indices down to the value being written
    std::optional<Error> error;

    // Hands node over to the objects array and returns its index, which is the uid other records
    // use to refer to it.
    quint64 append(plist_t node)
    {
        plist_array_append_item(objects.get(), node);
        return count++;
    }

    // The message names the value's key path from the root, as
    // "TitlePages/0/frames/1/menu_itemSlideshow/0/Font: cannot archive ...".
    void fail(const QString& message)
    {
        // Only the first error is kept. It is raised where the trouble is, while path still leads
        // to the offending value; later ones would be consequences of it.
        if (!error)
            error = makeError(kArchiveDomain, kArchiveUnsupported,
                              path.isEmpty() ? message
                                             : path.join(QLatin1Char('/')) + QStringLiteral(": ") + message);
    }

    // Encodes v as the element at key (a dictionary key or a list index).
    quint64 elementAt(const QString& key, const QVariant& v)
    {
        // path must be extended before the value is encoded, because fail reads it during the call
        // and not afterwards.
        path.append(key);
        const quint64 uid = element(v);
        path.removeLast();
        return uid;
    }

    // *out is filled even when the text is refused, so callers have to test the result before
    // using it.
    bool utf8(const QString& s, QByteArray* out)
    {
        *out = s.toUtf8();
        const QString reason = PlistSupport::unwritableStringReason(*out, format);
        if (!reason.isEmpty()) {
            fail(QStringLiteral("cannot archive %1").arg(reason));
            return false;
        }
        return true;
    }

    // Takes ownership of node in every case: owned frees it on the early return, and release gives
    // it to the record only once the key is known to be writable.
    void setKey(plist_t record, const QString& key, plist_t node)
    {
        PlistSupport::NodePtr owned(node);
        QByteArray name;
        if (error || !utf8(escapedKey(key), &name))
            return;
        // Setting a key twice keeps the later value, since plist_dict_set_item replaces the node
        // already there.
        plist_dict_set_item(record, name.constData(), owned.release());
    }

    // The record the current encodeWithCoder writes to.
    plist_t current()
    {
        // A null record after an error is what turns the remaining encode calls of a running
        // encodeWithCoder into no-ops.
        if (error)
            return nullptr;
        if (records.empty()) {
            fail(QStringLiteral("encode called outside encodeWithCoder"));
            return nullptr;
        }
        return records.back();
    }

    // Equal strings share one entry, whether used as dictionary keys or as values. A result of 0
    // means failure only, since even the text "$null" gets an entry of its own: the marker at
    // index 0 is not in strings.
    quint64 stringEntry(const QString& s)
    {
        if (const auto it = strings.constFind(s); it != strings.cend())
            return it.value();
        QByteArray bytes;
        if (!utf8(s, &bytes))
            return 0;
        const quint64 uid = append(plist_new_string(bytes.constData()));
        strings.insert(s, uid);
        return uid;
    }

    // Each class name gets one record, made at its first use. The chain passed with that first use
    // is the one stored; later calls with the same name ignore theirs.
    quint64 classRecord(const QString& name, const QStringList& chain)
    {
        if (const auto it = classes.constFind(name); it != classes.cend())
            return it.value();
        QByteArray bytes;
        if (!utf8(name, &bytes))
            return 0;
        plist_t record = plist_new_dict();
        plist_dict_set_item(record, "$classname", plist_new_string(bytes.constData()));
        plist_t list = plist_new_array();
        for (const QString& c : chain) {
            // A name that cannot be written is left out of the list, but utf8 has then recorded
            // the error and archivedData returns that instead of an archive.
            if (utf8(c, &bytes))
                plist_array_append_item(list, plist_new_string(bytes.constData()));
        }
        plist_dict_set_item(record, "$classes", list);
        const quint64 uid = append(record);
        classes.insert(name, uid);
        return uid;
    }

    // Appends a new record of the class and returns it; *uid is its index.
    plist_t newRecord(const QString& className, const QStringList& chain, quint64* uid)
    {
        // The record takes its index before its class record and its contents do. Archiving {"a":
        // "b"} gives "$null" at 0, the dictionary at 1, its class record at 2, "a" at 3 and "b" at
        // 4, with root pointing to 1.
        plist_t record = plist_new_dict();
        *uid = append(record);
        plist_dict_set_item(record, "$class", plist_new_uid(classRecord(className, chain)));
        return record;
    }

    // identity is null for plain Qt lists, which cannot be shared.
    bool enter(const void* identity)
    {
        // open holds the ancestors of the current value, so meeting one of them again is a cycle.
        // A value that is merely shared has moved to finished by then, and callers look there
        // before they call enter.
        if (identity && open.contains(identity)) {
            fail(QStringLiteral("cannot archive a cycle: a container or object holds itself"));
            return false;
        }
        // Deep nesting without a cycle has to be stopped too, because each level recurses and
        // would use up the stack.
        if (depth >= PropertyList::kMaxDepth) {
            fail(QStringLiteral("cannot archive values nested deeper than %1").arg(PropertyList::kMaxDepth));
            return false;
        }
        // Nothing is changed until both checks have passed, so leave must be called after a true
        // result and must not be after a false one.
        ++depth;
        if (identity)
            open.insert(identity);
        return true;
    }

    // Moves identity from open to finished, from where later references to the same container or
    // object take uid instead of writing a second record.
    void leave(const void* identity, quint64 uid)
    {
        --depth;
        if (identity) {
            open.remove(identity);
            finished.insert(identity, uid);
        }
    }

    // Elements of collections cannot be nil.
    quint64 element(const QVariant& v)
    {
        // encode returns 0 both for nil and after a failure, and error tells the two apart. Nil is
        // allowed under a coder's key, where encodeObject stores it as a reference to 0.
        const quint64 uid = encode(v);
        if (!error && uid == 0)
            fail(QStringLiteral("cannot archive an empty value inside a dictionary or array"));
        return uid;
    }

    // Writes two parallel lists, so that entry i of NS.keys belongs to entry i of NS.objects. A
    // null dictionary is nil and gets no record, while an empty one gets a record with two empty
    // lists.
    quint64 encodeDictionary(const Dictionary& dict)
    {
        if (dict.isNull())
            return 0;
        const void* identity = dict.identity();
        // A dictionary reached by a second path gets the uid of the first, so the archive holds it
        // once and the reader can restore the sharing.
        if (const auto it = finished.constFind(identity); it != finished.cend())
            return it.value();
        if (!enter(identity))
            return 0;
        quint64 uid = 0;
        plist_t record = newRecord(kMutableDictionary, {kMutableDictionary, kDictionary, kObject}, &uid);
        // These lists belong to no record until the loop is over. Owning them here frees them if a
        // nested encodeWithCoder throws.
        PlistSupport::NodePtr keys(plist_new_array());
        PlistSupport::NodePtr values(plist_new_array());
        // QVariantMap iterates in key order, so entries are written sorted by key.
        const QVariantMap map = dict.toVariantMap();
        for (auto it = map.cbegin(); it != map.cend() && !error; ++it) {
            const quint64 key = stringEntry(it.key());
            const quint64 value = elementAt(it.key(), it.value());
            plist_array_append_item(keys.get(), plist_new_uid(key));
            plist_array_append_item(values.get(), plist_new_uid(value));
        }
        plist_dict_set_item(record, "NS.keys", keys.release());
        plist_dict_set_item(record, "NS.objects", values.release());
        leave(identity, uid);
        return uid;
    }

    // A null identity marks a plain Qt list, which skips the lookup and the cycle check and gets a
    // new record each time. With an identity, a second visit returns the uid of the first.
    quint64 encodeList(const QVariantList& list, const void* identity)
    {
        if (const auto it = finished.constFind(identity); identity && it != finished.cend())
            return it.value();
        if (!enter(identity))
            return 0;
        quint64 uid = 0;
        plist_t record = newRecord(kMutableArray, {kMutableArray, kArray, kObject}, &uid);
        PlistSupport::NodePtr values(plist_new_array());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const quint64 value = elementAt(QString::number(i), list.at(i));
            if (error)
                break;
            plist_array_append_item(values.get(), plist_new_uid(value));
        }
        plist_dict_set_item(record, "NS.objects", values.release());
        leave(identity, uid);
        return uid;
    }

    quint64 encodeObjectRef(const ObjectRef& object)
    {
        if (!object)
            return 0;
        const void* identity = object.get();
        if (const auto it = finished.constFind(identity); it != finished.cend())
            return it.value();
        // The name is what the reader uses to choose a factory, so an object without one could not
        // be read back.
        const QString name = object->className();
        if (name.isEmpty()) {
            fail(QStringLiteral("cannot archive an object without a class name"));
            return 0;
        }
        if (!enter(identity))
            return 0;
        // An object that reports no hierarchy is listed as the only class in its own chain.
        QStringList chain = object->classHierarchy();
        if (chain.isEmpty())
            chain = {name};
        quint64 uid = 0;
        // Until pop_back, the encode calls made on q write to this record, and objects nested
        // inside push theirs above it. The pointer stays valid while the objects array grows,
        // because the array refers to nodes and does not move them. An exception skips the pop and
        // leave, after which archivedData discards the whole state.
        records.push_back(newRecord(name, chain, &uid));
        object->encodeWithCoder(*q);
        records.pop_back();
        leave(identity, uid);
        return uid;
    }

    // The geometry goes in as text under the key for its kind, and NS.special tells decodeValue
    // which key to read. A QSize is written as kind 2 with its text under NS.sizeval. Records are
    // not shared, so two equal rectangles make two.
    quint64 encodeValueRecord(int kind, const char* key, const QString& text)
    {
        quint64 uid = 0;
        plist_t record = newRecord(kValue, {kValue, kObject}, &uid);
        plist_dict_set_item(record, key, plist_new_string(text.toUtf8().constData()));
        plist_dict_set_item(record, "NS.special", plist_new_uint(static_cast<uint64_t>(kind)));
        return uid;
    }

    // Returns the uid of the entry for v, or 0 for an invalid variant or after an error. Strings
    // are shared by content, containers and objects by identity; numbers, byte blocks, dates and
    // geometry get a new entry on each call.
    quint64 encode(const QVariant& v)
    {
        if (error || !v.isValid())
            return 0;
        const int id = v.typeId();
        if (id == QMetaType::Bool)
            return append(plist_new_bool(v.toBool() ? 1 : 0));
        if (isIntegerTypeId(id)) {
            // Only the unsigned 64-bit types can exceed the signed range; ULong has that width on
            // some platforms only. 2^63 - 1 passes, while 2^63 is refused because toLongLong would
            // make it negative.
            if ((id == QMetaType::ULongLong || id == QMetaType::ULong) &&
                v.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
                fail(QStringLiteral("cannot archive an integer beyond 64-bit signed range"));
                return 0;
            }
            // A negative number is passed as the same 64 bits, so -1 arrives as 2^64 - 1. The
            // check above guarantees that such a pattern here stands for a negative value and not
            // for a large unsigned one.
            return append(plist_new_uint(static_cast<uint64_t>(v.toLongLong())));
        }
        // Each float has an exact double counterpart, so widening loses nothing.
        if (id == QMetaType::Float)
            return append(plist_new_real(static_cast<double>(v.value<float>())));
        if (id == QMetaType::Double)
            return append(plist_new_real(v.toDouble()));
        if (id == QMetaType::QString)
            return stringEntry(v.toString());
        if (id == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            return append(plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size())));
        }
        if (id == QMetaType::QDateTime) {
            const QDateTime date = v.toDateTime();
            // An invalid date has no distance from the reference date that could be stored.
            if (!date.isValid()) {
                fail(QStringLiteral("cannot archive an invalid date"));
                return 0;
            }
            quint64 uid = 0;
            plist_t record = newRecord(kDate, {kDate, kObject}, &uid);
            // Stored as seconds from the reference date with milliseconds as the fraction: 1500 ms
            // becomes 1.5. Earlier dates come out negative.
            plist_dict_set_item(record, "NS.time",
                                plist_new_real(PlistSupport::referenceDate().msecsTo(date) / 1000.0));
            return uid;
        }
        // Integer geometry is widened first, so an archive does not tell a QRect from a QRectF.
        // The same holds for sizes and points below.
        if (id == QMetaType::QRectF || id == QMetaType::QRect)
            return encodeValueRecord(kRectValue, "NS.rectval", stringFromRect(v.toRectF()));
        if (id == QMetaType::QSizeF || id == QMetaType::QSize)
            return encodeValueRecord(kSizeValue, "NS.sizeval", stringFromSize(v.toSizeF()));
        if (id == QMetaType::QPointF || id == QMetaType::QPoint)
            return encodeValueRecord(kPointValue, "NS.pointval", stringFromPoint(v.toPointF()));
        // Identities are addresses: every container and object met is kept
        // alive until the archive is done, so that a temporary made inside an
        // encodeWithCoder cannot be freed and its address reused by another.
        if (id == qMetaTypeId<Dictionary>()) {
            keepAlive.append(v);
            return encodeDictionary(v.value<Dictionary>());
        }
        if (id == qMetaTypeId<Array>()) {
            keepAlive.append(v);
            // A null array is nil, whereas an empty one gets a record with an empty list.
            const Array array = v.value<Array>();
            return array.isNull() ? 0 : encodeList(array.values(), array.identity());
        }
        // Plain Qt containers have no identity: each becomes its own record.
        if (id == QMetaType::QVariantMap) {
            // Wrapping the map lets the Dictionary branch above write it. The wrapper is new on
            // each call, so encoding the same map twice gives two records.
            const QVariant handle = QVariant::fromValue(Dictionary::fromVariantMap(v.toMap()));
            keepAlive.append(handle);
            return encode(handle);
        }
        // toList turns a QStringList into string variants, whose text is then shared through
        // stringEntry like any other.
        if (id == QMetaType::QVariantList || id == QMetaType::QStringList)
            return encodeList(v.toList(), nullptr);
        if (id == qMetaTypeId<ObjectRef>()) {
            keepAlive.append(v);
            return encodeObjectRef(v.value<ObjectRef>());
        }
        fail(QStringLiteral("cannot archive a value of type %1").arg(QString::fromLatin1(v.typeName())));
        return 0;
    }
};

// Both are defined here because destroying the unique_ptr needs the complete Impl. A newly built
// archiver has no Impl until archivedData gives it one.
KeyedArchiver::KeyedArchiver() = default;
KeyedArchiver::~KeyedArchiver() = default;

// Each call uses a coder of its own, so uids and sharing do not carry over from one archive to the
// next. Once an error is recorded nothing is serialised, whatever the coders went on to write.
Result<QByteArray> KeyedArchiver::archivedData(const QVariant& root, PropertyList::Format format)
{
    KeyedArchiver archiver;
    archiver.d = std::make_unique<Impl>(&archiver, format);
    Impl& d = *archiver.d;
    quint64 rootUid = 0;
    // encodeWithCoder may throw. The exception skips the removal of path entries, so the message
    // built in the handler still names the value being written. An error recorded before the
    // exception takes precedence over it.
    try {
        rootUid = d.encode(root);
    } catch (const std::exception& e) {
        d.fail(QStringLiteral("encoding failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        d.fail(QStringLiteral("encoding failed"));
    }
    if (d.error)
        return *d.error;

    PlistSupport::NodePtr archive(plist_new_dict());
    // The reader compares this number and the archiver name below exactly, so writer and reader
    // have to change together.
    plist_dict_set_item(archive.get(), "$version", plist_new_uint(100000));
    plist_dict_set_item(archive.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    // A nil root is stored as a reference to 0. That is a valid archive, which reads back as an
    // invalid variant.
    plist_dict_set_item(top, "root", plist_new_uid(rootUid));
    plist_dict_set_item(archive.get(), "$top", top);
    // The objects array now belongs to the archive tree, so d must not append anything after this.
    plist_dict_set_item(archive.get(), "$objects", d.objects.release());

    return PlistSupport::serialize(archive.get(), format, kArchiveDomain, kArchiveUnsupported);
}

// The graph is encoded completely before the file is touched, so a failed encoding leaves whatever
// is at path as it was.
Result<void> KeyedArchiver::archiveRootObject(const QVariant& root, const QString& path,
                                              PropertyList::Format format)
{
    Result<QByteArray> bytes = archivedData(root, format);
    if (!bytes.ok())
        return bytes.error();
    return PlistSupport::writeFileAtomically(path, bytes.value(), kArchiveDomain, kArchiveFileError);
}

// The record is fetched first and stays the target while nested objects push and pop theirs. An
// invalid value is stored as a reference to 0, so the key exists but decodes to nothing. After a
// failure setKey frees the new node without storing it.
void KeyedArchiver::encodeObject(const QVariant& value, const QString& key)
{
    plist_t record = d->current();
    if (!record)
        return;
    d->path.append(key);
    const quint64 uid = d->encode(value);
    d->path.removeLast();
    d->setKey(record, key, plist_new_uid(uid));
}

void KeyedArchiver::encodeObject(const ObjectRef& object, const QString& key)
{
    encodeObject(fromObject(object), key);
}

// Scalars are stored in the record itself and not as references into "$objects". They have to be
// read with the scalar decode calls, since decodeObjectForKey accepts references only.
void KeyedArchiver::encodeBool(bool value, const QString& key)
{
    if (plist_t record = d->current())
        d->setKey(record, key, plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeInt(int value, const QString& key)
{
    encodeInt64(value, key);
}

void KeyedArchiver::encodeInt32(qint32 value, const QString& key)
{
    encodeInt64(value, key);
}

// The other integer calls end here, so the width is not recorded; the reader checks the value
// against the type it asks for. Negative values keep their bit pattern, as in Impl::encode.
void KeyedArchiver::encodeInt64(qint64 value, const QString& key)
{
    if (plist_t record = d->current())
        d->setKey(record, key, plist_new_uint(static_cast<uint64_t>(value)));
}

void KeyedArchiver::encodeInteger(qint64 value, const QString& key)
{
    encodeInt64(value, key);
}

void KeyedArchiver::encodeFloat(float value, const QString& key)
{
    encodeDouble(static_cast<double>(value), key);
}

void KeyedArchiver::encodeDouble(double value, const QString& key)
{
    if (plist_t record = d->current())
        d->setKey(record, key, plist_new_real(value));
}

// Stored inside the record, for decodeBytesForKey. A QByteArray given to encodeObject becomes an
// "$objects" entry instead and has to be read with decodeObjectForKey.
void KeyedArchiver::encodeBytes(const QByteArray& bytes, const QString& key)
{
    if (plist_t record = d->current())
        d->setKey(record, key, plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size())));
}

// Writes bare text into the record, unlike encodeObject, which makes an NSValue record of a
// rectangle. The two forms need different decode calls. encodeSize and encodePoint work the same
// way.
void KeyedArchiver::encodeRect(const QRectF& rect, const QString& key)
{
    if (plist_t record = d->current())
        d->setKey(record, key, plist_new_string(stringFromRect(rect).toUtf8().constData()));
}

void KeyedArchiver::encodeSize(const QSizeF& size, const QString& key)
{
    if (plist_t record = d->current())
        d->setKey(record, key, plist_new_string(stringFromSize(size).toUtf8().constData()));
}

void KeyedArchiver::encodePoint(const QPointF& point, const QString& key)
{
    if (plist_t record = d->current())
        d->setKey(record, key, plist_new_string(stringFromPoint(point).toUtf8().constData()));
}

// A coder can use this to stop early, as its further encode calls have no effect once an error is
// set.
bool KeyedArchiver::hasError() const
{
    return d->error.has_value();
}

// Without an error this refers to a shared default Error that lasts until the program ends;
// otherwise the reference is good only as long as the archiver.
const Error& KeyedArchiver::error() const
{
    static const Error none;
    return d->error ? *d->error : none;
}

// ---- KeyedUnarchiver -------------------------------------------------------------------

struct KeyedUnarchiver::Impl
{
    // kOpen marks an object whose record is still being decoded, so reaching it again means a
    // cycle. kDone means that decoded holds its result.
    enum State : quint8 { kNew, kOpen, kDone };

    // What the keyed decode calls read from while a factory runs; the class name is there for
    // error messages.
    struct Frame
    {
        Dictionary record;
        QString className;
    };

    // Handed to factories as their coder.
    KeyedUnarchiver* q = nullptr;
    QVariantList objects;
    std::vector<QVariant> decoded; // by index, once done: shared handles keep identity
    // One State for each object, as long as objects and decoded.
    std::vector<quint8> state;
    // Apply to this read only, and come before built-in and registered classes.
    QHash<QString, Factory> overrides;
    std::vector<Frame> frames; // records being read by factories
    int depth = 0;
    std::optional<Error> error;

    // Returns an invalid variant so that a caller can record the error and leave in one statement.
    // As in the archiver, the first error stays.
    QVariant fail(const QString& message)
    {
        if (!error)
            error = makeError(kArchiveDomain, kBadArchive, message);
        return {};
    }

    QString where() const { return frames.empty() ? QStringLiteral("the archive") : frames.back().className; }

    // Resolves a reference on first use and remembers the result, so that two references to one
    // index give the same handle. An invalid result means nil when error is unset and failure when
    // it is set.
    QVariant decode(const PlistUid& ref)
    {
        if (error)
            return {};
        const quint64 index = ref.value;
        if (index == 0)
            return {};
        // This one check also protects state and decoded, which have the same length. With 5
        // objects, index 4 is the last one accepted.
        if (index >= static_cast<quint64>(objects.size()))
            return fail(QStringLiteral("object reference %1 is out of range (%2 objects)")
                            .arg(index)
                            .arg(objects.size()));
        if (state[index] == kDone)
            return decoded[index];
        // An object's result does not exist until its record has been read, so there is nothing to
        // return for a reference from inside it.
        if (state[index] == kOpen)
            return fail(QStringLiteral("object %1 refers to itself").arg(index));
        // Only records raise depth, but the test comes before the entry's type is known. At the
        // limit even a plain string is refused, unless it has been decoded before.
        if (depth >= PropertyList::kMaxDepth)
            return fail(QStringLiteral("objects are nested deeper than %1").arg(PropertyList::kMaxDepth));

        // The reference stays valid through the recursion below because objects is not changed
        // once decoding has begun.
        const QVariant& entry = objects.at(index);
        const int id = entry.typeId();
        QVariant result;
        if (id == QMetaType::QString || id == QMetaType::QByteArray || isNumber(entry)) {
            result = entry;
        } else if (id == qMetaTypeId<Dictionary>()) {
            const Dictionary record = entry.value<Dictionary>();
            const QString className = classNameOf(record, index);
            if (error)
                return {};
            // Marked open only around decodeRecord, which is where recursion can lead back to this
            // index.
            state[index] = kOpen;
            ++depth;
            result = decodeRecord(record, className);
            --depth;
        } else {
            return fail(QStringLiteral("object %1 is not a value or a record").arg(index));
        }
        // A failed object is not stored as done. That does not matter later, as the recorded error
        // ends every further decode at its first line.
        if (error)
            return {};
        state[index] = kDone;
        decoded[index] = result;
        return result;
    }

    // Reads the class record directly from objects and not through decode, which would refuse it:
    // a class record has no $class of its own.
    QString classNameOf(const Dictionary& record, quint64 index)
    {
        const QVariant ref = record.value(kClassKey);
        if (!ref.isValid()) {
            fail(QStringLiteral("object %1 has no $class").arg(index));
            return {};
        }
        // For a variant of another type this yields a default PlistUid, so the type test in the
        // condition below has to stay with the range test.
        const quint64 classIndex = ref.value<PlistUid>().value;
        if (ref.typeId() != qMetaTypeId<PlistUid>() || classIndex == 0 ||
            classIndex >= static_cast<quint64>(objects.size())) {
            fail(QStringLiteral("$class of object %1 is not a valid reference").arg(index));
            return {};
        }
        const Dictionary classRecord = toDictionary(objects.at(classIndex));
        const QVariant name = classRecord.value(QStringLiteral("$classname"));
        if (name.typeId() != QMetaType::QString || name.toString().isEmpty()) {
            fail(QStringLiteral("$class of object %1 is not a class record").arg(index));
            return {};
        }
        return name.toString();
    }

    // The order decides who wins: overrides can replace even built-in classes, and the registry is
    // asked last, so it cannot. Only the exact class name counts. The "$classes" chain is not
    // consulted, so a subclass needs a factory of its own.
    QVariant decodeRecord(const Dictionary& record, const QString& className)
    {
        if (const auto it = overrides.constFind(className); it != overrides.cend())
            return make(record, className, it.value());
        if (className == kMutableDictionary || className == kDictionary)
            return decodeDictionary(record);
        if (className == kMutableArray || className == kArray)
            return decodeArray(record);
        if (className == kMutableString || className == kString)
            return typed(record, QStringLiteral("NS.string"), QMetaType::QString, className);
        if (className == kMutableData || className == kData)
            return typed(record, QStringLiteral("NS.bytes"), QMetaType::QByteArray, className);
        if (className == kDate)
            return decodeDate(record);
        if (className == kValue)
            return decodeValue(record);
        // The factory is copied out so that the lock is released before it runs. A factory may
        // decode further objects and come back here, and a QMutex locked twice by one thread
        // deadlocks.
        Factory factory;
        {
            Registry& r = registry();
            QMutexLocker lock(&r.mutex);
            factory = r.factories.value(className);
        }
        if (!factory)
            return fail(QStringLiteral("unknown class \"%1\"").arg(className));
        return make(record, className, factory);
    }

    QVariant make(const Dictionary& record, const QString& className, const Factory& factory)
    {
        // While the factory runs, decode calls on q read the top frame. Nested objects push their
        // own frame and remove it again, so the outer factory then continues with its own record.
        frames.push_back({record, className});
        const ObjectRef object = factory(*q);
        frames.pop_back();
        // Tested before the null check so that the factory's own error is reported and not the
        // general one below.
        if (error)
            return {};
        if (!object)
            return fail(QStringLiteral("an object of class \"%1\" could not be read").arg(className));
        return fromObject(object);
    }

    // Only an exact type match is accepted. A missing key gives an invalid variant and so fails in
    // the same way.
    QVariant typed(const Dictionary& record, const QString& key, int type, const QString& className)
    {
        const QVariant v = record.value(key);
        if (v.typeId() != type)
            return fail(QStringLiteral("%1 has no valid %2").arg(className, key));
        return v;
    }

    // The elements of "key": references to non-nil values.
    bool elements(const Dictionary& record, const QString& key, QVariantList* out)
    {
        const QVariant list = record.value(key);
        if (list.typeId() != qMetaTypeId<Array>()) {
            fail(QStringLiteral("%1 of a collection is not an array").arg(key));
            return false;
        }
        const QVariantList refs = list.value<Array>().values();
        out->reserve(refs.size());
        for (const QVariant& ref : refs) {
            if (ref.typeId() != qMetaTypeId<PlistUid>()) {
                fail(QStringLiteral("%1 of a collection holds a value that is not a reference").arg(key));
                return false;
            }
            // Elements are decoded in order, and each may recurse. On failure *out holds those
            // read so far, so callers must discard it.
            const QVariant value = decode(ref.value<PlistUid>());
            if (error)
                return false;
            // A reference to 0 decodes without an error but to an invalid variant. The writer
            // refuses nil elements, and the reader holds archives to the same rule.
            if (!value.isValid()) {
                fail(QStringLiteral("%1 of a collection holds $null").arg(key));
                return false;
            }
            out->append(value);
        }
        return true;
    }

    QVariant decodeDictionary(const Dictionary& record)
    {
        QVariantList keys;
        QVariantList values;
        if (!elements(record, QStringLiteral("NS.keys"), &keys) ||
            !elements(record, QStringLiteral("NS.objects"), &values))
            return {};
        // Keys and values are paired by position below, so unequal lengths would read past the
        // shorter list or drop entries.
        if (keys.size() != values.size())
            return fail(
                QStringLiteral("a dictionary has %1 keys but %2 values").arg(keys.size()).arg(values.size()));
        // Created only after all elements have been read, so no element can hold it. A reference
        // back to this record has already been reported as a cycle by decode.
        Dictionary dict = Dictionary::make();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys.at(i).typeId() != QMetaType::QString)
                return fail(QStringLiteral("a dictionary key is not a string"));
            dict.setValue(keys.at(i).toString(), values.at(i));
        }
        return QVariant::fromValue(dict);
    }

    // Gives an Array for every archived list, including those written from a QVariantList or
    // QStringList, because the archive does not record the difference.
    QVariant decodeArray(const Dictionary& record)
    {
        QVariantList values;
        if (!elements(record, QStringLiteral("NS.objects"), &values))
            return {};
        Array array = Array::make();
        for (const QVariant& v : values)
            array.append(v);
        return QVariant::fromValue(array);
    }

    QVariant decodeDate(const Dictionary& record)
    {
        const QVariant time = record.value(QStringLiteral("NS.time"));
        const double seconds = time.toDouble();
        // About ±30,000 years: far inside what QDateTime holds.
        if (!isNumber(time) || !std::isfinite(seconds) || std::fabs(seconds) > 1e12)
            return fail(QStringLiteral("NSDate has no valid NS.time"));
        // Rounding undoes small errors of the product: if 1.001 * 1000 comes out just under 1001,
        // the result is still 1001 ms. The limit on seconds keeps the product within 1e15, far
        // inside qint64.
        return QVariant(
            PlistSupport::referenceDate().addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0))));
    }

    // NS.special selects the one key that is read. A missing or non-numeric kind becomes 0, which
    // matches no case and ends in the default error.
    QVariant decodeValue(const Dictionary& record)
    {
        const QVariant special = record.value(QStringLiteral("NS.special"));
        const qint64 kind = isNumber(special) ? special.toLongLong() : 0;
        auto text = [&](const char* key, QString* out) {
            const QVariant v = record.value(QString::fromLatin1(key));
            if (v.typeId() != QMetaType::QString) {
                fail(QStringLiteral("NSValue has no valid %1").arg(QString::fromLatin1(key)));
                return false;
            }
            *out = v.toString();
            return true;
        };
        QString s;
        switch (kind) {
        case kPointValue:
            return text("NS.pointval", &s) ? QVariant(pointFromString(s)) : QVariant();
        case kSizeValue:
            return text("NS.sizeval", &s) ? QVariant(sizeFromString(s)) : QVariant();
        case kRectValue:
            return text("NS.rectval", &s) ? QVariant(rectFromString(s)) : QVariant();
        default:
            return fail(QStringLiteral("unsupported NSValue kind"));
        }
    }

    // ---- reads inside a factory

    const Frame* frame()
    {
        // The returned pointer is good only until the next nested object is decoded, since pushing
        // a frame may move the vector's storage.
        if (error)
            return nullptr;
        if (frames.empty()) {
            fail(QStringLiteral("decode called outside a class factory"));
            return nullptr;
        }
        return &frames.back();
    }

    // Looks the key up in the escaped form that setKey wrote. A missing key is not an error, so
    // optional fields need no test beforehand; an invalid variant stands for both a missing key
    // and an earlier error.
    QVariant raw(const QString& key)
    {
        const Frame* f = frame();
        return f ? f->record.value(escapedKey(key)) : QVariant();
    }

    void wrongType(const QString& key, const char* what)
    {
        fail(QStringLiteral("\"%1\" of %2 is not %3").arg(key, where(), QString::fromLatin1(what)));
    }

    // A number for a scalar read, or nullopt after an error or when missing.
    std::optional<QVariant> number(const QString& key)
    {
        const QVariant v = raw(key);
        if (!v.isValid())
            return std::nullopt;
        if (!isNumber(v)) {
            wrongType(key, "a number");
            return std::nullopt;
        }
        return v;
    }

    // An integer in [min, max]; reals are truncated.
    qint64 integer(const QString& key, qint64 min, qint64 max)
    {
        // Without a usable number the result is 0; error is set only if the value was of the wrong
        // type or something failed earlier.
        const std::optional<QVariant> v = number(key);
        if (!v)
            return 0;
        qint64 n = 0;
        if (v->typeId() == QMetaType::Double || v->typeId() == QMetaType::Float) {
            // Truncation goes toward zero, so -2.9 becomes -2. The range test has to come before
            // the cast, because converting NaN or an out-of-range double to qint64 is undefined.
            const double d = std::trunc(v->toDouble());
            // 2^63 is the first double past qint64.
            if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
                wrongType(key, "an integer in range");
                return 0;
            }
            n = static_cast<qint64>(d);
        } else {
            n = v->toLongLong();
        }
        // Narrows to the type the caller asked for: 3000000000 fits a qint64 but is refused for
        // decodeInt32ForKey instead of wrapping.
        if (n < min || n > max) {
            wrongType(key, "an integer in range");
            return 0;
        }
        return n;
    }

    // An absent key gives an empty text without recording an error, and the geometry parsers then
    // work on that.
    QString geometryText(const QString& key)
    {
        const QVariant v = raw(key);
        if (!v.isValid())
            return {};
        if (v.typeId() != QMetaType::QString) {
            wrongType(key, "a geometry string");
            return {};
        }
        return v.toString();
    }
};

// q must be set before decoding starts, because make passes it to each factory.
KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Impl>())
{
    d->q = this;
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

// An empty factory removes the entry, and registering a name again replaces its factory. A read
// already under way picks up the change at the next object of that class, since the registry is
// asked once for each such object.
void KeyedUnarchiver::registerClass(const QString& className, Factory factory)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (factory)
        r.factories.insert(className, std::move(factory));
    else
        r.factories.remove(className);
}

// Overrides given to a single read are not considered.
bool KeyedUnarchiver::isClassRegistered(const QString& className)
{
    if (isBuiltInClass(className))
        return true;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.factories.contains(className);
}

Result<QVariant> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray& data)
{
    return unarchiveObjectWithData(data, {});
}

Result<QVariant> KeyedUnarchiver::unarchiveObjectWithFile(const QString& path)
{
    Result<QByteArray> data = readArchiveFile(path);
    if (!data.ok())
        return data.error();
    Result<QVariant> result = unarchiveObjectWithData(data.value());
    // The code is kept and the path is put before the message. Errors from reading the file are
    // passed on as they are.
    if (!result.ok())
        return makeError(kArchiveDomain, result.error().code,
                         QStringLiteral("%1: %2").arg(path, result.error().message));
    return result;
}

// Checks the envelope first and then decodes from the root. Entries the root does not lead to are
// not decoded, so an unknown class among them goes unnoticed.
Result<QVariant> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray& data,
                                                          const QHash<QString, Factory>& classOverrides)
{
    if (data.isEmpty())
        return makeError(kArchiveDomain, kBadArchive, QStringLiteral("the archive is empty"));
    Result<QVariant> plist = PropertyList::fromData(data);
    if (!plist.ok())
        return makeError(kArchiveDomain, kBadArchive,
                         QStringLiteral("not a keyed archive: %1").arg(plist.error().message));

    const Dictionary top = toDictionary(plist.value());
    if (top.isNull())
        return makeError(kArchiveDomain, kBadArchive,
                         QStringLiteral("not a keyed archive: the top level is not a dictionary"));
    const QVariant archiver = top.value(QStringLiteral("$archiver"));
    if (archiver.typeId() != QMetaType::QString || archiver.toString() != QLatin1String("NSKeyedArchiver"))
        return makeError(kArchiveDomain, kBadArchive,
                         QStringLiteral("not a keyed archive: $archiver is not NSKeyedArchiver"));
    // The type has to match as well, so a version stored as a real number is refused.
    const QVariant version = top.value(QStringLiteral("$version"));
    if (version.typeId() != QMetaType::LongLong || version.toLongLong() != 100000)
        return makeError(kArchiveDomain, kBadArchive, QStringLiteral("unsupported keyed archive version"));
    // Index 0 must be the marker because decode treats a reference to 0 as nil without looking at
    // the entry.
    const Array objects = top.array(QStringLiteral("$objects"));
    if (objects.isEmpty() || objects.at(0).typeId() != QMetaType::QString ||
        objects.at(0).toString() != kNull)
        return makeError(kArchiveDomain, kBadArchive, QStringLiteral("the archive has no valid $objects"));
    // A root reference to 0 is accepted and gives an invalid variant as a successful result.
    const QVariant root = top.dictionary(QStringLiteral("$top")).value(QStringLiteral("root"));
    if (root.typeId() != qMetaTypeId<PlistUid>())
        return makeError(kArchiveDomain, kBadArchive, QStringLiteral("the archive has no $top root reference"));

    KeyedUnarchiver coder;
    Impl& d = *coder.d;
    d.objects = objects.values();
    // decoded and state must be as long as objects, as decode checks an index against objects
    // alone.
    d.decoded.resize(d.objects.size());
    d.state.assign(d.objects.size(), Impl::kNew);
    d.overrides = classOverrides;
    QVariant value;
    // Factories may throw. Frames and depth are then left as they were, which has no effect
    // because coder is used for this one read.
    try {
        value = d.decode(root.value<PlistUid>());
    } catch (const std::exception& e) {
        d.fail(QStringLiteral("reading failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        d.fail(QStringLiteral("reading failed"));
    }
    if (d.error)
        return *d.error;
    return value;
}

// Tells a missing key from one stored as nil, which decodeObjectForKey cannot. Outside a factory
// it returns false and, unlike the decode calls, records no error.
bool KeyedUnarchiver::containsValueForKey(const QString& key) const
{
    return !d->frames.empty() && d->frames.back().record.contains(escapedKey(key));
}

QVariant KeyedUnarchiver::decodeObjectForKey(const QString& key)
{
    const QVariant ref = d->raw(key);
    if (!ref.isValid())
        return {};
    if (ref.typeId() != qMetaTypeId<PlistUid>()) {
        d->wrongType(key, "an object reference");
        return {};
    }
    return d->decode(ref.value<PlistUid>());
}

// A missing or nil value gives a null string without an error; a value of another type is an
// error. The dictionary, array and object variants below follow the same rule.
QString KeyedUnarchiver::decodeStringForKey(const QString& key)
{
    const QVariant v = decodeObjectForKey(key);
    if (v.isValid() && v.typeId() != QMetaType::QString) {
        d->wrongType(key, "a string");
        return {};
    }
    return v.toString();
}

Dictionary KeyedUnarchiver::decodeDictionaryForKey(const QString& key)
{
    const QVariant v = decodeObjectForKey(key);
    if (v.isValid() && v.typeId() != qMetaTypeId<Dictionary>()) {
        d->wrongType(key, "a dictionary");
        return {};
    }
    return toDictionary(v);
}

Array KeyedUnarchiver::decodeArrayForKey(const QString& key)
{
    const QVariant v = decodeObjectForKey(key);
    if (v.isValid() && v.typeId() != qMetaTypeId<Array>()) {
        d->wrongType(key, "an array");
        return {};
    }
    return toArray(v);
}

ObjectRef KeyedUnarchiver::decodeObjectRefForKey(const QString& key)
{
    const QVariant v = decodeObjectForKey(key);
    if (v.isValid() && v.typeId() != qMetaTypeId<ObjectRef>()) {
        d->wrongType(key, "an object");
        return {};
    }
    return toObject(v);
}

// A number other than 0 counts as true, so 0.5 does too. A missing key reads as false.
bool KeyedUnarchiver::decodeBoolForKey(const QString& key)
{
    const std::optional<QVariant> v = d->number(key);
    return v && v->toDouble() != 0;
}

// integer has already checked the range, so the cast cannot change the value.
int KeyedUnarchiver::decodeIntForKey(const QString& key)
{
    return static_cast<int>(
        d->integer(key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint32 KeyedUnarchiver::decodeInt32ForKey(const QString& key)
{
    return static_cast<qint32>(
        d->integer(key, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Here the range is the whole type, so only real numbers can be refused as out of range.
qint64 KeyedUnarchiver::decodeInt64ForKey(const QString& key)
{
    return d->integer(key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

qint64 KeyedUnarchiver::decodeIntegerForKey(const QString& key)
{
    return decodeInt64ForKey(key);
}

// 1e39 is refused, as float ends near 3.4e38. Infinities and NaN are converted, since float has
// them too, and other values are rounded to float precision.
float KeyedUnarchiver::decodeFloatForKey(const QString& key)
{
    const double value = decodeDoubleForKey(key);
    // Converting a finite double beyond float's range is undefined.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        d->wrongType(key, "a number in float range");
        return 0;
    }
    return static_cast<float>(value);
}

// A missing key gives 0 without an error; containsValueForKey tells it from a stored 0.
double KeyedUnarchiver::decodeDoubleForKey(const QString& key)
{
    const std::optional<QVariant> v = d->number(key);
    if (!v)
        return 0;
    return v->typeId() == QMetaType::Float ? static_cast<double>(v->value<float>()) : v->toDouble();
}

// Reads a block stored in the record by encodeBytes; a reference to a data object is refused.
QByteArray KeyedUnarchiver::decodeBytesForKey(const QString& key)
{
    const QVariant v = d->raw(key);
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QByteArray) {
        d->wrongType(key, "a byte block");
        return {};
    }
    return v.toByteArray();
}

// Expects the text that encodeRect writes. A rectangle written through encodeObject is a reference
// and is reported as the wrong type.
QRectF KeyedUnarchiver::decodeRectForKey(const QString& key)
{
    return rectFromString(d->geometryText(key));
}

QSizeF KeyedUnarchiver::decodeSizeForKey(const QString& key)
{
    return sizeFromString(d->geometryText(key));
}

QPointF KeyedUnarchiver::decodePointForKey(const QString& key)
{
    return pointFromString(d->geometryText(key));
}

// Lets a factory reject its record with a message of its own. make then drops whatever the factory
// returns, and an error recorded earlier is kept.
void KeyedUnarchiver::failWithError(const QString& message)
{
    d->fail(message);
}

// A factory needs this to tell a failure from an absent key, as the decode calls return the same
// default for both.
bool KeyedUnarchiver::hasError() const
{
    return d->error.has_value();
}

} // namespace Host
