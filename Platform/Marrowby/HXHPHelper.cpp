/*
 * Keeps usage counts in one hash, whose reads, increments and resets all take the same mutex.
 */
#include "Marrowby/HXHPHelper.h"

namespace {

// The newline keeps the pairs ("ab", "c") and ("a", "bc") in separate slots.
QString slot(const QString& collection, const QString& key)
{
    return collection + QLatin1Char('\n') + key;
}

} // namespace

HXHPHelper& HXHPHelper::share()
{
    static HXHPHelper helper;
    return helper;
}

void HXHPHelper::commIncreaseDataCollect(const QString& collection, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    // A key not seen before starts at 0.
    ++m_counts[slot(collection, key)];
}

int HXHPHelper::count(const QString& collection, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_counts.value(slot(collection, key));
}

void HXHPHelper::reset()
{
    QMutexLocker lock(&m_mutex);
    m_counts.clear();
}
