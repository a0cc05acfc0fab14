#pragma once

// The process's usage counter: one count per (collection, key). Counts live
// in memory only; nothing is stored or sent anywhere.
//
// Thread-safe.

#include <QHash>
#include <QMutex>
#include <QString>

class HXHPHelper
{
public:
    // The process's counter, made on first use.
    static HXHPHelper& share();

    HXHPHelper() = default;
    HXHPHelper(const HXHPHelper&) = delete;
    HXHPHelper& operator=(const HXHPHelper&) = delete;

    // Adds one to the count of key in collection.
    void commIncreaseDataCollect(const QString& collection, const QString& key);
    // The count so far; 0 for one never counted.
    int count(const QString& collection, const QString& key) const;
    void reset();

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_counts; // "collection\nkey" -> count
};
