#pragma once

// The shared registry of colour themes: one Theme under the key
// "defaultTheme" from the start. The one instance is made on the first
// share() (also when several threads ask at once); there is no other way to
// make or copy one. Thread-safe: reads and writes take the registry's lock.

#include "Foundation/Theme.h"

#include <QString>

#include <memory>

class ThemeManager
{
public:
    static ThemeManager& share();

    // The theme under key; else (a null key included) the default theme.
    std::shared_ptr<const Theme> themeForKey(const QString& key) const;
    // Stores theme under key; a null theme stores nothing.
    void setTheme(std::shared_ptr<const Theme> theme, const QString& key);
    std::shared_ptr<const Theme> defaultTheme() const;

    ThemeManager(const ThemeManager&) = delete;
    ThemeManager& operator=(const ThemeManager&) = delete;

private:
    ThemeManager();
    struct Impl;
    Impl* d; // lives for the process
};
