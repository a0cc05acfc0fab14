#pragma once

// Rule expressions of the encode-parameter rules: a number, or a range of two
// numbers whose ends are marked closed by braces ("{320,1280}", "(720,1920}",
// "25"). Plain functions; reentrant.

#include <QString>

#include <cstddef>

namespace NSStringIntelligentParameterExtension {

struct ParameterRange
{
    double minimum = 0;
    double maximum = 0;
    bool isMinimumClosed = false;
    bool isMaximumClosed = false;
};

// Parses `text` into *range; false (and *range untouched) when range is null
// or the text is no rule expression: after trimming white space at both ends
// only "0123456789.,(){}" may remain, with at most one ",". One number gives
// the closed range from it to itself; two give minimum and maximum, the
// minimum end closed when the text begins with "{", the maximum end when it
// ends with "}". Reversed numbers are swapped together with their flags.
bool parameterRange(const QString& text, ParameterRange* range);

// Exchanges `length` bytes between a and b (non-overlapping).
void swapValue(void* a, void* b, size_t length);

// The number at the start of `text` in the manner of the rule files: an
// optional sign, digits and one decimal point; 0 when there is none.
double leadingNumber(const QString& text);

} // namespace NSStringIntelligentParameterExtension
