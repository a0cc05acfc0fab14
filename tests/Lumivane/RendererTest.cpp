// The renderer end to end: real movies checked with ffprobe and decoded back.

#include "Lumivane/Lumivane.h"
#include "MovieWriter.h"

#include "Host/DispatchQueue.h"
#include "Pelliform/VideoFrameReader.h"
#include "fixtures/MediaFixtures.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Lumivane;

namespace {

// Counts reports; optionally releases the renderer inside the finish report.
struct Recorder : LumivaneDelegate
{
    // Atomic, because reports can arrive on a thread other than the one the test waits on; the
    // cancel test below sees its finish report off the main thread.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<int> finishes{0};
    std::atomic<bool> finishedOnMain{false};
    // Points at the test's own unique_ptr, so a release inside the report also leaves the test's
    // variable null. Null means the renderer outlives its report.
    std::unique_ptr<::Lumivane::Lumivane>* releaseInFinish = nullptr;

    // Keeps only the latest pair. After a full run both values equal the frame count, so the first
    // number counts finished frames rather than giving a zero-based index.
    void didComposite(qint64 d, qint64 t) override
    {
        done = d;
        total = t;
    }
    // Runs on whichever thread the renderer reports from. The renderer may be destroyed in here,
    // so nothing after the reset may touch it.
    void videoCreatorDidFinish(::Lumivane::Lumivane*) override
    {
        finishedOnMain = Host::isMainThread();
        if (releaseInFinish)
            releaseInFinish->reset();
        // Must stay last: the waiting test polls this counter, and once it is above zero the
        // thread flag and the release have to be in place already.
        ++finishes;
    }
};

// PNG is lossless, so a colour difference found later comes from rendering and encoding, not from
// the source picture. The name must be unique within the directory, or a later picture replaces an
// earlier one.
QString flatPicture(const QString& dir, const QString& name, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(image.save(path));
    return path;
}

// The default duration of 0 leaves the length to the renderer: 15 s for a picture, the file's own
// length for a video, when the movie length is summed from its media.
BackgroundMedia medium(const QString& path, double duration = 0, double trimBegin = 0)
{
    BackgroundMedia m;
    m.setMediaFile(path);
    m.setDuration(duration);
    m.setTrimBegin(trimBegin);
    return m;
}

// Starts, waits for the one finish report (main-thread events run meanwhile).
void renderAndWait(::Lumivane::Lumivane& renderer, Recorder& recorder, int timeoutMs = 60000)
{
    // Set before the start, so that even the earliest report reaches the recorder. The renderer
    // reference must not be used after the wait below, because the recorder may have destroyed the
    // renderer in its report.
    renderer.setDelegate(&recorder);
    ASSERT_TRUE(renderer.start());
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.finishes > 0; }, timeoutMs));
}

// Compares each channel on its own and ignores alpha. Exact equality would fail, since H.264 is
// lossy and the conversion to YUV and back shifts colours a little. The test colours lie far
// apart: red (220,30,30) and green (30,200,40) differ by 190 in the red channel, so 24 cannot
// confuse them.
bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(QColor c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

} // namespace

// The frame count is rate times length with the fraction dropped, and the time scale is the rate
// times 1000.
TEST(LumivaneRenderer, FrameCountAndTimeScaleFollowTheFrameRate)
{
    struct Case
    {
        float fps;
        double seconds;
        int frames;
        const char* timeBase;
    };
    // 24 fps for 30 s gives 720 frames. 29.97 fps for 1 s gives 29.97, which must become 29 and
    // not 30.
    const Case cases[] = {{24, 30, 720, "1/24000"}, {29.97f, 1, 29, "1/29970"}};
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("framecount"));
    const QString picture = flatPicture(dir, QStringLiteral("grey"), {64, 48}, Qt::gray);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        auto renderer =
            ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, c.seconds, {64, 48});
        ASSERT_TRUE(renderer);
        renderer->setFramerate(c.fps);
        // The frame count in the name keeps the two movies apart in the shared directory.
        const QString out = QDir(dir).filePath(QStringLiteral("movie-%1.mov").arg(c.frames));
        renderer->setOutputPath(out);
        Recorder recorder;
        renderAndWait(*renderer, recorder);
        EXPECT_FALSE(renderer->didFail());
        // The last progress report must reach the total, so a progress bar fed from it ends full.
        EXPECT_EQ(recorder.done, c.frames);
        EXPECT_EQ(recorder.total, c.frames);

        const QJsonObject video =
            OutsideReaders::firstStream(OutsideReaders::ffprobe(out), QStringLiteral("video"));
        EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
        EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("nb_frames")), c.frames);
        EXPECT_EQ(video.value(QStringLiteral("time_base")).toString(), QString::fromLatin1(c.timeBase));
        EXPECT_EQ(OutsideReaders::number(video, QStringLiteral("width")), 64);
    }
    // 29.97f is stored slightly below 29.97, so cutting off its product with 1000 in double
    // precision would give 29969; the result has to come out as 29970.
    EXPECT_EQ(MovieWriter::timeScaleForFrameRate(29.97f), 29970);
}

// Three backgrounds of 2 s fill 48 frames each, 144 in all. The 240-frame movie therefore starts
// the list again at frame 144 and ends within the second green segment.
TEST(LumivaneRenderer, BackgroundsSwitchAtTheirFramesAndRepeat)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("switching"));
    const QColor red(220, 30, 30), green(30, 200, 40), blue(30, 40, 220);
    const QList<BackgroundMedia> medias{medium(flatPicture(dir, QStringLiteral("r"), {64, 48}, red), 2),
                                        medium(flatPicture(dir, QStringLiteral("g"), {64, 48}, green), 2),
                                        medium(flatPicture(dir, QStringLiteral("b"), {64, 48}, blue), 2)};
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas(medias, 10, {64, 48});
    const QString out = QDir(dir).filePath(QStringLiteral("menu.mov"));
    renderer->setOutputPath(out);
    Recorder recorder;
    renderAndWait(*renderer, recorder);
    EXPECT_EQ(recorder.done, 240);

    struct Expect
    {
        int frame;
        QColor color;
    };
    // Both sides of each switch are checked, so a switch one frame early or late fails. Blue has
    // no second turn: it would start at frame 288, past the end.
    const Expect expects[] = {{0, red},    {47, red},  {48, green}, {95, green},  {96, blue},
                              {143, blue}, {144, red}, {191, red},  {192, green}, {239, green}};
    Pelliform::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(out));
    for (const Expect& e : expects) {
        // Aims at the middle of the frame's display time, so rounding cannot pick a neighbour:
        // frame 47 is read at 47.5 / 24 = 1.979 s, just before the switch at 2 s.
        const QImage frame = reader.frameAt((e.frame + 0.5) / 24.0);
        ASSERT_FALSE(frame.isNull()) << e.frame;
        const QColor got = frame.pixelColor(32, 24);
        EXPECT_TRUE(near(got, e.color)) << "frame " << e.frame << " " << describe(got);
    }
}

// The picture is scaled to fit inside the canvas and centred, never stretched or cropped.
TEST(LumivaneRenderer, PicturesKeepTheirShapeWithBlackBars)
{
    struct Case
    {
        QSize picture;
        QSize canvas;
        QPoint bar;    // a pixel in a bar
        QPoint inside; // a pixel of the picture
    };
    // 16:9 on 4:3: full width, bars of 15 px above and below; 4:3 on 16:9:
    // full height, bars of 20 px left and right.
    const Case cases[] = {{{160, 90}, {160, 120}, {80, 5}, {80, 20}},
                          {{120, 90}, {160, 90}, {8, 45}, {25, 45}}};
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("bars"));
    const QColor color(240, 200, 20);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString picture = flatPicture(dir, QStringLiteral("p%1").arg(n), c.picture, color);
        auto renderer =
            ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 0.5, QSizeF(c.canvas));
        // The counter moves on only here, after the picture name and the trace have used it, so a
        // picture and its movie share a number.
        const QString out = QDir(dir).filePath(QStringLiteral("bars%1.mov").arg(n++));
        renderer->setOutputPath(out);
        Recorder recorder;
        renderAndWait(*renderer, recorder);
        Pelliform::VideoFrameReader reader;
        ASSERT_TRUE(reader.open(out));
        const QImage frame = reader.frameAt(0.25);
        // Fatal on a mismatch, because the pixel positions below make sense only at the canvas
        // size.
        ASSERT_EQ(frame.size(), c.canvas);
        EXPECT_TRUE(near(frame.pixelColor(c.bar), Qt::black)) << describe(frame.pixelColor(c.bar));
        // The mirrored bar too.
        const QPoint other(c.canvas.width() - 1 - c.bar.x(), c.canvas.height() - 1 - c.bar.y());
        EXPECT_TRUE(near(frame.pixelColor(other), Qt::black)) << describe(frame.pixelColor(other));
        EXPECT_TRUE(near(frame.pixelColor(c.inside), color)) << describe(frame.pixelColor(c.inside));
    }
}

// A see-through still shows over black in every frame alike; drawn over the
// frame before, it would turn towards opaque within a few frames.
TEST(LumivaneRenderer, TranslucentPictureLooksTheSameInEveryFrame)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("translucent"));
    QImage image(QSize(64, 48), QImage::Format_ARGB32);
    // White at alpha 96 over black gives 255 * 96 / 255 = 96, the grey expected below. Drawn a
    // second time over that result it would give about 96 + 159 * 96 / 255 = 156, far outside the
    // tolerance of 16.
    image.fill(QColor(255, 255, 255, 96));
    const QString picture = QDir(dir).filePath(QStringLiteral("veil.png"));
    ASSERT_TRUE(image.save(picture));
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 2, {64, 48});
    const QString out = QDir(dir).filePath(QStringLiteral("veil.mov"));
    renderer->setOutputPath(out);
    Recorder recorder;
    renderAndWait(*renderer, recorder);
    Pelliform::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(out));
    // The first frame, one in the middle and the last: 2 s make 48 frames, so 47.5 / 24 falls
    // within frame 47.
    for (const double t : {0.5 / 24, 1.0, 47.5 / 24}) {
        const QImage frame = reader.frameAt(t);
        ASSERT_FALSE(frame.isNull()) << t;
        const QColor got = frame.pixelColor(32, 24);
        EXPECT_TRUE(near(got, QColor(96, 96, 96), 16)) << t << " " << describe(got);
    }
}

// Creation settles length and size: values of zero are filled in from the media, values given by
// the caller win.
TEST(LumivaneRenderer, InitialisationRules)
{
    // With no media there is nothing to render, and creation returns null instead of a renderer
    // that fails at start.
    EXPECT_FALSE(::Lumivane::Lumivane::initwithBackgroundMeidas({}, 10, {64, 48}));

    MediaFixtures::VideoSpec spec;
    spec.width = 96;
    spec.height = 64;
    spec.durationSeconds = 2;
    spec.audioCodec.clear();
    const QString video = MediaFixtures::video(spec); // .mp4: a video by its extension
    const QString picture = MediaFixtures::picture({720, 480, QStringLiteral("png")});
    ASSERT_FALSE(video.isEmpty());
    ASSERT_FALSE(picture.isEmpty());

    // Length 0: a picture counts 15 s, a video its duration or its file's length.
    auto summed = ::Lumivane::Lumivane::initwithBackgroundMeidas(
        {medium(picture), medium(video, 5), medium(video)}, 0, {0, 0});
    ASSERT_TRUE(summed);
    EXPECT_NEAR(summed->menuLength(), 15 + 5 + 2, 0.05);
    // The size was given as zero, so it comes from the media: 720 x 480 here, where the picture is
    // first in the list.
    EXPECT_EQ(summed->getMenuSize(), QSizeF(720, 480));
    EXPECT_EQ(summed->framerate(), 24.0f);

    // A lone video supplies the size, while the given 3 s stands although the file is only 2 s
    // long.
    auto fromVideo = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(video)}, 3, {0, 0});
    EXPECT_EQ(fromVideo->getMenuSize(), QSizeF(96, 64));
    EXPECT_EQ(fromVideo->menuLength(), 3);

    // The video-or-picture rule is a substring test on the extension.
    EXPECT_TRUE(isVideoPath(QStringLiteral("/a/b.MOV")));
    EXPECT_TRUE(isVideoPath(QStringLiteral("/a/b.mp")));
    EXPECT_FALSE(isVideoPath(QStringLiteral("/a/b.m4v")));
    EXPECT_FALSE(isVideoPath(QStringLiteral("/a/b")));
}

// Bad settings do not stop creation; start() checks them and returns an error. Each renderer here
// breaks one rule only, so the message shows which check refused it.
TEST(LumivaneRenderer, StartRefusesBadSettings)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("checks"));
    const QString picture = flatPicture(dir, QStringLiteral("p"), {64, 48}, Qt::gray);
    const QString out = QDir(dir).filePath(QStringLiteral("m.mov"));

    auto noRate = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 1, {64, 48});
    noRate->setOutputPath(out);
    noRate->setFramerate(0);
    // A video that cannot be opened adds nothing to the length.
    auto noLength = ::Lumivane::Lumivane::initwithBackgroundMeidas(
        {medium(QDir(dir).filePath(QStringLiteral("missing.mov")))}, 0, {64, 48});
    // It has an output path and the default frame rate, so only the length of 0, summed from its
    // media, is left to refuse.
    noLength->setOutputPath(out);
    auto noPath = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 1, {64, 48});

    for (auto* renderer : {noRate.get(), noLength.get(), noPath.get()}) {
        const auto started = renderer->start();
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().domain, QStringLiteral("Lumivane"));
        EXPECT_FALSE(started.error().message.isEmpty());
    }
    // A refused start may be called again and gives its reason again.
    EXPECT_TRUE(noRate->start().error().message.contains(QStringLiteral("frame rate")));
    EXPECT_TRUE(noLength->start().error().message.contains(QStringLiteral("length")));
    EXPECT_TRUE(noPath->start().error().message.contains(QStringLiteral("path")));
    // The checks come before any writing: two of the renderers point at this path, and neither may
    // leave a file there.
    EXPECT_FALSE(QFile::exists(out));
}

// The temporary name is built from the output's base name, a fixed middle part and the same
// extension, in the output's own directory.
TEST(LumivaneRenderer, TempPathIsANameBesideTheOutputAndIsGoneAfterwards)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("temp"));
    const QString picture = flatPicture(dir, QStringLiteral("p"), {64, 48}, Qt::gray);
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 0.5, {64, 48});
    renderer->setOutputPath(QDir(dir).filePath(QStringLiteral("menu1.mov")));
    Recorder recorder;
    renderAndWait(*renderer, recorder);
    // Read after the run: the renderer still knows the path although the file is gone.
    const QString temp = renderer->tempFilePath();
    const QFileInfo info(temp);
    EXPECT_EQ(info.absolutePath(), QFileInfo(dir).absoluteFilePath());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("menu1_MenuCreator_"))) << temp.toStdString();
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".mov")));
    EXPECT_FALSE(info.fileName().contains(QLatin1Char(':')));
    EXPECT_FALSE(info.fileName().contains(QLatin1Char('/')));
    EXPECT_FALSE(QFile::exists(temp));
}

// A cancelled run still yields a readable movie holding the frames made so far, and still reports
// its finish.
TEST(LumivaneRenderer, PauseHoldsProgressAndCancelWhilePausedReportsOnce)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("cancel"));
    const QString picture = flatPicture(dir, QStringLiteral("p"), {64, 48}, Qt::gray);
    const QString tone = MediaFixtures::tone({});
    // 60 s make 1440 frames, which leaves time to pause well before the end.
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 60, {64, 48});
    const QString out = QDir(dir).filePath(QStringLiteral("m.mov"));
    renderer->setOutputPath(out);
    renderer->setBackgroundAudio(tone); // a cancelled run skips the music
    renderer->setMusicFinishDelayMs(0);
    Recorder recorder;
    renderer->setDelegate(&recorder);
    ASSERT_TRUE(renderer->start());
    // Waits for a few frames, so that the pause hits a run under way and the movie is not empty.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.done >= 5; }));
    renderer->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a frame in flight may still report
    // Taken after the settling time. From here on the count must stand still, and it is also the
    // frame count expected in the file.
    const qint64 held = recorder.done;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(recorder.done, held);
    // Cancelling has to wake the paused run. If it did not, no finish report would come and the
    // wait below would time out.
    renderer->cancel();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return recorder.finishes > 0; }));
    // The condition never holds, so this runs events for the full 500 ms and gives a second report
    // the chance to show up.
    TestEnvironment::processEventsUntil([] { return false; }, 500);
    EXPECT_EQ(recorder.finishes, 1);
    // No music step runs after a cancel, so the report does not come on the main thread.
    EXPECT_FALSE(recorder.finishedOnMain);
    EXPECT_LT(held, 60 * 24);

    const QJsonObject probe = OutsideReaders::ffprobe(out);
    EXPECT_EQ(OutsideReaders::number(OutsideReaders::firstStream(probe, QStringLiteral("video")),
                                     QStringLiteral("nb_frames")),
              held);
    EXPECT_TRUE(OutsideReaders::firstStream(probe, QStringLiteral("audio")).isEmpty());
}

// A delegate may destroy the renderer inside the finish report, so the renderer must not rely on
// its own members once that call returns.
TEST(LumivaneRenderer, RendererReleasedInItsFinishReport)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("release"));
    const QString picture = flatPicture(dir, QStringLiteral("p"), {64, 48}, Qt::gray);
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 0.5, {64, 48});
    renderer->setOutputPath(QDir(dir).filePath(QStringLiteral("m.mov")));
    Recorder recorder;
    // The address of the local unique_ptr: the report empties this variable, which the check after
    // the wait relies on.
    recorder.releaseInFinish = &renderer;
    renderAndWait(*renderer, recorder);
    EXPECT_FALSE(renderer);
    // Keeps events running after the release, so work still queued for the renderer would run now
    // and not after the test.
    TestEnvironment::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(recorder.finishes, 1);
}

// An unreadable background is not an error: its segment stays black, and the movie keeps its full
// length and its success state.
TEST(LumivaneRenderer, MissingOrCorruptBackgroundsRenderBlack)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("missing"));
    const QList<BackgroundMedia> medias{
        medium(QDir(dir).filePath(QStringLiteral("none.png")), 0.5),
        medium(MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage), 0.5)};
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas(medias, 1, {64, 48});
    const QString out = QDir(dir).filePath(QStringLiteral("m.mov"));
    renderer->setOutputPath(out);
    Recorder recorder;
    renderAndWait(*renderer, recorder);
    EXPECT_FALSE(renderer->didFail());
    EXPECT_EQ(recorder.done, 24);
    Pelliform::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(out));
    // One time in each 0.5 s segment: 0.1 s for the missing file, 0.7 s for the corrupt one.
    for (double t : {0.1, 0.7})
        EXPECT_TRUE(near(reader.frameAt(t).pixelColor(32, 24), Qt::black, 8)) << t;
}

// The folder does not exist, so the movie cannot be created. start() still succeeds, as the wait
// helper asserts; the failure shows only in didFail() and lastError() once the finish report has
// come.
TEST(LumivaneRenderer, UnwritableOutputFailsAndStillReports)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("unwritable"));
    const QString picture = flatPicture(dir, QStringLiteral("p"), {64, 48}, Qt::gray);
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(picture)}, 1, {64, 48});
    renderer->setOutputPath(QDir(dir).filePath(QStringLiteral("no-such-folder/m.mov")));
    Recorder recorder;
    renderAndWait(*renderer, recorder);
    EXPECT_TRUE(renderer->didFail());
    EXPECT_FALSE(renderer->lastError().message.isEmpty());
    EXPECT_EQ(recorder.finishes, 1);
}

// Fades lie within an element's duration and do not lengthen it: start 2 and duration 3 end at 5
// s, with full strength only from 3 s to 4 s.
TEST(LumivaneRenderer, ElementsAppearAndFadeByTheirTimes)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("fades"));
    const QString black = flatPicture(dir, QStringLiteral("black"), {64, 48}, Qt::black);
    const QString white = flatPicture(dir, QStringLiteral("white"), {32, 24}, Qt::white);
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(black)}, 6, {64, 48});
    // Timed: start 2, duration 3, fades of 1 s, in the middle of the frame.
    renderer->addImageElement(white, QRectF(16, 12, 32, 24), QImage(), 1.0f, {2, 3, 1, 1});
    // Untimed, half opaque, in the bottom-left corner (origin bottom left).
    renderer->addImageElement(white, QRectF(0, 0, 8, 8), QImage(), 0.5f, {});
    const QString out = QDir(dir).filePath(QStringLiteral("m.mov"));
    renderer->setOutputPath(out);
    Recorder recorder;
    renderAndWait(*renderer, recorder);

    struct Expect
    {
        int frame; // t = frame / 24
        int level; // expected grey of the timed element
    };
    // Frame 60 is 2.5 s, halfway through the fade-in, so 255 / 2 gives about 128. Frame 108 is 4.5
    // s, halfway through the fade-out. At frames 48 and 120, the two ends, the level is 0.
    const Expect expects[] = {{45, 0},   {48, 0},    {60, 128}, {72, 255}, {84, 255},
                              {96, 255}, {108, 128}, {120, 0},  {132, 0}};
    Pelliform::VideoFrameReader reader;
    ASSERT_TRUE(reader.open(out));
    for (const Expect& e : expects) {
        const QImage frame = reader.frameAt((e.frame + 0.5) / 24.0);
        ASSERT_FALSE(frame.isNull());
        const QColor timed = frame.pixelColor(32, 24);
        EXPECT_NEAR(timed.green(), e.level, 16) << "frame " << e.frame;
        // QImage counts rows from the top, so an 8 x 8 element at the bottom covers rows 40 to 47.
        // Its level must hold in every frame, since empty times mean it is shown throughout.
        EXPECT_NEAR(frame.pixelColor(4, 44).green(), 128, 16) << "frame " << e.frame;
        // The top-left corner would light up here if the element's origin were taken as top left.
        EXPECT_NEAR(frame.pixelColor(4, 4).green(), 0, 16) << "frame " << e.frame;
    }
}

// The first pass starts at the trim point, and so does every repeat, rather than going back to the
// start of the file.
TEST(LumivaneRenderer, VideoBackgroundLoopsFromItsTrimBegin)
{
    MediaFixtures::VideoSpec spec;
    spec.width = 96;
    spec.height = 64;
    // The same rate as the renderer's default, so source and rendered frames line up one to one.
    spec.frameRate = QStringLiteral("24");
    spec.durationSeconds = 4;
    spec.audioCodec.clear();
    const QString video = MediaFixtures::video(spec);
    ASSERT_FALSE(video.isEmpty());
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("loop"));
    // No duration: the segment is the whole file (4 s), playing 1..4 then 1..2.
    auto renderer = ::Lumivane::Lumivane::initwithBackgroundMeidas({medium(video, 0, 1)}, 0, {96, 64});
    // The trim start does not shorten the segment: it stays 4 s although only 3 s of source follow
    // that point, which is what forces the loop.
    EXPECT_NEAR(renderer->menuLength(), 4, 0.05);
    const QString out = QDir(dir).filePath(QStringLiteral("m.mov"));
    renderer->setOutputPath(out);
    Recorder recorder;
    renderAndWait(*renderer, recorder);

    // Mean grey difference over every second pixel in both directions, 48 * 32 = 1536 samples
    // here. Both images must have the same size, because b is read at a's coordinates.
    auto difference = [](const QImage& a, const QImage& b) {
        double sum = 0;
        for (int y = 0; y < a.height(); y += 2)
            for (int x = 0; x < a.width(); x += 2)
                sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return sum / (a.width() / 2 * a.height() / 2);
    };
    Pelliform::VideoFrameReader source, rendered;
    ASSERT_TRUE(source.open(video));
    ASSERT_TRUE(rendered.open(out));
    // 0.5 s falls exactly on the edge of frame 12. The extra 0.01 s, less than a quarter of a
    // frame, moves the read inside the frame.
    const QImage early = source.frameAt(0.5 + 0.01);
    const QImage atOneAndAHalf = source.frameAt(1.5 + 0.01);
    const QImage first = rendered.frameAt(0.5 + 0.01);  // source 1.5
    // 3.5 s into the movie would be source time 4.5, past the end at 4. The 3 s from the trim
    // point are used up, so it plays 1 + 0.5 = 1.5.
    const QImage looped = rendered.frameAt(3.5 + 0.01); // source 1.5 again, after the loop
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(looped.isNull());
    EXPECT_LT(difference(first, atOneAndAHalf), 6);
    EXPECT_LT(difference(looped, atOneAndAHalf), 6);
    // Shows that the comparison can tell times apart: a renderer that ignored the trim would show
    // source 0.5 here and match the early frame instead.
    EXPECT_GT(difference(first, early), 2 * difference(first, atOneAndAHalf));
}
