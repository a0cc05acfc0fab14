#pragma once

// What the library's own sources share.

#include <QString>

#include <cmath>

namespace Pelliform {

// The error domain of the library's failures.
inline const QString kDomain = QStringLiteral("Pelliform");

// A probed or stored number, or 0 when it is not finite.
inline double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace Pelliform
