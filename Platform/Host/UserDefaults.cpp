/*
 * Stores preferences in one INI file through a QSettings object that is used under a mutex once
 * constructed. Writes pass through setObject, which escapes the key, turns containers into plain
 * Qt types and then announces the key through changed. Reads pass through objectForKey, which
 * unwraps lists; the typed getters then convert the result, because an INI file hands numbers back
 * as text.
 */
#include "Host/UserDefaults.h"

#include "Host/Bundle.h"
#include "Host/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace Host {

namespace {

// QSettings reads '/' and '\' as group separators; keys are opaque names here.
QString settingsKey(const QString& key)
{
    // The percent sign is escaped along with the separators, so two different keys cannot end up
    // as the same text: "a/b" is stored as "a%%2fb".
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'%' || c == u'/' || c == u'\\')
            out += QStringLiteral("%%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// INI files keep lists as comma-separated text, which loses a one-element
// list's shape and every element's type; a list is therefore stored inside a
// one-key map, which QSettings writes as a typed binary value.
const QString kListKey = QStringLiteral("@list");

QVariant toStored(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Dictionary>())
        return v.value<Dictionary>().toPlainMap();
    if (v.typeId() == qMetaTypeId<Array>())
        return QVariantMap{{kListKey, v.value<Array>().toPlainList()}};
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return QVariantMap{{kListKey, v.toList()}};
    return v;
}

QVariant fromStored(const QVariant& v)
{
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = v.toMap();
        // The size test matters: a map with further entries beside this key is a dictionary and is
        // returned whole.
        if (map.size() == 1 && map.contains(kListKey))
            return map.value(kListKey).toList();
    }
    return v;
}

} // namespace

struct UserDefaults::Impl
{
    mutable QMutex mutex;
    std::unique_ptr<QSettings> settings; // guarded by mutex
};

UserDefaults& UserDefaults::standardUserDefaults()
{
    // The first caller builds the instance while other threads wait. It is not deleted, so the
    // destructor's sync does not run for it; synchronize() forces its values to disk.
    static UserDefaults* defaults = [] {
        const QString name = Bundle::mainBundle().bundleName();
        return new UserDefaults(Paths::configFolder() + QLatin1Char('/') + name + QStringLiteral(".ini"));
    }();
    return *defaults;
}

UserDefaults::UserDefaults(const QString& iniPath, QObject* parent) : QObject(parent), d(new Impl)
{
    // QSettings is given a path in this folder, which may not exist on a first run.
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    d->settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

UserDefaults::~UserDefaults()
{
    QMutexLocker lock(&d->mutex);
    d->settings->sync();
}

QString UserDefaults::filePath() const
{
    QMutexLocker lock(&d->mutex);
    return d->settings->fileName();
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&d->mutex);
    return d->settings->contains(settingsKey(key));
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    // The lock ends with this call, so typed getters convert their own copy unlocked. A missing
    // key gives an invalid QVariant.
    QMutexLocker lock(&d->mutex);
    return fromStored(d->settings->value(settingsKey(key)));
}

QString UserDefaults::stringForKey(const QString& key, const QString& fallback) const
{
    return stringValue(objectForKey(key), fallback);
}

qint64 UserDefaults::integerForKey(const QString& key, qint64 fallback) const
{
    return integerValue(objectForKey(key), fallback);
}

double UserDefaults::doubleForKey(const QString& key, double fallback) const
{
    return doubleValue(objectForKey(key), fallback);
}

float UserDefaults::floatForKey(const QString& key, float fallback) const
{
    return floatValue(objectForKey(key), fallback);
}

// INI files hand back booleans as "true" / "false", which read by their first letter.
bool UserDefaults::boolForKey(const QString& key, bool fallback) const
{
    // A stored string never yields the fallback: boolValue settles it as true or false, and an
    // empty one is false.
    const QVariant v = objectForKey(key);
    return v.isValid() ? boolValue(v, fallback) : fallback;
}

QStringList UserDefaults::stringArrayForKey(const QString& key, const QStringList& fallback) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return fallback;
    // All or nothing: one element that is not a string gives the fallback, while a stored empty
    // list gives an empty list.
    QStringList out;
    for (const QVariant& item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return fallback;
        out.append(item.toString());
    }
    return out;
}

Dictionary UserDefaults::dictionaryForKey(const QString& key) const
{
    // The result is built afresh from the stored map, so changing it does not alter the setting
    // until it is passed to setObject.
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? Dictionary::fromVariantMap(v.toMap()) : Dictionary();
}

Array UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantList ? Array::fromVariantList(v.toList()) : Array();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    {
        // This scope releases the mutex before the signal. A directly connected slot that reads a
        // setting would otherwise deadlock, as QMutex is not recursive.
        QMutexLocker lock(&d->mutex);
        if (!value.isValid())
            d->settings->remove(settingsKey(key));
        else
            d->settings->setValue(settingsKey(key), toStored(value));
    }
    emit changed(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    setObject(QVariant(), key);
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&d->mutex);
    d->settings->sync();
    return d->settings->status() == QSettings::NoError;
}

QMetaObject::Connection UserDefaults::observe(const QString& key, QObject* context, std::function<void()> fn)
{
    // The connection ends when context is destroyed. The key is captured by value because the
    // lambda outlives this call.
    return connect(this, &UserDefaults::changed, context,
                   [key, fn = std::move(fn)](const QString& changedKey) {
                       if (changedKey == key)
                           fn();
                   });
}

} // namespace Host
