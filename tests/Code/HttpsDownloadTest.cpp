/*
 * Runs HttpsClient downloads against a loopback HTTPS server and checks the answer, the progress
 * reports and the files left on disk. runDownload starts each download, turns the event loop until
 * the answer arrives and hands back a DownloadRun filled by the client's callbacks. The tests
 * cover complete downloads, failures after a request was made, and URLs refused before one. They
 * look into one download folder, so a finished file has to be removed before the next check of
 * that folder.
 */
#include "LoopbackHttps.h"

#include "BrennowCode/HttpsClient.h"

#include "Host/TemporaryFolders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <optional>

namespace {

QStringList downloadFiles();

// What the callbacks of one download reported. The answer stays empty until done runs, so callers
// assert it before reading anything from it.
struct DownloadRun
{
    std::optional<HttpsDownload> answer;
    // Pairs of bytes received and bytes expected; expected is -1 while the length is unknown.
    QList<std::pair<qint64, qint64>> progress;
    QStringList filesAtEnd; // of the download folder, when done ran
};

DownloadRun runDownload(HttpsClient& client, const QUrl& url, const HttpsDownloadLimits& limits = {},
                        const std::function<void(const DownloadRun&)>& onProgress = {})
{
    DownloadRun run;
    client.download(
        url,
        [&run](const HttpsDownload& answer) {
            run.answer = answer;
            // Listed inside the callback, so a partial file that is cleaned up only after done
            // shows up here.
            run.filesAtEnd = downloadFiles();
        },
        [&run, &onProgress](qint64 received, qint64 expected) {
            // Appended before the hook runs, because the hook reads the newest entry with
            // progress.last().
            run.progress.append({received, expected});
            if (onProgress)
                onProgress(run);
        },
        limits);
    // Even a refusal that needs no network has to be delivered through the event loop, not from
    // within download().
    EXPECT_FALSE(run.answer) << "never inside the call";
    TestEnvironment::processEventsUntil([&run] { return run.answer.has_value(); }, 20000);
    return run;
}

// Every file of the run's download folder.
QStringList downloadFiles()
{
    // Hidden files count too, so a leftover cannot escape by its name; a folder that does not
    // exist gives an empty list.
    return QDir(Host::TemporaryFolders::runFolder().valueOr(QString()) + QStringLiteral("/downloads"))
        .entryList(QDir::Files | QDir::Hidden);
}

QByteArray patternBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    // i * 31 alone repeats every 256 bytes; adding i / 977 shifts the pattern, so a lost or
    // doubled block changes the content. Byte 0 is 0 and byte 256 is 0 again, but byte 1024 is 1.
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char((i * 31 + i / 977) & 0xff);
    return body;
}

TEST(HttpsDownload, StreamsTheWholeBodyIntoAFileWithProgressFromZeroToAll)
{
    const QByteArray body = patternBody(3 * 1024 * 1024 + 17);
    LoopbackHttps server([&body](const LoopbackHttps::Request& request) {
        LoopbackHttps::Answer answer;
        if (request.path == QLatin1String("/moved")) {
            answer.status = 302;
            answer.location = "/archive.zip";
        } else {
            // The redirect target and the unsized path serve the same bytes, so one comparison
            // fits all cases.
            answer.body = body;
            answer.withoutLength = request.path == QLatin1String("/unsized.zip");
        }
        return answer;
    });
    const struct
    {
        const char* name;
        const char* path;
        qint64 announced;
    } cases[] = {
        {"announced length", "/archive.zip", body.size()},
        {"no length", "/unsized.zip", -1},
        {"after a redirect", "/moved", body.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsClient client;
        const DownloadRun run = runDownload(client, server.url(QString::fromLatin1(c.path)));
        ASSERT_TRUE(run.answer);
        ASSERT_TRUE(run.answer->ok()) << run.answer->error.toStdString();
        EXPECT_EQ(run.answer->status, 200);
        EXPECT_EQ(run.answer->sizeBytes, body.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 3 MB.
        EXPECT_TRUE(TestEnvironment::readFile(run.answer->filePath) == body);
        EXPECT_FALSE(run.answer->filePath.endsWith(QLatin1String(".part")));
        EXPECT_TRUE(run.answer->filePath.startsWith(*Host::TemporaryFolders::runFolder()));

        ASSERT_GE(run.progress.size(), 2);
        EXPECT_EQ(run.progress.first(), std::make_pair(qint64(0), c.announced));
        // The last report carries the real size as the total even where the first one said -1.
        EXPECT_EQ(run.progress.last(), std::make_pair(qint64(body.size()), qint64(body.size())));
        for (qsizetype i = 1; i < run.progress.size(); ++i)
            EXPECT_GE(run.progress[i].first, run.progress[i - 1].first);

        EXPECT_EQ(run.filesAtEnd, QStringList{QFileInfo(run.answer->filePath).fileName()}) << "no .part left";
        // The next case expects its own file to be the only one in the folder.
        QFile::remove(run.answer->filePath);
    }
}

TEST(HttpsDownload, FailuresReportWhyAndLeaveNoFile)
{
    LoopbackHttps server([](const LoopbackHttps::Request& request) {
        LoopbackHttps::Answer answer;
        answer.body = patternBody(64 * 1024);
        if (request.path == QLatin1String("/missing"))
            answer.status = 404;
        else if (request.path == QLatin1String("/broken"))
            answer.status = 500;
        else if (request.path == QLatin1String("/stalls"))
            answer.stallAfterBytes = 1000;
        else if (request.path == QLatin1String("/silent"))
            answer.silent = true;
        else if (request.path == QLatin1String("/unsized"))
            answer.withoutLength = true;
        else if (request.path == QLatin1String("/to-http")) {
            answer.status = 302;
            answer.location = "http://127.0.0.1:9/archive.zip";
        }
        return answer;
    });
    HttpsDownloadLimits shortStall;
    shortStall.stallMs = 1500;
    // The cap of 16384 bytes is a quarter of the 65536-byte body. With a length the error reads
    // "more than", without one "larger than", which tells the two checks apart.
    HttpsDownloadLimits smallCap;
    smallCap.maxBytes = 16 * 1024;
    const struct
    {
        const char* name;
        const char* path;
        HttpsDownloadLimits limits;
        const char* why;
        // The last HTTP status received, kept although the download failed; 0 when no answer came.
        int status;
        bool cancelAfterData = false;
    } cases[] = {
        {"not found", "/missing", {}, "HTTP status 404", 404},
        {"server error", "/broken", {}, "HTTP status 500", 500},
        {"stalled after some data", "/stalls", shortStall, "stalled", 200},
        {"no answer at all", "/silent", shortStall, "stalled", 0},
        {"announced over the cap", "/whole", smallCap, "more than 16384", 200},
        {"streamed over the cap", "/unsized", smallCap, "larger than 16384", 200},
        {"redirect to plain http", "/to-http", {}, "refused redirect", 302},
        {"cancelled", "/stalls", {}, "cancelled", 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsClient client;
        QElapsedTimer clock;
        clock.start();
        const DownloadRun run = runDownload(client, server.url(QString::fromLatin1(c.path)), c.limits,
                                            [&](const DownloadRun& sofar) {
                                                // The report of 0 bytes does not cancel. The case
                                                // uses the stalling path, so the transfer is still
                                                // open after its first 1000 bytes when the cancel
                                                // comes from inside the progress callback.
                                                if (c.cancelAfterData && sofar.progress.last().first > 0)
                                                    client.cancelDownloads();
                                            });
        ASSERT_TRUE(run.answer);
        EXPECT_FALSE(run.answer->ok());
        EXPECT_TRUE(run.answer->error.contains(QLatin1String(c.why))) << run.answer->error.toStdString();
        EXPECT_EQ(run.answer->status, c.status);
        EXPECT_TRUE(run.answer->filePath.isEmpty());
        // Lies between the 1500 ms stall limit and the 20000 that runDownload waits.
        EXPECT_LT(clock.elapsed(), 10000) << "cut by the limit, not by a general time-out";
        for (const auto& [received, expected] : run.progress)
            EXPECT_LE(received, 16 * 1024 + 64 * 1024);
        EXPECT_TRUE(run.filesAtEnd.isEmpty()) << run.filesAtEnd.join(u' ').toStdString();
    }
}

TEST(HttpsDownload, PlainHttpIsRefusedWithoutARequest)
{
    LoopbackHttps server;
    HttpsClient client;
    // Two wrong schemes, and an https URL without a host.
    for (const QUrl& url :
         {QUrl(QStringLiteral("http://") + server.hostAndPort() + QStringLiteral("/archive.zip")),
          QUrl(QStringLiteral("ftp://") + server.hostAndPort() + QStringLiteral("/archive.zip")),
          QUrl(QStringLiteral("https:///archive.zip"))}) {
        SCOPED_TRACE(url.toString().toStdString());
        const DownloadRun run = runDownload(client, url);
        ASSERT_TRUE(run.answer);
        EXPECT_FALSE(run.answer->ok());
        EXPECT_TRUE(run.answer->error.contains(QLatin1String("refused"))) << run.answer->error.toStdString();
        // Not even the opening report of 0 bytes is made.
        EXPECT_TRUE(run.progress.isEmpty());
    }
    // The condition is never true, so this turns the event loop for the whole time and gives a
    // stray request the chance to reach the server before the count is checked.
    TestEnvironment::processEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(downloadFiles().isEmpty());
}

} // namespace
