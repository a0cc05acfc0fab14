#pragma once

// The players' time texts: hours, minutes and seconds as two-digit parts.
// Times are whole seconds; a negative time reads as 0, and a double that is
// not a number as 0 too, so a text never shows a minus sign or garbage.
//
// Any thread.

#include <QString>
#include <QtGlobal>

namespace NSStringPlayer {

enum TimeType { TimeSeconds = 0, TimeMinutes = 1, TimeHours = 2 };

// Two-digit text ("0" before a single digit) of t's seconds (t mod 60),
// minutes (whole minutes mod 60) or hours (whole hours mod 60); any other
// type gives t itself.
QString stringWithPartOfTime(qint32 seconds, int timeType);
// "<play time>/<length>", each "HH:MM:SS" of stringWithPartOfTime's parts.
QString stringWithLength(qint32 lengthSeconds, qint32 playTimeSeconds);
// timeFormat of the whole seconds (cut, not rounded: 59.9 gives 00:00:59);
// hours are not wrapped.
QString stringWithMediaLength(double seconds);
// "H:M:S" of the three, each written "0%d" below 10, else "%d".
QString timeFormat(qint32 hours, qint32 minutes, qint32 seconds);

} // namespace NSStringPlayer
