/*
 * Checks the MP3 songs in the songs folder from the outside, with ffprobe and ffmpeg as
 * independent readers, and then runs the song generator again to compare its output byte for byte.
 * One list of names drives all three tests: it is the expected folder content as well as the set
 * of files to measure. Loudness goes through a helper that has ffmpeg decode a file and picks one
 * figure out of its printed text. The folder and the generator come from macros that must expand
 * to string literals.
 */
#include "Pelliform/HXDecoderMgr.h"

#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// In QDir's name order.
const QStringList& songNames()
{
    // Compared as a whole with sorted folder listings, so a new song must be entered here at its
    // sorted place.
    static const QStringList names = {QStringLiteral("Bright Steps.mp3"),
                                      QStringLiteral("Paper Lanterns.mp3"),
                                      QStringLiteral("Still Water.mp3")};
    return names;
}

QString shippedSong(const QString& name)
{
    return QStringLiteral(BRENNOW_SONGS_DIR "/") + name;
}

// ffmpeg's volumedetect figure (dBFS) of a decoded file.
double volumeFigure(const QString& path, const QString& key)
{
    // The null output decodes the entire file without writing anything. The figures are part of
    // ffmpeg's normal log, so this call must not lower the log level as the cutting calls further
    // down do.
    const OutsideReaders::ToolRun run = OutsideReaders::runTool(
        QStringLiteral("/usr/bin/ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), path,
         QStringLiteral("-af"), QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
         QStringLiteral("-")});
    // EXPECT is used because ASSERT cannot return from a function with a result. If nothing
    // matches, the function still returns 0, but the test has already failed.
    EXPECT_EQ(run.exitCode, 0) << run.text().toStdString();
    const QRegularExpressionMatch match =
        QRegularExpression(key + QStringLiteral(": (-?[0-9.]+|-inf) dB")).match(run.text());
    EXPECT_TRUE(match.hasMatch()) << run.text().toStdString();
    return match.captured(1) == QLatin1String("-inf") ? -1000.0 : match.captured(1).toDouble();
}

TEST(Songs, ThreeMp3FilesOfMenuLengthThatThePickersAcceptAudibleAndUnclipped)
{
    // Any additional file in the folder fails this comparison, not just a missing song.
    EXPECT_EQ(QDir(QStringLiteral(BRENNOW_SONGS_DIR)).entryList(QDir::Files), songNames());
    for (const QString& name : songNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString path = shippedSong(name);
        const QJsonObject probe = OutsideReaders::ffprobe(path);
        const QJsonObject format = probe.value(QStringLiteral("format")).toObject();
        EXPECT_EQ(format.value(QStringLiteral("format_name")).toString(), QStringLiteral("mp3"));
        EXPECT_TRUE(format.value(QStringLiteral("tags")).toObject().isEmpty()) << "no tags, no encoder name";
        const double seconds = OutsideReaders::number(format, QStringLiteral("duration"));
        EXPECT_GE(seconds, 45.0);
        EXPECT_LE(seconds, 75.0);
        const QJsonObject audio = OutsideReaders::firstStream(probe, QStringLiteral("audio"));
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("mp3"));
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);

        EXPECT_TRUE(Pelliform::HXDecoderMgr::defaultHXDecoderMgr().isRightAudio(path));

        EXPECT_GT(volumeFigure(path, QStringLiteral("mean_volume")), -30.0) << "audible";
        EXPECT_LT(volumeFigure(path, QStringLiteral("max_volume")), -0.5) << "room below full scale";
    }
}

TEST(Songs, StartAndEndInSilenceSoThatALoopDoesNotClick)
{
    for (const QString& name : songNames()) {
        SCOPED_TRACE(name.toStdString());
        // ffmpeg is not told to overwrite, and the two file names are the same for each song, so
        // the folder must not still hold the previous song's cuts.
        const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("song-ends"));
        const QString head = scratch + QStringLiteral("/head.wav");
        const QString tail = scratch + QStringLiteral("/tail.wav");
        // The first 2 ms and the last 100 ms, as a player loops them.
        ASSERT_EQ(
            OutsideReaders::runTool(QStringLiteral("/usr/bin/ffmpeg"),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                     shippedSong(name), QStringLiteral("-t"), QStringLiteral("0.002"), head})
                .exitCode,
            0);
        // The option -sseof works on the input and so has to stand before -i; it starts reading
        // 0.1 seconds before the end.
        ASSERT_EQ(
            OutsideReaders::runTool(QStringLiteral("/usr/bin/ffmpeg"),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-sseof"),
                                     QStringLiteral("-0.1"), QStringLiteral("-i"), shippedSong(name), tail})
                .exitCode,
            0);
        // The peak is measured, not the mean, since a single loud sample at the seam is enough to
        // be heard as a click.
        EXPECT_LT(volumeFigure(head, QStringLiteral("max_volume")), -40.0);
        EXPECT_LT(volumeFigure(tail, QStringLiteral("max_volume")), -50.0);
    }
}

TEST(Songs, AnotherRunWritesTheSameBytes)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("songs-again"));
    const OutsideReaders::ToolRun run =
        OutsideReaders::runTool(QStringLiteral(BRENNOW_MAKE_SONGS), {folder}, {}, 170'000);
    ASSERT_EQ(run.exitCode, 0) << run.text().toStdString();
    for (const QString& name : songNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray shipped = TestEnvironment::readFile(shippedSong(name));
        // Two unreadable files would both come back empty and compare equal, so an empty result is
        // ruled out first.
        ASSERT_FALSE(shipped.isEmpty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of two whole
        // MP3 files.
        EXPECT_TRUE(TestEnvironment::readFile(folder + QLatin1Char('/') + name) == shipped);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), songNames()) << "no partial files left";
}

} // namespace
