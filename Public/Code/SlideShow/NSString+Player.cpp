/*
 * Turns numbers of seconds into hh:mm:ss text. Negative values count as zero, and a part of 100 or
 * more keeps all its digits. Media lengths arrive as doubles and are cut to whole seconds within
 * the 32-bit range before they are split.
 */
#include "BrennowCode/NSString+Player.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NSStringPlayer {

namespace {

QString twoDigitPart(qint32 value)
{
    return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

qint32 wholeSecondsOf(double seconds)
{
    if (!(seconds > 0)) // negative, zero and NaN
        return 0;
    // Casting a double beyond the qint32 range is undefined, so large values and infinity are
    // capped first.
    if (seconds >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(std::trunc(seconds));
}

} // namespace

QString stringWithPartOfTime(qint32 seconds, int timeType)
{
    const qint32 t = std::max<qint32>(seconds, 0);
    switch (timeType) {
    case TimeSeconds:
        return twoDigitPart(t % 60);
    case TimeMinutes:
        // 3725 s are 62 whole minutes, less the 60 of the full hour: 02.
        return twoDigitPart(t / 60 - (t / 3600) * 60);
    case TimeHours:
        // Hours wrap at 60 here: 216000 s give 00.
        return twoDigitPart(t / 3600 - (t / 216000) * 60);
    default:
        return twoDigitPart(t);
    }
}

QString stringWithLength(qint32 lengthSeconds, qint32 playTimeSeconds)
{
    const auto hms = [](qint32 t) {
        return QStringLiteral("%1:%2:%3")
            .arg(stringWithPartOfTime(t, TimeHours), stringWithPartOfTime(t, TimeMinutes),
                 stringWithPartOfTime(t, TimeSeconds));
    };
    // The played time comes first, the reverse of the parameters: a length of 3725 and a play time
    // of 65 give 00:01:05/01:02:05.
    return hms(playTimeSeconds) + QLatin1Char('/') + hms(lengthSeconds);
}

QString stringWithMediaLength(double seconds)
{
    const qint32 t = wholeSecondsOf(seconds);
    return timeFormat(t / 3600, t % 3600 / 60, t % 60);
}

QString timeFormat(qint32 hours, qint32 minutes, qint32 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(twoDigitPart(std::max<qint32>(hours, 0)), twoDigitPart(std::max<qint32>(minutes, 0)),
             twoDigitPart(std::max<qint32>(seconds, 0)));
}

} // namespace NSStringPlayer
