#pragma once

// The application's bundle: where its resources lie and what its information
// property list says.
//
// Resources are staged in <prefix>/share/brennow beside <prefix>/bin and
// <prefix>/lib; the prefix is found from the running executable, so the build
// tree and an installed tree work alike. Thread-safe.

#include "Host/Value.h"

#include <QString>
#include <QVariant>

namespace Host {

class Bundle
{
public:
    static Bundle& mainBundle();

    // <prefix>/share/brennow, or empty when no resource folder was found.
    QString resourcePath() const;
    QString executablePath() const;
    QString executableFolder() const;

    // Path of an existing resource "name.type" (type may be empty or already
    // part of name), optionally inside a subfolder of the resources; empty
    // when there is none. Names that would leave the resource folder are refused.
    QString pathForResource(const QString& name, const QString& type = {},
                            const QString& subfolder = {}) const;

    // Info.plist.
    Dictionary infoDictionary() const; // a copy; never null
    QVariant objectForInfoDictionaryKey(const QString& key) const;
    QString infoString(const QString& key, const QString& fallback = {}) const;
    // The localized information property list: en.lproj/InfoPlist.strings
    // over Info.plist (so an address can differ per language).
    QVariant objectForLocalizedInfoDictionaryKey(const QString& key) const;

    QString bundleName() const;       // CFBundleName
    QString bundleIdentifier() const; // CFBundleIdentifier
    QString brandName() const;        // BrandName
    QString version() const;          // CFBundleShortVersionString

private:
    Bundle();
    struct Impl;
    Impl* d; // lives for the process
};

} // namespace Host
