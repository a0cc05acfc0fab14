#include "Pelliform/ThumbnailCenter.h"

#include "Host/TemporaryFolders.h"
#include "../Palleck/TestDiscs.h"
#include "fixtures/MediaFixtures.h"
#include "support/FfmpegPictures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <memory>

using Pelliform::ThumbnailCenter;
using Pelliform::ThumbnailTarget;


namespace {

using FfmpegPictures::psnr;
QImage ffmpegFrame(const QString& path, double seconds) { return FfmpegPictures::frame(path, seconds); }
QImage ffmpegPicture(const QString& path) { return FfmpegPictures::picture(path); }

constexpr int kWaitMs = 30000;

struct Call
{
    QString path;
    int time = -1;
    int programID = -1;
    bool onMainThread = false;
};
using CallLog = std::shared_ptr<QList<Call>>;

// Records its callbacks into a log that outlives it.
class RecordingTarget : public ThumbnailTarget
{
public:
    explicit RecordingTarget(CallLog log = std::make_shared<QList<Call>>()) : calls(std::move(log)) {}

    void onThumbnailEnd(const QString& mediaPath, int thumbnailTime, int programID) override
    {
        calls->append({mediaPath, thumbnailTime, programID,
                       QThread::currentThread() == QCoreApplication::instance()->thread()});
    }

    bool waitForCalls(int count) const
    {
        return TestEnvironment::processEventsUntil([this, count] { return calls->size() >= count; }, kWaitMs);
    }

    CallLog calls;
};

ThumbnailCenter& center()
{
    return ThumbnailCenter::defaultThumbnailCenter();
}

QString videoOf(int width, int height)
{
    MediaFixtures::VideoSpec spec;
    spec.width = width;
    spec.height = height;
    return MediaFixtures::video(spec);
}

// Asks for (path, size) at time 0 and waits; gives the picked PNG path.
QString thumbnailNow(const QString& path, const QSize& size)
{
    RecordingTarget target;
    center().setThumbnailTime(0);
    center().thumbnailWithMediaPath(path, &target, size);
    EXPECT_TRUE(target.waitForCalls(1)) << "no callback for " << path.toStdString();
    return center().pickThumbnailWithMediaPath(path, 0, 0);
}

TEST(ThumbnailCenter, VideoThumbnailArrivesOnTheMainThreadWithTheAskedSize)
{
    const QString video = videoOf(320, 240);
    ASSERT_FALSE(video.isEmpty());
    RecordingTarget target;
    center().setThumbnailTime(0);
    center().thumbnailWithMediaPath(video, &target, QSize(240, 135));
    EXPECT_TRUE(target.calls->isEmpty()) << "the callback must not come from inside the request";
    ASSERT_TRUE(target.waitForCalls(1));
    ASSERT_EQ(target.calls->size(), 1);
    const Call call = target.calls->first();
    EXPECT_TRUE(call.onMainThread);
    EXPECT_EQ(call.path, video);
    EXPECT_EQ(call.time, 0);
    EXPECT_EQ(call.programID, 0);

    const QString png = center().pickThumbnailWithMediaPath(video, 0, 0);
    ASSERT_FALSE(png.isEmpty());
    const auto runFolder = Host::TemporaryFolders::runFolder();
    ASSERT_TRUE(runFolder);
    EXPECT_TRUE(png.startsWith(runFolder.value() + QLatin1Char('/'))) << png.toStdString();
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(240, 135));
    // 4:3 fitted into 16:9: a 180x135 picture between transparent bars.
    EXPECT_EQ(qAlpha(image.pixel(10, 67)), 0);
    EXPECT_EQ(qAlpha(image.pixel(229, 67)), 0);
    EXPECT_EQ(qAlpha(image.pixel(31, 67)), 255);
    EXPECT_EQ(qAlpha(image.pixel(208, 67)), 255);
    const QImage reference =
        ffmpegFrame(video, 0).scaled(180, 135, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(psnr(image.copy(30, 0, 180, 135), reference), 25);
}

TEST(ThumbnailCenter, TimeAndDefaultSize)
{
    const QString video = videoOf(320, 240);
    ASSERT_FALSE(video.isEmpty());
    center().setThumbnailSize(QSize());
    RecordingTarget target;
    center().thumbnailWithMediaPath(video, &target, 0, 1);
    ASSERT_TRUE(target.waitForCalls(1));
    EXPECT_EQ(target.calls->first().time, 1);
    // No size: the natural size when it fits the default bound, exactly the frame at 1 s.
    const QImage image(center().pickThumbnailWithMediaPath(video, 1, 0));
    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_GT(psnr(image, ffmpegFrame(video, 1.0)), 30);

    // A large video is scaled down into the bound, keeping its shape.
    const QString large = videoOf(1280, 720);
    ASSERT_FALSE(large.isEmpty());
    EXPECT_EQ(QImage(thumbnailNow(large, QSize())).size(), QSize(640, 360));

    // The center's size applies to requests without one.
    center().setThumbnailSize(QSize(100, 100));
    RecordingTarget sized;
    center().thumbnailWithMediaPath(large, &sized, 0, 1);
    ASSERT_TRUE(sized.waitForCalls(1));
    EXPECT_EQ(QImage(center().pickThumbnailWithMediaPath(large, 1, 0)).size(), QSize(100, 100));
    center().setThumbnailSize(QSize());
}

TEST(ThumbnailCenter, PicturesCoversAndFilesWithoutPictures)
{
    const QString picture = MediaFixtures::picture({});
    MediaFixtures::ToneSpec withCover;
    withCover.extension = QStringLiteral("mp3");
    withCover.coverWidth = 300;
    withCover.coverHeight = 200;
    const QString cover = MediaFixtures::tone(withCover);
    const QString plainTone = MediaFixtures::tone({});
    const QString garbage = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
    ASSERT_FALSE(picture.isEmpty() || cover.isEmpty() || plainTone.isEmpty() || garbage.isEmpty());

    // A picture file gives a scaled copy of itself.
    const QImage ofPicture(thumbnailNow(picture, QSize(114, 114)));
    ASSERT_EQ(ofPicture.size(), QSize(114, 114));
    EXPECT_EQ(qAlpha(ofPicture.pixel(57, 5)), 0); // 640x480 fits as 114x86, 14 rows above
    EXPECT_EQ(qAlpha(ofPicture.pixel(57, 57)), 255);
    const QImage scaledPicture =
        QImage(picture).scaled(114, 86, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(psnr(ofPicture.copy(0, 14, 114, 86), scaledPicture), 25);

    // An audio file gives its cover.
    const QImage ofCover(thumbnailNow(cover, QSize()));
    ASSERT_EQ(ofCover.size(), QSize(300, 200));
    EXPECT_GT(psnr(ofCover, ffmpegPicture(cover)), 30);

    // Audio without a cover, a broken file, a missing file: a callback, no picture.
    for (const QString& path :
         {plainTone, garbage, QDir(TestEnvironment::homeDir()).filePath(QStringLiteral("missing.mp4"))}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(thumbnailNow(path, QSize(64, 64)).isEmpty());
    }

    // A DVD title of a missing disc: a callback, no picture.
    RecordingTarget target;
    center().thumbnailWithDVDPath(QStringLiteral("/media/disc/VIDEO_TS"), &target, 10, 3, 0xE0);
    ASSERT_TRUE(target.waitForCalls(1));
    EXPECT_EQ(target.calls->first().time, 10);
    EXPECT_EQ(target.calls->first().programID, 3);
    EXPECT_TRUE(center().pickThumbnailWithMediaPath(QStringLiteral("/media/disc/VIDEO_TS"), 10, 3).isEmpty());
}

// A disc title's thumbnail is its frame, from a folder and from an image.
TEST(ThumbnailCenter, DvdTitleThumbnailIsTheTitlesFrame)
{
    const QString folder = TestDiscs::authoredFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The frame shown at 1 s, by number: 29.97 frames a second.
    const QImage reference = FfmpegPictures::frame(QDir(folder).filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB")),
                                                   -1, QStringLiteral("select=eq(n\\,29)"));
    ASSERT_FALSE(reference.isNull());
    center().setThumbnailSize(QSize(160, 120));
    for (const QString& source : {folder, TestDiscs::authoredImage()}) {
        SCOPED_TRACE(source.toStdString());
        RecordingTarget target;
        center().thumbnailWithDVDPath(source, &target, 1, 1, 0x1E0);
        ASSERT_TRUE(target.waitForCalls(1));
        EXPECT_EQ(target.calls->first().programID, 1);
        const QImage image(center().pickThumbnailWithMediaPath(source, 1, 1));
        ASSERT_EQ(image.size(), QSize(160, 120));
        // The picture keeps its display shape between transparent bars.
        int top = 0;
        while (top < 60 && qAlpha(image.pixel(80, top)) == 0)
            ++top;
        const QImage shown = image.copy(0, top, 160, 120 - 2 * top);
        EXPECT_GT(psnr(shown, reference.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 25);
    }
    center().setThumbnailSize(QSize());
}

TEST(ThumbnailCenter, RepeatedRequestsReuseTheFile)
{
    // A private copy, so that its time stamp may change.
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("reuse"));
    const QString video = QDir(folder).filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::copy(videoOf(320, 240), video));

    // Two targets asking at once share the work.
    RecordingTarget first;
    RecordingTarget second;
    center().setThumbnailTime(0);
    center().thumbnailWithMediaPath(video, &first, QSize(160, 120));
    center().thumbnailWithMediaPath(video, &second, QSize(160, 120));
    ASSERT_TRUE(first.waitForCalls(1));
    ASSERT_TRUE(second.waitForCalls(1));
    const QString png = center().pickThumbnailWithMediaPath(video, 0, 0);
    ASSERT_FALSE(png.isEmpty());
    const QDateTime written = QFileInfo(png).lastModified();

    // Asking again later gives the same file, not written again.
    QThread::msleep(20);
    EXPECT_EQ(thumbnailNow(video, QSize(160, 120)), png);
    EXPECT_EQ(QFileInfo(png).lastModified(), written);

    // Another size makes another file; the first stays for whoever holds it.
    const QString other = thumbnailNow(video, QSize(80, 60));
    EXPECT_NE(other, png);
    EXPECT_EQ(QImage(other).size(), QSize(80, 60));
    EXPECT_TRUE(QFileInfo::exists(png));

    // A changed media file is read again.
    const QString beforeChange = thumbnailNow(video, QSize(80, 60));
    EXPECT_EQ(beforeChange, other);
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    const QString afterChange = thumbnailNow(video, QSize(80, 60));
    EXPECT_FALSE(afterChange.isEmpty());
    EXPECT_NE(afterChange, other);
}

TEST(ThumbnailCenter, CancelledOrDestroyedTargetsAreNeverCalled)
{
    const QString video = videoOf(320, 240);
    ASSERT_FALSE(video.isEmpty());
    center().setThumbnailTime(0);

    // Destroyed right after asking, while the work is queued or running.
    auto destroyedLog = std::make_shared<QList<Call>>();
    {
        RecordingTarget doomed(destroyedLog);
        center().thumbnailWithMediaPath(video, &doomed, QSize(50, 50));
    }
    // Cancelled while alive.
    RecordingTarget cancelled;
    center().thumbnailWithMediaPath(video, &cancelled, QSize(51, 51));
    center().thumbnailWithMediaPath(video, &cancelled, 0, 1);
    center().cancelThumbnails(&cancelled);

    // Witnesses asking for the same pictures afterwards are called.
    RecordingTarget witness;
    center().thumbnailWithMediaPath(video, &witness, QSize(50, 50));
    center().thumbnailWithMediaPath(video, &witness, QSize(51, 51));
    ASSERT_TRUE(witness.waitForCalls(2));
    // Time for any stray callback to arrive.
    TestEnvironment::processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(destroyedLog->isEmpty());
    EXPECT_TRUE(cancelled.calls->isEmpty());

    // A cancelled target may ask again.
    center().thumbnailWithMediaPath(video, &cancelled, QSize(51, 51));
    EXPECT_TRUE(cancelled.waitForCalls(1));
}

} // namespace
