#pragma once

// Private: small text helpers shared by the utility classes.

#include <QString>

namespace UtilityText {

// The leading integer of text as a C-style intValue reads it: blanks skipped,
// an optional sign, digits; 0 when there are none; saturated to the int range.
int intValue(const QString& text);

// "%.1f %@" of bytes in GB, MB or KB of the given base (1000 or 1024), with
// the localized units; the localized "0 MB" below one byte.
QString sizeString(double bytes, double base);

// Whether anything is at path, a dangling symbolic link included.
bool itemExists(const QString& path);

// The first of candidate(1..) ... candidate(99999), counting from first,
// for which nothing exists; none when all are taken.
template <class Candidate> QString firstFreePath(int first, Candidate candidate)
{
    constexpr int kLastNumber = 99999;
    for (int n = first; n <= kLastNumber; ++n) {
        const QString path = candidate(n);
        if (!itemExists(path))
            return path;
    }
    return {};
}

} // namespace UtilityText
