#pragma once

// The error domain of every failure the library reports, and the wording of
// a failed FFmpeg call.

#include "Host/Result.h"
#include "Pelliform/FFmpegSupport.h"

#include <QString>

namespace Tessarine {

inline const QString kDomain = QStringLiteral("Tessarine");

// What was being done, then FFmpeg's own words for rc.
inline Host::Error ffError(int code, const QString& what, int rc)
{
    return Host::makeError(kDomain, code, QStringLiteral("%1: %2").arg(what, Pelliform::errorText(rc)));
}

} // namespace Tessarine
