/*
 * Checks how an item's encode settings are taken from its source, adjusted by the output format's
 * rules, and when streams can be copied rather than converted. The rule expressions, conditions
 * and rule lookup are tested alone first; later tests run them together through
 * autoAdjustEncodeParam. Most tests walk a table of cases and build a fresh item for each, so no
 * edit leaks into the next. Flagged settings first get the source's values and the rules then act
 * on those, with the video bit rate depending on the size and frame rate already settled.
 */
#include "BrennowCode/EncodeParamWrapper.h"
#include "BrennowCode/NSString+IntelligentParameterExtension.h"
#include "BrennowCode/OY_MediaItem+EncodeRules.h"

#include "Pelliform/OY_MediaItem.h"

#include "Tessarine/EncFormatMgr.h"
#include "Tessarine/EncodeParamCheck.h"

#include "Quillon/QuillonUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace OY_MediaItemExtended;
using NSStringIntelligentParameterExtension::ParameterRange;
using NSStringIntelligentParameterExtension::parameterRange;
using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Pelliform::tagMediaInfo;
using Quillon::fourCC;
using Tessarine::EncFormatMgr;

namespace {

// A ten-second 1920x1080 29.97 H.264 / AAC file set to be written as MP4,
// its record asking for every value from the source.
struct SourceSpec
{
    int width = 1920;
    int height = 1080;
    double frameRate = 29.97;
    uint32_t videoCodec = fourCC("avc1");
    uint32_t audioCodec = fourCC("mp4a");
    int sampleRate = 44100;
    int channels = 2;
    // Bits per second, while the bit rates in rules are written in thousands.
    int64_t videoBitrate = 6'000'000;
};

// The encode record starts with values unlike the source's (640x480 at 24, mono, 22,050 Hz), so a
// test can tell whether a result came from the source, from a rule or from the record left as it
// was.
OY_MediaItemRef makeItem(const SourceSpec& spec = {}, int format = EncFormatMgr::kMP4)
{
    auto b = std::make_unique<tagMediaInfo>();
    b->clear();
    Pelliform::writeText(b->szMediaPath, QStringLiteral("/media/source.mp4"));
    b->dDuration = 10;
    b->bHasVideo = 1;
    b->bHasAudio = 1;
    b->video.width = spec.width;
    b->video.height = spec.height;
    b->video.dFrameRate = spec.frameRate;
    b->video.dwFourCC = spec.videoCodec;
    // The item holds a second video description for stream copies. It starts equal to the first; a
    // test that needs them to differ changes it later.
    b->losslessVideo = b->video;
    b->audio.nSampleRate = spec.sampleRate;
    b->audio.nChannels = spec.channels;
    b->audio.dwFourCC = spec.audioCodec;
    b->nVideoStreamCount = 1;
    b->nAudioStreamCount = 1;
    b->streams[0].nKind = Pelliform::tagMediaStreamEntry::Video;
    b->streams[0].nID = 1;
    b->streams[0].nBitrate = spec.videoBitrate;
    b->streams[1].nKind = Pelliform::tagMediaStreamEntry::Audio;
    b->streams[1].nID = 2;
    b->streams[1].nBitrate = 192'000;
    // The selected IDs match the two stream entries above, which is where the source bit rates of
    // 6,000,000 and 192,000 come from.
    b->nSelectedVideoStreamID = 1;
    b->nSelectedAudioStreamID = 2;
    auto& p = b->encodeParam;
    p.video.dwFourCC = fourCC("H264");
    p.video.nWidth = 640;
    p.video.nHeight = 480;
    p.video.dFrameRate = 24;
    p.video.nBitrate = 1'000'000;
    p.video.nResizeStyle = 1;
    p.audio.dwFourCC = fourCC("AAC ");
    p.audio.nSampleRate = 22050;
    p.audio.nChannels = 1;
    p.audio.nBitrate = 64'000;
    p.dwFourCC = fourCC("MP4 ");
    // Sets bits 1 to 6, one for each setting that can follow the source: size, frame rate and bit
    // rate for video, and sample rate, channels and bit rate for audio.
    p.encAutoFlag = 0x7e;
    OY_MediaItemRef item = OY_MediaItem::initWithMediaInfo(b.get());
    setFormatId(item.get(), format);
    // Copying has to be allowed on the item before any copy decision can come out true, so the
    // tests start from an item that permits it.
    setCanTryLossless(item.get(), true);
    return item;
}

// Rule file contents for the MP4 format with the given video and audio rule
// lists and the shipped base table.
Host::Dictionary rulesWith(const QVariantMap& video, const QVariantMap& audio)
{
    // An empty list of rules leaves its entry out altogether, so passing {} for both gives a
    // format whose name is known but which has no rules.
    QVariantMap rule;
    if (!video.isEmpty())
        rule.insert(QStringLiteral("Video"), video);
    if (!audio.isEmpty())
        rule.insert(QStringLiteral("Audio"), audio);
    // A codec's four characters lead to a name, and the name to entries of the form
    // width*height*rate;thousands of bits per second. The first entry is malformed on purpose and
    // has to be skipped, and the "zero" codec's only entry has a frame rate of 0, which cannot be
    // scaled from.
    const QVariantMap table{
        {QStringLiteral("FourCCTable"), QVariantMap{{QStringLiteral("H264"), QStringLiteral("h264")},
                                                    {QStringLiteral("ZERO"), QStringLiteral("zero")}}},
        {QStringLiteral("ResolutionTable"),
         QVariantMap{
             {QStringLiteral("h264"),
              QVariantList{QStringLiteral("bad entry"), QStringLiteral("1280*720*30;4000"),
                           QStringLiteral("1920*1080*30;8000"), QStringLiteral("1920*1080*60;12000")}},
             {QStringLiteral("zero"), QVariantList{QStringLiteral("1280*720*0;4000")}}}}};
    // The lookup goes in two steps, from the format's key to a rule name and from that name to the
    // rules, so several formats could share one set.
    return Host::Dictionary::fromVariantMap(
        {{QStringLiteral("RuleKeyOfFileFormat"),
          QVariantMap{{QStringLiteral("H.264, MP4"), QStringLiteral("R")}}},
         {QStringLiteral("Rules"), QVariantMap{{QStringLiteral("R"), rule}}},
         {QStringLiteral("BitrateControlTable"), table}});
}

// Shorthand for a rule group with a single setting. The order of the list matters, because lookup
// stops at the first rule that holds.
QVariantMap one(const char* key, const QStringList& rules)
{
    return {{QString::fromLatin1(key), QVariantList(rules.begin(), rules.end())}};
}

} // namespace

// A brace marks a bound as included and a parenthesis as excluded; a bare number is a range of one
// value with both ends included. Bounds given high to low are put in order, each keeping its own
// mark. Signs, exponents and inner spaces are rejected, while spaces around the whole text are
// allowed.
TEST(EncodeRules, RuleExpressions)
{
    struct Case
    {
        const char* text;
        bool parses;
        // In the order minimum, maximum, minimum included, maximum included.
        ParameterRange range;
    };
    const Case cases[] = {
        // Numbers and closed-flags swap together.
        {"{1920,720)", true, {720, 1920, false, true}},
        {"25", true, {25, 25, true, true}},
        {"  {320,1280}  ", true, {320, 1280, true, true}},
        {"(720,1920}", true, {720, 1920, false, true}},
        {"29.97002997", true, {29.97002997, 29.97002997, true, true}},
        {"1,2,3", false, {}},
        {"abc", false, {}},
        {"1e5", false, {}},
        {"-5", false, {}},
        {"{1, 2}", false, {}},
    };
    for (const Case& c : cases) {
        // Starts from values no good case expects, so a parser that returned true without filling
        // the range would fail the checks below.
        ParameterRange range{-1, -1, false, false};
        EXPECT_EQ(parameterRange(QString::fromLatin1(c.text), &range), c.parses) << c.text;
        // What the range holds after a failed parse is left open; callers must look at the result
        // first.
        if (!c.parses)
            continue;
        EXPECT_DOUBLE_EQ(range.minimum, c.range.minimum) << c.text;
        EXPECT_DOUBLE_EQ(range.maximum, c.range.maximum) << c.text;
        EXPECT_EQ(range.isMinimumClosed, c.range.isMinimumClosed) << c.text;
        EXPECT_EQ(range.isMaximumClosed, c.range.isMaximumClosed) << c.text;
    }
    // A null output fails even for valid text, so it cannot serve as a syntax check.
    EXPECT_FALSE(parameterRange(QStringLiteral("25"), nullptr));
}

// Evaluates comparisons joined by AND, OR, && or ||, with the words accepted in either case. A
// number may stand on the left, and =, =>, =< and <> are accepted as other spellings. Anything
// that cannot be read in full makes the condition false.
TEST(EncodeRules, Conditions)
{
    Pelliform::tagEncodeParamEx p{};
    p.video.nWidth = 1920;
    p.video.nHeight = 1080;
    p.video.dFrameRate = 29.97;
    p.video.nBitrate = 6'000'000;
    p.audio.nSampleRate = 48000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 192'000;
    const EncodeParamWrapper wrapper(&p);
    struct Case
    {
        const char* condition;
        bool holds;
    };
    // The fourth row is false whichever way AND and OR bind. The fifth compares 29.97 with an
    // equal frame rate, so strict less-than must fail. The last one checks that ORDER is not taken
    // for the word OR.
    const Case cases[] = {
        {"width > 1280", true},
        {"width >= 1920 AND height == 1080", true},
        {"width < 100 OR framerate > 29", true},
        {"width < 100 || height < 100 and channel == 2", false},
        {"29.97 < framerate", false},
        {"samplerate = 48000 && channel != 1", true},
        {"videobitrate => 6000000 and audiobitrate =< 192000", true},
        {"channel <> 2", false},
        // Malformed: false, never a crash.
        {"width >", false},
        {"depth > 3", false},
        {"width > 1 extra", false},
        {"(width > 1)", false},
        {"width > 1.2.3", false},
        {"", false},
        {"width ORDER 3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapper.evaluateCondition(QString::fromLatin1(c.condition)), c.holds) << c.condition;

    // A wrapper around no record reads its settings as 0 instead of failing.
    const EncodeParamWrapper empty;
    EXPECT_TRUE(empty.evaluateCondition(QStringLiteral("width == 0 and framerate == 0")));
    // A run of 5,000 digits is beyond the range of a double and is no comparison either, so it
    // must come out false without trouble.
    EXPECT_FALSE(wrapper.evaluateCondition(QString(5000, u'1')));
}

// In a rule, the text after the last semicolon is the value and every part before it is a
// condition; all of them must hold. A rule without conditions always holds and so works as the
// default at the end of a list.
TEST(EncodeRules, RuleLookupTakesTheFirstRuleThatHolds)
{
    Pelliform::tagEncodeParamEx p{};
    p.audio.nChannels = 1;
    const EncodeParamWrapper wrapper(&p);
    // The 42 is not text and is passed over. With one channel the second rule fails, and the third
    // holds because the width is still 0, giving "1".
    const Host::Dictionary rules = Host::Dictionary::fromVariantMap(
        {{QStringLiteral("Channels"),
          QVariantList{42, QStringLiteral("channel > 2;6"), QStringLiteral("channel == 1;width == 0;1"),
                       QStringLiteral("2")}},
         {QStringLiteral("Never"), QVariantList{QStringLiteral("channel > 2;6")}}});
    EXPECT_EQ(findRangeForKey(&wrapper, QStringLiteral("Channels"), rules), QStringLiteral("1"));
    // The wrapper looks at the record it was given, so changing the record is enough. With two
    // channels both conditional rules now fail and the default "2" is reached.
    p.audio.nChannels = 2;
    EXPECT_EQ(findRangeForKey(&wrapper, QStringLiteral("Channels"), rules), QStringLiteral("2"));
    // A null string means that no rule applies, and the same answer covers an unknown key, an
    // empty key, no wrapper and no rules.
    EXPECT_TRUE(findRangeForKey(&wrapper, QStringLiteral("Never"), rules).isNull());
    EXPECT_TRUE(findRangeForKey(&wrapper, QStringLiteral("Missing"), rules).isNull());
    EXPECT_TRUE(findRangeForKey(nullptr, QStringLiteral("Channels"), rules).isNull());
    EXPECT_TRUE(findRangeForKey(&wrapper, QString(), rules).isNull());
    EXPECT_TRUE(findRangeForKey(&wrapper, QStringLiteral("Channels"), Host::Dictionary()).isNull());
}

// A size rule is a width range and a height range joined by *. A source outside it is scaled with
// its shape kept: each of the four bounds gives one candidate size, and the nearest candidate
// inside both ranges wins. The result is then rounded to multiples of 4.
TEST(EncodeRules, PictureSizeRules)
{
    struct Case
    {
        int width, height;
        const char* rule;
        int expectedWidth, expectedHeight;
    };
    // In the rounding rows, 855 goes up to 856 and 853 down to 852, while 854, exactly halfway,
    // goes down. For the fixed 720*480, the wide shape gives 720x405 or about 853x480; neither
    // fits, so nothing is scaled.
    const Case cases[] = {
        // Candidates (320, 180), (1280, 720), (427, 240), (1280, 720): the
        // nearest inside is 1280 by 720.
        {1920, 1080, "{320,1280}*{240,720}", 1280, 720},
        {854, 480, "{160,1920}*{120,1088}", 852, 480},
        {855, 481, "{160,1920}*{120,1088}", 856, 480},
        {853, 483, "{160,1920}*{120,1088}", 852, 484},
        // No candidate inside: the size stays.
        {1920, 1080, "720*480", 1920, 1080},
        // No size, no shape to keep.
        {0, 0, "{320,1280}*{240,720}", 0, 0},
        // Not a rule: nothing changes, not even the multiple of 4.
        {855, 481, "{160,1920}", 855, 481},
        {855, 481, "{160,1920}*abc", 855, 481},
    };
    for (const Case& c : cases) {
        SourceSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        OY_MediaItemRef item = makeItem(spec);
        // Only the size is flagged, so the source's size replaces the record's 640x480 before the
        // rule is tried. That is why rows whose rule fails expect the source's size.
        autoAdjustEncodeParam(item.get(), Tessarine::kAutoResolution,
                              rulesWith(one("Resolutions", {QString::fromLatin1(c.rule)}), {}));
        EXPECT_EQ(item->encodeParam()->video.nWidth, c.expectedWidth)
            << c.width << "x" << c.height << " " << c.rule;
        EXPECT_EQ(item->encodeParam()->video.nHeight, c.expectedHeight)
            << c.width << "x" << c.height << " " << c.rule;
    }
}

// A range pulls the rate to its nearest bound, and a single number is a range of one value, so it
// sets the rate outright. Conditions see the source's rate, not the 24 in the record.
TEST(EncodeRules, FrameRateRules)
{
    struct Case
    {
        double source;
        const char* rule;
        double expected;
    };
    // 59.94 comes down to 30 and 5 goes up to 10. With the conditional rule, 25 is below 26 and
    // becomes 24, but 30 fails the condition and stays. Unreadable text also leaves the rate
    // alone.
    const Case cases[] = {
        {59.94, "{10,30}", 30},        {5, "{10,30}", 10}, {25, "{10,30}", 25}, {25, "framerate < 26;24", 24},
        {30, "framerate < 26;24", 30}, {25, "fast", 25},
    };
    for (const Case& c : cases) {
        SourceSpec spec;
        spec.frameRate = c.source;
        OY_MediaItemRef item = makeItem(spec);
        autoAdjustEncodeParam(item.get(), Tessarine::kAutoFrameRate,
                              rulesWith(one("FrameRates", {QString::fromLatin1(c.rule)}), {}));
        EXPECT_DOUBLE_EQ(item->encodeParam()->video.dFrameRate, c.expected) << c.source << " " << c.rule;
    }
}

// A bit rate rule is either a range in thousands or "N of width*height*rate", which scales N by
// pixels per second. When no rule holds, the codec's base table is used. If that gives nothing
// either, the source's bit rate stays.
TEST(EncodeRules, VideoBitRateRules)
{
    struct Case
    {
        const char* name;
        int width, height;
        double frameRate;
        int64_t sourceBitrate;
        QStringList rules; // empty: the base table
        uint32_t codec;
        int expected;
    };
    const uint32_t h264 = fourCC("H264");
    // For 1920x1080 against a 1280x720 reference at the same rate, the area is 2.25 times as
    // large, so 4,000 thousand becomes 9,000,000. In the nearest entry row, the 1920*1080*30 entry
    // gives 8,000,000 * 25 / 30 = 6,666,666 with the fraction dropped; scaling from the 1280*720
    // entry would give 7,500,000 instead.
    const Case cases[] = {
        {"above the range", 1920, 1080, 30, 12'000'000, {"{2000,9000}"}, h264, 9'000'000},
        {"below the range", 1920, 1080, 30, 1'000'000, {"{2000,9000}"}, h264, 2'000'000},
        {"inside the range", 1920, 1080, 30, 5'000'000, {"{2000,9000}"}, h264, 5'000'000},
        {"thousands at a reference", 1920, 1080, 30, 1'000'000, {" 4000 of 1280*720*30 "}, h264, 9'000'000},
        {"reference without area", 1920, 1080, 30, 1'000'000, {"4000 of 0*720*30"}, h264, 1'000'000},
        {"reference without rate", 1920, 1080, 30, 1'000'000, {"4000 of 1280*720*0"}, h264, 1'000'000},
        {"short reference", 1920, 1080, 30, 1'000'000, {"4000 of 1280*720"}, h264, 1'000'000},
        {"neither", 1920, 1080, 30, 1'000'000, {"lots"}, h264, 1'000'000},
        {"base entry at the size", 1280, 720, 30, 1'000'000, {}, h264, 4'000'000},
        {"nearest base entry", 1920, 1080, 25, 1'000'000, {}, h264, 6'666'666},
        {"no rule holds: the base table", 1280, 720, 30, 1'000'000, {"width > 5000;1"}, h264, 4'000'000},
        {"no codec", 1280, 720, 30, 1'000'000, {}, 0, 1'000'000},
        {"codec without a table entry", 1280, 720, 30, 1'000'000, {}, fourCC("HEVC"), 1'000'000},
        {"base entry without rate", 1280, 720, 30, 1'000'000, {}, fourCC("ZERO"), 1'000'000},
    };
    // Size and frame rate are flagged too, because scaling uses the values in the encode record.
    // Without them the record's 640x480 at 24 would be used and the expected numbers would not
    // hold.
    const uint32_t mask =
        Tessarine::kAutoResolution | Tessarine::kAutoFrameRate | Tessarine::kAutoVideoBitrate;
    for (const Case& c : cases) {
        SourceSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.frameRate = c.frameRate;
        spec.videoBitrate = c.sourceBitrate;
        OY_MediaItemRef item = makeItem(spec);
        // The base table is picked by the output codec in the encode record, not by the source's
        // codec, so it has to be set here.
        item->encodeParam()->video.dwFourCC = c.codec;
        // The empty FrameRates list keeps the video group from being empty, since rulesWith would
        // otherwise leave it out and no video rules, base table included, would be applied.
        const QVariantMap video = c.rules.isEmpty()
                                      ? QVariantMap{{QStringLiteral("FrameRates"), QVariantList{}}}
                                      : one("BitRates", c.rules);
        autoAdjustEncodeParam(item.get(), mask, rulesWith(video, {}));
        EXPECT_EQ(item->encodeParam()->video.nBitrate, c.expected) << c.name;
    }

    Pelliform::tagEncodeParamEx p{};
    p.video.nWidth = 1920;
    p.video.nHeight = 1080;
    p.video.dFrameRate = 30;
    // Called directly with the same numbers as the table row, so the scaling is checked without
    // rule lookup.
    EXPECT_TRUE(adjustVideoBitrateForBaseRule(&p, QStringLiteral("1280*720*30"), 4000));
    EXPECT_EQ(p.video.nBitrate, 9'000'000);
    // Here the result would be about 6.2e22, too large even for 64 bits. The call must refuse and
    // leave the earlier 9,000,000 in place, as the last check confirms.
    EXPECT_FALSE(adjustVideoBitrateForBaseRule(&p, QStringLiteral("1*1*1"), 1e12));
    EXPECT_FALSE(adjustVideoBitrateForBaseRule(nullptr, QStringLiteral("1280*720*30"), 4000));
    EXPECT_EQ(p.video.nBitrate, 9'000'000);
}

// Each row has a rule for one setting only, so the other two must still show the source's values.
TEST(EncodeRules, AudioRules)
{
    struct Case
    {
        // The rule's key, which also decides how its value is read: a channel count is cut to a
        // whole number (1.5 gives 1) and 4 is not taken up, while 6 is. Bit rates are in
        // thousands, so 160 means 160,000.
        const char* key;
        const char* rule;
        int sampleRate, channels, bitrate;
    };
    // The source: 44,100 Hz, 2 channels, 192 kbit/s.
    const Case cases[] = {
        {"Channels", "4", 44100, 2, 192'000},
        {"Channels", "6", 44100, 6, 192'000},
        {"Channels", "1.5", 44100, 1, 192'000},
        {"Channels", "channel == 2;1", 44100, 1, 192'000},
        {"SampleRates", "{44100,48000}", 44100, 2, 192'000},
        {"SampleRates", "samplerate < 48000;48000", 48000, 2, 192'000},
        {"SampleRates", "rate", 44100, 2, 192'000},
        {"BitRates", "160", 44100, 2, 160'000},
    };
    for (const Case& c : cases) {
        OY_MediaItemRef item = makeItem();
        // The mask holds the three audio bits of 0x7e, which leaves the video settings out of this
        // test.
        autoAdjustEncodeParam(item.get(), 0x70, rulesWith({}, one(c.key, {QString::fromLatin1(c.rule)})));
        const auto& audio = item->encodeParam()->audio;
        EXPECT_EQ(audio.nSampleRate, c.sampleRate) << c.key << " " << c.rule;
        EXPECT_EQ(audio.nChannels, c.channels) << c.key << " " << c.rule;
        EXPECT_EQ(audio.nBitrate, c.bitrate) << c.key << " " << c.rule;
    }
}

// Only flagged values come from the source; missing rules change nothing.
TEST(EncodeRules, SourceValuesAndMissingRules)
{
    // The item is shared by the whole test, so later steps depend on the changes made to it before
    // them.
    OY_MediaItemRef item = makeItem();
    // A copy of the untouched record, used twice: to compare the result for an empty mask and, at
    // the end, to show that the item's own record never changed.
    const Pelliform::tagEncodeParamEx before = *item->encodeParam();

    Pelliform::tagEncodeParamEx p = encParamByHandledAutoMask(item.get(), 0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof(p)), 0);
    // Size and channels come from the source, while the unflagged frame rate and sample rate keep
    // the record's 24 and 22,050.
    p = encParamByHandledAutoMask(item.get(), Tessarine::kAutoResolution | Tessarine::kAutoChannels);
    EXPECT_EQ(p.video.nWidth, 1920);
    EXPECT_EQ(p.video.nHeight, 1080);
    EXPECT_EQ(p.audio.nChannels, 2);
    EXPECT_DOUBLE_EQ(p.video.dFrameRate, 24);
    EXPECT_EQ(p.audio.nSampleRate, 22050);
    p = encParamByHandledAutoMask(item.get(), 0x7e);
    EXPECT_DOUBLE_EQ(p.video.dFrameRate, 29.97);
    EXPECT_EQ(p.video.nBitrate, 6'000'000);
    EXPECT_EQ(p.audio.nSampleRate, 44100);
    EXPECT_EQ(p.audio.nBitrate, 192'000);
    // Makes the two video descriptions differ, so the last argument shows which is read: true
    // takes the copy's width of 1440, false the normal 1920.
    item->mediaInfo()->losslessVideo.width = 1440;
    EXPECT_EQ(encParamByHandledAutoMask(item.get(), 0x7e, true).video.nWidth, 1440);
    EXPECT_EQ(encParamByHandledAutoMask(item.get(), 0x7e, false).video.nWidth, 1920);

    EXPECT_FALSE(isResolutionSameAsSource(item.get(), nullptr));
    EXPECT_FALSE(isFrameRateSameAsSource(item.get(), nullptr));
    EXPECT_FALSE(isResolutionSameAsSource(item.get(), &before));
    // Holds although the copy's width is now 1440, so the comparison is with the normal video
    // description.
    EXPECT_TRUE(isResolutionSameAsSource(item.get(), &p));
    // Frame rates are compared with a small tolerance: a difference of 0.00005 counts as equal,
    // while 0.001 does not.
    p.video.dFrameRate = 29.97005;
    EXPECT_TRUE(isFrameRateSameAsSource(item.get(), &p));
    p.video.dFrameRate = 29.971;
    EXPECT_FALSE(isFrameRateSameAsSource(item.get(), &p));

    // No rule name for the format, no rules for the name, no format at all.
    const Host::Dictionary noVideoNoAudio = rulesWith({}, {});
    // Although every setting is flagged, the item must not even take the source's values when no
    // rules are found for its format.
    autoAdjustEncodeParam(item.get(), 0x7e, noVideoNoAudio);
    autoAdjustEncodeParam(item.get(), 0x7e, Host::Dictionary::make());
    // Format 0 has no rule name, so the valid frame rate rule passed next can never be reached and
    // must not set 25.
    setFormatId(item.get(), 0);
    autoAdjustEncodeParam(item.get(), 0x7e, rulesWith(one("FrameRates", {QStringLiteral("25")}), {}));
    // One comparison covers all three calls above, as any change they made would still be there.
    EXPECT_EQ(std::memcmp(item->encodeParam(), &before, sizeof(before)), 0);

    // No item: nothing to read or change.
    EXPECT_EQ(encParamByHandledAutoMask(nullptr, 0x7e).video.nWidth, 0);
    // Without an item the functions do nothing or give a zero, false or empty answer, so callers
    // need no check of their own.
    autoAdjustEncodeParam(nullptr, 0x7e);
    EXPECT_FALSE(isAffectLossless(nullptr));
    EXPECT_FALSE(isMediaItemLossless(nullptr));
    EXPECT_FALSE(isResolutionSameAsSource(nullptr, &p));
    EXPECT_TRUE(autoFormatRuleKey(nullptr).isEmpty());
}

// One format has several names for different uses: a title, an upper-case extension, the key used
// to find its rules, and a lower-case name without spaces, as "MP3 Audio" against "mp3audio". The
// disc format has a rule key but leaves the last name empty.
TEST(EncodeRules, FormatNames)
{
    struct Case
    {
        int formatId;
        const char* title;
        const char* ext;
        const char* ruleKey;
        const char* formatName;
    };
    const Case cases[] = {
        {EncFormatMgr::kMP4, "MP4", "MP4", "H.264, MP4", "h.264-mp4"},
        {EncFormatMgr::kMOV, "MOV", "MOV", "H.264, MOV", "h.264-mov"},
        {EncFormatMgr::kMP3, "MP3", "MP3", "MP3 Audio", "mp3audio"},
        // Discs are always converted.
        {EncFormatMgr::kDVDVideo, "DVD-Video", "MPG", "DVD-Video MPEG-2", ""},
        {0, "", "", "", ""},
    };
    // A single item can be reused because setting the format replaces the previous one.
    OY_MediaItemRef item = makeItem();
    for (const Case& c : cases) {
        setFormatId(item.get(), c.formatId);
        EXPECT_EQ(formatId(item.get()), c.formatId);
        // Id 0 stands for no format: there is no format entry and all the names are empty.
        EXPECT_EQ(formatItem(item.get()) != nullptr, c.formatId != 0);
        EXPECT_EQ(formatName(item.get()), QString::fromLatin1(c.title));
        EXPECT_EQ(formatExt(item.get()), QString::fromLatin1(c.ext));
        EXPECT_EQ(autoFormatRuleKey(item.get()), QString::fromLatin1(c.ruleKey));
        EXPECT_EQ(currentFormatName(item.get()), QString::fromLatin1(c.formatName));
    }

    // Clearing first makes the exact comparison below possible; setting one flag must add that bit
    // and no other.
    setEncAutoFlag(item.get(), 0);
    setEncParam(item.get(), Tessarine::kAutoSampleRate, true);
    EXPECT_EQ(encAutoFlag(item.get()), uint32_t(Tessarine::kAutoSampleRate));
    EXPECT_TRUE(isAutomaticOfEncParam(item.get(), Tessarine::kAutoSampleRate));
    EXPECT_FALSE(isAutomaticOfEncParam(item.get(), Tessarine::kAutoChannels));
}

// The shipped rules cover every output format and are all well formed.
TEST(EncodeRules, ShippedRuleFile)
{
    // Reads the rules that the two-argument autoAdjustEncodeParam works with, so a mistake in the
    // rule data is caught here and not during an encode.
    const Host::Dictionary rules = parameterRules();
    ASSERT_FALSE(rules.isEmpty());
    // A second call must hand back the same dictionary, not an equal one built anew.
    EXPECT_TRUE(rules.isSame(parameterRules()));
    const Host::Dictionary names = rules.dictionary(QStringLiteral("RuleKeyOfFileFormat"));
    for (const Tessarine::EncFormatItem& format : EncFormatMgr::shareMgr().formatItems()) {
        // Rules are filed under the formal title, with the plain title used where a format has
        // none. A new output format therefore needs an entry under that same text.
        const QString name = names.string(format.formalTitle.isEmpty() ? format.title : format.formalTitle);
        ASSERT_FALSE(name.isEmpty()) << format.title.toStdString();
        const Host::Dictionary rule = rules.dictionary(QStringLiteral("Rules")).dictionary(name);
        ASSERT_FALSE(rule.isEmpty()) << name.toStdString();
        for (const QString& part : {QStringLiteral("Video"), QStringLiteral("Audio")}) {
            rule.dictionary(part).forEach([&](const QString& key, const QVariant& value) {
                const QVariantList list = Host::toArray(value).toPlainList();
                for (const QVariant& entry : list) {
                    // Only the value after the last semicolon is checked for form; the conditions
                    // before it are not evaluated here.
                    const QString text = entry.toString().split(u';').last();
                    ParameterRange range;
                    bool ok = parameterRange(text, &range);
                    // A size value is two ranges joined by *, which the single-range parse above
                    // cannot accept, so the result is worked out again from both sides.
                    if (key == QLatin1String("Resolutions")) {
                        const QStringList sides = text.split(u'*');
                        ok = sides.size() == 2 && parameterRange(sides[0], &range) &&
                             parameterRange(sides[1], &range);
                    }
                    EXPECT_TRUE(ok) << name.toStdString() << " " << key.toStdString() << " "
                                    << text.toStdString();
                }
            });
        }
    }

    // A 1080p file to MP4 keeps its size and rate and gets the base table's
    // rate for 1080p at 30 frames, scaled to 29.97.
    OY_MediaItemRef item = makeItem();
    autoAdjustEncodeParam(item.get(), 0x7e);
    const auto& p = *item->encodeParam();
    EXPECT_EQ(p.video.nWidth, 1920);
    EXPECT_EQ(p.video.nHeight, 1080);
    EXPECT_DOUBLE_EQ(p.video.dFrameRate, 29.97);
    // 8,000,000 * 29.97 / 30 = 7,992,000, so the source's 6,000,000 is replaced and the rate goes
    // up.
    EXPECT_EQ(p.video.nBitrate, 7'992'000);
    EXPECT_EQ(p.audio.nSampleRate, 44100);
    EXPECT_EQ(p.audio.nChannels, 2);
    // The source's 192,000 is brought down to 160,000 by the audio rules, while its sample rate
    // and channels stay.
    EXPECT_EQ(p.audio.nBitrate, 160'000);
}

// A copied stream cannot show any edit, so each change to the picture, sound or length must be
// noticed. The untouched row is the control: it shows that a fresh item's defaults do not count as
// edits.
TEST(EncodeRules, EditsThatRuleOutACopy)
{
    struct Case
    {
        const char* name;
        std::function<void(OY_MediaItem&)> edit;
        bool affects;
    };
    // A single trim over all 10 seconds changes nothing and does not count, but 9.5 seconds does.
    // Crop and rotation count on any difference from the default, even an empty crop or a set
    // reserved byte.
    const Case cases[] = {
        {"untouched", [](OY_MediaItem&) {}, false},
        {"copy not allowed", [](OY_MediaItem& i) { setCanTryLossless(&i, false); }, true},
        {"subtitle stream", [](OY_MediaItem& i) { i.mediaInfo()->nSelectedSubtitle = 1; }, true},
        {"subtitle file", [](OY_MediaItem& i) { i.setUseExternalSubtitle(true); }, true},
        {"crop", [](OY_MediaItem& i) { i.cropRect()->left = 8; }, true},
        {"empty crop", [](OY_MediaItem& i) { i.cropRect()->right = 0; }, true},
        {"one whole trim", [](OY_MediaItem& i) { i.addTrimSectionStart(0, 10); }, false},
        {"one shorter trim", [](OY_MediaItem& i) { i.addTrimSectionStart(0, 9.5); }, true},
        {"two trims",
         [](OY_MediaItem& i) {
             // Together these two sections cover the whole file, yet more than one section still
             // rules out a copy.
             i.addTrimSectionStart(0, 5);
             i.addTrimSectionStart(5, 5);
         },
         true},
        {"brightness", [](OY_MediaItem& i) { i.effect()->nBrightness = 3; }, true},
        {"effect plug-in", [](OY_MediaItem& i) { i.effect()->szEffectGuid[0] = U'x'; }, true},
        {"deinterlace", [](OY_MediaItem& i) { i.effect()->nDeinterlace = 1; }, true},
        {"flip", [](OY_MediaItem& i) { i.rotation()->dwFlipFlag = 1; }, true},
        {"rotation", [](OY_MediaItem& i) { i.rotation()->nFlipAngle = 90; }, true},
        {"rotation byte", [](OY_MediaItem& i) { i.rotation()->bReserved = 1; }, true},
        {"volume", [](OY_MediaItem& i) { i.effect()->nVolume = 90; }, true},
        {"resize style", [](OY_MediaItem& i) { i.encodeParam()->video.nResizeStyle = 2; }, true},
        {"interpolation", [](OY_MediaItem& i) { i.encodeParam()->video.nInterpolation = 2; }, true},
        {"watermark", [](OY_MediaItem& i) { i.setEnableWatermark(true); }, true},
        {"picture watermark", [](OY_MediaItem& i) { i.setUseImageWatermark(true); }, true},
        {"3D", [](OY_MediaItem& i) { i.encodeParam()->bUse2Dto3D = 1; }, true},
    };
    for (const Case& c : cases) {
        // Each case needs its own item; on a shared one the first edit would make all later rows
        // true.
        OY_MediaItemRef item = makeItem();
        c.edit(*item);
        EXPECT_EQ(isAffectLossless(item.get()), c.affects) << c.name;
    }
}

// The call returns one answer and also updates a flag for each stream. The answer follows the
// video: sound that must be converted still gives true, while video that must be converted gives
// false even if the sound can be copied.
TEST(EncodeRules, StreamCopyDecision)
{
    struct Case
    {
        const char* name;
        SourceSpec spec;
        int format;
        std::function<void(OY_MediaItem&)> edit;
        bool answer;
        bool videoFlag, audioFlag;
    };
    SourceSpec opus;
    opus.audioCodec = fourCC("Opus");
    SourceSpec hevc;
    hevc.videoCodec = fourCC("HEVC");
    const auto none = [](OY_MediaItem&) {};
    // In the last row the size no longer follows the source, so the record's 640x480 applies and
    // the video has to be converted; the sound is unaffected and keeps its flag. An edit or a disc
    // format clears both flags, even where the edit concerns only the volume.
    const Case cases[] = {
        {"both streams copied", {}, EncFormatMgr::kMP4, none, true, true, true},
        {"sound converted", opus, EncFormatMgr::kMP4, none, true, true, false},
        {"video the output does not write", hevc, EncFormatMgr::kMP4, none, false, false, true},
        {"edited",
         {},
         EncFormatMgr::kMP4,
         [](OY_MediaItem& i) { i.effect()->nVolume = 50; },
         false,
         false,
         false},
        {"disc", {}, EncFormatMgr::kDVDVideo, none, false, false, false},
        {"fixed size",
         {},
         EncFormatMgr::kMP4,
         [](OY_MediaItem& i) { setEncParam(&i, Tessarine::kAutoResolution, false); },
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        OY_MediaItemRef item = makeItem(c.spec, c.format);
        c.edit(*item);
        // Both flags start set, so a row expecting false proves that the call cleared them.
        item->mediaInfo()->bVideoLossless = 1;
        item->mediaInfo()->bAudioLossless = 1;
        // Must run before the two checks below, which read the flags this call leaves behind.
        EXPECT_EQ(isMediaItemLossless(item.get()), c.answer) << c.name;
        EXPECT_EQ(item->mediaInfo()->bVideoLossless != 0, c.videoFlag) << c.name;
        EXPECT_EQ(item->mediaInfo()->bAudioLossless != 0, c.audioFlag) << c.name;
    }

    // A copied video takes the source's values, its rate snapped to NTSC's.
    OY_MediaItemRef item = makeItem(opus);
    // This call is also what fills in the encode record examined next, so it cannot be dropped as
    // a mere check.
    ASSERT_TRUE(isMediaItemLossless(item.get()));
    const auto& p = *item->encodeParam();
    EXPECT_EQ(p.video.nWidth, 1920);
    EXPECT_EQ(p.video.nHeight, 1080);
    // The source says 29.97, and the record gets the exact NTSC rate, 30000/1001.
    EXPECT_DOUBLE_EQ(p.video.dFrameRate, 29.97002997);
    // The output keeps its own codec code; the source's "avc1" is not written over it.
    EXPECT_EQ(p.video.dwFourCC, fourCC("H264"));
    // The converted sound follows the rules.
    EXPECT_EQ(p.audio.nSampleRate, 44100);
    // Opus sound cannot be copied here, so it gets the 160,000 of the shipped MP4 rules, not the
    // source's 192,000.
    EXPECT_EQ(p.audio.nBitrate, 160'000);
}
