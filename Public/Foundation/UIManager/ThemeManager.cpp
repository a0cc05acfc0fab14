/*
 * Keeps a process-wide table of shared immutable themes by string key, with a default entry made
 * at construction as the fallback for lookups. Readers share the lock and a writer takes it alone.
 * The returned shared pointer keeps a theme alive after its table entry is replaced.
 */
#include "Foundation/ThemeManager.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace {
const QString kDefaultThemeKey = QStringLiteral("defaultTheme");
}

struct ThemeManager::Impl
{
    mutable std::shared_mutex lock;
    QHash<QString, std::shared_ptr<const Theme>> themes; // guarded by lock
};

ThemeManager::ThemeManager() : d(new Impl)
{
    d->themes.reserve(2);
    d->themes.insert(kDefaultThemeKey, std::make_shared<const Theme>());
}

ThemeManager& ThemeManager::share()
{
    static ThemeManager* manager = new ThemeManager; // lives for the process
    return *manager;
}

std::shared_ptr<const Theme> ThemeManager::themeForKey(const QString& key) const
{
    // Read under the lock too: a concurrent setTheme may rehash the table.
    std::shared_lock locker(d->lock);
    if (!key.isNull()) {
        if (auto theme = d->themes.constFind(key); theme != d->themes.constEnd())
            return *theme;
    }
    // Null and unknown keys end here. Storing a theme under the default key therefore changes the
    // result for them as well.
    return d->themes.value(kDefaultThemeKey);
}

void ThemeManager::setTheme(std::shared_ptr<const Theme> theme, const QString& key)
{
    if (!theme || key.isNull())
        return;
    std::unique_lock locker(d->lock);
    d->themes.insert(key, std::move(theme));
}

std::shared_ptr<const Theme> ThemeManager::defaultTheme() const
{
    return themeForKey(QString());
}
