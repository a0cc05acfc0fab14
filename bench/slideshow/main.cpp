// The slideshow exporter against ffmpeg, in the same run: 20 pictures of
// 1920x1080, 4 s each with 1 s crossfades between them, and one song with
// fades, written at 1080 lines as H.264/AAC MP4 (x264 preset medium, CRF 23,
// AAC 192 kbit/s) by SliderConverterTask and by an ffmpeg command doing the
// same (looped picture inputs, an xfade chain, afade).
//
// Usage: bench_slideshow
// Last line: "slideshow-vs-ffmpeg ratio R", R = our time / ffmpeg's time.

#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/SliderConverterTask.h"
#include "BrennowCode/ToolFunction.h"

#include "../BenchChild.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

// Builds a set of pictures and a song in a temporary folder, then exports the same show twice and
// compares the wall times. The constants here feed both runOurs() and runFfmpeg(), which keeps the
// two timelines equal. Our exporter runs first, inside this process, and ffmpeg follows as a child
// process, so they do not compete for the processor. A failure on either side ends the program
// before the ratio is printed, and the temporary folder removes its files on exit.
constexpr int kPictures = 20;
constexpr int kStillSeconds = 4;
constexpr int kFadeSeconds = 1;
// Fades add to the still time instead of eating into it: 20 * 4 + 19 * 1 = 99 s, with one fade
// fewer than there are pictures.
constexpr int kShowSeconds = kPictures * kStillSeconds + (kPictures - 1) * kFadeSeconds;
constexpr int kSongFadeIn = 2;
constexpr int kSongFadeOut = 3;
const char* const kFfmpeg = "/usr/bin/ffmpeg";

// Puts the program and the common options in front of the caller's arguments. With -y and -nostdin
// ffmpeg neither asks before overwriting nor waits for the terminal.
BenchChild::Run runChild(const QStringList& args)
{
    std::vector<std::string> list{kFfmpeg, "-nostdin", "-v", "error", "-y"};
    for (const QString& a : args)
        list.push_back(a.toLocal8Bit().toStdString());
    return BenchChild::run(list);
}

// Numbers start at 1 and have two digits, as in picture01.png, to match the names ffmpeg writes
// from the picture%02d.png pattern in makeMedia().
QString picturePath(const QString& folder, int i)
{
    return QStringLiteral("%1/picture%2.png").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
}

bool makeMedia(const QString& folder)
{
    // Frames 0, 10, 20, ... of the moving test pattern: 20 different pictures.
    const auto pictures = runChild({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=s=1920x1080:r=25"), QStringLiteral("-vf"),
                                    QStringLiteral("select=not(mod(n\\,10))"), QStringLiteral("-fps_mode"),
                                    QStringLiteral("passthrough"), QStringLiteral("-frames:v"),
                                    QString::number(kPictures), folder + QStringLiteral("/picture%02d.png")});
    // The song lasts 99 + 20 = 119 s, longer than the show, so it has to be cut to length during
    // the export.
    const auto song =
        runChild({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=f=440:r=44100:d=%1").arg(kShowSeconds + 20), QStringLiteral("-ac"),
                  QStringLiteral("2"), folder + QStringLiteral("/song.wav")});
    return pictures.exitCode == 0 && song.exitCode == 0;
}

// User plus system time of this process with its threads. Child processes are not included, so
// ffmpeg's figure comes from BenchChild instead.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Returns the wall time in seconds, or -1 after printing the error; cpuSeconds is set in both
// cases.
double runOurs(const QString& folder, const QString& output, double& cpuSeconds)
{
    Host::Array slides = Host::Array::make();
    for (int i = 0; i < kPictures; ++i) {
        Host::Dictionary slide = ToolFunction::imgDicByImgPath(picturePath(folder, i + 1));
        slide.setValue(SlideKey::kDuration, kStillSeconds);
        slide.setValue(SlideKey::kTransitions, 2);
        // Set on the last slide too, although kShowSeconds counts only the 19 gaps between
        // pictures.
        slide.setValue(SlideKey::kTransitionsDuration, kFadeSeconds);
        slides.append(QVariant::fromValue(slide));
    }
    SliderConverterTask task;
    task.setExportQuality(1080);
    task.setSlides(slides);
    task.setSlideMusic(Host::Dictionary::fromVariantMap({{SlideMusicKey::kMusicPath, folder + "/song.wav"},
                                                         {SlideMusicKey::kFadeIn, kSongFadeIn},
                                                         {SlideMusicKey::kFadeOut, kSongFadeOut},
                                                         {SlideMusicKey::kMusicVolume, 100}}));
    task.setStrOutputPath(output);
    // The clock starts after the slides and the music are set up, so that work is not part of the
    // measured time.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    task.start();
    // Only the finished and failed states end this wait. No Qt event loop runs meanwhile, so the
    // task must get there without one, and the polling can add about 20 ms to the result.
    while (task.state() != SliderConverterTask::kStateFinished &&
           task.state() != SliderConverterTask::kStateFailed)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpuSeconds = processCpuSeconds() - cpuStart;
    if (task.state() != SliderConverterTask::kStateFinished) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(task.errorMessage()));
        return -1;
    }
    return seconds;
}

// Inputs 0 to 19 are the pictures and input 20 is the song; the labels in the filter graph depend
// on that order.
BenchChild::Run runFfmpeg(const QString& folder, const QString& output)
{
    QStringList args;
    for (int i = 0; i < kPictures; ++i) {
        // Each picture lasts its still part plus the fades it takes part in.
        const int seconds =
            kStillSeconds + (i > 0 ? kFadeSeconds : 0) + (i + 1 < kPictures ? kFadeSeconds : 0);
        // The first and last pictures get 4 + 1 = 5 s and the others 6 s, 118 s in total; the 19
        // overlapping fades bring that back to 99 s. These options apply to the next -i, so they
        // must stand before it.
        args << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate")
             << QStringLiteral("25") << QStringLiteral("-t") << QString::number(seconds)
             << QStringLiteral("-i") << picturePath(folder, i + 1);
    }
    args << QStringLiteral("-i") << folder + QStringLiteral("/song.wav");
    QString graph;
    // Label of the show joined so far; each xfade takes it as its first input and replaces it with
    // its own output.
    QString last = QStringLiteral("[0:v]");
    for (int i = 1; i < kPictures; ++i) {
        // Start of fade i on the joined timeline: 4 s for i = 1, 9 s for i = 2 and 94 s for i =
        // 19, which leaves the last picture its 4 s of still time up to 99 s.
        const int offset = i * (kStillSeconds + kFadeSeconds) - kFadeSeconds;
        const QString out = QStringLiteral("[x%1]").arg(i);
        graph += QStringLiteral("%1[%2:v]xfade=transition=fade:duration=%3:offset=%4%5;")
                     .arg(last)
                     .arg(i)
                     .arg(kFadeSeconds)
                     .arg(offset)
                     .arg(out);
        last = out;
    }
    // The song is cut to 99 s and its fade-out starts at 99 - 3 = 96 s, so it ends in silence
    // together with the last picture.
    graph += QStringLiteral("%1format=yuv420p[v];[%2:a]atrim=0:%3,aresample=48000,afade=t=in:d=%4,"
                            "afade=t=out:st=%5:d=%6[a]")
                 .arg(last)
                 .arg(kPictures)
                 .arg(kShowSeconds)
                 .arg(kSongFadeIn)
                 .arg(kShowSeconds - kSongFadeOut)
                 .arg(kSongFadeOut);
    // These settings have to stay in line with what the exporter uses, or the ratio compares
    // different work. The +faststart pass, which moves the index to the front of the file, is part
    // of ffmpeg's time.
    args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[v]")
         << QStringLiteral("-map") << QStringLiteral("[a]") << QStringLiteral("-c:v")
         << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("medium")
         << QStringLiteral("-crf") << QStringLiteral("23") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << QStringLiteral("-b:a") << QStringLiteral("192k") << QStringLiteral("-movflags")
         << QStringLiteral("+faststart") << output;
    return runChild(args);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the variable when the application object is built, so it must be set before that; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !makeMedia(folder.path())) {
        std::fprintf(stderr, "cannot make the pictures and the song\n");
        return 1;
    }
    std::printf("%d pictures 1920x1080, %d s each, %d s crossfades: a %d s show with a song\n", kPictures,
                kStillSeconds, kFadeSeconds, kShowSeconds);

    double oursCpu = 0;
    const double ours = runOurs(folder.path(), folder.path() + QStringLiteral("/ours.mp4"), oursCpu);
    if (ours < 0)
        return 1;
    // Both rates assume 25 frames per second: 99 * 25 = 2475 frames, so an export of 49.5 s would
    // show 50.0 frames/s.
    std::printf("SliderConverterTask: %.2f s (%.1f frames/s, cpu %.2f s)\n", ours, kShowSeconds * 25 / ours,
                oursCpu);
    const BenchChild::Run ffmpeg = runFfmpeg(folder.path(), folder.path() + QStringLiteral("/ffmpeg.mp4"));
    if (ffmpeg.exitCode != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    std::printf("ffmpeg: %.2f s (%.1f frames/s, cpu %.2f s)\n", ffmpeg.seconds,
                kShowSeconds * 25 / ffmpeg.seconds, ffmpeg.cpuSeconds);
    // Printed so that a speed gained by writing a much larger or smaller file can be noticed.
    std::printf("output sizes: ours %lld bytes, ffmpeg %lld bytes\n",
                qint64(QFile(folder.path() + QStringLiteral("/ours.mp4")).size()),
                qint64(QFile(folder.path() + QStringLiteral("/ffmpeg.mp4")).size()));
    std::printf("slideshow-vs-ffmpeg ratio %.3f\n", ours / ffmpeg.seconds);
    return 0;
}
