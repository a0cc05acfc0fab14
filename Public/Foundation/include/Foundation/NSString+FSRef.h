#pragma once

// Texts to and from zero-terminated UTF-32 in the host's byte order, for
// records of outside libraries that carry wide strings. Safe on any thread.

#include <QString>

#include <string>

namespace NSStringFSRef {

// The text in UTF-32; c_str() is the zero-terminated form, owned by the result.
std::u32string utf32String(const QString& text);
// The text of a zero-terminated UTF-32 string; empty for a null pointer.
// Values that are no character become U+FFFD.
QString stringWithUtf32string(const char32_t* utf32);

} // namespace NSStringFSRef
