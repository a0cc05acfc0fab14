// Edits that name what cannot be used: a conversion fails naming the file
// and the reason and leaves no output; a preview plays on without it.

#include "Tessarine/MediaConverter.h"
#include "Tessarine/PreviewPipeline.h"
#include "Tessarine/SubtitleText.h"
#include "Tessarine/SubtitleTrackCache.h"

#include "Pelliform/OY_MediaItem.h"

#include "Quillon/QuillonUtilities.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <QFile>
#include <QStringList>

#include <functional>
#include <memory>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;
using Quillon::fourCC;

namespace {

using MediaItems::itemFor;

// Gives the item a complete, small encoding target so that conversions are quick. It touches
// encoding fields alone, so it can run after a case's edit without undoing it.
void setSmallMp4Block(OY_MediaItem& item)
{
    Pelliform::tagEncodeParamEx& p = *item.encodeParam();
    p.video.dwFourCC = fourCC("H264");
    p.video.nWidth = 320;
    p.video.nHeight = 240;
    p.video.dFrameRate = 25;
    p.video.nBitrate = 1'000'000;
    // A four-character code needs all four characters, so the trailing space in "AAC " and "MP4 "
    // is part of the code.
    p.audio.dwFourCC = fourCC("AAC ");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = 128'000;
    p.dwFourCC = fourCC("MP4 ");
}

// Both steps belong together: the original sound is switched off and the path of its replacement
// is written into the item's fixed-size field.
void replaceSound(OY_MediaItem& item, const QString& path)
{
    item.mediaInfo()->bKeepOriginalAudio = 0;
    Pelliform::writeText(item.mediaInfo()->szReplaceAudioPath, path);
}

} // namespace

// Each case edits a fresh item, converts it, then previews the same item. The conversion must
// refuse an unusable sound file, while the preview has to fall back to the source's own sound and
// report the reason as a notice.
TEST(EditErrors, ConversionNamesFileAndReasonWhilePreviewPlaysOn)
{
    const QString source = MediaFixtures::video({});
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("errors"));
    const QString gone = scratch + QStringLiteral("/gone.wav");
    // The name promises a sound file and the content is plain text, so the refusal has to come
    // from reading the file, not from its extension.
    const QString text = scratch + QStringLiteral("/notes.wav");
    {
        // The inner scope closes the file, which flushes the text to disk before a conversion
        // opens it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a sound at all\n");
    }
    MediaFixtures::VideoSpec silentSpec;
    // With the audio codec cleared the fixture has pictures and no sound stream. The file can be
    // opened, so it fails for a different reason than the two before it.
    silentSpec.audioCodec.clear();
    const QString silent = MediaFixtures::video(silentSpec);

    struct Case
    {
        const char* name;
        std::function<void(OY_MediaItem&)> edit;
        QString named; // empty: the conversion succeeds
        const char* reason;
    };
    const Case cases[] = {
        {"missing sound file", [&](OY_MediaItem& i) { replaceSound(i, gone); }, gone, "cannot read"},
        {"not a sound file", [&](OY_MediaItem& i) { replaceSound(i, text); }, text, "cannot read"},
        {"sound file without sound", [&](OY_MediaItem& i) { replaceSound(i, silent); }, silent,
         "holds no sound"},
        {"path cut by its field",
         [](OY_MediaItem& i) {
             i.mediaInfo()->bKeepOriginalAudio = 0;
             // Filling the whole array leaves no room for a terminator, so the field can't hold a
             // complete path. The error therefore names the "replacement sound" and not a file.
             std::fill(std::begin(i.mediaInfo()->szReplaceAudioPath),
                       std::end(i.mediaInfo()->szReplaceAudioPath), U'a');
         },
         QStringLiteral("replacement sound"), "too long"},
        {"unknown effect",
         [](OY_MediaItem& i) {
             // An unknown effect is no error: the empty name below sends this case down the branch
             // where the conversion succeeds.
             Pelliform::writeText(i.effect()->szEffectGuid, QStringLiteral("{no-such-effect}"));
         },
         QString(), ""},
    };
    int outputs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OY_MediaItemRef item = itemFor(source);
        ASSERT_TRUE(item);
        c.edit(*item);
        setSmallMp4Block(*item);
        // A new number per case keeps an output from an earlier case from being mistaken for one
        // left by this failure.
        const QString out = scratch + QStringLiteral("/out%1.mp4").arg(++outputs);
        Tessarine::ConvertControl control;
        auto converted = Tessarine::MediaConverter::convert(*item, out, control, {});
        if (c.named.isEmpty()) {
            EXPECT_TRUE(converted.ok()) << converted.error().toString().toStdString();
        } else {
            // This has to stop the test, because the lines below read error(), which a successful
            // result doesn't have.
            ASSERT_FALSE(converted.ok());
            EXPECT_TRUE(converted.error().message.contains(c.named))
                << converted.error().message.toStdString();
            EXPECT_TRUE(converted.error().message.contains(QLatin1String(c.reason)))
                << converted.error().message.toStdString();
            EXPECT_FALSE(QFile::exists(out));
        }

        // The preview gives pictures and the media's own sound, and says why.
        auto preview = Tessarine::PreviewPipeline::open(*item, {});
        ASSERT_TRUE(preview) << preview.error().message.toStdString();
        // The unknown effect has no bearing on sound, so no notice is asked for there.
        if (!c.named.isEmpty())
            EXPECT_TRUE(preview.value()->soundNotice().contains(c.reason))
                << preview.value()->soundNotice().toStdString();
        int pictures = 0;
        float loudest = 0;
        auto played =
            preview.value()->run(control, [&](AVFrame* frame, bool isVideo, double) -> Host::Result<void> {
                if (isVideo) {
                    ++pictures;
                    return {};
                }
                // The samples are read as interleaved floats, all channels in data[0]. A stereo
                // frame of 1024 samples is therefore walked as 2048 values.
                const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
                for (int s = 0; s < frame->nb_samples * frame->ch_layout.nb_channels; ++s)
                    loudest = std::max(loudest, std::abs(samples[s]));
                return {};
            });
        EXPECT_TRUE(played.ok());
        // The full count shows that the preview ran to the end and did not stop at the unusable
        // edit.
        EXPECT_EQ(pictures, 50);
        // A peak above 0.05 shows that real sound was delivered; silence in place of the missing
        // replacement would fail here.
        EXPECT_GT(loudest, 0.05f);
    }
}

// A subtitle choice that cannot be used stops a conversion, naming the file
// and the reason, with no output left; the player's reader gives the same
// reason once and its picture comes without subtitles.
TEST(EditErrors, UnusableSubtitlesStopTheConversionNotThePicture)
{
    const QString source = MediaFixtures::video({});
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("subtitle-errors"));
    // Returns the path so that the table below can create its files while it is being initialized.
    // A failed write is reported and the test goes on.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = scratch + QLatin1Char('/') + QLatin1String(name);
        EXPECT_TRUE(TestEnvironment::writeFile(path, bytes));
        return path;
    };
    struct Case
    {
        const char* name;
        QString path;
        // The character set given to the loader; empty means that none is named.
        QString named;
        const char* reason;
    };
    // The huge file is one byte over the limit, the smallest size that must be refused. The letter
    // has the right extension and no cues. In the last case the cue is well formed, but FF and FE
    // can't occur in UTF-8, so naming that set makes the decoding fail.
    const Case cases[] = {
        {"missing file", scratch + QStringLiteral("/gone.srt"), {}, "no such file"},
        {"over 10 MiB", write("huge.srt", QByteArray(Tessarine::kMaxSubtitleFileBytes + 1, 'a')), {},
         "larger than 10 MiB"},
        {"plain text named .srt", write("letter.srt", "Dear reader,\nhello.\n"), {}, "not a subtitle file"},
        {"bytes invalid in the named set",
         write("utf8.srt", "1\n00:00:00,100 --> 00:00:01,000\nbad \xFF\xFE\n"), QStringLiteral("UTF-8"),
         "bytes invalid in UTF-8"},
    };
    int outputs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OY_MediaItemRef item = itemFor(source);
        ASSERT_TRUE(item);
        // The outcome of the load is not checked, because these files are meant to be unusable.
        // Setting the path and switching external subtitles on afterwards makes the item ask for
        // the file all the same.
        item->loadExternalSubtitle(c.path, c.named, {}, false);
        ASSERT_TRUE(item->setExternalSubtitlePath(c.path));
        item->setUseExternalSubtitle(true);
        setSmallMp4Block(*item);
        const QString out = scratch + QStringLiteral("/out%1.mp4").arg(++outputs);
        Tessarine::ConvertControl control;
        auto converted = Tessarine::MediaConverter::convert(*item, out, control, {});
        ASSERT_FALSE(converted.ok());
        // The path must come first, followed by a colon, so a message that mentions the file
        // somewhere later does not pass.
        EXPECT_TRUE(converted.error().message.startsWith(c.path + QStringLiteral(": ")))
            << converted.error().message.toStdString();
        EXPECT_TRUE(converted.error().message.contains(QLatin1String(c.reason)))
            << converted.error().message.toStdString();
        EXPECT_FALSE(QFile::exists(out));

        // A new cache for each case, so that a result kept from the previous file can't hide or
        // add a reason.
        Tessarine::SubtitleTrackCache cache;
        QStringList reasons;
        Tessarine::PreviewPipeline::Options options;
        // Sound plays no part in this check, so it is left out and the run is about pictures.
        options.audio = false;
        // The lenient reader hands its reason to the callback and lets the preview open without
        // subtitles. The list is captured by reference and has to outlive the preview.
        options.subtitles = cache.lenientTracks([&](const QString& reason) { reasons << reason; });
        auto preview = Tessarine::PreviewPipeline::open(*item, options);
        ASSERT_TRUE(preview) << preview.error().message.toStdString();
        // One reason must have arrived by the time the preview is open, before a single picture is
        // played. It is an assertion because first() needs a non-empty list.
        ASSERT_EQ(reasons.size(), 1);
        EXPECT_TRUE(reasons.first().startsWith(c.path) && reasons.first().contains(QLatin1String(c.reason)))
            << reasons.first().toStdString();
        int pictures = 0;
        auto played = preview.value()->run(control, [&](AVFrame*, bool isVideo, double) -> Host::Result<void> {
            // The bool adds 1 for a picture and 0 for anything else.
            pictures += isVideo;
            return {};
        });
        EXPECT_TRUE(played.ok());
        EXPECT_EQ(pictures, 50);
        // Asked again: the same answer, kept.
        EXPECT_FALSE(cache.trackFor(*item).ok());
    }
}
