#pragma once

// What the library's own sources share.

#include <QString>

namespace Lumivane {

// The error domain of the library's failures.
inline const QString kDomain = QStringLiteral("Lumivane");

} // namespace Lumivane
