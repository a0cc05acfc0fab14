#pragma once

// Array operations. Safe on any thread for containers no other thread uses.

#include "Host/Value.h"

#include <QVariant>

#include <functional>

namespace NSArrayEnhance {

// The first element; invalid for an empty or null array.
QVariant firstObject(const Host::Array& array);
// The first element of the array sorted by lessThan, that is the first of the
// smallest; invalid for an empty or null array.
QVariant find(const Host::Array& array,
              const std::function<bool(const QVariant&, const QVariant&)>& lessThan);
// A new array of the string elements trimmed of white space and line ends,
// leaving out those empty after trimming (and any element that is no string).
Host::Array trimObject(const Host::Array& array);

} // namespace NSArrayEnhance
