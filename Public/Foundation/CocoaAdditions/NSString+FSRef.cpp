/*
 * Converts between QString and UTF-32; on the way back the caller gives no length, and SIZE_MAX is
 * passed in its place.
 */
#include "Foundation/NSString+FSRef.h"

#include "Quillon/QuillonUtilities.h"

#include <cstdint>

namespace NSStringFSRef {

std::u32string utf32String(const QString& text)
{
    return text.toStdU32String();
}

QString stringWithUtf32string(const char32_t* utf32)
{
    return Quillon::WCharToString(utf32, SIZE_MAX);
}

} // namespace NSStringFSRef
