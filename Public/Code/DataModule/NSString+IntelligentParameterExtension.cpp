/*
 * Reads numbers and ranges out of rule texts such as "30" or "{24,30}". parameterRange checks the
 * characters, splits at the comma and leaves each bound to leadingNumber, then puts the bounds in
 * order with swapValue.
 */
#include "BrennowCode/NSString+IntelligentParameterExtension.h"

#include <QStringList>

#include <cstring>
#include <vector>

namespace NSStringIntelligentParameterExtension {

namespace {

QString withoutCharacters(QString text, const QString& characters)
{
    text.removeIf([&](QChar c) { return characters.contains(c); });
    return text;
}

double numberOfPart(const QString& part)
{
    return leadingNumber(withoutCharacters(part, QStringLiteral(",(){}")));
}

} // namespace

// Reads an optional sign, ASCII digits and at most one point, and ignores the rest: "12.5 of"
// gives 12.5. Text with no number in front gives 0.
double leadingNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    bool seenPoint = false;
    while (end < trimmed.size()) {
        const QChar c = trimmed[end];
        if (c == u'.' && !seenPoint)
            seenPoint = true;
        else if (!c.isDigit() || c.unicode() > 0x7f)
            break;
        ++end;
    }
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    return ok ? value : 0;
}

// Both blocks must hold length bytes, must not overlap and must be of a type that may be copied
// bytewise.
void swapValue(void* a, void* b, size_t length)
{
    std::vector<unsigned char> temporary(length);
    std::memcpy(temporary.data(), a, length);
    std::memcpy(a, b, length);
    std::memcpy(b, temporary.data(), length);
}

bool parameterRange(const QString& text, ParameterRange* range)
{
    if (!range)
        return false;
    const QString trimmed = text.trimmed();
    // Signs and letters are refused, so bounds are never negative. An empty text passes and
    // becomes 0 to 0.
    if (!withoutCharacters(trimmed, QStringLiteral("0123456789.,(){}")).isEmpty())
        return false;

    const QStringList parts = trimmed.split(u',');
    ParameterRange result;
    if (parts.size() == 1) {
        result.minimum = result.maximum = numberOfPart(parts[0]);
        result.isMinimumClosed = result.isMaximumClosed = true;
    } else if (parts.size() == 2) {
        result.minimum = numberOfPart(parts[0]);
        result.maximum = numberOfPart(parts[1]);
        result.isMinimumClosed = parts[0].startsWith(u'{');
        result.isMaximumClosed = parts[1].endsWith(u'}');
    } else {
        return false;
    }
    // The closed marks move with their bounds: "(30,24}" becomes 24 closed to 30 open.
    if (result.minimum > result.maximum) {
        swapValue(&result.minimum, &result.maximum, sizeof(double));
        swapValue(&result.isMinimumClosed, &result.isMaximumClosed, sizeof(bool));
    }
    *range = result;
    return true;
}

} // namespace NSStringIntelligentParameterExtension
