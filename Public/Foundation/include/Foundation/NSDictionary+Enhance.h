#pragma once

// Dictionary operations. Safe on any thread for containers no other thread uses.

#include "Host/Value.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace NSDictionaryEnhance {

// Whether the key is in the dictionary; false for a null key or dictionary.
bool containsKey(const Host::Dictionary& dictionary, const QString& key);

// The dictionary as a binary / XML (UTF-8) property list; empty when it holds
// a value property lists cannot carry (logged) or is null.
QByteArray toBinData(const Host::Dictionary& dictionary);
QByteArray toXmlData(const Host::Dictionary& dictionary);

// Stores value under key when both are given (a null key or an invalid value
// changes nothing). The first argument is the key.
void setKey(const Host::Dictionary& dictionary, const QString& key, const QVariant& value);

} // namespace NSDictionaryEnhance
