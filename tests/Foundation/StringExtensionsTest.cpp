/*
 * Calls the string helpers of NSStringEnhance and the UTF-32 conversions of NSStringFSRef with
 * literal input and compares the results. Much of the input is borderline: null, empty, too short
 * or malformed text, for which a plain value is expected rather than a failure. The tests share no
 * state and can run in any order.
 */
#include "Foundation/NSString+Enhance.h"
#include "Foundation/NSString+FSRef.h"

#include <gtest/gtest.h>

using namespace NSStringEnhance;

TEST(StringEnhance, TrimsAtEitherEnd)
{
    struct Case
    {
        QString text, affix, start, end;
    };
    // A null and an empty affix both leave the text as it is, while an affix equal to the text
    // leaves nothing.
    const Case cases[] = {
        {"abcab", "ab", "cab", "abc"},
        {"abcab", "x", "abcab", "abcab"},
        {"abcab", QString(), "abcab", "abcab"},
        {"abcab", "", "abcab", "abcab"},
        {"ab", "ab", "", ""},
        {"", "ab", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimStart(c.text, c.affix), c.start)
            << c.text.toStdString() << " / " << c.affix.toStdString();
        EXPECT_EQ(trimEnd(c.text, c.affix), c.end) << c.text.toStdString() << " / " << c.affix.toStdString();
    }
    EXPECT_EQ(trim(" \t\n a b \r\n"), "a b");
    // The inner quotes go too, not just the outer pair.
    EXPECT_EQ(trimQuotedString("\"say\" \"hi\""), "say hi");
    EXPECT_EQ(trimQuotedString(""), "");
}

TEST(StringEnhance, SplitsBetweenMarkersAndAtSeparators)
{
    EXPECT_EQ(split("x[1]y", "[", "]"), "1");
    EXPECT_EQ(split("x[1]y", "[", "}"), "x[1]y");
    EXPECT_EQ(split("x]1[y", "[", "]"), "x]1[y"); // the end marker must follow the start
    EXPECT_EQ(split("x[1]y", QString(), "]"), "x[1]y");
    // The first pair of markers counts.
    EXPECT_EQ(split("a[b][c]", "[", "]"), "b");

    // The two-argument form keeps the empty piece between adjoining separators. Without a
    // separator the whole text is the one entry.
    EXPECT_EQ(split("a,b,,c", ","), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(split("a,b", QString()), QStringList({"a,b"}));
    EXPECT_EQ(split("a,b", ""), QStringList({"a,b"}));
}

TEST(StringEnhance, FourCharCodesRoundTripAndShortTextsGiveZero)
{
    // The first character takes the highest byte: m is 0x6D, p 0x70, 2 0x32 and v 0x76.
    EXPECT_EQ(stringWithFourCharCode(0x6D703276), "mp2v");
    EXPECT_EQ(fourCharCode("mp2v"), 0x6D703276u);
    EXPECT_EQ(fourCharCode("mp2v and more"), 0x6D703276u);
    // Fewer than four UTF-8 bytes would be read past the end.
    for (const char* shortText : {"", "a", "abc"})
        EXPECT_EQ(fourCharCode(QString::fromUtf8(shortText)), 0u) << shortText;
    EXPECT_EQ(fourCharCode(QString()), 0u);
    // Two characters of two UTF-8 bytes each are four bytes.
    EXPECT_EQ(fourCharCode(QString::fromUtf8("\xC3\xA9\xC3\xA9")), 0xC3A9C3A9u);
}

TEST(StringEnhance, MatchesWholeStringsOnly)
{
    struct Case
    {
        QString text, pattern;
        bool match;
    };
    const Case cases[] = {
        {"abc", "a.c", true},      {"xabcx", "a.c", false}, {"abc", "ab", false},
        {"abc", QString(), false}, {"abc", "(", false}, // an invalid pattern is no match, not a failure
        {"", ".*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMatch(c.text, c.pattern), c.match)
            << c.text.toStdString() << " ~ " << c.pattern.toStdString();

    EXPECT_TRUE(hasChineseChar(QString::fromUtf8("中文")));
    // One Chinese character is not enough: the Latin letter beside it turns the answer to false.
    EXPECT_FALSE(hasChineseChar(QString::fromUtf8("中a")));
    EXPECT_FALSE(hasChineseChar(""));
}

TEST(StringEnhance, ComparesAndSearches)
{
    EXPECT_TRUE(startsWith("Movie.MP4", "movie"));
    // An empty prefix is refused, unlike in QString::startsWith(), which accepts it. The same goes
    // for contains() below.
    EXPECT_FALSE(startsWith("Movie.MP4", ""));
    EXPECT_FALSE(startsWith("Movie.MP4", QString()));
    EXPECT_FALSE(startsWith("Mo", "movie"));

    // strCompare() disregards case and outer white space, so both sides count as "hello".
    // inCaseCompare() disregards case alone, and a trailing space makes a difference.
    EXPECT_TRUE(strCompare("  Hello\n", "hello "));
    EXPECT_FALSE(strCompare("hello", QString()));
    EXPECT_TRUE(inCaseCompare("HeLLo", "hello"));
    EXPECT_FALSE(inCaseCompare("hello", "hello "));
    EXPECT_FALSE(inCaseCompare("hello", QString()));

    EXPECT_TRUE(contains("hello", "ell"));
    EXPECT_FALSE(contains("hello", "x"));
    EXPECT_FALSE(contains(QString(), "x"));
    EXPECT_FALSE(contains("hello", QString()));
    EXPECT_FALSE(contains("hello", ""));

    EXPECT_TRUE(isNullOrEmpty(QString()));
    EXPECT_TRUE(isNullOrEmpty(""));
    EXPECT_FALSE(isNullOrEmpty(" "));
    EXPECT_TRUE(isOSOfLionLater());
}

TEST(StringEnhance, ConvertsAndCombines)
{
    EXPECT_EQ(hexString("A1"), "4131");
    // The digits come from the UTF-8 bytes, so this one character gives four of them.
    EXPECT_EQ(hexString(QString::fromUtf8("\xC3\xA9")), "C3A9");
    EXPECT_EQ(hexString(""), "");
    EXPECT_EQ(stringReverse("abc"), "cba");
    EXPECT_EQ(stringReverse(""), "");

    // One slash ends up at the joint, however many the parts bring along. An empty part adds none.
    EXPECT_EQ(pathCombine("/a/b", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(pathCombine("/a/b/", "/c"), "/a/b/c");
    EXPECT_EQ(pathCombine("/", "c"), "/c");
    EXPECT_EQ(pathCombine("", "c"), "c");
    EXPECT_EQ(pathCombine("/a", ""), "/a");
}

TEST(StringFSRef, Utf32RoundTrips)
{
    const QString text = QString::fromUtf8("Disc \xF0\x9F\x93\x80 é");
    const std::u32string wide = NSStringFSRef::utf32String(text);
    // Five units for "Disc ", then the emoji, a space and the accented letter. The QString itself
    // has 9, as it holds the emoji as a surrogate pair.
    EXPECT_EQ(wide.size(), 8u); // the emoji is one UTF-32 unit
    EXPECT_EQ(wide.c_str()[wide.size()], U'\0');
    EXPECT_EQ(NSStringFSRef::stringWithUtf32string(wide.c_str()), text);
    EXPECT_EQ(NSStringFSRef::stringWithUtf32string(nullptr), "");
    // 0x110000 is one past the last Unicode code point, 0x10FFFF. It comes back as the replacement
    // character U+FFFD, which is EF BF BD in UTF-8.
    const char32_t bad[] = {U'a', char32_t(0x110000), 0};
    EXPECT_EQ(NSStringFSRef::stringWithUtf32string(bad), QString::fromUtf8("a\xEF\xBF\xBD"));
}
