/*
 * Limits the length of typed text as a validator and passes values through unchanged as a
 * formatter.
 */
#include "Foundation/MaxLengthFormatter.h"

MaxLengthFormatter::MaxLengthFormatter(QObject* parent) : QValidator(parent)
{}

bool MaxLengthFormatter::getObjectValue(QVariant* value, const QString& string,
                                        QString* errorDescription) const
{
    (void)errorDescription;
    if (value)
        *value = string;
    return true;
}

bool MaxLengthFormatter::isPartialStringValid(const QString& partialString) const
{
    // The maximum is widened with its sign and then compared unsigned.
    const auto maximum = static_cast<quint64>(static_cast<qint64>(m_maxLength));
    // A maximum of -1 becomes 18446744073709551615 and so admits text of any length, while 0
    // admits only empty text. Length is counted in UTF-16 units.
    return static_cast<quint64>(partialString.size()) <= maximum;
}

std::optional<NSAttributedString>
MaxLengthFormatter::attributedStringForObjectValue(const QVariant& value) const
{
    (void)value;
    return std::nullopt;
}

QValidator::State MaxLengthFormatter::validate(QString& input, int& pos) const
{
    (void)pos;
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
