// Subtitle files in the encodings the menus offer, in the formats FFmpeg's
// text readers take, and subtitle streams of a media file, read as events.

#include "Tessarine/SubtitleText.h"
#include "Tessarine/SubtitleEncodings.h"

#include "Pelliform/OY_MediaItem.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSet>

#include <vector>

using namespace Tessarine;

namespace {

// One expected event, with its times in seconds. The same list both writes the input through srtOf
// and checks the result through expectCues.
struct Cue
{
    double start;
    double end;
    QString text;
};

// Builds a numbered SubRip file, without a byte order mark, from the expected cues, so input and
// expectation cannot drift apart.
QByteArray srtOf(const std::vector<Cue>& cues)
{
    // Works in whole milliseconds, rounded first so that a product just below a whole number is
    // not cut down by one. 4.25 becomes 4250 and then 00:00:04,250.
    auto stamp = [](double seconds) {
        const int ms = qRound(seconds * 1000);
        return QStringLiteral("%1:%2:%3,%4")
            .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
            .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };
    QString srt;
    // Numbers start at 1 and a blank line ends each cue. The times and text go in through one
    // three-argument arg call, so a percent sign with a digit in the text would not be taken for a
    // marker.
    for (size_t i = 0; i < cues.size(); ++i)
        srt += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                   .arg(i + 1)
                   .arg(stamp(cues[i].start), stamp(cues[i].end), cues[i].text);
    return srt.toUtf8();
}

// Runs an outside tool (iconv, ffmpeg) on stdin; its stdout, or a failure.
QByteArray runTool(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    // The checks here are EXPECTs because the function returns a value. A failed tool therefore
    // marks the test as failed but still returns whatever it printed, and the caller carries on
    // with that.
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    process.write(input);
    // Signals end of input once the pending bytes are written. Without it a tool that reads stdin
    // to its end, such as iconv, would keep waiting until the timeout below.
    process.closeWriteChannel();
    // Waiting also moves the data: QProcess sends the input and buffers both output channels
    // meanwhile, so large output does not stall the tool. The limit is two minutes.
    EXPECT_TRUE(process.waitForFinished(120'000));
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Compares a text track with the expected cues in order. A failed ASSERT here leaves only this
// helper; the calling test goes on to its next statement.
void expectCues(const SubtitleTrack& track, const std::vector<Cue>& cues)
{
    // Must stop on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ(track.events.size(), cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
        EXPECT_EQ(track.events[i].text, cues[i].text) << i;
        // Times are floating-point seconds that have passed through a file's own time units, so 2
        // ms of difference is allowed; text must match exactly.
        EXPECT_NEAR(track.events[i].start, cues[i].start, 0.002) << i;
        EXPECT_NEAR(track.events[i].end, cues[i].end, 0.002) << i;
        // Events from text formats carry no picture, and the track as a whole has no canvas size.
        EXPECT_TRUE(track.events[i].bitmap.isNull());
    }
    EXPECT_TRUE(track.canvasSize.isEmpty());
}

// In each of these lists the second cue holds a line break, so every encoding and container is
// also checked for keeping lines apart within one event.
const std::vector<Cue> kRussian = {
    {0.5, 2.0, QStringLiteral("Привет, как дела? Сегодня хорошая погода.")},
    {2.5, 4.25, QStringLiteral("Мы поедем в город завтра утром,\nесли не будет дождя.")},
    {5.0, 7.0, QStringLiteral("Спасибо за помощь, до свидания!")}};
const std::vector<Cue> kJapanese = {
    {0.5, 2.0, QStringLiteral("こんにちは、お元気ですか？今日はいい天気ですね。")},
    {2.5, 4.25, QStringLiteral("明日の朝、電車で東京へ行きます。\n一緒に行きませんか？")},
    {5.0, 7.0, QStringLiteral("ありがとうございました。またね！")}};
const std::vector<Cue> kChinese = {{0.5, 2.0, QStringLiteral("你好，最近怎么样？今天天气很好。")},
                                   {2.5, 4.25, QStringLiteral("我们明天早上坐火车去北京，\n你想一起去吗？")},
                                   {5.0, 7.0, QStringLiteral("谢谢你的帮助，再见！")}};
// Mixes Latin, Greek, Cyrillic and Japanese with typographic quotes. No single-byte set holds all
// of these, so reading the bytes in such a set cannot give the right text by luck.
const std::vector<Cue> kMixed = {{0.5, 2.0, QStringLiteral("Grüße aus Köln — ça va très bien")},
                                 {2.5, 4.25, QStringLiteral("Ελληνικά και русский\n日本語もあります")},
                                 {5.0, 7.0, QStringLiteral("Smörgåsbord, naïve café, “quotes”")}};

} // namespace

// Every row of the menus' table opens a converter; values and names are the
// table's keys, so none may repeat; lookups by value and name agree.
TEST(SubtitleEncodings, EveryRowOpensAConverter)
{
    // The loop below compares addresses with what the lookups return, so this must be a view of
    // the shared table and not a copy of its rows.
    const auto rows = subtitleEncodings();
    // The count is fixed here and again for both sets below, so adding or removing a row means
    // changing all three numbers.
    ASSERT_EQ(rows.size(), 60u);
    QSet<int> values;
    QSet<QString> names;
    for (const SubtitleEncoding& e : rows) {
        SCOPED_TRACE(e.displayName);
        EXPECT_TRUE(openSubtitleConverter(e).ok()) << openSubtitleConverter(e).error().message.toStdString();
        values.insert(e.value);
        // Lower-cased before insertion, so two names that differ only in case count as a repeat.
        names.insert(QString::fromLatin1(e.charsetName).toLower());
        // The pointer must be to this very row. With a repeated value, the lookup could return
        // only one of the two rows and the other would fail here.
        EXPECT_EQ(subtitleEncodingForValue(e.value), &e);
        // The name is passed in capitals to show that lookup ignores case.
        EXPECT_EQ(subtitleEncodingForName(QString::fromLatin1(e.charsetName).toUpper()), &e);
        // ASCII reads as itself in every set but the wide ones.
        if (QByteArray(e.charsetName).startsWith("UTF-16") || QByteArray(e.charsetName).startsWith("UTF-32"))
            continue;
        // Goes through the lookup by name and the converter together, with letters, a space and
        // digits.
        const auto text =
            decodeSubtitleBytes(QByteArrayLiteral("Hello 12"), QString::fromLatin1(e.charsetName));
        ASSERT_TRUE(text.ok()) << text.error().message.toStdString();
        EXPECT_EQ(text.value(), QStringLiteral("Hello 12"));
    }
    // A set drops repeats, so a size equal to the number of rows proves that all the values, and
    // likewise all the names, differ.
    EXPECT_EQ(values.size(), 60);
    EXPECT_EQ(names.size(), 60);
    // The first and last rows are pinned, so a reordering that moves either end of the table shows
    // up here.
    EXPECT_EQ(rows.front().value, 0x08000100);
    EXPECT_EQ(rows.back().value, kMacRomanSubtitleEncoding);
    // Automatic is a setting and not a row: looking it up gives null, as an unknown name does, so
    // callers must handle null before using the result.
    EXPECT_EQ(subtitleEncodingForValue(kAutomaticSubtitleEncoding), nullptr);
    EXPECT_EQ(subtitleEncodingForName(QStringLiteral("x-unknown")), nullptr);
}

// Our own Mac tables: every defined byte decodes to one character (Hebrew's
// pointed letters to two) that leads back to that byte, apart from Arabic's
// and Hebrew's right-to-left copies of ASCII punctuation and Hebrew's and
// Thai's second forms of their marks (drawn elsewhere); a few letters of each script sit where the
// published mappings put them.
TEST(SubtitleEncodings, MacTablesRoundTrip)
{
    struct Row
    {
        const char* name;
        // Kept as an int so that values above 0x7F stay positive whether or not char is signed; it
        // is narrowed only when the one-byte input is built.
        int byte;
        QString expected;
    };
    const Row spots[] = {
        {"x-mac-arabic", 0xC7, QStringLiteral("\u0627")}, {"x-mac-arabic", 0xB0, QStringLiteral("\u0660")},
        {"x-mac-celtic", 0xF8, QStringLiteral("\u0174")}, {"x-mac-celtic", 0x80, QStringLiteral("Ä")},
        {"x-mac-celtic", 0xDE, QStringLiteral("\u0176")}, {"x-mac-greek", 0xE1, QStringLiteral("α")},
        {"x-mac-greek", 0xA1, QStringLiteral("Γ")},       {"x-mac-hebrew", 0xF9, QStringLiteral("\u05E9")},
        {"x-mac-hebrew", 0xE0, QStringLiteral("\u05D0")}, {"x-mac-thai", 0xA1, QStringLiteral("\u0E01")},
        {"x-mac-turkish", 0xDA, QStringLiteral("Ğ")},     {"x-mac-turkish", 0xDD, QStringLiteral("ı")},
    };
    for (const Row& spot : spots) {
        SCOPED_TRACE(spot.name);
        // The size-and-fill constructor makes an array of exactly one byte, so the result depends
        // on that table entry alone.
        const auto text = decodeSubtitleBytes(QByteArray(1, char(spot.byte)), QLatin1String(spot.name));
        ASSERT_TRUE(text.ok()) << text.error().message.toStdString();
        EXPECT_EQ(text.value(), spot.expected);
    }

    for (const char* name :
         {"x-mac-arabic", "x-mac-celtic", "x-mac-greek", "x-mac-hebrew", "x-mac-thai", "x-mac-turkish"}) {
        SCOPED_TRACE(name);
        // Maps each decoded text to the first byte that gave it. Bytes are tried in ascending
        // order, so an ASCII character is recorded under its own code before any copy in the upper
        // half is met.
        QHash<QString, int> byteOf;
        int defined = 0;
        for (int byte = 0; byte < 256; ++byte) {
            const auto text = decodeSubtitleBytes(QByteArray(1, char(byte)), QLatin1String(name));
            // A byte may be undefined only in the upper half. Since it is the whole input, the
            // error has to place it at offset 0.
            if (!text.ok()) {
                EXPECT_GE(byte, 0x80);
                EXPECT_TRUE(text.error().message.contains(QStringLiteral("offset 0")));
                continue;
            }
            ++defined;
            // Sizes count UTF-16 units: one for a plain character, two for a letter with its
            // point.
            ASSERT_GE(text.value().size(), 1);
            ASSERT_LE(text.value().size(), 2);
            // A repeat is accepted only for the sets and ranges listed here. For example, an
            // upper-half byte in x-mac-arabic that decodes to a space finds 0x20 already recorded
            // and passes, as a space is below 0x80. The Celtic, Greek and Turkish tables may have
            // no repeats at all.
            if (byteOf.contains(text.value())) {
                // Only the first unit is tested; for a two-unit text that is the base letter.
                const char16_t c = text.value().at(0).unicode();
                if (QByteArray(name) == "x-mac-arabic")
                    EXPECT_LT(c, 0x80) << byte;
                else if (QByteArray(name) == "x-mac-hebrew")
                    EXPECT_TRUE(c < 0x80 || (c >= 0x05B0 && c <= 0x05C4)) << byte;
                else if (QByteArray(name) == "x-mac-thai")
                    EXPECT_TRUE(c >= 0x0E31 && c <= 0x0E4D) << byte;
                else
                    ADD_FAILURE() << "byte " << byte << " repeats a character";
                // Skips the insert, so the map keeps the lower byte and the rebuilt string below
                // uses each text once.
                continue;
            }
            byteOf.insert(text.value(), byte);
        }
        // Leaves room for at most 6 undefined bytes among the 256, so a table with a large gap
        // fails even if the entries it has are right.
        EXPECT_GE(defined, 250);
        // Decoding the bytes back from their characters gives the same text.
        QByteArray all;
        QString expected;
        // QHash has no set order, but bytes and text are appended in the same pass and so stay in
        // step.
        for (auto it = byteOf.cbegin(); it != byteOf.cend(); ++it) {
            all.append(char(it.value()));
            expected += it.key();
        }
        // Decodes all the bytes in one call, which shows that a byte's result does not depend on
        // its neighbours. An error becomes an empty string, which cannot equal the expected text.
        EXPECT_EQ(decodeSubtitleBytes(all, QLatin1String(name)).valueOr({}), expected);
    }
}

// One UTF-8 .srt per script turned into another set with iconv: the decoded
// events equal the original, whether the set is named or detected.
TEST(SubtitleText, EncodingsDecodeToTheOriginal)
{
    struct Row
    {
        const char* label;
        const std::vector<Cue>* cues;
        const char* iconvTarget; // null: the UTF-8 file itself
        // Byte order mark placed before the converted bytes, or empty for none.
        QByteArray mark;
        // The encoding passed to the reader; empty asks for detection.
        QString named;
    };
    // The rows fix an order of precedence. A byte order mark beats the named set, as with UTF-8
    // text under windows-1251, and valid UTF-8 beats a named macintosh even without a mark. The
    // last row and the shift-jis-as-mac-japanese row check that the Mac names also read text
    // written in the common Japanese and Chinese sets.
    const Row rows[] = {
        {"utf8-named", &kMixed, nullptr, {}, QStringLiteral("UTF-8")},
        {"utf8-auto", &kMixed, nullptr, {}, {}},
        // An absent setting names Mac OS Roman: valid UTF-8 text still wins over it.
        {"utf8-over-mac-roman", &kMixed, nullptr, {}, QStringLiteral("macintosh")},
        {"utf8-bom-over-cp1251", &kRussian, nullptr, QByteArray("\xEF\xBB\xBF"),
         QStringLiteral("windows-1251")},
        {"utf16le-bom", &kMixed, "UTF-16LE", QByteArray("\xFF\xFE"), {}},
        {"utf16le-bom-over-named", &kMixed, "UTF-16LE", QByteArray("\xFF\xFE"), QStringLiteral("macintosh")},
        {"utf16le-no-bom", &kMixed, "UTF-16LE", {}, {}},
        {"cp1251-named", &kRussian, "CP1251", {}, QStringLiteral("windows-1251")},
        {"cp1251-auto", &kRussian, "CP1251", {}, {}},
        {"shift-jis-named", &kJapanese, "SHIFT_JIS", {}, QStringLiteral("Shift_JIS")},
        {"shift-jis-auto", &kJapanese, "SHIFT_JIS", {}, {}},
        {"shift-jis-as-mac-japanese", &kJapanese, "SHIFT_JIS", {}, QStringLiteral("x-mac-japanese")},
        {"gb18030-named", &kChinese, "GB18030", {}, QStringLiteral("GB18030")},
        {"gb18030-auto", &kChinese, "GB18030", {}, {}},
        {"gb2312-as-mac-chinese", &kChinese, "EUC-CN", {}, QStringLiteral("x-mac-chinesesimp")},
    };
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("subtitle-encodings"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The text always starts as UTF-8, and only rows with a target go through iconv. The rest
        // keep these bytes.
        QByteArray bytes = srtOf(*row.cues);
        if (row.iconvTarget)
            bytes = runTool(QStringLiteral("/usr/bin/iconv"),
                            {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                             QLatin1String(row.iconvTarget)},
                            bytes);
        const QString path = dir + QLatin1Char('/') + QLatin1String(row.label) + QStringLiteral(".srt");
        // The mark is added by hand because iconv writes none when the byte order is part of the
        // target name, as in UTF-16LE. This lets the same conversion serve the rows with and
        // without a mark.
        ASSERT_TRUE(TestEnvironment::writeFile(path, row.mark + bytes));
        const auto track = readSubtitleFile(path, row.named);
        ASSERT_TRUE(track.ok()) << track.error().message.toStdString();
        // Compared with the cues that went into srtOf, so a wrong guess by detection shows up as
        // changed text even when decoding itself succeeds.
        expectCues(track.value(), *row.cues);
    }
}

// The other text formats: ASS with override tags, a drawing and \N breaks,
// WebVTT with tags and entities, SAMI; their plain text and times.
TEST(SubtitleText, AssVttAndSamiParse)
{
    struct Row
    {
        const char* file;
        QByteArray content;
        std::vector<Cue> cues;
    };
    // In the ASS sample the commas survive because Text is the last of ten fields, and the shape
    // between \p1 and \p0 vanishes. SAMI gives only start times, so a cue lasts until the next
    // SYNC: the first runs from 1000 to 2000 ms. The SYNC blocks holding just &nbsp; end a cue and
    // must not become events, so four blocks give two cues.
    const Row rows[] = {
        {"film.ass",
         "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
         "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
         "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
         "Outline, "
         "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
         "Style: Default,DejaVu "
         "Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,"
         "2,10,10,10,1\n\n"
         "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\i1}Hello{\\i0}, world\\Nsecond line\n"
         "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\p1}m 0 0 l 10 0 10 10{\\p0}Drawn, then "
         "text, with, commas\n",
         {{1.0, 2.5, QStringLiteral("Hello, world\nsecond line")},
          {3.0, 4.0, QStringLiteral("Drawn, then text, with, commas")}}},
        {"film.vtt",
         "WEBVTT\n\n00:00:00.500 --> 00:00:01.500\n<b>Bold</b> and <i>plain</i> &amp; more\n\n"
         "00:00:02.000 --> 00:00:03.250\n<v Anna>Zweite Zeile — ü\nand a third\n",
         {{0.5, 1.5, QStringLiteral("Bold and plain & more")},
          {2.0, 3.25, QStringLiteral("Zweite Zeile — ü\nand a third")}}},
        {"film.smi",
         "<SAMI>\n<HEAD><TITLE>t</TITLE></HEAD>\n<BODY>\n"
         "<SYNC Start=1000><P Class=ENCC>First cue\n<SYNC Start=2000><P Class=ENCC>&nbsp;\n"
         "<SYNC Start=3000><P Class=ENCC>Second<br>cue\n<SYNC Start=4500><P Class=ENCC>&nbsp;\n"
         "</BODY>\n</SAMI>\n",
         {{1.0, 2.0, QStringLiteral("First cue")}, {3.0, 4.5, QStringLiteral("Second\ncue")}}},
    };
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("subtitle-formats"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = dir + QLatin1Char('/') + QLatin1String(row.file);
        ASSERT_TRUE(TestEnvironment::writeFile(path, row.content));
        // No encoding is named, so the dash and the umlaut in the WebVTT sample also depend on the
        // file being detected as UTF-8.
        const auto track = readSubtitleFile(path, {});
        ASSERT_TRUE(track.ok()) << track.error().message.toStdString();
        expectCues(track.value(), row.cues);
    }
}

// A Matroska file carrying the .srt (as SubRip) and an .ass (as ASS) gives
// the same events as the files themselves, through the stream readers, and
// through a media item that selects the stream or uses the file.
TEST(SubtitleText, StreamsGiveTheFilesEvents)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("subtitle-streams"));
    const QString srt = dir + QStringLiteral("/cues.srt");
    ASSERT_TRUE(TestEnvironment::writeFile(srt, srtOf(kMixed)));
    const QString ass = dir + QStringLiteral("/cues.ass");
    // There is no styles section, although both lines name the style Default; the events must come
    // out all the same. The bold tags and the \N break check that both ways of reading strip
    // markup alike.
    ASSERT_TRUE(TestEnvironment::writeFile(
        ass,
        "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, "
        "MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:00.40,0:00:01.20,Default,,0,0,0,,{\\b1}Zwei{\\b0}\\NZeilen\n"
        "Dialogue: 0,0:00:01.50,0:00:02.75,Default,,0,0,0,,Letzte Zeile\n"));
    MediaFixtures::VideoSpec spec;
    // Longer than the last cue, which ends at 7 seconds, so the video covers all the subtitles.
    spec.durationSeconds = 8;
    spec.audioCodec.clear();
    const QString movie = MediaFixtures::video(spec);
    ASSERT_FALSE(movie.isEmpty());
    const QString mkv = dir + QStringLiteral("/with-subtitles.mkv");
    // The order of the -map options decides the positions used below: the SubRip track becomes
    // subtitle stream 0 and the ASS track subtitle stream 1. The codecs are named for each so that
    // neither is converted to the other's format. If ffmpeg fails, the test goes on and stops at
    // the first stream read.
    runTool(QStringLiteral("/usr/bin/ffmpeg"), {QStringLiteral("-nostdin"),
                                                QStringLiteral("-v"),
                                                QStringLiteral("error"),
                                                QStringLiteral("-i"),
                                                movie,
                                                QStringLiteral("-i"),
                                                srt,
                                                QStringLiteral("-i"),
                                                ass,
                                                QStringLiteral("-map"),
                                                QStringLiteral("0:v"),
                                                QStringLiteral("-map"),
                                                QStringLiteral("1:s"),
                                                QStringLiteral("-map"),
                                                QStringLiteral("2:s"),
                                                QStringLiteral("-c:v"),
                                                QStringLiteral("copy"),
                                                QStringLiteral("-c:s:0"),
                                                QStringLiteral("srt"),
                                                QStringLiteral("-c:s:1"),
                                                QStringLiteral("ass"),
                                                mkv});

    const auto fromFile = readSubtitleFile(srt, {});
    ASSERT_TRUE(fromFile.ok()) << fromFile.error().message.toStdString();
    // The position counts subtitle streams only. The video stream comes first in the file, yet the
    // first subtitle track is still 0.
    const auto fromStream = readSubtitleStream(mkv, 0);
    ASSERT_TRUE(fromStream.ok()) << fromStream.error().message.toStdString();
    expectCues(fromStream.value(), kMixed);
    expectCues(fromFile.value(), kMixed);

    const auto assFile = readSubtitleFile(ass, {});
    const auto assStream = readSubtitleStream(mkv, 1);
    ASSERT_TRUE(assFile.ok() && assStream.ok());
    // These repeat the times and plain text of the ASS file by hand, since it was not built by
    // srtOf.
    const std::vector<Cue> assCues = {{0.4, 1.2, QStringLiteral("Zwei\nZeilen")},
                                      {1.5, 2.75, QStringLiteral("Letzte Zeile")}};
    expectCues(assFile.value(), assCues);
    expectCues(assStream.value(), assCues);

    Pelliform::OY_MediaItemRef item = MediaItems::itemFor(mkv);
    ASSERT_TRUE(item);
    // Having nothing selected is a success with an empty track and not an error, so value() can be
    // called directly here.
    EXPECT_TRUE(subtitleTrackFor(*item).value().events.empty()); // nothing chosen
    // Index 1 is the ASS stream, counted from zero as in readSubtitleStream.
    item->setIndexOfSelectedSubtitle(1);
    expectCues(subtitleTrackFor(*item).value(), assCues);
    // The file is UTF-8 although macintosh is named. The cues expected at the end are the correct
    // ones, so the rule that valid UTF-8 wins must hold on this route too.
    ASSERT_TRUE(item->loadExternalSubtitle(srt, QStringLiteral("macintosh"), {}, false));
    item->setExternalSubtitlePath(srt);
    // Stream 1 is still selected at this point, so the check below shows that the external file
    // takes precedence once it is switched on.
    item->setUseExternalSubtitle(true);
    expectCues(subtitleTrackFor(*item).value(), kMixed);
}

// Cue text as the decoders give it, to the plain text drawn.
TEST(SubtitleText, PlainTextOfMarkup)
{
    struct Row
    {
        QString markup;
        QString plain;
    };
    // Only complete markup is removed. A less-than sign followed by a space, a brace that is never
    // closed and a backslash before an ordinary letter all stay as text. \N and \n both become
    // line breaks and \h a no-break space. Breaks and spaces at either end are trimmed, so
    // "\N\Nlate  \N" gives "late", and a cue that holds only a drawing comes out empty.
    const Row rows[] = {
        {QStringLiteral("{\\an8}{\\c&H00FF00&}Top{\\r} line"), QStringLiteral("Top line")},
        {QStringLiteral("one\\Ntwo\\nthree"), QStringLiteral("one\ntwo\nthree")},
        {QStringLiteral("no\\hbreak"), QStringLiteral("no\u00A0break")},
        {QStringLiteral("<font color=\"red\">red</font> <i>it</i>"), QStringLiteral("red it")},
        {QStringLiteral("a < b and c > d"), QStringLiteral("a < b and c > d")},
        {QStringLiteral("{\\p1}m 0 0 l 1 1{\\p0}"), QString()},
        {QStringLiteral("\\N\\Nlate  \\N"), QStringLiteral("late")},
        {QStringLiteral("{unclosed brace"), QStringLiteral("{unclosed brace")},
        {QStringLiteral("back\\slash"), QStringLiteral("back\\slash")},
    };
    // QString treats null and empty as equal in this comparison, so the drawing row accepts
    // either.
    for (const Row& row : rows)
        EXPECT_EQ(plainSubtitleText(row.markup), row.plain) << row.markup.toStdString();
}
