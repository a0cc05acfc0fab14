#pragma once

// The user's settings: one INI file in Paths::configFolder(). No defaults are
// registered: every key starts unset and each reader passes its own fallback.
// Values: strings, numbers, booleans, dates, byte blocks, geometry, and
// dictionaries / arrays of those (stored as plain maps and lists; a read
// returns new containers). Every change emits changed(key) on the thread that
// made it. Thread-safe.

#include "Host/Value.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace Host {

class UserDefaults : public QObject
{
    Q_OBJECT
public:
    // The application's settings (<configFolder>/<CFBundleName>.ini).
    static UserDefaults& standardUserDefaults();
    // A settings file of its own (tests, tools).
    explicit UserDefaults(const QString& iniPath, QObject* parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const;

    bool contains(const QString& key) const;
    // The stored value, or an invalid QVariant when unset.
    QVariant objectForKey(const QString& key) const;

    // Typed reads: the fallback when the key is unset or holds something that
    // does not convert (numbers read from numeric text, booleans also from
    // "YES"/"true"/"1").
    QString stringForKey(const QString& key, const QString& fallback = {}) const;
    qint64 integerForKey(const QString& key, qint64 fallback = 0) const;
    double doubleForKey(const QString& key, double fallback = 0) const;
    float floatForKey(const QString& key, float fallback = 0) const;
    bool boolForKey(const QString& key, bool fallback = false) const;
    QStringList stringArrayForKey(const QString& key, const QStringList& fallback = {}) const;
    Dictionary dictionaryForKey(const QString& key) const; // null when unset
    Array arrayForKey(const QString& key) const;           // null when unset
    QByteArray dataForKey(const QString& key) const;

    // An invalid value removes the key.
    void setObject(const QVariant& value, const QString& key);
    void setString(const QString& value, const QString& key) { setObject(value, key); }
    void setInteger(qint64 value, const QString& key) { setObject(QVariant::fromValue(value), key); }
    void setDouble(double value, const QString& key) { setObject(value, key); }
    void setFloat(float value, const QString& key) { setObject(QVariant::fromValue(value), key); }
    void setBool(bool value, const QString& key) { setObject(value, key); }
    void removeObjectForKey(const QString& key);

    // Writes pending changes to disk.
    bool synchronize();

    // Calls fn on the context's thread whenever key changes; disconnected
    // when the context is destroyed.
    QMetaObject::Connection observe(const QString& key, QObject* context, std::function<void()> fn);

signals:
    void changed(const QString& key);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Host
