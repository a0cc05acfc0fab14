// Texts of the utility classes: sizes, speeds, durations, names, time codes,
// resolutions, colours, escapes, entities and web addresses.

#include "Foundation/CommonFunUI.h"
#include "Foundation/FormatSupportUtil.h"
#include "Foundation/GlobalFunction.h"
#include "Foundation/GolobFun.h"
#include "Foundation/NSString+URL.h"
#include "Foundation/UserfulFunctions.h"

#include "Host/LocalizedString.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>
#include <tuple>

namespace {

// Builds an expected text such as "0.5 KB". The digits stay as given and the unit alone goes
// through the string table, so the test holds in whatever language is loaded.
QString unit(const char* number, const char* unitName)
{
    return QString::fromLatin1(number) + QLatin1Char(' ') +
           Host::localizedString(QString::fromLatin1(unitName));
}

// One byte count with its two expected texts, because the converters divide by different bases and
// so disagree on the same input.
struct SizeCase
{
    // A double, since the CommonFunUI converter also takes fractions of a byte.
    double bytes;
    QString binary;  // CommonFunUI (1024)
    QString decimal; // GolobFun and GlobalFunction (1000)
};

TEST(UtilityTexts, SizesInBothBases)
{
    // The zero text is looked up as one whole phrase, unlike the other sizes, where number and
    // unit are joined after the lookup.
    const QString zero = Host::localizedString(QStringLiteral("0 MB"));
    // Worked values: 1000000 / 1024 is 976.56, shown as 976.6 KB. 1572864 is exactly 1.5 x 1024 x
    // 1024, but 1.57 decimal megabytes, shown as 1.6. 3221225472 is 3 x 1024^3, or 3.22 decimal
    // gigabytes.
    const SizeCase cases[] = {
        {0, zero, zero},
        {-5, zero, zero},
        {0.5, zero, zero}, // below one byte
        {512, unit("0.5", "KB"), unit("0.5", "KB")},
        {1000000, unit("976.6", "KB"), unit("1000.0", "KB")}, // exactly one decimal megabyte is not above one
        {1500000, unit("1.4", "MB"), unit("1.5", "MB")},
        {1572864, unit("1.5", "MB"), unit("1.6", "MB")},
        {3221225472.0, unit("3.0", "GB"), unit("3.2", "GB")},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CommonFunUI::convertSizeToString(c.bytes), c.binary);
        // The decimal converters are given whole bytes. 0.5 casts to 0 and differs from itself, so
        // that row checks the binary text alone.
        if (c.bytes == static_cast<qint64>(c.bytes)) {
            EXPECT_EQ(GolobFun::convertSizeToString(static_cast<qint64>(c.bytes)), c.decimal);
            // The unqualified name is the free function, which has to agree with the static one
            // above for the same input.
            EXPECT_EQ(convertSizeToString(static_cast<qint64>(c.bytes)), c.decimal);
        }
    }
}

TEST(UtilityTexts, SpeedAndDuration)
{
    // Speeds carry no decimals: 1.5 rounds to 2 MB/S and 2.6 to 3 GB/S. 1400000 stays in KB, so
    // the change of unit comes somewhere above it and not at a round million. The same holds for
    // 1400000000, which stays in MB. A negative speed reads as zero.
    const std::pair<qint64, const char*> speeds[] = {
        {1500000, "2 MB/S"}, {1400000, "1400 KB/S"}, {2600000000LL, "3 GB/S"},
        {-5, "0 KB/S"},      {0, "0 KB/S"},          {1400000000, "1400 MB/S"}};
    for (const auto& [bytes, text] : speeds)
        EXPECT_EQ(GolobFun::speed(bytes), QString::fromLatin1(text)) << bytes;

    // One second is the least duration shown, so a negative value gives the singular text too.
    EXPECT_EQ(GolobFun::ConvertTimeToString(1), Host::localizedString(QStringLiteral("1 second")));
    EXPECT_EQ(GolobFun::ConvertTimeToString(-30), Host::localizedString(QStringLiteral("1 second")));
    // The expected texts take the format string and the number separately, so they follow the
    // loaded table. 90 / 60 and 5400 / 3600 both give 1.5.
    EXPECT_EQ(GolobFun::ConvertTimeToString(59), Host::localizedFormat(QStringLiteral("%lld seconds"), 59));
    EXPECT_EQ(GolobFun::ConvertTimeToString(90), Host::localizedFormat(QStringLiteral("%.1f minutes"), 1.5));
    EXPECT_EQ(GolobFun::ConvertTimeToString(5400), Host::localizedFormat(QStringLiteral("%.1f hours"), 1.5));

    // Fields are weighted by 60 from the right: 1 x 3600 + 2 x 60 + 3 = 3723. A field that is no
    // number counts as 0, so "2:x" is 2 x 60 = 120. In the last row the first of eight fields
    // alone is worth about 1e11 x 60^7, far beyond 64 bits, and the result must stop at the
    // maximum instead of wrapping round.
    const std::pair<const char*, qint64> times[] = {
        {"1:02:03", 3723},
        {"45", 45},
        {"", 0},
        {"2:x", 120},
        {"99999999999:99999999999:99999999999:99999999999:99999999999:99999999999:99999999999:1",
         std::numeric_limits<qint64>::max()}};
    for (const auto& [text, seconds] : times)
        EXPECT_EQ(GolobFun::convertStringToTime(QString::fromLatin1(text)), seconds) << text;
}

TEST(UtilityTexts, TimeCodes)
{
    // 3723480 ms is 1 h, 2 min, 3 s and 480 ms; the last field counts frames within the second. A
    // rate of 0 falls back to 25. The length of a frame is a whole number of milliseconds, 1000 /
    // 30 = 33, and 480 / 33 leaves 14 full frames. The frame field has at least two digits but may
    // grow to three.
    const std::tuple<qint64, int, const char*> cases[] = {
        {3723480, 0, "01:02:03:12"},  // 25 frames a second: 480 / 40
        {3723480, 30, "01:02:03:14"}, // 480 / 33
        {0, 25, "00:00:00:00"},
        {36000000, 25, "10:00:00:00"},
        // Above 1000 frames a second each millisecond counts as a frame
        // (the division by 1000 / rate would divide by zero).
        {3723480, 2000, "01:02:03:480"},
        {1999, 1001, "00:00:01:999"},
    };
    for (const auto& [ms, rate, text] : cases)
        EXPECT_EQ(timeFormatEx(ms, rate), QString::fromLatin1(text)) << ms << " at " << rate;
}

TEST(UtilityTexts, ValidFileNames)
{
    // Separators turn into underscores one for one, so the name keeps its length and its parts
    // stay apart.
    EXPECT_EQ(GolobFun::validFileName(QStringLiteral("a/b:c")), QStringLiteral("a_b_c"));
    // Nine forbidden characters give nine underscores: a run of them is not merged into one.
    EXPECT_EQ(GolobFun::validFileName(QStringLiteral("*|:\"<>?\\/")), QStringLiteral("_________"));
    // The length that triggers a cut and the length cut to are different: 300 characters shrink to
    // 249, yet the 254 of the next check pass untouched.
    EXPECT_EQ(GolobFun::validFileName(QString(300, QLatin1Char('x'))), QString(249, QLatin1Char('x')));
    EXPECT_EQ(GolobFun::validFileName(QString(254, QLatin1Char('x'))), QString(254, QLatin1Char('x')));
    // "." and ".." name no file of their own.
    EXPECT_EQ(GolobFun::validFileName(QStringLiteral(".")), QStringLiteral("_"));
    // The whole name is replaced by a single underscore, not one for each dot. Three dots are an
    // ordinary name and stay.
    EXPECT_EQ(GolobFun::validFileName(QStringLiteral("..")), QStringLiteral("_"));
    EXPECT_EQ(GolobFun::validFileName(QStringLiteral("...")), QStringLiteral("..."));

    // Wide characters: never more than 255 UTF-8 bytes, never half a character.
    const QString cjk(200, QChar(0x4E2D)); // 3 bytes each
    // 200 units are fewer than 249, so it is the byte limit that cuts here: 255 / 3 = 85
    // characters exactly.
    const QString cutCjk = GolobFun::validFileName(cjk);
    EXPECT_EQ(cutCjk, QString(85, QChar(0x4E2D)));
    // 130 of these make 260 UTF-16 units and 520 bytes, too long by either measure.
    QString emoji;
    for (int i = 0; i < 130; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x8E\xAC"); // 4 bytes, two UTF-16 units
    const QString cutEmoji = GolobFun::validFileName(emoji);
    EXPECT_LE(cutEmoji.toUtf8().size(), 255);
    // Every character here takes two units, so an odd count would mean that a surrogate pair was
    // split.
    EXPECT_EQ(cutEmoji.size() % 2, 0);
    // 63 characters of 4 bytes are 252; a 64th would reach 256 and pass the limit.
    EXPECT_EQ(cutEmoji.toUtf8().size(), 252);
    // The 249th unit would be the first half of a pair: the pair goes whole.
    EXPECT_EQ(GolobFun::validFileName(QString(248, QLatin1Char('a')) + emoji.left(8)),
              QString(248, QLatin1Char('a')));
}

TEST(UtilityTexts, ResolutionsColoursAndEscapes)
{
    // The number after the star is the height, and it falls to the next lower step: 576 gives 480,
    // 300 gives 240, and 5000 stops at 2160. Text without a star, a negative height or one that is
    // no number gives 0.
    const std::pair<const char*, int> resolutions[] = {
        {"1920*1080", 1080}, {"720*576", 480}, {"640*300", 240}, {"1080", 0}, {"", 0},
        {"100*5000", 2160},  {"1*-400", 0},    {"320*x", 0}};
    for (const auto& [text, height] : resolutions)
        EXPECT_EQ(GolobFun::covertStringToResolution(QString::fromLatin1(text)), height) << text;

    // Surrounding white space and a leading "#" or "0x" are dropped, after which six hex digits
    // must remain. Three digits, eight digits or none give white. In the first row 0x80 is 128,
    // hence 128 / 255.
    const std::pair<const char*, QColor> colours[] = {{"  #ff8000 \n", QColor::fromRgbF(1, 128 / 255.0f, 0)},
                                                      {"0x00FF00", QColor::fromRgbF(0, 1, 0)},
                                                      {"#FFF", Qt::white},
                                                      {"#FF00FF00", Qt::white},
                                                      {"123456", QColor(0x12, 0x34, 0x56)},
                                                      {"", Qt::white}};
    for (const auto& [text, colour] : colours) {
        const QColor c = GolobFun::colorWithHexString(QString::fromLatin1(text));
        // Compared as 8-bit values: QColor keeps 16 bits a channel, so colours made from floats
        // and from integers could differ below what is visible.
        EXPECT_EQ(c.rgba(), colour.rgba()) << text;
    }

    // "%25" has to be replaced before "%20": "%2520" first becomes "%20" and then a space, so a
    // text escaped twice is fully decoded.
    EXPECT_EQ(GolobFun::replacePercentString(QStringLiteral("a%2520b")), QStringLiteral("a b"));
    // Sixteen codes give sixteen characters in the same order; "%09" becomes a real tab.
    EXPECT_EQ(
        GolobFun::replacePercentString(QStringLiteral("%3A%3B%2C%27%28%29%2A%21%7E%2B%2F%09%3D%3F%26%22")),
        QStringLiteral(":;,'()*!~+/\t=?&\""));
    EXPECT_EQ(GolobFun::replacePercentString(QStringLiteral("%3a%20")),
              QStringLiteral("%3a ")); // upper case only
}

TEST(UtilityTexts, HtmlEntitiesAreDecodedOnce)
{
    EXPECT_EQ(GolobFun::convertHtml(QStringLiteral("a &lt;b&gt; &quot;c&quot;")),
              QStringLiteral("a <b> \"c\""));
    // "&amp;" goes last, so an escaped entity keeps its escaped form.
    EXPECT_EQ(GolobFun::convertHtml(QStringLiteral("&amp;lt; &amp;amp;")), QStringLiteral("&lt; &amp;"));
    EXPECT_EQ(GolobFun::convertHtml(QStringLiteral("no entities")), QStringLiteral("no entities"));
    // QString's == treats null and empty as equal, so this asks for no text and does not tell the
    // two apart.
    EXPECT_EQ(GolobFun::convertHtml(QString()), QString());
}

TEST(UtilityTexts, BitratesAndRandomNumbers)
{
    // Bytes x 8 / seconds gives the raw rate, which drops to a step below it: 3900000 x 8 / 100 =
    // 312000 gives 256000, and 248000 gives 128000. Exactly 320000 keeps its value. A duration of
    // zero or less cannot be divided by and gives 128000.
    const std::tuple<qint64, double, qint64> rates[] = {{4000000, 100, 320000}, {6000000, 100, 45979},
                                                        {1000, 0, 128000},      {3100000, 100, 128000},
                                                        {3900000, 100, 256000}, {100, -1, 128000}};
    for (const auto& [bytes, seconds, rate] : rates)
        EXPECT_EQ(CommonFunUI::calcBitrate(bytes, seconds), rate) << bytes << " / " << seconds;

    // An empty range gives its bound instead of sampling nothing.
    EXPECT_FLOAT_EQ(CommonFunUI::randomFloatBetween(2.5f, 2.5f), 2.5f);
    EXPECT_FLOAT_EQ(CommonFunUI::randomFloatBetween(3.0f, 1.0f), 3.0f);
    // A range of more than 2^31 steps is drawn from too (0 has odds of 1e-11).
    const float wide = CommonFunUI::randomFloatBetween(0.0f, 1.0e7f);
    // The lower bound may be drawn by chance, but the upper bound lies outside the range.
    EXPECT_GT(wide, 0.0f);
    EXPECT_LT(wide, 1.0e7f);
    // Repeated because one draw would seldom come near the ends. In so narrow a range, rounding to
    // float must not lift a value to the upper bound.
    for (int i = 0; i < 50; ++i) {
        const float value = CommonFunUI::randomFloatBetween(1.0f, 1.001f);
        EXPECT_GE(value, 1.0f);
        EXPECT_LT(value, 1.001f);
    }
}

TEST(UtilityTexts, DevicesAndOnlineVideoTexts)
{
    EXPECT_EQ(CommonFunUI::deviceNameWithKey(QStringLiteral("iPhone5,2")), QStringLiteral("iPhone 5"));
    EXPECT_EQ(CommonFunUI::deviceNameWithKey(QStringLiteral("iPad4,2")),
              QStringLiteral("iPad Air (Celluar)"));
    // A key without an entry comes back unchanged, so an unknown device still has something to
    // show.
    EXPECT_EQ(CommonFunUI::deviceNameWithKey(QStringLiteral("Pixel9,9")), QStringLiteral("Pixel9,9"));
    // The match is case-sensitive and covers every occurrence: both lower-case words change, the
    // capitals between them do not.
    EXPECT_EQ(CommonFunUI::samsungToSamSung(QStringLiteral("samsung SAMSUNG samsung")),
              QStringLiteral("Samsung SAMSUNG Samsung"));

    // Fields are padded to two digits, and the hour is left out when the text has none. The two
    // rows without seconds come back as they were given.
    const std::pair<const char*, const char*> durations[] = {
        {"PT1H2M3S", "01:02:03"}, {"PT4M5S", "04:05"}, {"PT1H", "PT1H"}, {"PT12M", "PT12M"}, {"", ""}};
    for (const auto& [iso, text] : durations)
        EXPECT_EQ(CommonFunUI::formatYoutobeDuration(QString::fromLatin1(iso)), QString::fromLatin1(text))
            << iso;

    // Digit grouping follows Qt's default locale, which belongs to the whole process. The C locale
    // is set after the two checks so that German grouping does not reach the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CommonFunUI::formatYoutobeViews(1234567), QStringLiteral("1,234,567"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CommonFunUI::formatYoutobeViews(1234567), QStringLiteral("1.234.567"));
    QLocale::setDefault(QLocale::c());

    // Text between two markers, which match in any case: "<B>" finds "<b>". A null expectation
    // means that nothing was found, which also covers an empty marker.
    const std::tuple<const char*, const char*, const char*, const char*> fetches[] = {
        {"<b>Title</b>", "<B>", "</b>", "Title"},
        {"abc", "x", "c", nullptr},
        {"abc", "abc", "c", nullptr}, // the text equals a marker
        {"a]b[c", "[", "]", nullptr}, // the right marker comes first
        {"ab", "", "b", nullptr},
    };
    for (const auto& [text, left, right, expected] : fetches) {
        const QString got = CommonFunUI::fetchStr(QString::fromLatin1(text), QString::fromLatin1(left),
                                                  QString::fromLatin1(right));
        // The missing result is checked with isNull, because == would accept an empty string as
        // well.
        if (expected)
            EXPECT_EQ(got, QString::fromLatin1(expected)) << text;
        else
            EXPECT_TRUE(got.isNull()) << text;
    }

    // Neither the case of the host nor a missing scheme may matter.
    EXPECT_TRUE(GolobFun::isYouTubeURL(QStringLiteral("https://WWW.YouTube.com/watch?v=1")));
    EXPECT_TRUE(GolobFun::isYouTubeURL(QStringLiteral("youtu.be/x")));
    EXPECT_FALSE(GolobFun::isYouTubeURL(QStringLiteral("https://vimeo.com/1")));

    const QString uuid = CommonFunUI::uuid();
    // 32 hex digits and 4 hyphens, so without the braces that QUuid puts around its default text.
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid, uuid.toUpper());
    EXPECT_NE(uuid, CommonFunUI::uuid());
}

TEST(UtilityTexts, ExtensionLists)
{
    EXPECT_TRUE(FormatSupportUtil::isAndroidAudioSupportType(QStringLiteral("M4P")));
    // "M4P" is accepted although the list has no "m4p", so the check knows more than the list.
    // Code that reads the list directly gets a different answer.
    EXPECT_FALSE(FormatSupportUtil::AndroidAudioSupportTypes().contains(QStringLiteral("m4p")));
    EXPECT_TRUE(FormatSupportUtil::isiOSAudioSupportType(QStringLiteral("AIFF")));
    EXPECT_FALSE(FormatSupportUtil::isCarAudioSupportType(QStringLiteral("aac")));
    EXPECT_TRUE(FormatSupportUtil::isAudiofile(QStringLiteral("flac")));
    EXPECT_FALSE(FormatSupportUtil::isAudiofile(QStringLiteral("FLAC"))); // exact case
    EXPECT_TRUE(FormatSupportUtil::isiTunesVideoSupportType(QStringLiteral("Mpg")));
    // The sizes are pinned: adding or removing an extension means changing the number here as
    // well.
    EXPECT_EQ(FormatSupportUtil::convertAudioSupportTypes().size(), 17);
    EXPECT_EQ(FormatSupportUtil::convertVideoSupportTypes().size(), 26);
    EXPECT_EQ(FormatSupportUtil::mediaInfoSupportTypes().size(), 20);
}

// ---- web addresses ----------------------------------------------------------------------

TEST(UrlTexts, Validity)
{
    // With a scheme the rest of the address is not examined, and white space before it is ignored.
    // Without one, the part after the last dot must be a known ending in lower case, so
    // "example.COM" fails while "a.b.jp" passes.
    const std::pair<const char*, bool> cases[] = {{"ftp://a", true},
                                                  {"  HTTP://x", true},
                                                  {"example.com", true},
                                                  {"www.example.museum", true},
                                                  {"example.invalid", false},
                                                  {"example", false},
                                                  {"example.", false},
                                                  {"example.COM", false},
                                                  {"", false},
                                                  {"file:///tmp", true},
                                                  {"a.b.jp", true}};
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(NSStringURL::isValidURL(QString::fromLatin1(text)), valid) << text;
}

TEST(UrlTexts, Forms)
{
    using namespace NSStringURL;
    const std::pair<const char*, const char*> http[] = {{"example.com", "http://www.example.com/"},
                                                        {"www.example.com", "http://www.example.com/"},
                                                        {"https://example.com", "https://example.com"},
                                                        {"HTTP://Example.com", "HTTP://Example.com"},
                                                        {"file:///tmp/a", "file:///tmp/a"}};
    for (const auto& [text, expected] : http)
        EXPECT_EQ(httpURL(QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;

    EXPECT_EQ(removeHttpPrefix(QStringLiteral("https://a.com/x")), QStringLiteral("a.com/x"));
    // The prefix is matched in lower case only, unlike the scheme test in httpURL above.
    EXPECT_EQ(removeHttpPrefix(QStringLiteral("HTTP://a.com")), QStringLiteral("HTTP://a.com"));
    EXPECT_EQ(urlTitle(QStringLiteral("http://www.example.com")), QStringLiteral("example"));
    // Without dots there is no name to pick out, so the whole address serves as the title.
    EXPECT_EQ(urlTitle(QStringLiteral("http://localhost")), QStringLiteral("http://localhost"));
    // With a scheme, the scheme alone is lowered and the host keeps its case. Without one, the
    // next check expects the host in lower case too.
    EXPECT_EQ(urlDomain(QStringLiteral("HTTPS://Www.Example.com/Path/x")),
              QStringLiteral("https://Www.Example.com"));
    EXPECT_EQ(urlDomain(QStringLiteral("Www.Example.COM/Path")), QStringLiteral("www.example.com"));
    EXPECT_TRUE(urlCompare(QStringLiteral("Example.com"), QStringLiteral("http://www.example.com/")));
    EXPECT_FALSE(urlCompare(QStringLiteral("example.com"), QString()));
    EXPECT_FALSE(urlCompare(QStringLiteral("example.com"), QStringLiteral("example.org")));
    // A closing slash is not yet a path; any text after it is.
    EXPECT_TRUE(isFirstDomain(QStringLiteral("http://www.example.com/")));
    EXPECT_TRUE(isFirstDomain(QStringLiteral("www.example.com")));
    EXPECT_FALSE(isFirstDomain(QStringLiteral("http://www.example.com/path")));
    EXPECT_FALSE(isFirstDomain(QStringLiteral("http://www.example.com/a/b")));
}

TEST(UrlTexts, EscapesAndSymbols)
{
    using namespace NSStringURL;
    // A plus sign counts as a space, and the two bytes C3 A9 join into one UTF-8 character.
    EXPECT_EQ(decodeURL(QStringLiteral("a+b%20c%C3%A9")), QString::fromUtf8("a b c\xC3\xA9"));
    // Meant for a single part of an address: separators such as "/", "?" and "&" are escaped too,
    // and "~-_." stay.
    EXPECT_EQ(encodeURI(QString::fromUtf8("a b/é?&=~-_.")), QStringLiteral("a%20b%2F%C3%A9%3F%26%3D~-_."));
    EXPECT_EQ(encodeURI(QStringLiteral("!*'();:@&=+$,/?%#[]")),
              QStringLiteral("%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"));
    // Meant for a whole address, so its separators and brackets survive, while the space and the
    // accented letter are escaped.
    EXPECT_EQ(UTF8URL(QString::fromUtf8("http://a.com/b c?x=é&y=[1]#f")),
              QStringLiteral("http://a.com/b%20c?x=%C3%A9&y=[1]#f"));
    EXPECT_EQ(UTF8URL(QStringLiteral("a\"<>\\^`{|}")), QStringLiteral("a%22%3C%3E%5C%5E%60%7B%7C%7D"));
    // Each symbol becomes its own space, and neighbouring spaces are not merged.
    EXPECT_EQ(stringByReplaceSymbolsWithSpace(QStringLiteral("rock_&roll")), QStringLiteral("rock  roll"));
    EXPECT_EQ(stringByReplaceSymbolsWithSpace(QStringLiteral(":%,;()'*~!/+?=\"&_ok")),
              QString(17, QLatin1Char(' ')) + QStringLiteral("ok"));

    // A space goes before each capital except at the start or after an existing space, so "D V D
    // Menu" gets no double gap.
    const std::pair<const char*, const char*> split[] = {{"helloWorldAgain", "hello World Again"},
                                                         {"ABC", "A B C"},
                                                         {"lower case", "lower case"},
                                                         {"MyDVD Menu", "My D V D Menu"},
                                                         {"", ""}};
    for (const auto& [text, expected] : split)
        EXPECT_EQ(stringSeparatedByUpperCharacter(QString::fromLatin1(text)), QString::fromLatin1(expected))
            << text;
}

} // namespace
