/*
 * Checks the encode-parameter helpers against tables of small cases, where the expected values are
 * bit masks holding one bit for video and one for audio. A known-good record is built first, a
 * case changes part of it, and the resulting mask must lose just the bit of the half that was
 * spoiled. The same good record also carries the codecs of the format list's entries through the
 * output profile and the validity check, which ties that list to what can be encoded. Cases build
 * their own records, so their order does not matter.
 */
#include "Tessarine/EncodeParamCheck.h"
#include "Tessarine/EncFormatMgr.h"

#include "OutputProfile.h"

#include "Pelliform/MediaRecords.h"

#include "Quillon/QuillonUtilities.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Tessarine;
using Pelliform::tagEncodeParamEx;
using Pelliform::tagMediaInfo;
using Quillon::fourCC;

namespace {

// A 1280x720 H.264 / AAC source and a record asking for exactly its values.
struct CopyCase
{
    std::unique_ptr<tagMediaInfo> source = std::make_unique<tagMediaInfo>();
    tagEncodeParamEx wanted{};

    CopyCase()
    {
        // The record is cleared before any field is set, so fields not named here hold what
        // clear() leaves and a case can rely on its own change alone.
        source->clear();
        source->bHasVideo = 1;
        source->bHasAudio = 1;
        source->bKeepOriginalAudio = 1;
        source->losslessVideo.width = 1280;
        source->losslessVideo.height = 720;
        source->losslessVideo.dFrameRate = 25;
        source->losslessVideo.dwFourCC = fourCC("avc1");
        // Both video descriptions start equal, but the cases below alter only losslessVideo. A
        // changed verdict there therefore shows that the copy decision reads losslessVideo.
        source->video = source->losslessVideo;
        source->audio.nSampleRate = 44100;
        source->audio.nChannels = 2;
        source->audio.dwFourCC = fourCC("mp4a");
        wanted.video.dwFourCC = fourCC("H264");
        wanted.video.nWidth = 1280;
        wanted.video.nHeight = 720;
        wanted.video.dFrameRate = 25;
        wanted.audio.dwFourCC = fourCC("AAC ");
        wanted.audio.nSampleRate = 44100;
        wanted.audio.nChannels = 2;
    }

    // The defaults describe the copy that should succeed; a case passes autoMatch or name only to
    // turn that part off. The call receives a pointer to wanted and may write to it, so a CopyCase
    // is best used for one check.
    uint32_t check(bool autoMatch = true, const QString& name = QStringLiteral("h.264-mp4"))
    {
        return OY_ReadLossParams(&wanted, {QStringLiteral("AAC ")}, {QStringLiteral("H264")}, name,
                                 source.get(), autoMatch);
    }
};

// The baseline has to pass both halves of OY_CheckEncodeParam, since the tests below blame any
// lost bit on the one field they changed.
tagEncodeParamEx validRecord()
{
    tagEncodeParamEx p{};
    p.video.dwFourCC = fourCC("H264");
    p.video.nWidth = 1280;
    p.video.nHeight = 720;
    p.video.dFrameRate = 29.97;
    p.video.nBitrate = 4'000'000;
    p.audio.dwFourCC = fourCC("AAC ");
    p.audio.nSampleRate = 48000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 160'000;
    return p;
}

} // namespace

TEST(EncodeParamCheck, AutomaticMaskFlags)
{
    struct Case
    {
        uint32_t mask;
        uint32_t param;
        bool automatic;
    };
    // Mask 0x04 alone satisfies kAutoFrameRate, while 0x70 lacks that bit and fails. Mask 0x02
    // lacks it too, so the combined request fails: a partial match is not enough. An empty request
    // is false even against 0xff, which a plain (mask & param) == param test would get wrong.
    const Case cases[] = {
        {0x7e, kAutoResolution, true},
        {0x7e, kAutoAudioBitrate, true},
        {0x70, kAutoFrameRate, false},
        {0x04, kAutoFrameRate, true},
        {0xff, 0, false},
        {0x02, kAutoResolution | kAutoFrameRate, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAutomaticOfMask(c.mask, c.param), c.automatic) << c.mask << " " << c.param;

    tagEncodeParamEx p{};
    SetAutomaticOfEncParam(&p, kAutoChannels, true);
    SetAutomaticOfEncParam(&p, kAutoResolution, true);
    // Clearing must touch only its own bit: after channels on, resolution on and resolution off,
    // the flag word equals kAutoChannels exactly.
    SetAutomaticOfEncParam(&p, kAutoResolution, false);
    EXPECT_EQ(p.encAutoFlag, uint32_t(kAutoChannels));
    EXPECT_TRUE(IsAutomaticOfEncParam(&p, kAutoChannels));
    EXPECT_FALSE(IsAutomaticOfEncParam(&p, kAutoResolution));
    EXPECT_FALSE(IsAutomaticOfEncParam(nullptr, kAutoChannels));
    SetAutomaticOfEncParam(nullptr, kAutoChannels, true); // ignored
}

// Every entry names an output the converter writes, with the codecs it
// encodes with.
TEST(EncodeParamCheck, FormatEntriesAreWhatTheConverterWrites)
{
    const EncFormatMgr& mgr = EncFormatMgr::shareMgr();
    ASSERT_FALSE(mgr.formatItems().isEmpty());
    EXPECT_EQ(&mgr, &EncFormatMgr::shareMgr());
    // Several extensions can share a muxer, as mp4 and m4v do. An extension absent from this map
    // looks up as an empty string, so a new kind of output needs a line here.
    const QMap<QString, QString> muxerOfExt{{QStringLiteral("mpg"), QStringLiteral("dvd")},
                                            {QStringLiteral("mp4"), QStringLiteral("mp4")},
                                            {QStringLiteral("m4v"), QStringLiteral("mp4")},
                                            {QStringLiteral("mov"), QStringLiteral("mov")},
                                            {QStringLiteral("mp3"), QStringLiteral("mp3")}};
    QSet<int> ids;
    QSet<QString> ruleKeys;
    for (const EncFormatItem& item : mgr.formatItems()) {
        SCOPED_TRACE(item.title.toStdString());
        EXPECT_FALSE(ids.contains(item.formatId));
        ids.insert(item.formatId);
        // The key is the formal title, or the plain title when that is empty. The size comparison
        // after the loop fails if two entries end up with the same key.
        ruleKeys.insert(item.formalTitle.isEmpty() ? item.title : item.formalTitle);
        // Compares addresses, so the lookup must return the stored entry itself and not a copy;
        // the loop variable has to stay a reference for this to hold.
        EXPECT_EQ(mgr.formatItemWithId(item.formatId), &item);

        tagEncodeParamEx p = validRecord();
        p.dwFourCC = item.containerFourCC;
        // An entry without video codecs is sound only. Its video half is switched off, which still
        // counts as valid, so both bits are expected below for these entries too.
        p.bVideoDisable = item.videoEncList.isEmpty();
        if (!item.videoEncList.isEmpty())
            p.video.dwFourCC = Quillon::StringToFourCC(item.videoEncList.first());
        // Stops the test here because first() must not be called on an empty list.
        ASSERT_FALSE(item.audioEncList.isEmpty());
        p.audio.dwFourCC = Quillon::StringToFourCC(item.audioEncList.first());
        const auto profile = OutputProfile::fromEncodeParam(p, false);
        ASSERT_TRUE(profile.ok()) << profile.error().message.toStdString();
        EXPECT_EQ(profile->muxer, muxerOfExt.value(item.formatExt));
        EXPECT_EQ(profile->hasVideo, !item.videoEncList.isEmpty());
        EXPECT_EQ(OY_CheckEncodeParam(&p), kVideoParamValid | kAudioParamValid);
    }
    EXPECT_EQ(ruleKeys.size(), mgr.formatItems().size());
    EXPECT_EQ(mgr.formatItemWithId(0), nullptr);
    EXPECT_EQ(mgr.formatItemWithId(99), nullptr);
}

TEST(EncodeParamCheck, StreamCopyVerdicts)
{
    struct Case
    {
        const char* name;
        std::function<void(CopyCase&)> change;
        bool autoMatch;
        uint32_t verdict;
    };
    // With matching on, avc1 counts as H264 and mp4a as AAC; with it off the codes must be equal,
    // so the same source gives 0. The later rows spoil one stream and expect the other's bit to
    // survive, showing that video and audio are judged separately.
    const Case cases[] = {
        {"same codecs under other names", [](CopyCase&) {}, true, kVideoLossless | kAudioLossless},
        {"other names without matching", [](CopyCase&) {}, false, 0},
        {"exact codes without matching",
         [](CopyCase& c) {
             c.source->losslessVideo.dwFourCC = fourCC("H264");
             c.source->audio.dwFourCC = fourCC("AAC ");
         },
         false, kVideoLossless | kAudioLossless},
        {"codec the output does not write",
         [](CopyCase& c) { c.source->losslessVideo.dwFourCC = fourCC("HEVC"); }, true, kAudioLossless},
        {"size asked differs", [](CopyCase& c) { c.wanted.video.nWidth = 1920; }, true, kAudioLossless},
        {"rate asked differs", [](CopyCase& c) { c.wanted.video.dFrameRate = 30; }, true, kAudioLossless},
        {"still picture", [](CopyCase& c) { c.source->bIsPicture = 1; }, true, kAudioLossless},
        {"video switched off", [](CopyCase& c) { c.wanted.bVideoDisable = 1; }, true, kAudioLossless},
        {"sound replaced", [](CopyCase& c) { c.source->bKeepOriginalAudio = 0; }, true, kVideoLossless},
        {"channels asked differ", [](CopyCase& c) { c.wanted.audio.nChannels = 1; }, true, kVideoLossless},
        {"no sound", [](CopyCase& c) { c.source->bHasAudio = 0; }, true, kVideoLossless},
    };
    for (const Case& c : cases) {
        CopyCase copy;
        c.change(copy);
        EXPECT_EQ(copy.check(c.autoMatch), c.verdict) << c.name;
    }

    // A copy is written under the output's own codes.
    CopyCase matched;
    ASSERT_EQ(matched.check(true), kVideoLossless | kAudioLossless);
    EXPECT_EQ(matched.wanted.video.dwFourCC, fourCC("H264"));
    EXPECT_EQ(matched.wanted.audio.dwFourCC, fourCC("AAC "));

    CopyCase unnamed;
    // Same record and source as the successful copy above; the empty format name alone brings the
    // verdict to 0.
    EXPECT_EQ(unnamed.check(true, QString()), 0u);
    EXPECT_EQ(OY_ReadLossParams(nullptr, {}, {}, QStringLiteral("mp4"), unnamed.source.get(), true), 0u);
    EXPECT_EQ(OY_ReadLossParams(&unnamed.wanted, {}, {}, QStringLiteral("mp4"), nullptr, true), 0u);
}

TEST(EncodeParamCheck, ParameterValidity)
{
    struct Case
    {
        const char* name;
        std::function<void(tagEncodeParamEx&)> change;
        uint32_t valid;
    };
    const uint32_t both = kVideoParamValid | kAudioParamValid;
    // Four channels fail although six pass, so the channel count is not just an upper limit, and
    // 44000 Hz fails despite lying close to the valid 44100. The not-a-number rate has its own row
    // because every ordered comparison with it is false, so a test such as rate <= 0 would let it
    // through.
    const Case cases[] = {
        {"valid", [](tagEncodeParamEx&) {}, both},
        {"MPEG-2 for DVD", [](tagEncodeParamEx& p) { p.video.dwFourCC = fourCC("mp2v"); }, both},
        {"unknown video codec", [](tagEncodeParamEx& p) { p.video.dwFourCC = fourCC("HEVC"); },
         kAudioParamValid},
        {"tiny picture", [](tagEncodeParamEx& p) { p.video.nWidth = 8; }, kAudioParamValid},
        {"huge picture", [](tagEncodeParamEx& p) { p.video.nHeight = 10000; }, kAudioParamValid},
        {"no rate", [](tagEncodeParamEx& p) { p.video.dFrameRate = 0; }, kAudioParamValid},
        {"rate not a number",
         [](tagEncodeParamEx& p) { p.video.dFrameRate = std::numeric_limits<double>::quiet_NaN(); },
         kAudioParamValid},
        {"negative bit rate", [](tagEncodeParamEx& p) { p.video.nBitrate = -1; }, kAudioParamValid},
        {"four channels", [](tagEncodeParamEx& p) { p.audio.nChannels = 4; }, kVideoParamValid},
        {"six channels", [](tagEncodeParamEx& p) { p.audio.nChannels = 6; }, both},
        {"odd sample rate", [](tagEncodeParamEx& p) { p.audio.nSampleRate = 44000; }, kVideoParamValid},
        {"audio rate too high", [](tagEncodeParamEx& p) { p.audio.nBitrate = 1'000'000; }, kVideoParamValid},
        {"switched-off parts",
         [](tagEncodeParamEx& p) {
             // Zero width and zero channels would not describe a usable stream, but a disabled
             // half is not held to its values and keeps its bit.
             p.video.nWidth = 0;
             p.audio.nChannels = 0;
             p.bVideoDisable = 1;
             p.bAudioDisable = 1;
         },
         both},
    };
    for (const Case& c : cases) {
        tagEncodeParamEx p = validRecord();
        c.change(p);
        EXPECT_EQ(OY_CheckEncodeParam(&p), c.valid) << c.name;
    }
    // A null record yields neither bit, unlike a record with both halves switched off, which
    // yields both.
    EXPECT_EQ(OY_CheckEncodeParam(nullptr), 0u);
}
