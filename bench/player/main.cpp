// The player's picture path against ffmpeg, in the same run: decoding, the
// edit graph (crop, flip, adjustments) and scaling to a 960x540 view of a
// 30 s 1080p30 H.264 clip, flat out, through the preview pipeline and through
// `ffmpeg -vf <same filters>,scale=960:540 -f null -`. Then the clip plays in
// real time on two cores through the effect player (null sound), with the
// dropped pictures and the largest offset of a shown picture from the sound
// clock.
//
// Usage: bench_player [clip]   (without a clip one is made in a temporary folder)
// Last line: "player-vs-ffmpeg ratio R", R = our time / ffmpeg's time.

#include "Vornack/OY_EffectPlayer.h"
#include "Vornack/PlayerTesting.h"

#include "Tessarine/PreviewPipeline.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"

#include "../BenchChild.h"
#include "../BenchClip.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sched.h>

namespace {

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 540;
const Host::tagRECT kCrop = {160, 90, 1760, 990};
constexpr int kBrightness = 10, kContrast = 10, kSaturation = 20;

// The same edits as ffmpeg filters, then the view's size.
QString ffmpegFilters()
{
    const int w = kCrop.right - kCrop.left, h = kCrop.bottom - kCrop.top;
    return QStringLiteral("crop=%1:%2:%3:%4,hflip,eq=brightness=%5:contrast=%6:saturation=%7,scale=%8:%9")
        .arg(w)
        .arg(h)
        .arg(kCrop.left)
        .arg(kCrop.top)
        .arg(kBrightness / 100.0)
        .arg((100 + kContrast) / 100.0)
        .arg((100 + kSaturation) / 100.0)
        .arg(kViewWidth)
        .arg(kViewHeight);
}

BenchChild::Run runChild(const QStringList& args)
{
    std::vector<std::string> list;
    for (const QString& a : args)
        list.push_back(a.toLocal8Bit().toStdString());
    return BenchChild::run(list);
}

Pelliform::OY_MediaItemRef editedItem(const QString& clip)
{
    QString error;
    const Pelliform::HXFileInfoRef file = Pelliform::HXMediaFileInfo::probeFile(clip, &error);
    if (!file || file->programInfos.isEmpty()) {
        std::fprintf(stderr, "cannot probe %s: %s\n", qPrintable(clip), qPrintable(error));
        return nullptr;
    }
    Pelliform::OY_MediaItemRef item =
        Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file);
    *item->cropRect() = kCrop;
    item->rotation()->dwFlipFlag = 1;
    item->effect()->nBrightness = kBrightness;
    item->effect()->nContrast = kContrast;
    item->effect()->nSaturation = kSaturation;
    return item;
}

// Every thread of the process, and those it starts later, on the first two cores.
void pinToTwoCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof(cores), &cores);
}

class EndWaiter : public OY_PlayerDelegate
{
public:
    void playerDidStop(OY_EffectPlayer*) override { loop.quit(); }
    QEventLoop loop;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (clip.isEmpty()) {
        clip = scratch.filePath(QStringLiteral("clip-1080p30-30s.mp4"));
        constexpr BenchClip::ClipSpec spec = {"", "1920x1080", "30", 30, 48'000, "8M"};
        std::fprintf(stderr, "making %s ...\n", qPrintable(clip));
        if (runChild(BenchClip::ffmpegArguments(spec, clip)).exitCode != 0) {
            std::fprintf(stderr, "cannot make the clip\n");
            return 1;
        }
    }
    const Pelliform::OY_MediaItemRef item = editedItem(clip);
    if (!item)
        return 1;

    // Flat out through the preview pipeline.
    Tessarine::PreviewPipeline::Options options;
    options.trimmed = false;
    options.audio = false;
    options.boxWidth = kViewWidth;
    options.boxHeight = kViewHeight;
    const auto start = std::chrono::steady_clock::now();
    auto opened = Tessarine::PreviewPipeline::open(*item, options);
    if (!opened) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(opened.error().toString()));
        return 1;
    }
    int pictures = 0;
    Tessarine::ConvertControl control;
    const auto ran = opened.value()->run(control, [&](AVFrame*, bool isVideo, double) -> Host::Result<void> {
        pictures += isVideo;
        return {};
    });
    const double ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ran) {
        std::fprintf(stderr, "pipeline failed: %s\n", qPrintable(ran.error().toString()));
        return 1;
    }
    const QSize size(opened.value()->width(), opened.value()->height());
    opened.value().reset();

    const BenchChild::Run ffmpeg =
        runChild({QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                  QStringLiteral("error"), QStringLiteral("-i"), clip, QStringLiteral("-an"), QStringLiteral("-vf"),
                  ffmpegFilters(), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (ffmpeg.exitCode != 0 || ffmpeg.seconds <= 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }

    // Real time on two cores through the effect player.
    pinToTwoCores();
    Vornack::Testing::useNullSound(true);
    int dropped = 0, shown = 0;
    double largestOffset = 0;
    Vornack::Testing::setPictureRecorder([&](double seconds, double clock, int droppedSoFar) {
        ++shown;
        dropped = droppedSoFar;
        largestOffset = std::max(largestOffset, std::abs(clock - seconds));
    });
    QWidget view;
    view.resize(kViewWidth, kViewHeight);
    view.show();
    const auto playStart = std::chrono::steady_clock::now();
    {
        OY_EffectPlayer player(QRectF(0, 0, kViewWidth, kViewHeight), &view, true);
        EndWaiter waiter;
        player.setDelegate(&waiter);
        player.setMediaItem(item);
        player.play();
        waiter.loop.exec();
        player.setDelegate(nullptr);
    }
    const double playSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - playStart).count();
    Vornack::Testing::setPictureRecorder(nullptr);

    std::printf("pipeline: %.2f s, %d pictures of %dx%d (%.0f per second)\n", ourSeconds, pictures, size.width(),
                size.height(), pictures / ourSeconds);
    std::printf("ffmpeg:   %.2f s (%s)\n", ffmpeg.seconds, qPrintable(ffmpegFilters()));
    std::printf("real time on 2 cores: %.2f s for %.2f s of media, %d pictures shown, %d dropped, "
                "largest audio/video offset %.1f ms\n",
                playSeconds, item->length(), shown, dropped, largestOffset * 1000);
    std::printf("player-vs-ffmpeg ratio %.3f\n", ourSeconds / ffmpeg.seconds);
    return 0;
}
