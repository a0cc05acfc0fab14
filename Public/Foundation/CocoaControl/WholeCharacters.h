#pragma once

// Counting and cutting text by whole characters (grapheme clusters), so that
// a surrogate pair or a letter with its combining marks is never split.

#include <QString>

namespace WholeCharacters {

qsizetype count(const QString& text);
// The first n whole characters; the whole text when it is shorter.
QString left(const QString& text, qsizetype n);

} // namespace WholeCharacters
