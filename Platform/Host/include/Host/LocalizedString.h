#pragma once

// Localized texts: string tables in the strings-file format
// ("key" = "value"; with /* */ and // comments), looked up by key. A key
// with no entry shows the key itself. Tables live in the resources as
// en.lproj/<Table>.strings; "Localizable" is the default table.

#include "Host/Result.h"
#include "Host/StringFormat.h"

#include <QHash>
#include <QString>

namespace Host {

class StringTable
{
public:
    StringTable() = default;

    // Parses a strings file (UTF-8, or UTF-16 with a byte-order mark).
    static Result<StringTable> parse(const QByteArray& data);
    static Result<StringTable> load(const QString& path);
    // The bundle's table of that name, loaded once and kept; empty when the
    // file is missing or malformed (logged once). Thread-safe.
    static const StringTable& named(const QString& table);

    bool contains(const QString& key) const { return m_entries.contains(key); }
    // The entry, or the key itself when there is none.
    QString value(const QString& key) const { return m_entries.value(key, key); }
    int count() const { return static_cast<int>(m_entries.size()); }
    const QHash<QString, QString>& entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
};

// The text for key in a bundle table; the key itself when missing.
QString localizedString(const QString& key, const QString& table = QStringLiteral("Localizable"));

// A localized format filled with arguments the way the program's formats are
// (%@, %d, %2$@, ...). Arguments the text does not use are ignored and
// placeholders with no argument stay empty, so a translation can never read
// past what the caller passed.
template <class... Args> QString localizedFormat(const QString& key, Args&&... args)
{
    return stringWithFormat(localizedString(key), std::forward<Args>(args)...);
}

} // namespace Host
