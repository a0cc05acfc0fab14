#pragma once

// Small readers of the loader's entries shared by the import paths.

#include "Host/Value.h"

#include <QStringList>
#include <QVariant>

namespace MediaLoaderSupport {

// The entry as a dictionary (a handle or a plain map); null for a path text.
Host::Dictionary entryDictionary(const QVariant& entry);
// Whether a failure entry carries this "ErrorType".
bool hasErrorType(const Host::Array& failed, int errorType);

// The entries under key ("VideoTypeKey", "AudioTypeKey") of the bundle's
// MediaType property list as written; empty when the list is missing.
QStringList mediaTypes(const QString& key);

// The customer-support address of the failure notices, the bundle's
// "SupportURL" as the update check reads it; may be empty.
QString supportUrl();

} // namespace MediaLoaderSupport
