// Converts a 60 s 1920x1080 H.264 clip to an NTSC 16:9 DVD title at
// 6 Mbit/s with our converter and with `ffmpeg -target ntsc-dvd` at the same
// rates, in the same run, and compares wall time and peak memory.
//
// Usage: bench_convert [clip]   (without a clip one is made once and cached)
// Last line: "convert-vs-ffmpeg ratio R", R = our time / ffmpeg's time.

#include "Tessarine/MediaConverter.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"

#include "Quillon/QuillonUtilities.h"

#include "../BenchChild.h"
#include "../BenchClip.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Both sides are asked for this same video rate, the item through nBitrate and ffmpeg through
// -b:v; different rates would make the times incomparable.
constexpr int kVideoBitrate = 6'000'000;
constexpr int kMaxVideoBitrate = 7'200'000; // the authoring rule's 1.2 x rate
constexpr int kAudioBitrate = 320'000;      // the block's MP2 rate
// What an NTSC disc carries at this quality: AC-3 at 256 kbit/s.
constexpr int kNtscAudioBitrate = 256'000;

using ChildRun = BenchChild::Run;

// Arguments go out in the local 8-bit encoding, the reverse of main's fromLocal8Bit, so a clip
// path with non-ASCII letters reaches the child as it was given.
ChildRun runChild(const QStringList& args)
{
    std::vector<std::string> list;
    for (const QString& a : args)
        list.push_back(a.toLocal8Bit().toStdString());
    return BenchChild::run(list);
}

// The callback passes on just the exit code, and main takes an empty path as failure. The clip's
// 30000/1001 rate equals the output rate set in main, so the default run needs no change of frame
// rate.
QString cachedClip()
{
    constexpr BenchClip::ClipSpec clip = {
        "clip-1080p-60s-v1.mp4", "1920x1080", "30000/1001", 60, 48'000, "12M"};
    return BenchClip::cachedClip(
        clip, [](const QStringList& args, const QString&) { return runChild(args).exitCode; });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : cachedClip();
    if (clip.isEmpty() || !QFile::exists(clip)) {
        std::fprintf(stderr, "no clip\n");
        return 1;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;

    QString error;
    const Pelliform::HXFileInfoRef file = Pelliform::HXMediaFileInfo::probeFile(clip, &error);
    if (!file || file->programInfos.isEmpty()) {
        std::fprintf(stderr, "cannot probe %s: %s\n", qPrintable(clip), qPrintable(error));
        return 1;
    }
    Pelliform::OY_MediaItemRef item =
        Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    // p refers to the item's own parameters, so what is set here reaches convert through *item.
    // The clear has to stay ahead of the assignments.
    Pelliform::tagEncodeParamEx& p = *item->encodeParam();
    p.clear();
    p.video.dwFourCC = Quillon::fourCC("mp2v");
    p.video.nWidth = 720;
    p.video.nHeight = 480;
    // About 29.97 pictures a second; a plain 30 would mean 1800 pictures in 60 s instead of about
    // 1798.
    p.video.dFrameRate = 30000.0 / 1001.0;
    p.video.nBitrate = kVideoBitrate;
    p.video.nMaxBitrate = kMaxVideoBitrate;
    p.video.nResizeStyle = 2;
    p.video.dwNorm = 2;
    p.audio.dwFourCC = Quillon::fourCC("MP2A");
    p.audio.nSampleRate = 48'000;
    p.audio.nChannels = 2;
    p.audio.nBitrate = kAudioBitrate;
    p.dwFourCC = Quillon::fourCC("mpg2");

    const QString ours = scratch.filePath(QStringLiteral("ours.mpg"));
    Tessarine::ConvertControl control;
    // The clock starts after the probe and the parameter setup, so ourSeconds covers the convert
    // call alone.
    const auto start = std::chrono::steady_clock::now();
    const auto result = Tessarine::MediaConverter::convert(*item, ours, control, {});
    const double ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) {
        std::fprintf(stderr, "conversion failed: %s\n", qPrintable(result.error().toString()));
        return 1;
    }
    // RUSAGE_SELF leaves out child processes, so ffmpeg's memory is not counted here. ru_maxrss is
    // the peak since this process started, in KiB on Linux, and so takes in the probe too.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);

    const QString theirs = scratch.filePath(QStringLiteral("ffmpeg.mpg"));
    // The rates follow -target because later options replace the values the preset sets.
    const ChildRun ffmpeg =
        runChild({QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("-y"), QStringLiteral("-v"),
                  QStringLiteral("error"), QStringLiteral("-i"), clip, QStringLiteral("-target"),
                  QStringLiteral("ntsc-dvd"), QStringLiteral("-aspect"), QStringLiteral("16:9"),
                  QStringLiteral("-b:v"), QString::number(kVideoBitrate), QStringLiteral("-maxrate"),
                  QString::number(kMaxVideoBitrate), QStringLiteral("-c:a"), QStringLiteral("ac3"),
                  QStringLiteral("-b:a"), QString::number(kNtscAudioBitrate), theirs});
    // A zero time is refused along with a failed exit, since the last line divides by it.
    if (ffmpeg.exitCode != 0 || ffmpeg.seconds <= 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }

    std::printf("ours:   %.2f s, peak %ld MiB, %lld bytes\n", ourSeconds, self.ru_maxrss / 1024,
                static_cast<long long>(QFile(ours).size()));
    std::printf("ffmpeg: %.2f s, peak %ld MiB, %lld bytes\n", ffmpeg.seconds, ffmpeg.maxRssKiB / 1024,
                static_cast<long long>(QFile(theirs).size()));
    std::printf("memory ratio %.2f\n",
                ffmpeg.maxRssKiB > 0 ? double(self.ru_maxrss) / ffmpeg.maxRssKiB : 0.0);
    // Below 1 our converter is the faster: 9 s against ffmpeg's 12 s prints 0.750.
    std::printf("convert-vs-ffmpeg ratio %.3f\n", ourSeconds / ffmpeg.seconds);
    return 0;
}
