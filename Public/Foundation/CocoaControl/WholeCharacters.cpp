/*
 * Steps through grapheme boundaries from the start of the text, to count them or to find where to
 * cut.
 */
#include "WholeCharacters.h"

#include <QTextBoundaryFinder>

namespace WholeCharacters {

qsizetype count(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    return characters;
}

QString left(const QString& text, qsizetype n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        // Holds the last boundary reached, so a short text is kept whole and an n of zero or less
        // gives an empty string.
        end = next;
    }
    return text.left(end);
}

} // namespace WholeCharacters
