#pragma once

// Web address text handling. Each function takes the text it works on first
// and gives a new text. Thread-safe.

#include <QString>

namespace NSStringURL {

// Percent-escaped UTF-8, leaving only letters, digits and - _ . ~ as they are.
QString encodeURI(const QString& text);
// "+" as a blank, then percent escapes decoded as UTF-8.
QString decodeURL(const QString& text);
// Percent escapes added for the characters that are never legal in a URL.
QString UTF8URL(const QString& text);
bool isValidURL(const QString& text);
// With "http://", "www." and a closing "/" unless it starts with http://,
// https:// or file:// (then unchanged).
QString httpURL(const QString& text);
QString removeHttpPrefix(const QString& text);
QString urlTitle(const QString& text);
QString urlDomain(const QString& text);
// False when other is null.
bool urlCompare(const QString& text, const QString& other);
bool isFirstDomain(const QString& text);
QString stringByReplaceSymbolsWithSpace(const QString& text);
QString stringSeparatedByUpperCharacter(const QString& text);

} // namespace NSStringURL
