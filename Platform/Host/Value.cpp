/*
 * Implements a value model carried in QVariant: scalars, shared objects, and the containers
 * Dictionary and Array, which are handles to shared data, so copying a handle copies no contents.
 * Values are normalised as they enter a container, and the comparison, conversion and copy
 * functions build on that form. A container that has been adopted into an archived model carries a
 * place, and each value set in it is first searched for something that cannot be archived and then
 * adopted below that place. A null handle reads as empty and ignores writes. The containers do no
 * locking of their own.
 */
#include "Host/Value.h"

#include "Host/KeyedArchiver.h"
#include "Host/PropertyList.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <atomic>
#include <cmath>
#include <limits>

namespace Host {

// ---- Object ---------------------------------------------------------------

Object::~Object() = default;

QStringList Object::classHierarchy() const
{
    // Most derived name first, root last.
    return {className(), QStringLiteral("NSObject")};
}

void Object::encodeWithCoder(KeyedArchiver&) const
{}

bool Object::isEqualTo(const Object& other) const
{
    // The default is identity, so two objects with the same contents differ under isEqual unless
    // their class compares them itself.
    return this == &other;
}

ObjectRef Object::copy() const
{
    // The default copy is the object itself, so a deep copy of a container shares such objects
    // with the source. The object must already be owned by a shared_ptr, or shared_from_this
    // throws.
    return std::const_pointer_cast<Object>(shared_from_this());
}

namespace {
// The model check on a value about to be stored under key in the container
// adopted as place (ModelCheck, at the end of this file).
void modelCheckEntry(const QString& place, const QString& key, const QVariant& value);
} // namespace

// ---- helpers ----------------------------------------------------------------

bool isIntegerTypeId(int id)
{
    // Bool is left out on purpose of the switch; callers that accept it, such as isNumber and
    // integerValue, test for it separately.
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

namespace {

bool isRealType(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Stored integers are normalised to qint64 so that equal numbers compare
// equal whatever width the caller used.
QVariant normalised(const QVariant& v)
{
    const int id = v.typeId();
    if (isIntegerTypeId(id) && id != QMetaType::LongLong) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong)
            return QVariant::fromValue<qint64>(static_cast<qint64>(v.toULongLong()));
        return QVariant::fromValue<qint64>(v.toLongLong());
    }
    // Plain maps and lists become the shared containers, level by level, since fromVariantMap and
    // fromVariantList normalise their own entries. toDictionary and toArray recognise only those
    // types. A QStringList passes through unchanged.
    if (id == QMetaType::QVariantMap)
        return QVariant::fromValue(Dictionary::fromVariantMap(v.toMap()));
    if (id == QMetaType::QVariantList)
        return QVariant::fromValue(Array::fromVariantList(v.toList()));
    // Integer geometry becomes floating point because rect(), size() and point() accept only the
    // floating types.
    if (id == QMetaType::QRect)
        return QVariant(QRectF(v.toRect()));
    if (id == QMetaType::QSize)
        return QVariant(QSizeF(v.toSize()));
    if (id == QMetaType::QPoint)
        return QVariant(QPointF(v.toPoint()));
    return v;
}

bool numbersEqual(const QVariant& a, const QVariant& b)
{
    const int ia = a.typeId();
    const int ib = b.typeId();
    const bool realA = isRealType(ia);
    const bool realB = isRealType(ib);
    if (!realA && !realB) {
        // bool and integers: compare as 64-bit values, with unsigned values
        // past the signed range kept apart.
        if (ia == QMetaType::ULongLong || ib == QMetaType::ULongLong)
            return a.toULongLong() == b.toULongLong() && a.toLongLong() == b.toLongLong();
        return a.toLongLong() == b.toLongLong();
    }
    // If either side is real, both are compared as doubles. A float 0.5 equals a double 0.5, but a
    // float 0.1 does not equal a double 0.1. Integers past 2^53 are rounded, so 9007199254740993
    // equals 9007199254740992.0. NaN equals nothing, itself included.
    const double da = ia == QMetaType::Float ? static_cast<double>(a.value<float>()) : a.toDouble();
    const double db = ib == QMetaType::Float ? static_cast<double>(b.value<float>()) : b.toDouble();
    return da == db;
}

} // namespace

bool isNumber(const QVariant& v)
{
    const int id = v.typeId();
    // Bool counts as a number here, so isEqual treats true and 1 as equal.
    return id == QMetaType::Bool || isIntegerTypeId(id) || isRealType(id);
}

bool isFloat(const QVariant& v)
{
    return v.typeId() == QMetaType::Float;
}

Dictionary toDictionary(const QVariant& v)
{
    // The handle returned shares its contents with the one in v, so changes through it show there
    // too. A plain QVariantMap is not converted and gives a null handle.
    return v.typeId() == qMetaTypeId<Dictionary>() ? v.value<Dictionary>() : Dictionary();
}

Array toArray(const QVariant& v)
{
    return v.typeId() == qMetaTypeId<Array>() ? v.value<Array>() : Array();
}

ObjectRef toObject(const QVariant& v)
{
    return v.typeId() == qMetaTypeId<ObjectRef>() ? v.value<ObjectRef>() : ObjectRef();
}

QVariant fromObject(const ObjectRef& object)
{
    // A null object becomes an invalid QVariant, which containers take as no value:
    // Dictionary::setValue removes the key and Array::append does nothing.
    return object ? QVariant::fromValue(object) : QVariant();
}

bool isEqual(const QVariant& a, const QVariant& b)
{
    // Invalid values equal each other and nothing else. The number test comes before the type
    // comparison so that an int 3 equals a double 3.0.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (isNumber(a) || isNumber(b))
        return isNumber(a) && isNumber(b) && numbersEqual(a, b);
    const int ia = a.typeId();
    const int ib = b.typeId();
    if (ia == qMetaTypeId<Dictionary>())
        return ib == ia && a.value<Dictionary>().isEqualTo(b.value<Dictionary>());
    if (ia == qMetaTypeId<Array>())
        return ib == ia && a.value<Array>().isEqualTo(b.value<Array>());
    if (ia == qMetaTypeId<ObjectRef>()) {
        if (ib != ia)
            return false;
        const ObjectRef oa = a.value<ObjectRef>();
        const ObjectRef ob = b.value<ObjectRef>();
        if (!oa || !ob)
            return oa == ob;
        // Identity is tried first, which spares the virtual comparison; otherwise the left object
        // alone decides.
        return oa == ob || oa->isEqualTo(*ob);
    }
    // No conversion takes place between other types, so the string "1" does not equal the number
    // 1.
    if (ia != ib)
        return false;
    return a == b;
}

bool isIdentical(const QVariant& a, const QVariant& b)
{
    // Containers and objects are identical only when they share the same data: two separately made
    // arrays holding 1 and 2 are equal but not identical. Scalars have no identity, so isEqual
    // decides for them.
    const int ia = a.typeId();
    if (ia == qMetaTypeId<Dictionary>())
        return b.typeId() == ia && a.value<Dictionary>().isSame(b.value<Dictionary>());
    if (ia == qMetaTypeId<Array>())
        return b.typeId() == ia && a.value<Array>().isSame(b.value<Array>());
    if (ia == qMetaTypeId<ObjectRef>())
        return b.typeId() == ia && a.value<ObjectRef>() == b.value<ObjectRef>();
    return isEqual(a, b);
}

QVariant deepCopy(const QVariant& v)
{
    // Nothing remembers what was already copied, so a container held in two places comes out as
    // two separate copies. What an object turns into is up to its own copy().
    const int id = v.typeId();
    if (id == qMetaTypeId<Dictionary>())
        return QVariant::fromValue(v.value<Dictionary>().deepCopy());
    if (id == qMetaTypeId<Array>())
        return QVariant::fromValue(v.value<Array>().deepCopy());
    if (id == qMetaTypeId<ObjectRef>()) {
        const ObjectRef o = v.value<ObjectRef>();
        return fromObject(o ? o->copy() : ObjectRef());
    }
    return v;
}

namespace {

QVariant toPlain(const QVariant& v)
{
    // Only the containers are unwrapped. An ObjectRef stays as it is, so a plain map can still
    // hold objects.
    const int id = v.typeId();
    if (id == qMetaTypeId<Dictionary>())
        return v.value<Dictionary>().toPlainMap();
    if (id == qMetaTypeId<Array>())
        return v.value<Array>().toPlainList();
    return v;
}

} // namespace

// ---- conversions ----------------------------------------------------------------

namespace {

bool toNumber(const QVariant& v, double* out)
{
    // For an infinite or NaN number, out is written although the result is false, so callers may
    // use it only after true.
    if (isNumber(v)) {
        *out = v.typeId() == QMetaType::Float ? static_cast<double>(v.value<float>()) : v.toDouble();
        return std::isfinite(*out);
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            *out = d;
            return true;
        }
    }
    return false;
}

} // namespace

QString stringValue(const QVariant& v, const QString& fallback)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // A bool gives the fallback rather than the text "true" or "false".
    if (isNumber(v) && v.typeId() != QMetaType::Bool)
        return v.toString();
    return fallback;
}

qint64 integerValue(const QVariant& v, qint64 fallback)
{
    if (v.typeId() == QMetaType::Bool || isIntegerTypeId(v.typeId()))
        return v.toLongLong();
    // Strings are tried as integers before doubles, so "9007199254740993" keeps its last digit,
    // which a double would lose.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    double d = 0;
    // The bound lies just below 2^63, about 9.223e18, because casting a double outside the range
    // of qint64 is undefined. Fractions are cut towards zero: "3.7" gives 3 and -3.7 gives -3,
    // while "1e19" gives the fallback.
    if (toNumber(v, &d) && std::abs(d) < 9.2e18)
        return static_cast<qint64>(std::trunc(d));
    return fallback;
}

double doubleValue(const QVariant& v, double fallback)
{
    double d = 0;
    return toNumber(v, &d) ? d : fallback;
}

float floatValue(const QVariant& v, float fallback)
{
    // For example, 1e39 is finite as a double but gives the fallback, as the largest float is
    // about 3.4e38.
    double d = 0;
    // Converting a double beyond float's range is undefined.
    if (!toNumber(v, &d) || std::fabs(d) > std::numeric_limits<float>::max())
        return fallback;
    return static_cast<float>(d);
}

bool boolValue(const QVariant& v, bool fallback)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // A string is settled here and never reaches the fallback. Its first letter is enough for
    // true, so "Yes" and "true" pass; otherwise it must parse as a nonzero number. Hence "1" is
    // true, while "0", "no" and "on" are false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return false;
        const QChar c = s.at(0);
        if (c == u'Y' || c == u'y' || c == u'T' || c == u't')
            return true;
        double d = 0;
        return toNumber(v, &d) && d != 0;
    }
    double d = 0;
    return toNumber(v, &d) ? d != 0 : fallback;
}

// ---- Dictionary ---------------------------------------------------------------

struct Dictionary::Data
{
    // QMap sorts by key, so keys(), forEach() and the exported maps come in key order, not
    // insertion order.
    QMap<QString, QVariant> map;
    QString place; // where in an archived model; null when not adopted
};

Dictionary Dictionary::make()
{
    Dictionary d;
    // Storage is created here; a default-constructed Dictionary has none, and setValue on it does
    // nothing.
    d.m_d = std::make_shared<Data>();
    return d;
}

Dictionary Dictionary::fromVariantMap(const QVariantMap& map)
{
    Dictionary d = make();
    // Going through setValue normalises each entry and drops those with an invalid value.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        d.setValue(it.key(), it.value());
    return d;
}

int Dictionary::count() const
{
    return m_d ? static_cast<int>(m_d->map.size()) : 0;
}

QStringList Dictionary::keys() const
{
    return m_d ? QStringList(m_d->map.keys()) : QStringList();
}

bool Dictionary::contains(const QString& key) const
{
    return m_d && m_d->map.contains(key);
}

QVariant Dictionary::value(const QString& key) const
{
    return m_d ? m_d->map.value(key) : QVariant();
}

QVariant Dictionary::value(const QString& key, const QVariant& fallback) const
{
    // Presence alone decides here: a stored value of an unexpected type is returned as it is,
    // whereas the typed getters fall back on it.
    return contains(key) ? value(key) : fallback;
}

QString Dictionary::string(const QString& key, const QString& fallback) const
{
    return stringValue(value(key), fallback);
}

qint64 Dictionary::integer(const QString& key, qint64 fallback) const
{
    return integerValue(value(key), fallback);
}

double Dictionary::doubleValue(const QString& key, double fallback) const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return Host::doubleValue(value(key), fallback);
}

float Dictionary::floatValue(const QString& key, float fallback) const
{
    return Host::floatValue(value(key), fallback);
}

bool Dictionary::boolValue(const QString& key, bool fallback) const
{
    return Host::boolValue(value(key), fallback);
}

QRectF Dictionary::rect(const QString& key) const
{
    const QVariant v = value(key);
    // The type must match exactly, and text is not parsed. Anything else gives a null rectangle.
    return v.typeId() == QMetaType::QRectF ? v.toRectF() : QRectF();
}

QSizeF Dictionary::size(const QString& key) const
{
    const QVariant v = value(key);
    // The zeros are explicit because a default QSizeF is invalid, with a width and height of -1.
    return v.typeId() == QMetaType::QSizeF ? v.toSizeF() : QSizeF(0, 0);
}

QPointF Dictionary::point(const QString& key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QPointF ? v.toPointF() : QPointF();
}

QByteArray Dictionary::data(const QString& key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

Dictionary Dictionary::dictionary(const QString& key) const
{
    return toDictionary(value(key));
}

Array Dictionary::array(const QString& key) const
{
    return toArray(value(key));
}

ObjectRef Dictionary::object(const QString& key) const
{
    return toObject(value(key));
}

void Dictionary::setValue(const QString& key, const QVariant& value)
{
    if (!m_d)
        return;
    // Setting an invalid value is the same as removing the key, so stored entries are always
    // valid.
    if (!value.isValid()) {
        m_d->map.remove(key);
        return;
    }
    // The check comes after normalising, so it sees what will be stored, and before the insert, so
    // the default qFatal stops with the map unchanged. If an installed handler returns, the value
    // is stored all the same.
    const QVariant stored = normalised(value);
    if (!m_d->place.isNull())
        modelCheckEntry(m_d->place, key, stored);
    m_d->map.insert(key, stored);
}

void Dictionary::remove(const QString& key)
{
    if (m_d)
        m_d->map.remove(key);
}

void Dictionary::clear()
{
    if (m_d)
        m_d->map.clear();
}

Dictionary Dictionary::copy() const
{
    if (!m_d)
        return {};
    // A shallow copy: entries are independent, but nested containers stay shared with the source.
    // The place is not copied, so the copy is not adopted and its sets go unchecked.
    Dictionary d = make();
    d.m_d->map = m_d->map;
    return d;
}

Dictionary Dictionary::deepCopy() const
{
    if (!m_d)
        return {};
    Dictionary d = make();
    // Inserting directly is enough, since the values are already normalised and the new dictionary
    // has no place.
    for (auto it = m_d->map.cbegin(); it != m_d->map.cend(); ++it)
        d.m_d->map.insert(it.key(), Host::deepCopy(it.value()));
    return d;
}

bool Dictionary::isEqualTo(const Dictionary& other) const
{
    if (isSame(other))
        return true;
    // Different data gets this far, so a null handle does not equal an empty dictionary.
    if (!m_d || !other.m_d || m_d->map.size() != other.m_d->map.size())
        return false;
    for (auto it = m_d->map.cbegin(); it != m_d->map.cend(); ++it) {
        const auto found = other.m_d->map.constFind(it.key());
        if (found == other.m_d->map.cend() || !isEqual(it.value(), found.value()))
            return false;
    }
    return true;
}

QVariantMap Dictionary::toVariantMap() const
{
    // Only the top level is converted: nested containers remain live handles. toPlainMap converts
    // them as well.
    return m_d ? QVariantMap(m_d->map) : QVariantMap();
}

QVariantMap Dictionary::toPlainMap() const
{
    QVariantMap out;
    if (m_d) {
        for (auto it = m_d->map.cbegin(); it != m_d->map.cend(); ++it)
            out.insert(it.key(), toPlain(it.value()));
    }
    return out;
}

void Dictionary::forEach(const std::function<void(const QString&, const QVariant&)>& fn) const
{
    if (!m_d)
        return;
    // Iterate a snapshot so that the callback may change the dictionary.
    const QMap<QString, QVariant> snapshot = m_d->map;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        fn(it.key(), it.value());
}

// ---- Array ----------------------------------------------------------------------

struct Array::Data
{
    // As in Dictionary, values are normalised before they enter, and invalid ones are refused, so
    // each index holds a valid value.
    QVariantList list;
    QString place; // where in an archived model; null when not adopted
};

Array Array::make()
{
    Array a;
    a.m_d = std::make_shared<Data>();
    return a;
}

Array Array::fromVariantList(const QVariantList& list)
{
    Array a = make();
    // append skips invalid values, so later elements move up: 1, invalid, 3 becomes an array of
    // two with 3 at index 1.
    for (const QVariant& v : list)
        a.append(v);
    return a;
}

int Array::count() const
{
    return m_d ? static_cast<int>(m_d->list.size()) : 0;
}

QVariant Array::at(int index) const
{
    // An index out of range gives an invalid QVariant instead of an assertion, and dictionaryAt,
    // arrayAt and objectAt turn that into a null handle.
    if (!m_d || index < 0 || index >= m_d->list.size())
        return {};
    return m_d->list.at(index);
}

Dictionary Array::dictionaryAt(int index) const
{
    return toDictionary(at(index));
}

Array Array::arrayAt(int index) const
{
    return toArray(at(index));
}

ObjectRef Array::objectAt(int index) const
{
    return toObject(at(index));
}

void Array::append(const QVariant& value)
{
    if (m_d && value.isValid())
        insert(count(), value);
}

void Array::insert(int index, const QVariant& value)
{
    // An index equal to the size is allowed and appends, which append() relies on; replace() needs
    // an existing element.
    if (!m_d || !value.isValid() || index < 0 || index > m_d->list.size())
        return;
    const QVariant stored = normalised(value);
    // The index names the position at this moment. Later inserts and removals do not renumber
    // places, so a place tells where a container was adopted, not where it is now.
    if (!m_d->place.isNull())
        modelCheckEntry(m_d->place, QString::number(index), stored);
    m_d->list.insert(index, stored);
}

void Array::replace(int index, const QVariant& value)
{
    if (!m_d || !value.isValid() || index < 0 || index >= m_d->list.size())
        return;
    const QVariant stored = normalised(value);
    if (!m_d->place.isNull())
        modelCheckEntry(m_d->place, QString::number(index), stored);
    m_d->list[index] = stored;
}

void Array::removeAt(int index)
{
    if (m_d && index >= 0 && index < m_d->list.size())
        m_d->list.removeAt(index);
}

void Array::exchange(int a, int b)
{
    // Both values were checked when they entered, so swapping needs no new model check.
    if (m_d && a >= 0 && b >= 0 && a < m_d->list.size() && b < m_d->list.size())
        m_d->list.swapItemsAt(a, b);
}

void Array::clear()
{
    if (m_d)
        m_d->list.clear();
}

void Array::removeValue(const QVariant& value)
{
    if (!m_d)
        return;
    // Removes every match, under the loose equality of numbers: removing 1 also removes true and
    // 1.0.
    m_d->list.removeIf([&](const QVariant& v) { return isEqual(v, value); });
}

void Array::removeIdentical(const QVariant& value)
{
    if (!m_d)
        return;
    // Removes containers and objects only if they are the very same instance; an equal but
    // separate one stays.
    m_d->list.removeIf([&](const QVariant& v) { return isIdentical(v, value); });
}

int Array::indexOf(const QVariant& value) const
{
    // A null handle has a count of zero, so the loop does not touch m_d. The first match wins, and
    // -1 means none.
    for (int i = 0; i < count(); ++i) {
        if (isEqual(m_d->list.at(i), value))
            return i;
    }
    return -1;
}

int Array::indexOfIdentical(const QVariant& value) const
{
    for (int i = 0; i < count(); ++i) {
        if (isIdentical(m_d->list.at(i), value))
            return i;
    }
    return -1;
}

Array Array::copy() const
{
    if (!m_d)
        return {};
    // Shallow and not adopted, as with Dictionary::copy().
    Array a = make();
    a.m_d->list = m_d->list;
    return a;
}

Array Array::deepCopy() const
{
    if (!m_d)
        return {};
    Array a = make();
    a.m_d->list.reserve(m_d->list.size());
    for (const QVariant& v : m_d->list)
        a.m_d->list.append(Host::deepCopy(v));
    return a;
}

bool Array::isEqualTo(const Array& other) const
{
    if (isSame(other))
        return true;
    if (!m_d || !other.m_d || m_d->list.size() != other.m_d->list.size())
        return false;
    for (int i = 0; i < m_d->list.size(); ++i) {
        if (!isEqual(m_d->list.at(i), other.m_d->list.at(i)))
            return false;
    }
    return true;
}

QVariantList Array::values() const
{
    // The list is a snapshot in which nested containers are still shared handles.
    return m_d ? m_d->list : QVariantList();
}

QVariantList Array::toPlainList() const
{
    QVariantList out;
    if (m_d) {
        out.reserve(m_d->list.size());
        for (const QVariant& v : m_d->list)
            out.append(toPlain(v));
    }
    return out;
}

// ---- archivable values and the model check ---------------------------------------------

class ModelCheckAccess
{
public:
    // Both overloads dereference the data, so callers must rule out a null handle first. The
    // reference is writable even through a const handle, because the place belongs to the shared
    // data.
    static QString& place(const Dictionary& d) { return d.m_d->place; }
    static QString& place(const Array& a) { return a.m_d->place; }
};

namespace {

QString joinedModelPlace(const QString& head, const QString& tail)
{
    // Either side may be empty without leaving a stray slash: "model" and "items" give
    // "model/items", while "2" and nothing give "2".
    if (head.isEmpty())
        return tail;
    return tail.isEmpty() ? head : head + QLatin1Char('/') + tail;
}

QString withIndefiniteArticle(const QString& word)
{
    static const QString vowels = QStringLiteral("AEIOUaeiou");
    return (!word.isEmpty() && vowels.contains(word.at(0)) ? QStringLiteral("an ") : QStringLiteral("a ")) +
           word;
}

// Depth first over containers; each shared container is looked at once.
struct ArchiveProblemSearch
{
    // Besides saving work, this ends the search when a container holds itself.
    QSet<const void*> seen;
    // The model check passes over adopted containers: they were checked when
    // adopted and at every set since.
    bool trustAdopted = false;

    std::optional<ArchiveProblem> entries(const QVariantList& values, const QStringList& keys, int depth)
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            // An empty key list marks an array, whose path steps are indexes. An empty map also
            // passes no keys, but then the loop does not run.
            const QString key = keys.isEmpty() ? QString::number(i) : keys.at(i);
            // An invalid value is a problem inside a container, though find accepts one at the top
            // level.
            if (!values.at(i).isValid())
                return ArchiveProblem{key, QStringLiteral("an empty value")};
            if (std::optional<ArchiveProblem> found = find(values.at(i), depth + 1)) {
                // The path is built on the way back out. A bad value at index 2 under "items"
                // returns with an empty path, then "2", then "items/2".
                found->path = joinedModelPlace(key, found->path);
                return found;
            }
        }
        return std::nullopt;
    }

    std::optional<ArchiveProblem> find(const QVariant& v, int depth)
    {
        if (!v.isValid())
            return std::nullopt; // archived as $null
        // The top value has depth 0, and a value at exactly kMaxDepth still passes.
        if (depth > PropertyList::kMaxDepth)
            return ArchiveProblem{{}, QStringLiteral("a value nested too deep")};
        const int id = v.typeId();
        switch (id) {
        case QMetaType::Bool:
        case QMetaType::Float:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QRectF:
        case QMetaType::QRect:
        case QMetaType::QSizeF:
        case QMetaType::QSize:
        case QMetaType::QPointF:
        case QMetaType::QPoint:
            return std::nullopt;
        case QMetaType::QDateTime:
            if (v.toDateTime().isValid())
                return std::nullopt;
            return ArchiveProblem{{}, QStringLiteral("an invalid date")};
        case QMetaType::QStringList:
            return std::nullopt;
        case QMetaType::QVariantList:
            return entries(v.toList(), {}, depth);
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            return entries(map.values(), map.keys(), depth);
        }
        // The ids of the project's own types are assigned at run time and cannot be case labels,
        // so they are compared below.
        default:
            break;
        }
        if (isIntegerTypeId(id)) {
            if ((id == QMetaType::ULongLong || id == QMetaType::ULong) &&
                v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                return ArchiveProblem{{}, QStringLiteral("an integer beyond 64-bit signed range")};
            return std::nullopt;
        }
        if (id == qMetaTypeId<Dictionary>()) {
            const Dictionary d = v.value<Dictionary>();
            if (d.isNull() || seen.contains(d.identity()) ||
                (trustAdopted && !ModelCheckAccess::place(d).isNull()))
                return std::nullopt;
            // Marked before its entries are searched, so a container met again inside itself is
            // passed over.
            seen.insert(d.identity());
            const QVariantMap map = d.toVariantMap();
            return entries(map.values(), map.keys(), depth);
        }
        if (id == qMetaTypeId<Array>()) {
            const Array a = v.value<Array>();
            if (a.isNull() || seen.contains(a.identity()) ||
                (trustAdopted && !ModelCheckAccess::place(a).isNull()))
                return std::nullopt;
            seen.insert(a.identity());
            return entries(a.values(), {}, depth);
        }
        if (id == qMetaTypeId<ObjectRef>()) {
            const ObjectRef object = v.value<ObjectRef>();
            if (!object)
                return ArchiveProblem{{}, QStringLiteral("an empty object")};
            const QString name = object->className();
            if (name.isEmpty())
                return ArchiveProblem{{}, QStringLiteral("an object without a class name")};
            // Decoding needs a registered class. Only the name is examined; what the object would
            // encode is not searched.
            if (!KeyedUnarchiver::isClassRegistered(name))
                return ArchiveProblem{{}, QStringLiteral("an object of the unregistered class %1").arg(name)};
            return std::nullopt;
        }
        return ArchiveProblem{
            {}, withIndefiniteArticle(QString::fromLatin1(v.typeName() ? v.typeName() : "unknown type"))};
    }
};

#ifdef NDEBUG
constexpr bool kModelCheckByDefault = false;
#else
constexpr bool kModelCheckByDefault = true;
#endif

// On by default in debug builds and off when NDEBUG is defined. Relaxed access is enough, as no
// other data depends on the flag's order.
std::atomic<bool> modelCheckEnabled{kModelCheckByDefault};

struct ModelCheckHandlerSlot
{
    QMutex mutex;
    ModelCheck::Handler handler; // guarded by mutex; empty = qFatal
};

ModelCheckHandlerSlot& modelCheckHandlerSlot()
{
    // Created on first use, so a handler can be installed even during static initialisation.
    static ModelCheckHandlerSlot slot;
    return slot;
}

void refuseModelValue(const QString& message)
{
    // The handler is copied under the lock and called outside it, so it may itself call setHandler
    // without a deadlock. When it returns, the caller carries on.
    ModelCheck::Handler handler;
    {
        ModelCheckHandlerSlot& slot = modelCheckHandlerSlot();
        QMutexLocker lock(&slot.mutex);
        handler = slot.handler;
    }
    if (handler)
        handler(message);
    else
        qFatal("Model check: %s", qUtf8Printable(message));
}

// Gives every container inside v that has no place yet its place below `place`.
void adoptInside(const QVariant& v, const QString& place, int depth)
{
    if (depth > PropertyList::kMaxDepth)
        return;
    const int id = v.typeId();
    if (id == qMetaTypeId<Dictionary>()) {
        const Dictionary d = v.value<Dictionary>();
        // A container that has a place keeps it, so one shared between two spots stays under the
        // first.
        if (d.isNull() || !ModelCheckAccess::place(d).isNull())
            return;
        // Set before descending, so a container that holds itself is found adopted and the
        // recursion stops.
        ModelCheckAccess::place(d) = place;
        d.forEach([&](const QString& key, const QVariant& inner) {
            adoptInside(inner, joinedModelPlace(place, key), depth + 1);
        });
    } else if (id == qMetaTypeId<Array>()) {
        const Array a = v.value<Array>();
        if (a.isNull() || !ModelCheckAccess::place(a).isNull())
            return;
        ModelCheckAccess::place(a) = place;
        const QVariantList values = a.values();
        for (qsizetype i = 0; i < values.size(); ++i)
            adoptInside(values.at(i), joinedModelPlace(place, QString::number(i)), depth + 1);
    }
}

void checkAndAdopt(const QVariant& v, const QString& place)
{
    // While the check is off nothing is adopted either, so a container stored then gets no place
    // and its own later sets are not checked.
    if (!modelCheckEnabled.load(std::memory_order_relaxed))
        return;
    ArchiveProblemSearch search;
    // Adopted parts are skipped, so the cost follows what is new, not the size of the whole model.
    search.trustAdopted = true;
    if (const std::optional<ArchiveProblem> problem = search.find(v, 0))
        refuseModelValue(QStringLiteral("%1: %2 cannot be archived")
                             .arg(joinedModelPlace(place, problem->path), problem->what));
    // Reached after a reported problem too, if the handler returned. The search has to come first:
    // once adopted, the container would be skipped by it.
    adoptInside(v, place, 0);
}

void modelCheckEntry(const QString& place, const QString& key, const QVariant& value)
{
    // With place "model" and key "items", an unsupported QColor at index 2 is reported as
    // "model/items/2: a QColor cannot be archived".
    checkAndAdopt(value, joinedModelPlace(place, key));
}

} // namespace

std::optional<ArchiveProblem> archiveProblem(const QVariant& value)
{
    // Searches adopted containers as well, and works whether or not the model check is enabled. No
    // result means that no problem was found.
    return ArchiveProblemSearch().find(value, 0);
}

namespace ModelCheck {

bool isEnabled()
{
    return modelCheckEnabled.load(std::memory_order_relaxed);
}

void setEnabled(bool enabled)
{
    modelCheckEnabled.store(enabled, std::memory_order_relaxed);
}

void setHandler(Handler handler)
{
    ModelCheckHandlerSlot& slot = modelCheckHandlerSlot();
    QMutexLocker lock(&slot.mutex);
    // An empty handler brings back the default, qFatal.
    slot.handler = std::move(handler);
}

void adopt(const Dictionary& dictionary, const QString& place)
{
    // A null or already adopted dictionary is left alone. An empty place is replaced because a
    // null string is what marks a container as not adopted.
    if (!dictionary.isNull() && ModelCheckAccess::place(dictionary).isNull())
        checkAndAdopt(QVariant::fromValue(dictionary), place.isEmpty() ? QStringLiteral("model") : place);
}

void adopt(const Array& array, const QString& place)
{
    if (!array.isNull() && ModelCheckAccess::place(array).isNull())
        checkAndAdopt(QVariant::fromValue(array), place.isEmpty() ? QStringLiteral("model") : place);
}

// Shared between the recorder and its handler, so a thread that fetched the handler just before
// the recorder was destroyed still appends to live data.
struct Recorder::State
{
    mutable QMutex mutex;
    QStringList messages; // guarded by mutex
    Handler previous;
};

Recorder::Recorder() : m_state(std::make_shared<State>()), m_wasEnabled(isEnabled())
{
    ModelCheckHandlerSlot& slot = modelCheckHandlerSlot();
    QMutexLocker lock(&slot.mutex);
    // Reading the old handler and installing the new one under a single lock leaves no gap in
    // which another setHandler call could be lost.
    m_state->previous = slot.handler;
    slot.handler = [state = m_state](const QString& message) {
        QMutexLocker inner(&state->mutex);
        state->messages.append(message);
    };
    // Enabled last, so that a check switched on by this call reports to the recorder and not to
    // the previous handler or qFatal.
    setEnabled(true);
}

Recorder::~Recorder()
{
    // Each recorder puts back what it found, so nested ones must be destroyed in reverse order of
    // creation. setHandler takes the slot's lock itself, so it is not held here.
    setEnabled(m_wasEnabled);
    setHandler(m_state->previous);
}

QStringList Recorder::messages() const
{
    // Returns a copy, so messages can be read while other threads are still reporting.
    QMutexLocker lock(&m_state->mutex);
    return m_state->messages;
}

} // namespace ModelCheck

} // namespace Host
