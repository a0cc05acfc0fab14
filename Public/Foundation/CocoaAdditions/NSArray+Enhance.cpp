/*
 * Picks or filters values of a Host::Array; the filter builds a new array.
 */
#include "Foundation/NSArray+Enhance.h"

#include "Foundation/NSString+Enhance.h"

#include <algorithm>

namespace NSArrayEnhance {

QVariant firstObject(const Host::Array& array)
{
    return array.first();
}

QVariant find(const Host::Array& array, const std::function<bool(const QVariant&, const QVariant&)>& lessThan)
{
    const QVariantList values = array.values();
    if (values.isEmpty() || !lessThan)
        return {};
    // Among equally small values the first wins. The emptiness check above keeps the dereference
    // valid.
    return *std::min_element(values.begin(), values.end(), lessThan);
}

Host::Array trimObject(const Host::Array& array)
{
    Host::Array out = Host::Array::make();
    for (const QVariant& value : array.values()) {
        // Values of other types are dropped, not converted: the number 5 does not become "5".
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString trimmed = NSStringEnhance::trim(value.toString());
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

} // namespace NSArrayEnhance
