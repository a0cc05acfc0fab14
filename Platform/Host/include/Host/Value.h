#pragma once

// Reference-type containers shared between objects.
//
// Dictionary and Array are handles: copying a handle shares the container, so
// two holders see each other's changes, as the model code expects of mutable
// dictionaries and arrays. copy() makes a new container holding the same values
// (inner containers stay shared); deepCopy() copies inner containers too.
// A default-constructed handle is null ("nil"): reads on it answer empty values
// and writes are ignored, so a missing container never crashes a caller.
//
// Values are QVariants holding: bool, integers (stored as qint64), float (kept
// apart from double), double, QString, QByteArray (byte blocks), QDateTime,
// QRectF / QSizeF / QPointF (geometry in the model's own coordinates), nested
// Dictionary / Array handles, or an ObjectRef (a shared model object).
// An invalid QVariant stands for "no value".
//
// Not thread-safe: a container is used by one thread at a time.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace Host {

class KeyedArchiver;
class ModelCheckAccess;
class Object;
class Dictionary;
class Array;

using ObjectRef = std::shared_ptr<Object>;

// Base of model objects that live inside containers or keyed archives.
class Object : public std::enable_shared_from_this<Object>
{
public:
    virtual ~Object();

    // Class name recorded in keyed archives ("MenuPage", "MediaNode", ...).
    virtual QString className() const = 0;
    // "$classes" chain, most derived first. Default: { className(), "NSObject" }.
    virtual QStringList classHierarchy() const;
    // Writes the object's keys; the default writes none.
    virtual void encodeWithCoder(KeyedArchiver& coder) const;
    // Value equality; the default is identity.
    virtual bool isEqualTo(const Object& other) const;
    // Copy used by deep copies of containers; the default shares the object
    // (right for immutable objects).
    virtual ObjectRef copy() const;
};

class Dictionary
{
public:
    Dictionary() = default; // null handle
    static Dictionary make();
    // Converts nested QVariantMap / QVariantList values to handles.
    static Dictionary fromVariantMap(const QVariantMap& map);

    bool isNull() const { return !m_d; }
    explicit operator bool() const { return m_d != nullptr; }

    int count() const;
    bool isEmpty() const { return count() == 0; }
    QStringList keys() const; // sorted
    bool contains(const QString& key) const;

    QVariant value(const QString& key) const;
    QVariant value(const QString& key, const QVariant& fallback) const;
    // Typed reads in the spirit of intValue/floatValue: numbers and numeric
    // strings convert; anything else gives the fallback.
    QString string(const QString& key, const QString& fallback = {}) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0) const;
    float floatValue(const QString& key, float fallback = 0) const;
    bool boolValue(const QString& key, bool fallback = false) const;
    QRectF rect(const QString& key) const;
    QSizeF size(const QString& key) const;
    QPointF point(const QString& key) const;
    QByteArray data(const QString& key) const;
    Dictionary dictionary(const QString& key) const;
    Array array(const QString& key) const;
    ObjectRef object(const QString& key) const;
    template <class T> std::shared_ptr<T> object(const QString& key) const
    {
        return std::dynamic_pointer_cast<T>(object(key));
    }

    // An invalid value removes the key, as setting nil does.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void clear();

    // Same values, new container; inner containers and objects are shared.
    Dictionary copy() const;
    // Inner containers copied recursively; objects through Object::copy().
    Dictionary deepCopy() const;

    // Identity: the same container.
    bool isSame(const Dictionary& other) const { return m_d == other.m_d; }
    bool operator==(const Dictionary& other) const { return isSame(other); }
    // Value equality, recursively.
    bool isEqualTo(const Dictionary& other) const;

    // Values as stored (handles stay handles).
    QVariantMap toVariantMap() const;
    // Handles turned into QVariantMap / QVariantList, recursively.
    QVariantMap toPlainMap() const;

    void forEach(const std::function<void(const QString&, const QVariant&)>& fn) const;

    // Opaque identity, for maps keyed by container.
    const void* identity() const { return m_d.get(); }

private:
    friend class ModelCheckAccess;
    struct Data;
    std::shared_ptr<Data> m_d;
};

class Array
{
public:
    Array() = default; // null handle
    static Array make();
    static Array fromVariantList(const QVariantList& list);

    bool isNull() const { return !m_d; }
    explicit operator bool() const { return m_d != nullptr; }

    int count() const;
    bool isEmpty() const { return count() == 0; }
    // Out of range gives an invalid value.
    QVariant at(int index) const;
    QVariant first() const { return at(0); }
    QVariant last() const { return at(count() - 1); }
    Dictionary dictionaryAt(int index) const;
    Array arrayAt(int index) const;
    ObjectRef objectAt(int index) const;
    template <class T> std::shared_ptr<T> objectAt(int index) const
    {
        return std::dynamic_pointer_cast<T>(objectAt(index));
    }

    // Writes out of range are ignored; insert at count() appends.
    void append(const QVariant& value);
    void insert(int index, const QVariant& value);
    void replace(int index, const QVariant& value);
    void removeAt(int index);
    void exchange(int a, int b);
    void clear();
    // Removes every value equal to / identical to the given one.
    void removeValue(const QVariant& value);
    void removeIdentical(const QVariant& value);

    // First index of an equal / identical value, or -1.
    int indexOf(const QVariant& value) const;
    int indexOfIdentical(const QVariant& value) const;
    bool contains(const QVariant& value) const { return indexOf(value) >= 0; }

    Array copy() const;
    Array deepCopy() const;

    bool isSame(const Array& other) const { return m_d == other.m_d; }
    bool operator==(const Array& other) const { return isSame(other); }
    bool isEqualTo(const Array& other) const;

    QVariantList values() const;
    QVariantList toPlainList() const;

    const void* identity() const { return m_d.get(); }

private:
    friend class ModelCheckAccess;
    struct Data;
    std::shared_ptr<Data> m_d;
};

// Value equality as the model compares values: numbers by value (a float
// equals the double of the same value, true equals 1), strings, bytes, dates
// and geometry by value, containers recursively, objects by isEqualTo().
bool isEqual(const QVariant& a, const QVariant& b);
// Identity for containers and objects, value equality for everything else.
bool isIdentical(const QVariant& a, const QVariant& b);

// Reads of one value in the spirit of intValue / floatValue / boolValue:
// numbers convert, numeric texts convert, booleans read from texts by their
// first letter (Y, y, T, t) or a non-zero number; anything else gives the
// fallback.
QString stringValue(const QVariant& v, const QString& fallback = {});
qint64 integerValue(const QVariant& v, qint64 fallback = 0);
double doubleValue(const QVariant& v, double fallback = 0);
float floatValue(const QVariant& v, float fallback = 0);
bool boolValue(const QVariant& v, bool fallback = false);

// QVariant helpers.
bool isNumber(const QVariant& v); // bool, integer, float or double
// Whether a metatype id is one of the integer types (not bool).
bool isIntegerTypeId(int typeId);
bool isFloat(const QVariant& v); // stored as a 32-bit float
Dictionary toDictionary(const QVariant& v);
Array toArray(const QVariant& v);
ObjectRef toObject(const QVariant& v);
template <class T> std::shared_ptr<T> toObject(const QVariant& v)
{
    return std::dynamic_pointer_cast<T>(toObject(v));
}
QVariant fromObject(const ObjectRef& object);
// Deep copy of one value (containers recursively, objects via copy()).
QVariant deepCopy(const QVariant& v);

// ---- archivable values and the model check -------------------------------------------------
//
// A keyed archive (KeyedArchiver.h) writes the value kinds listed at the top
// of this header, and reads an object back only when its class is registered
// with KeyedUnarchiver. A model that is archived (the menu model) holds only
// such values; a QFont, QColor or QImage has no place in it.

// The first value inside `value` that a keyed archive cannot write and read
// back, depth first in key and index order. `path` leads to it from `value`
// (keys and indices joined by "/", empty for `value` itself); `what` says
// what it is ("a QFont", "an object of the unregistered class X"). Objects
// are not looked into: what they write is their own coder's business.
struct ArchiveProblem
{
    QString path;
    QString what;
};
std::optional<ArchiveProblem> archiveProblem(const QVariant& value);

// The model check, a test hook. A container adopted into an archived model
// refuses, when a value is set into it (setValue, append, insert, replace),
// anything archiveProblem() finds, so that the code putting a QFont into the
// model is caught where it does so rather than at the next save. Containers
// set into an adopted container are adopted in turn, with their place in
// the model; adopting checks what the container already holds.
//
// On by default in debug builds; off in release builds unless switched on
// (tests do). While it is off nothing is adopted or checked: a set costs one
// test of a null string. Refusing calls the handler, which may be called from
// any thread that writes to the model.
namespace ModelCheck {
bool isEnabled();
void setEnabled(bool enabled);
// Gets one line naming the place and the value, as
// "MenuPage.frames/2/menu_itemSlideshow/0/Font: a QFont cannot be archived".
// The value is stored all the same when the handler returns. The default
// handler (an empty one restores it) stops the process with qFatal.
using Handler = std::function<void(const QString& message)>;
void setHandler(Handler handler);
// Adopts a container (a null handle is ignored) as `place` in the model,
// checking what it holds. A container keeps the first place it was given.
void adopt(const Dictionary& dictionary, const QString& place);
void adopt(const Array& array, const QString& place);

// For one scope: the check on, refusals recorded instead of stopping the
// process; the previous state comes back at the end of the scope.
class Recorder
{
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    QStringList messages() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_wasEnabled;
};
} // namespace ModelCheck

} // namespace Host

Q_DECLARE_METATYPE(Host::Dictionary)
Q_DECLARE_METATYPE(Host::Array)
Q_DECLARE_METATYPE(Host::ObjectRef)
