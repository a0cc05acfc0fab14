#pragma once

// Small helpers of the Quillon layer: folder creation, time texts,
// four-character codes and bounded UTF-32 texts in fixed-size records.
// All are plain functions without shared state, safe on any thread.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace Quillon {

// Creates path with its missing parent folders. True when path is a folder
// afterwards (also when it already was); false for an empty path, an
// existing file or a folder that cannot be made.
bool createDir(const QString& path);

// Time label text "HH:MM:SS" of a number of seconds, truncated to whole
// seconds, each part two digits (hours grow past two digits from 100 hours
// on); negative, NaN and infinite inputs give "00:00:00".
QString GetTimeString(double seconds);

// ---- four-character codes ------------------------------------------------
//
// A code is stored as its four characters in memory order (the first at the
// lowest address) and handled as that memory read as a little-endian 32-bit
// integer: "mp4v" == 'm' | 'p' << 8 | '4' << 16 | 'v' << 24. Some codes end
// with a blank ("AAC ").

// The code of a four-letter literal, for constants and comparisons.
constexpr uint32_t fourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// The code's characters in memory order, trailing blanks kept; a zero byte
// ends the text (0 gives ""). Bytes are read as Latin-1.
QString FourCCToString(uint32_t code);

// The code of the first four characters of text, padded with blanks when
// shorter ("AAC" gives "AAC "); characters outside Latin-1 become '?'.
uint32_t StringToFourCC(const QString& text);

// The code as four bytes in memory order, and back, whatever the byte order
// of the machine; the buffers need not be aligned.
void writeFourCC(uint32_t code, void* bytes4);
uint32_t readFourCC(const void* bytes4);

// ---- UTF-32 texts in fixed-size buffers ------------------------------------

// Writes text as UTF-32 into buffer, which holds capacity code units, and
// terminates it with 0. Never writes past capacity: a longer text is cut
// after the last whole character that fits with the terminator. Writes
// nothing when capacity is 0. Gives the number of characters written, not
// counting the terminator.
size_t StringToWChar(const QString& text, char32_t* buffer, size_t capacity);

// Reads a UTF-32 text up to its 0 terminator or maxChars code units,
// whichever comes first. A null buffer gives ""; values that are no
// character (surrogates, beyond U+10FFFF) become U+FFFD.
QString WCharToString(const char32_t* buffer, size_t maxChars);

} // namespace Quillon
