/*
 * Independent string helpers for four-character codes, trimming, splitting, matching, comparing
 * and path joining; they share no state. Those that cut at a prefix, suffix or marker return the
 * text unchanged when it is empty or not found. Some of the yes/no checks tell a null string from
 * an empty one and answer false for null.
 */
#include "Foundation/NSString+Enhance.h"

#include <QRegularExpression>

#include <algorithm>

namespace NSStringEnhance {

QString stringWithFourCharCode(uint32_t code)
{
    QString text;
    // Takes the highest byte first, so 0x41424344 gives "ABCD"; each byte becomes the character
    // with that code.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char16_t((code >> shift) & 0xFF));
    return text;
}

uint32_t fourCharCode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The length counts UTF-8 bytes, not characters; longer text is used up to its fourth byte.
    if (bytes.size() < 4)
        return 0;
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i)
        code = code << 8 | uint8_t(bytes.at(i));
    return code;
}

QString trim(const QString& text)
{
    return text.trimmed();
}

QString trimStart(const QString& text, const QString& prefix)
{
    // Removes the prefix once: "aab" without "a" is "ab".
    return !prefix.isEmpty() && text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString trimEnd(const QString& text, const QString& suffix)
{
    return !suffix.isEmpty() && text.endsWith(suffix) ? text.left(text.size() - suffix.size()) : text;
}

QString trimQuotedString(const QString& text)
{
    // Quotes inside the text go as well, not just those at its ends.
    return QString(text).remove(QLatin1Char('"'));
}

QString split(const QString& text, const QString& startMarker, const QString& endMarker)
{
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return text;
    const qsizetype start = text.indexOf(startMarker);
    if (start < 0)
        return text;
    // Searching behind the start marker lets one marker serve as both: "a|b|c" with "|" twice
    // gives "b".
    const qsizetype from = start + startMarker.size();
    const qsizetype end = text.indexOf(endMarker, from);
    return end < 0 ? text : text.mid(from, end - from);
}

QStringList split(const QString& text, const QString& separator)
{
    // QString would split at every character for an empty separator; this keeps the text in one
    // piece.
    if (separator.isEmpty())
        return {text};
    return text.split(separator);
}

bool isMatch(const QString& text, const QString& pattern)
{
    if (pattern.isNull())
        return false;
    // Anchoring makes the pattern cover the whole text, so "a" does not match "ab".
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.isValid() && expression.match(text).hasMatch();
}

QString stringReverse(const QString& text)
{
    QString out = text;
    std::reverse(out.begin(), out.end());
    return out;
}

bool isNullOrEmpty(const QString& text)
{
    return text.isEmpty();
}

bool contains(const QString& text, const QString& part)
{
    // QString finds an empty part in any text; here it counts as not contained.
    return !text.isNull() && !part.isEmpty() && text.contains(part);
}

QString hexString(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

bool strCompare(const QString& text, const QString& other)
{
    // Ignores surrounding white space as well as case, so " A" equals "a" here but not in
    // inCaseCompare.
    return !text.isNull() && !other.isNull() && trim(text).toLower() == trim(other).toLower();
}

bool inCaseCompare(const QString& text, const QString& other)
{
    return !text.isNull() && !other.isNull() && text.compare(other, Qt::CaseInsensitive) == 0;
}

bool hasChineseChar(const QString& text)
{
    return isMatch(text, QStringLiteral("[\\x{4E00}-\\x{9FA5}]+"));
}

QString pathCombine(const QString& text, const QString& component)
{
    if (component.isEmpty())
        return text;
    if (text.isEmpty())
        return component;
    qsizetype end = text.size();
    // Stops at one character so that the root "/" survives: "/a//" and "//b" join to "/a/b", and
    // "/" and "b" to "/b".
    while (end > 1 && text.at(end - 1) == QLatin1Char('/'))
        --end;
    qsizetype start = 0;
    while (start < component.size() && component.at(start) == QLatin1Char('/'))
        ++start;
    const QString head = text.left(end);
    return head == QLatin1String("/") ? head + component.mid(start)
                                      : head + QLatin1Char('/') + component.mid(start);
}

bool startsWith(const QString& text, const QString& prefix)
{
    return !prefix.isEmpty() && text.toLower().startsWith(prefix.toLower());
}

} // namespace NSStringEnhance
