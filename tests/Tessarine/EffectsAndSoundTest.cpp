// The item's picture effects, its automatic enhancement and its replacement
// sound through the one edit pipeline: what a player shows and hears is
// what the MP4 save and the DVD conversion write.

#include "Tessarine/EffectTable.h"
#include "Tessarine/MediaConverter.h"
#include "Tessarine/PreviewPipeline.h"

#include "Pelliform/OY_MediaItem.h"
#include "Pelliform/TrimSection.h"

#include "Quillon/OY_Logger.h"
#include "Quillon/QuillonUtilities.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/FfmpegPictures.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Quillon::fourCC;
using Tessarine::EffectTable;
using Tessarine::MediaConverter;
using Tessarine::PreviewPipeline;

namespace {

using MediaItems::itemFor;

// 720p at 29.97 fps: frame 45 starts at 1.5015 s. Kept from frame 30 on
// for 0.7 s, it shows at 0.5005 s of the output.
constexpr double kFrameTime = 45 * 1001.0 / 30000.0;
constexpr double kKeptFrom = 30 * 1001.0 / 30000.0;
constexpr double kOutputTime = kFrameTime - kKeptFrom;

QString hdClip()
{
    MediaFixtures::VideoSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.frameRate = QStringLiteral("30000/1001");
    spec.durationSeconds = 2.0;
    return MediaFixtures::video(spec);
}

QString outputPath(const QString& name)
{
    static int counter = 0;
    return TestEnvironment::makeScratchDir(QStringLiteral("effects%1").arg(++counter)) + QLatin1Char('/') +
           name;
}

void setMp4Block(OY_MediaItem& item)
{
    Pelliform::tagEncodeParamEx& p = *item.encodeParam();
    const Pelliform::tagMediaInfo& info = *item.mediaInfo();
    p.video.dwFourCC = fourCC("H264");
    p.video.nWidth = info.video.width;
    p.video.nHeight = info.video.height;
    p.video.dFrameRate = info.video.dFrameRate;
    p.video.nBitrate = 8'000'000;
    p.audio.dwFourCC = fourCC("AAC ");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 192'000;
    p.dwFourCC = fourCC("MP4 ");
}

void setNtscDvdBlock(OY_MediaItem& item)
{
    Pelliform::tagEncodeParamEx& p = *item.encodeParam();
    p.clear();
    p.video.dwFourCC = fourCC("mp2v");
    p.video.nWidth = 720;
    p.video.nHeight = 480;
    p.video.dFrameRate = 30000.0 / 1001.0;
    p.video.nBitrate = 6'000'000;
    p.video.nMaxBitrate = 9'800'000;
    p.video.nResizeStyle = 1;
    p.video.nInterpolation = 2;
    p.video.dwCompression = fourCC("YV12");
    p.video.nBitsDepth = 12;
    p.video.dwFormat = 8;
    p.video.dwNorm = 2;
    p.video.dwAspect = 1;
    p.audio.dwFourCC = fourCC("AC3 ");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 192'000;
    p.audio.nBitsPerSample = 16;
    p.dwFourCC = fourCC("mpg2");
}

Host::Result<void> convert(const OY_MediaItem& item, const QString& output)
{
    Tessarine::ConvertControl control;
    return MediaConverter::convert(item, output, control, {});
}

// The pictures a preview gives from `start` until one at or after `until`.
QImage previewPicture(const OY_MediaItem& item, double start, double until)
{
    PreviewPipeline::Options options;
    options.startSeconds = start;
    auto opened = PreviewPipeline::open(item, options);
    EXPECT_TRUE(opened) << opened.error().message.toStdString();
    if (!opened)
        return {};
    QImage picture;
    Tessarine::ConvertControl control;
    opened.value()->run(control, [&](AVFrame* frame, bool isVideo, double seconds) -> Host::Result<void> {
        if (isVideo && seconds >= until - 1e-3) {
            picture =
                QImage(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_ARGB32)
                    .copy();
            control.cancel();
        }
        return {};
    });
    return picture;
}

// The one scaler every output goes through before it is compared.
QImage compared(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32)
        .scaled(640, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The same chain on ffmpeg's command line (values from the table, not from
// users).
QString commandLineChain(const std::vector<Tessarine::EffectFilter>& filters)
{
    QStringList chain;
    for (const auto& f : filters) {
        QStringList options;
        for (const auto& o : f.options)
            options << QStringLiteral("%1=%2").arg(QLatin1String(o.key),
                                                   o.text ? QString::fromLatin1(o.text)
                                                          : QString::number(o.number, 'g', 12));
        chain << QString::fromLatin1(f.name) +
                     (options.isEmpty() ? QString() : QLatin1Char('=') + options.join(QLatin1Char(':')));
    }
    return chain.join(QLatin1Char(','));
}

void setGuid(OY_MediaItem& item, const QString& guid)
{
    Pelliform::writeText(item.effect()->szEffectGuid, guid);
}

} // namespace

// Per effect (and the enhancement): the preview at a time is ffmpeg's frame
// there through the same filters, and the preview played to that time, the
// MP4 save's frame and the NTSC DVD's frame there agree with it.
TEST(Effects, PreviewSeekPlayMp4AndDvdReachTheSameFrame)
{
    const QString path = hdClip();
    ASSERT_FALSE(path.isEmpty());
    OY_MediaItemRef plain = itemFor(path);
    ASSERT_TRUE(plain);
    plain->addTrimSectionStart(kKeptFrom, 0.7);
    const QImage unedited = previewPicture(*plain, kOutputTime, kOutputTime);
    ASSERT_FALSE(unedited.isNull());

    struct Case
    {
        QString name;
        QString guid;
        bool enhance;
    };
    std::vector<Case> cases;
    for (const auto& effect : EffectTable::effects())
        cases.push_back({effect.caption, effect.guid, false});
    cases.push_back({QStringLiteral("Auto Enhance"), QString(), true});
    cases.push_back({QStringLiteral("Sepia with Auto Enhance"), EffectTable::effects()[1].guid, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        OY_MediaItemRef item = itemFor(path);
        ASSERT_TRUE(item);
        item->addTrimSectionStart(kKeptFrom, 0.7);
        setGuid(*item, c.guid);
        item->effect()->bAutoEnhance = c.enhance ? 1 : 0;

        const QImage seekedFull = previewPicture(*item, kOutputTime, kOutputTime);
        ASSERT_FALSE(seekedFull.isNull());
        EXPECT_LT(FfmpegPictures::psnr(seekedFull, unedited), 50) << "the effect changes nothing";
        std::vector<Tessarine::EffectFilter> filters;
        if (c.enhance)
            filters = EffectTable::enhanceFilters();
        for (const auto& f : EffectTable::filtersFor(c.guid))
            filters.push_back(f);
        const QImage reference = FfmpegPictures::frame(path, kFrameTime - 0.01, commandLineChain(filters));
        EXPECT_GE(FfmpegPictures::psnr(seekedFull, reference), 35);

        const QImage seeked = compared(seekedFull);
        const QImage played = compared(previewPicture(*item, 0, kOutputTime));
        EXPECT_GE(FfmpegPictures::psnr(seeked, played), 50);

        setMp4Block(*item);
        const QString out = outputPath(QStringLiteral("effect.mp4"));
        auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
        // ffmpeg gives the first frame at or after the time.
        const QImage saved = compared(FfmpegPictures::frame(out, kOutputTime - 0.01));
        EXPECT_GE(FfmpegPictures::psnr(seeked, saved), 30);

        // The NTSC DVD, by frame number (seeking in a program stream lands a
        // few frames off), on luma (the disc's 4:2:0 colour is its format).
        setNtscDvdBlock(*item);
        const QString dvd = outputPath(QStringLiteral("effect.mpg"));
        result = convert(*item, dvd);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
        const int number = int(std::lround(kOutputTime * 30000.0 / 1001.0));
        const QImage disc =
            compared(FfmpegPictures::frame(dvd, -1, QStringLiteral("select=eq(n\\,%1)").arg(number)));
        EXPECT_GE(FfmpegPictures::lumaPsnr(seeked, disc), 30);
        // Where the effect shows in luma at all, the disc is clearly nearer
        // the edited picture than the unedited one.
        const double effectSize = FfmpegPictures::lumaPsnr(compared(unedited), seeked);
        if (effectSize < 30)
            EXPECT_LT(FfmpegPictures::lumaPsnr(compared(unedited), disc),
                      FfmpegPictures::lumaPsnr(seeked, disc) - 3)
                << "the disc lacks the effect";
    }
}

// An identifier the table lacks draws nothing (and is logged once).
TEST(Effects, UnknownIdentifierShowsThePictureUnchanged)
{
    const QString path = MediaFixtures::video({});
    OY_MediaItemRef plain = itemFor(path);
    OY_MediaItemRef unknown = itemFor(path);
    ASSERT_TRUE(plain && unknown);
    setGuid(*unknown, QStringLiteral("{00000000-DEAD-BEEF-0000-000000000000}"));
    EXPECT_TRUE(EffectTable::filtersFor(QStringLiteral("{00000000-DEAD-BEEF-0000-000000000000}")).empty());
    EXPECT_DOUBLE_EQ(
        FfmpegPictures::psnr(previewPicture(*plain, 0.4, 0.4), previewPicture(*unknown, 0.4, 0.4)), 100);

    QFile log(Quillon::logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QStringLiteral("DEAD-BEEF")), 1);
}

namespace {

// A video with a 440 Hz tone at -30 dBFS peak in both channels.
QString toneVideo(double seconds)
{
    const QString out =
        TestEnvironment::makeScratchDir(QStringLiteral("source")) + QStringLiteral("/source.mp4");
    const bool made = FfmpegPictures::run(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=s=320x240:r=25:d=%1").arg(seconds), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=f=440:r=48000:d=%1,volume=-11.94dB,pan=stereo|c0=c0|c1=c0").arg(seconds),
         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-shortest"),
         QString(out).replace(QStringLiteral(".mp4"), QStringLiteral(".mov"))});
    return made ? QString(out).replace(QStringLiteral(".mp4"), QStringLiteral(".mov")) : QString();
}

// A 1 kHz tone at -12 dBFS peak (sine's own amplitude is 1/8, -18.06 dBFS).
QString replacementTone(double seconds)
{
    const QString out =
        TestEnvironment::makeScratchDir(QStringLiteral("sound")) + QStringLiteral("/sound.wav");
    const bool made = FfmpegPictures::run(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=f=1000:r=44100:d=%1,volume=6.06dB,pan=stereo|c0=c0|c1=c0").arg(seconds),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), out});
    return made ? out : QString();
}

void replaceSound(OY_MediaItem& item, const QString& path)
{
    item.mediaInfo()->bKeepOriginalAudio = 0;
    Pelliform::writeText(item.mediaInfo()->szReplaceAudioPath, path);
}

// Peak level (dBFS) of the sound between two times after an optional filter,
// as ffmpeg's astats measures it; -inf for digital silence.
double peakLevel(const QString& path, double from, double to, const QString& filter = {})
{
    QString chain = QStringLiteral("atrim=start=%1:end=%2").arg(from).arg(to);
    if (!filter.isEmpty())
        chain += QLatin1Char(',') + filter;
    chain += QStringLiteral(",astats=measure_perchannel=none:measure_overall=Peak_level");
    const QString log =
        OutsideReaders::runTool(QStringLiteral("/usr/bin/ffmpeg"),
                                {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("info"),
                                 QStringLiteral("-i"), path, QStringLiteral("-vn"), QStringLiteral("-af"),
                                 chain, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")})
            .text();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Peak level dB: (-?inf|-?[0-9.]+)")).match(log);
    EXPECT_TRUE(m.hasMatch()) << log.toStdString();
    if (!m.hasMatch())
        return std::numeric_limits<double>::quiet_NaN();
    const QString value = m.captured(1);
    return value.endsWith(QLatin1String("inf")) ? -std::numeric_limits<double>::infinity() : value.toDouble();
}

} // namespace

// A replacement shorter than the kept piece over a quieter 440 Hz source:
// the MP4 and the NTSC DVD carry the replacement's level from the media's
// time of the trim on, then silence, and nothing of 440 Hz; an effect volume
// of 50 lowers it by 6 dB.
TEST(ReplacementSound, ReplacesTheSoundOnEveryOutput)
{
    const QString source = toneVideo(4);
    const QString sound = replacementTone(1.5);
    ASSERT_FALSE(source.isEmpty() || sound.isEmpty());

    struct Case
    {
        const char* name;
        bool dvd;
        int volume;
        double level;
    };
    for (const Case& c : {Case{"MP4", false, 100, -12}, Case{"DVD", true, 100, -12},
                          Case{"MP4 at 50", false, 50, -18.02}, Case{"DVD at 50", true, 50, -18.02}}) {
        SCOPED_TRACE(c.name);
        OY_MediaItemRef item = itemFor(source);
        ASSERT_TRUE(item);
        // Kept: 0.5 s to 3.5 s; the replacement sounds from 0.5 s to 1.5 s of it.
        item->addTrimSectionStart(0.5, 3.0);
        replaceSound(*item, sound);
        item->effect()->nVolume = c.volume;
        if (c.dvd)
            setNtscDvdBlock(*item);
        else
            setMp4Block(*item);
        const QString out = outputPath(c.dvd ? QStringLiteral("sound.mpg") : QStringLiteral("sound.mp4"));
        auto result = convert(*item, out);
        ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();

        EXPECT_NEAR(peakLevel(out, 0.1, 0.9), c.level, 0.5);
        EXPECT_LT(peakLevel(out, 1.2, 2.9), -60);
        // Twice: the 1 kHz tone falls by some 60 dB, 440 Hz would pass at -30 dB.
        const QString band = QStringLiteral("bandpass=f=440:width_type=q:w=20");
        EXPECT_LT(peakLevel(out, 0, 2.9, band + QLatin1Char(',') + band), -50);
    }
}

// A preview hears the replacement as the conversion does, also over a
// source without sound.
TEST(ReplacementSound, PreviewHearsIt)
{
    const QString source = toneVideo(2);
    const QString sound = replacementTone(0.5);
    ASSERT_FALSE(source.isEmpty() || sound.isEmpty());

    const auto peaks = [](const OY_MediaItem& item, QString* notice) {
        // Peak per half second of the preview's sound.
        std::vector<float> peaks(4, 0.f);
        PreviewPipeline::Options options;
        options.video = false;
        auto opened = PreviewPipeline::open(item, options);
        EXPECT_TRUE(opened) << opened.error().message.toStdString();
        if (!opened)
            return peaks;
        *notice = opened.value()->soundNotice();
        Tessarine::ConvertControl control;
        opened.value()->run(control, [&](AVFrame* frame, bool, double seconds) -> Host::Result<void> {
            const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples * frame->ch_layout.nb_channels; ++i) {
                const size_t slot = std::min<size_t>(3, size_t((seconds + double(i / 2) / 48'000) / 0.5));
                peaks[slot] = std::max(peaks[slot], std::fabs(samples[i]));
            }
            return {};
        });
        return peaks;
    };
    const auto dB = [](float peak) { return 20 * std::log10(std::max(peak, 1e-9f)); };

    OY_MediaItemRef item = itemFor(source);
    ASSERT_TRUE(item);
    replaceSound(*item, sound);
    QString notice;
    std::vector<float> heard = peaks(*item, &notice);
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_NEAR(dB(heard[0]), -12, 0.5);
    EXPECT_LT(dB(heard[2]), -90);

    // A source without sound gains it.
    MediaFixtures::VideoSpec silentSpec;
    silentSpec.audioCodec.clear();
    OY_MediaItemRef silent = itemFor(MediaFixtures::video(silentSpec));
    ASSERT_TRUE(silent);
    replaceSound(*silent, sound);
    heard = peaks(*silent, &notice);
    EXPECT_NEAR(dB(heard[0]), -12, 0.5);
    EXPECT_LT(dB(heard[2]), -90);
}
