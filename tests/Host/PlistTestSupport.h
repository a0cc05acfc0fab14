#pragma once

// Shared by the property-list and keyed-archive tests (one executable).

#include "Host/PropertyList.h"

#include <QJsonValue>
#include <QString>

#include <ostream>

namespace Host::PropertyList {
// Readable parameter names in test listings.
inline void PrintTo(Format format, std::ostream* out)
{
    *out << (format == Format::Xml ? "Xml" : "Binary");
}
} // namespace Host::PropertyList

namespace PlistTestSupport {
// Runs tests/Host/plist_reader.py ("plist" or "archive" mode) on a file.
QJsonValue readWithPython(const QString& mode, const QString& path, QString* error);
} // namespace PlistTestSupport
