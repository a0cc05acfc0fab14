/*
 * Pins down small conversion helpers with tables of inputs and expected results: seconds to clock
 * text, four-character codes to and from numbers and raw bytes, and Qt strings to and from bounded
 * buffers of 32-bit characters. The tests share no state and can run in any order. Where a helper
 * writes into a caller's buffer, the buffer is filled with a known value first, so that a write
 * outside the permitted range becomes visible. Folder creation is checked on real scratch folders.
 */
#include "Quillon/QuillonUtilities.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Quillon;

namespace {

TEST(QuillonTime, TimeStrings)
{
    // Fractions are cut off, not rounded: 3725.9 counts as 3725 = 1 * 3600 + 2 * 60 + 5. Hours do
    // not wrap at a day, so 360000 seconds give 100 hours. Negative and non-finite input gives
    // zero.
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {0.999, "00:00:00"},
        {59.5, "00:00:59"},
        {60, "00:01:00"},
        {3725.9, "01:02:05"},
        {86399, "23:59:59"},
        {360000, "100:00:00"},
        {-1, "00:00:00"},
        {-0.5, "00:00:00"},
        {std::nan(""), "00:00:00"},
        {std::numeric_limits<double>::infinity(), "00:00:00"},
        {-std::numeric_limits<double>::infinity(), "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTimeString(c.seconds).toStdString(), c.text) << c.seconds;
    // Absurd lengths give a text, not an overflow.
    EXPECT_FALSE(GetTimeString(1e300).startsWith(QLatin1Char('-')));
}

TEST(QuillonFourCC, CodesAreTheirBytesReadLittleEndian)
{
    // The first letter lands in the lowest byte: 'm' is 0x6D and 'v' is 0x76, so the code is
    // 0x7634706D. The cast makes the whole expression unsigned.
    const uint32_t mp4v = 'm' | 'p' << 8 | '4' << 16 | uint32_t('v') << 24;
    EXPECT_EQ(StringToFourCC(QStringLiteral("mp4v")), mp4v);
    EXPECT_EQ(fourCC("mp4v"), mp4v);
    EXPECT_EQ(FourCCToString(mp4v), QStringLiteral("mp4v"));

    // The memory a record holds compares equal to the code.
    const char record[] = {'M', 'P', '2', 'V'};
    uint32_t fromMemory = 0;
    std::memcpy(&fromMemory, record, 4); // this machine is little-endian, as the records are
    EXPECT_EQ(fromMemory, fourCC("MP2V"));
    EXPECT_EQ(readFourCC(record), fourCC("MP2V"));

    // Short texts are filled up with blanks and long ones cut after four characters, so "AAC" and
    // "AAC " give the same code and "MPEG2" is stored as "MPEG".
    const struct
    {
        const char* text;
        const char* stored;
    } cases[] = {{"AAC ", "AAC "}, {"AAC", "AAC "}, {"TS1 ", "TS1 "}, {"", "    "}, {"MPEG2", "MPEG"}};
    for (const auto& c : cases) {
        const uint32_t code = StringToFourCC(QString::fromLatin1(c.text));
        // Only four bytes are written; the fifth stays zero and ends the string built from them.
        unsigned char bytes[5] = {};
        writeFourCC(code, bytes);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), c.stored) << c.text;
        EXPECT_EQ(FourCCToString(code).toStdString(), c.stored) << c.text;
    }
    // A character outside the code's range counts as one question mark, not one for each of its
    // UTF-8 bytes, and the blanks follow after it.
    EXPECT_EQ(StringToFourCC(QStringLiteral("a\u4e2d")), fourCC("a?  "));
    EXPECT_EQ(FourCCToString(0), QString());
    EXPECT_EQ(FourCCToString('a' | 'b' << 8), QStringLiteral("ab")); // zero bytes end the text
}

TEST(QuillonFourCC, UnalignedBuffers)
{
    // Offset 3 rules out code that relies on aligned 32-bit access. The bytes at 2 and 7 border
    // the four written ones and must stay zero.
    unsigned char buffer[9] = {};
    writeFourCC(fourCC("dvd "), buffer + 3);
    EXPECT_EQ(std::memcmp(buffer + 3, "dvd ", 4), 0);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(buffer[7], 0);
    EXPECT_EQ(readFourCC(buffer + 3), fourCC("dvd "));
}

TEST(QuillonWideString, RoundTripsAndStopsAtTerminator)
{
    const QString text = QStringLiteral("/media/Vid\u00e9o \u4e2d\U0001F3AC.mov");
    std::array<char32_t, 64> buffer;
    buffer.fill(0xAAAA);
    const size_t written = StringToWChar(text, buffer.data(), buffer.size());
    // The returned count is in whole characters and leaves out the terminator.
    EXPECT_EQ(written, size_t(text.toUcs4().size()));
    EXPECT_EQ(buffer[written], 0u);
    // The element after the terminator keeps its filler, so the rest of the buffer is not cleared.
    EXPECT_EQ(buffer[written + 1], 0xAAAAu);
    EXPECT_EQ(buffer[written - 5], U'\U0001F3AC'); // one code unit for a character beyond 16 bits
    EXPECT_EQ(WCharToString(buffer.data(), buffer.size()), text);
}

TEST(QuillonWideString, NeverWritesPastCapacity)
{
    const QString text = QStringLiteral("ab\U0001F3ACcd");
    const struct
    {
        // Capacity includes the terminator. The text has five characters, so 6 holds all of it,
        // while 4 holds three and the closing zero.
        size_t capacity;
        size_t written;
        const char32_t* expected;
    } cases[] = {
        {0, 0, U""},
        {1, 0, U""},
        {3, 2, U"ab"},
        {4, 3, U"ab\U0001F3AC"},
        {6, 5, U"ab\U0001F3ACcd"},
        {20, 5, U"ab\U0001F3ACcd"},
    };
    for (const auto& c : cases) {
        std::array<char32_t, 24> buffer;
        buffer.fill(0xBEEF);
        EXPECT_EQ(StringToWChar(text, buffer.data(), c.capacity), c.written) << c.capacity;
        for (size_t i = c.capacity; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xBEEFu) << "wrote past capacity " << c.capacity;
        // With capacity 0 there is no room even for a terminator, so there is nothing to read
        // back.
        if (c.capacity > 0) {
            EXPECT_EQ(buffer[c.written], 0u);
            EXPECT_EQ(std::u32string(buffer.data()), std::u32string(c.expected));
        }
    }
    EXPECT_EQ(StringToWChar(text, nullptr, 10), 0u);

    // An unpaired surrogate is written as a replacement character.
    char32_t small[4];
    StringToWChar(QString(QChar(0xD800)) + QLatin1Char('x'), small, 4);
    EXPECT_EQ(small[0], 0xFFFDu);
    EXPECT_EQ(small[1], U'x');
}

TEST(QuillonWideString, ReadingIsBounded)
{
    // A record field filled to the end has no terminator.
    const char32_t field[4] = {U'a', U'b', U'c', U'd'};
    EXPECT_EQ(WCharToString(field, 4), QStringLiteral("abcd"));
    EXPECT_EQ(WCharToString(field, 2), QStringLiteral("ab"));
    EXPECT_EQ(WCharToString(field, 0), QString());
    EXPECT_EQ(WCharToString(nullptr, 10), QString());
    const char32_t stops[] = {U'o', U'k', 0, U'x'};
    EXPECT_EQ(WCharToString(stops, 4), QStringLiteral("ok"));
    // 0x110000 is one past the last Unicode character and 0xDC00 is half of a surrogate pair. Each
    // turns into one replacement character, and reading goes on behind it.
    const char32_t bad[] = {0x110000, 0xDC00, U'\U0001F3AC', 0};
    EXPECT_EQ(WCharToString(bad, 4), QStringLiteral("\uFFFD\uFFFD\U0001F3AC"));
}

TEST(QuillonFolders, CreateDir)
{
    const QString root = TestEnvironment::makeScratchDir(QStringLiteral("createDir"));
    const QString nested = root + QStringLiteral("/a b/c/d");
    EXPECT_TRUE(createDir(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(createDir(nested)); // already there

    QFile file(root + QStringLiteral("/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An existing path counts as success only when it is a folder. A plain file is refused, both
    // as the folder itself and as a parent of one.
    EXPECT_FALSE(createDir(file.fileName()));
    EXPECT_FALSE(createDir(file.fileName() + QStringLiteral("/below")));
    EXPECT_FALSE(createDir(QString()));
}

} // namespace
