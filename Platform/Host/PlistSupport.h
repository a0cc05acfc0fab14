#pragma once

// Internal to Host: what the property-list and keyed-archive code share
// about libplist nodes and files. Not for use outside this library.

#include "Host/PropertyList.h"
#include "Host/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace Host::PlistSupport {

struct NodeFree
{
    void operator()(void* node) const;
};
// Owns a plist_t.
using NodePtr = std::unique_ptr<void, NodeFree>;

// Property-list dates count seconds from 2001-01-01 00:00 UTC.
QDateTime referenceDate();

// Why a string cannot be written in the format (a NUL, or a control character
// XML cannot carry); empty when it can.
QString unwritableStringReason(const QByteArray& utf8, PropertyList::Format format);

// Serialises a node tree; errors carry the given domain and code.
Result<QByteArray> serialize(void* root, PropertyList::Format format, const QString& domain, int code);

// Reads at most maxBytes; a larger file is an error with tooLargeCode, a file
// that cannot be read one with fileErrorCode.
Result<QByteArray> readBoundedFile(const QString& path, qint64 maxBytes, const QString& domain,
                                   int tooLargeCode, int fileErrorCode);

// A temporary file beside the target, renamed over it.
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes, const QString& domain,
                                 int code);

} // namespace Host::PlistSupport
