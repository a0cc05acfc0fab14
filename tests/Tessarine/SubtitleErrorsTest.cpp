// Subtitle files that cannot be shown: each gives an error naming the file
// and the reason, never a crash or a half-read track. Run under
// AddressSanitizer too (label sanitize): the bytes come from outside.

#include "Tessarine/SubtitleText.h"

#include "fixtures/MediaFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>

using namespace Tessarine;

// Each row builds its path with make, passes it to readSubtitleFile with the row's encoding name,
// and must get back an error that starts with that path and matches the reason pattern.
TEST(SubtitleErrors, EachNamesFileAndReason)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("subtitle-errors"));
    // Writes the file and hands back its path, so a row can create its input in one expression. It
    // uses EXPECT_TRUE because the ASSERT macros return nothing and cannot stand in a lambda that
    // returns a value.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(TestEnvironment::writeFile(path, bytes));
        return path;
    };
    // The fixed seed, set anew on each call, gives the same bytes on every run, so a failure can
    // be repeated.
    auto randomBytes = [](qsizetype size) {
        QRandomGenerator generator(41);
        // Leaving the buffer unset is fine only because the loop below overwrites every byte.
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(generator.bounded(256));
        return bytes;
    };
    // Distinct times: FFmpeg drops repeated cues.
    auto manyCues = [](int count) {
        QByteArray srt;
        // Cue i starts at second i and lasts half a second: i = 3661 gives 01:01:01,000 -->
        // 01:01:01,500. Each arg call fills both places where its marker stands, so start and end
        // share one set of numbers.
        for (int i = 0; i < count; ++i)
            srt += QStringLiteral("%1\n%2:%3:%4,000 --> %2:%3:%4,500\nx\n\n")
                       .arg(i + 1)
                       .arg(i / 3600, 2, 10, QLatin1Char('0'))
                       .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                       .toUtf8();
        return srt;
    };

    struct Row
    {
        const char* label;
        // Called only when the row's turn comes. The lambdas hold dir, write and the generators by
        // reference, so those must outlive the rows.
        std::function<QString()> make; // the path to read
        // Empty when no encoding is named.
        QString named;
        const char* reason; // a regular expression
    };
    // The two limit rows go exactly one past the constant, one byte or one event, so they fail if
    // a limit is loosened even slightly.
    const Row rows[] = {
        {"missing file", [&] { return dir + QStringLiteral("/gone.srt"); }, {}, "no such file"},
        {"folder", [&] { return dir; }, {}, "not a regular file"},
        {"pipe",
         [&] {
             // Opening a pipe for reading normally blocks until a writer appears, and none ever
             // does here, so the reader has to reject it by type or the test would hang.
             const QString path = dir + QStringLiteral("/pipe.srt");
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
             return path;
         },
         {},
         "not a regular file"},
        {"empty file", [&] { return write(QStringLiteral("empty.srt"), {}); }, {}, "empty"},
        {"over 10 MiB",
         [&] { return write(QStringLiteral("huge.srt"), QByteArray(kMaxSubtitleFileBytes + 1, 'a')); },
         {},
         "larger than 10 MiB"},
        {"garbage .srt",
         [&] { return write(QStringLiteral("garbage.srt"), randomBytes(64 * 1024)); },
         {},
         "not a subtitle file|text encoding cannot be told|bytes invalid"},
        {"plain text named .srt",
         [&] { return write(QStringLiteral("letter.srt"), "Dear reader,\nhello.\n"); },
         {},
         "not a subtitle file"},
        {"bytes invalid in Windows-1252",
         [&] {
             // Offset 36 is the 2 bytes of "1\n", the 30 of the timing line with its newline, and
             // the 4 of "bad ".
             return write(QStringLiteral("cp1252.srt"), "1\n00:00:01,000 --> 00:00:02,000\nbad \x81 byte\n");
         },
         QStringLiteral("windows-1252"), "bytes invalid in Windows-1252 \\(Western\\) at offset 36"},
        {"bytes invalid in UTF-8",
         [&] {
             // The bytes FF FE sit in the middle of the text, at offset 36, so they must not be
             // taken for a UTF-16 byte order mark.
             return write(QStringLiteral("utf8.srt"), "1\n00:00:01,000 --> 00:00:02,000\nbad \xFF\xFE\n");
         },
         QStringLiteral("UTF-8"), "bytes invalid in UTF-8 at offset 36"},
        {"byte undefined in Mac OS Thai",
         [&] { return write(QStringLiteral("thai.srt"), "1\n00:00:01,000 --> 00:00:02,000\n\xFF\n"); },
         QStringLiteral("x-mac-thai"), "bytes invalid in Mac OS Thai"},
        {"UTF-16 cut in half",
         [&] {
             // The literal is split because \xFE would otherwise swallow the digit 1 as a further
             // hex digit. The length is given because of the embedded zero: FF FE, 31 00, then 0A,
             // which is half a code unit.
             return write(QStringLiteral("cut.srt"), QByteArray("\xFF\xFE"
                                                                "1\0\n",
                                                                5));
         },
         {},
         "bytes invalid in UTF-16"},
        {"unknown encoding name",
         [&] { return write(QStringLiteral("named.srt"), "1\n00:00:01,000 --> 00:00:02,000\nx\n"); },
         QStringLiteral("x-nonsense//IGNORE"), "no converter for"},
        {"more than 100,000 events",
         [&] { return write(QStringLiteral("many.srt"), manyCues(kMaxSubtitleEvents + 1)); },
         {},
         "more than 100000 subtitles"},
        {"too-long path",
         [&] { return dir + QLatin1Char('/') + QString(5000, QLatin1Char('n')) + ".srt"; },
         {},
         "no such file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const QString path = row.make();
        const auto track = readSubtitleFile(path, row.named);
        // An ASSERT, since the error read next exists only on failure; it also ends the test
        // before later rows run.
        ASSERT_FALSE(track.ok());
        const QString message = track.error().message;
        EXPECT_TRUE(message.startsWith(path + QStringLiteral(": "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QRegularExpression(QLatin1String(row.reason)))) << message.toStdString();
    }
}

// A stream that is not there, in a file that is not there or has none.
TEST(SubtitleErrors, StreamsThatAreNotThere)
{
    MediaFixtures::VideoSpec spec;
    const QString movie = MediaFixtures::video(spec);
    ASSERT_FALSE(movie.isEmpty());
    const QString missing = TestEnvironment::homeDir() + QStringLiteral("/no-movie.mkv");
    struct Row
    {
        QString path;
        // Counted from zero, while the message counts from one: position 0 is reported as stream
        // 1, and -1 as stream 0.
        int position;
        const char* reason;
    };
    const Row rows[] = {
        {movie, 0, "there is no subtitle stream 1"},
        {movie, -1, "there is no subtitle stream 0"},
        {missing, 0, "is not a file"},
    };
    for (const Row& row : rows) {
        const auto track = readSubtitleStream(row.path, row.position);
        ASSERT_FALSE(track.ok());
        EXPECT_TRUE(track.error().message.startsWith(row.path)) << track.error().message.toStdString();
        EXPECT_TRUE(track.error().message.contains(QLatin1String(row.reason)))
            << track.error().message.toStdString();
    }
}
