#pragma once

// Dictionaries and property lists read from bytes. Input is untrusted: bad
// bytes give a null or invalid result, never a crash. Safe on any thread.

#include "Host/Value.h"

#include <QByteArray>
#include <QVariant>

namespace NSDataEnhance {

// The bytes read as a strings file ("key" = "value"; lines, UTF-8 or UTF-16
// with a byte-order mark) as a dictionary of strings; null when they are not
// in that format.
Host::Dictionary fromXmlData(const QByteArray& data);
// The property list (XML or binary) in the bytes; invalid when there is none.
QVariant fromBinData(const QByteArray& data);
// fromXmlData when it gives a dictionary, else fromBinData.
QVariant fromData(const QByteArray& data);

} // namespace NSDataEnhance
