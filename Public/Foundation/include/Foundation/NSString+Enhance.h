#pragma once

// Small string operations used all over the application. Every function gives
// a new value; the argument is unchanged. A null QString stands for "nil".
// Plain functions without shared state, safe on any thread.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace NSStringEnhance {

// "%c%c%c%c" of the code's bytes, most significant first, each byte read as Latin-1.
QString stringWithFourCharCode(uint32_t code);
// The first four bytes of the UTF-8 form read as a big-endian number; 0 when
// the UTF-8 form is shorter than four bytes.
uint32_t fourCharCode(const QString& text);

// Without white space and line ends at both ends.
QString trim(const QString& text);
// The text after the prefix when it starts with it; the text itself otherwise
// (also for an empty or null prefix).
QString trimStart(const QString& text, const QString& prefix);
// The text without the suffix when it ends with it; the text itself otherwise.
QString trimEnd(const QString& text, const QString& suffix);
// The text without any double quote.
QString trimQuotedString(const QString& text);

// The text between the first start marker and the first end marker after it;
// the text itself when a marker is empty or not found.
QString split(const QString& text, const QString& startMarker, const QString& endMarker);
// The pieces between separators; the text alone when the separator is empty.
QStringList split(const QString& text, const QString& separator);

// Whether the whole text matches the regular expression; false for a null or
// invalid pattern.
bool isMatch(const QString& text, const QString& pattern);
// The UTF-16 units in reverse order.
QString stringReverse(const QString& text);
bool isNullOrEmpty(const QString& text);
// Whether part occurs in the text; false for a null text and an empty part.
bool contains(const QString& text, const QString& part);
// The system versions this asked about are all long past.
constexpr bool isOSOfLionLater()
{
    return true;
}
// The UTF-8 bytes as upper-case hexadecimal digit pairs.
QString hexString(const QString& text);
// Equal once both are trimmed and lower-cased; false when either is null.
bool strCompare(const QString& text, const QString& other);
// Equal without regard to case; false when either is null.
bool inCaseCompare(const QString& text, const QString& other);
// Whether the text is one or more characters of U+4E00 to U+9FA5 and nothing else.
bool hasChineseChar(const QString& text);
// The text with the component appended as a path component ("/" between);
// the text itself for an empty component.
QString pathCombine(const QString& text, const QString& component);
// Whether the lower-cased text starts with the lower-cased prefix; false for
// an empty prefix.
bool startsWith(const QString& text, const QString& prefix);

} // namespace NSStringEnhance
