/*
 * Serialises dictionaries to property list bytes, binary or XML, through one shared helper, and
 * keeps null keys out of lookups and insertions. A null dictionary and a failed conversion both
 * come back as an empty byte array, but only the failed conversion is logged.
 */
#include "Foundation/NSDictionary+Enhance.h"

#include "Host/PropertyList.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDictionary, "brennow.foundation.dictionary")

namespace NSDictionaryEnhance {

namespace {

QByteArray toData(const Host::Dictionary& dictionary, Host::PropertyList::Format format)
{
    if (dictionary.isNull())
        return {};
    Host::Result<QByteArray> data = Host::PropertyList::toData(QVariant::fromValue(dictionary), format);
    if (!data) {
        qCWarning(lcDictionary) << data.error().toString();
        return {};
    }
    return std::move(data).value();
}

} // namespace

bool containsKey(const Host::Dictionary& dictionary, const QString& key)
{
    return !key.isNull() && dictionary.contains(key);
}

QByteArray toBinData(const Host::Dictionary& dictionary)
{
    return toData(dictionary, Host::PropertyList::Format::Binary);
}

QByteArray toXmlData(const Host::Dictionary& dictionary)
{
    return toData(dictionary, Host::PropertyList::Format::Xml);
}

void setKey(const Host::Dictionary& dictionary, const QString& key, const QVariant& value)
{
    // An invalid value is ignored and does not remove the key; an entry already stored under it
    // stays.
    if (!key.isNull() && value.isValid())
        Host::Dictionary(dictionary).setValue(key, value);
}

} // namespace NSDictionaryEnhance
