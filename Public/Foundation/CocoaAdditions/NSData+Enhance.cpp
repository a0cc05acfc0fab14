/*
 * Turns raw bytes into property values, trying them first as a string table and then as a property
 * list; bytes that neither parser accepts give an invalid QVariant.
 */
#include "Foundation/NSData+Enhance.h"

#include "Host/LocalizedString.h"
#include "Host/PropertyList.h"

namespace NSDataEnhance {

Host::Dictionary fromXmlData(const QByteArray& data)
{
    const Host::Result<Host::StringTable> table = Host::StringTable::parse(data);
    if (!table)
        return {};
    Host::Dictionary dictionary = Host::Dictionary::make();
    const QHash<QString, QString>& entries = table.value().entries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        dictionary.setValue(it.key(), it.value());
    return dictionary;
}

QVariant fromBinData(const QByteArray& data)
{
    Host::Result<QVariant> value = Host::PropertyList::fromData(data);
    return value ? std::move(value).value() : QVariant();
}

QVariant fromData(const QByteArray& data)
{
    // A failed parse returns a default-constructed dictionary, and its false test below is what
    // passes the same bytes on to the property list parser.
    const Host::Dictionary strings = fromXmlData(data);
    return strings ? QVariant::fromValue(strings) : fromBinData(data);
}

} // namespace NSDataEnhance
