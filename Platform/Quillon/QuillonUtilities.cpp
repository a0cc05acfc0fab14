/*
 * Makes folders, formats running times and converts text to and from two fixed binary forms,
 * four-byte codes and zero-terminated UTF-32 buffers. The text forms of the codes go through
 * writeFourCC() and readFourCC(), which fix the byte order with shifts, so a code keeps its
 * meaning on any machine. Characters that cannot be represented are replaced instead of failing
 * the call.
 */
#include "Quillon/QuillonUtilities.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quillon {

bool createDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

QString GetTimeString(double seconds)
{
    // Past about 31,000 years the text stops growing; such lengths only come
    // from broken media.
    constexpr double kLongest = 1e12;
    // The cap comes before the cast because turning a double beyond the range of qint64 into one
    // is undefined. 3725.9 gives 3725, then 1 hour, 62 % 60 = 2 minutes and 5 seconds: "01:02:05".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::min(seconds, kLongest)) : 0;
    const qint64 hours = whole / 3600;
    const int minutes = int(whole / 60 % 60);
    const int secs = int(whole % 60);
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

QString FourCCToString(uint32_t code)
{
    unsigned char bytes[4];
    writeFourCC(code, bytes);
    QString text;
    for (const unsigned char byte : bytes) {
        if (byte == 0)
            break;
        text += QChar(char16_t(byte));
    }
    return text;
}

uint32_t StringToFourCC(const QString& text)
{
    unsigned char bytes[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bytes[i] = c <= 0xFF ? static_cast<unsigned char>(c) : '?';
    }
    return readFourCC(bytes);
}

void writeFourCC(uint32_t code, void* bytes4)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code >> 16),
                                    static_cast<unsigned char>(code >> 24)};
    std::memcpy(bytes4, bytes, 4);
}

uint32_t readFourCC(const void* bytes4)
{
    unsigned char bytes[4];
    std::memcpy(bytes, bytes4, 4);
    // Each byte is widened to unsigned before its shift; as a promoted int, a top byte from 0x80
    // up would reach the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

size_t StringToWChar(const QString& text, char32_t* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    size_t written = 0;
    // One slot stays free for the terminator, and a surrogate pair fills a single slot, so the
    // result can be shorter than text.size().
    for (qsizetype i = 0; i < text.size() && written + 1 < capacity; ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            code = 0xFFFD; // an unpaired half is no character
        }
        buffer[written++] = code;
    }
    buffer[written] = 0;
    return written;
}

QString WCharToString(const char32_t* buffer, size_t maxChars)
{
    QString text;
    if (!buffer)
        return text;
    for (size_t i = 0; i < maxChars && buffer[i] != 0; ++i) {
        char32_t code = buffer[i];
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        // By now code is a valid character; 0x1F600 becomes the pair D83D DE00.
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
    }
    return text;
}

} // namespace Quillon
