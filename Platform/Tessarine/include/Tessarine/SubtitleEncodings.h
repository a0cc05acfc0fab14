#pragma once

// The text encodings a subtitle file may be read in: one table, in the order
// the encoding menus list them (Unicode first, then by script), that both the
// menus and the decoder use. Each entry keeps the number menus and the
// SubtitleDefaultEncoding setting carry, the character-set name a media item
// records, and what reads it: glibc's iconv, or one of our own tables for the
// Mac sets glibc lacks (Arabic, Celtic, Greek, Hebrew, Thai, Turkish). The
// Mac CJK sets are read as the sets they are built on (Shift_JIS, EUC-KR,
// EUC-CN, Big5) and Mac Vietnamese, which has no published mapping, as
// Windows-1258.
//
// Everything here is plain data or reentrant: any thread.

#include "Host/Result.h"

#include <QByteArray>
#include <QString>

#include <span>

namespace Tessarine {

struct SubtitleEncoding
{
    int value;               // menu tag and setting value
    const char* displayName; // English name; menus localise it by this key
    const char* charsetName; // the name a media item records
    const char* iconvName;   // glibc's name; null when one of our own tables reads it
    bool isSingleByte;       // one byte, one character: a set that reads any bytes as some text
};

// The "Automatic" menu entry and setting: no name recorded, the decoder detects.
inline constexpr int kAutomaticSubtitleEncoding = -1;
// Mac OS Roman, what an absent SubtitleDefaultEncoding setting reads as.
inline constexpr int kMacRomanSubtitleEncoding = 0;

// The 60 entries, menu order.
std::span<const SubtitleEncoding> subtitleEncodings();
// Null for a value that is not in the table (including Automatic).
const SubtitleEncoding* subtitleEncodingForValue(int value);
// By recorded name, case-insensitive; glibc's name of a table entry finds it
// too. Null when unknown.
const SubtitleEncoding* subtitleEncodingForName(const QString& name);

// Checks that a converter for the entry can be made (iconv_open succeeds, or
// the entry is one of our tables).
Host::Result<void> openSubtitleConverter(const SubtitleEncoding& encoding);

// The whole of bytes as text in the named set: a table entry's name, or any
// name glibc's iconv knows (what detection reports). Bytes the set does not
// define give an error with the offset of the first; so does an unknown name.
Host::Result<QString> decodeSubtitleBytes(const QByteArray& bytes, const QString& charsetName);

} // namespace Tessarine
