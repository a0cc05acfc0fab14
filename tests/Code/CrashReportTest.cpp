/*
 * Follows a crash report through its life: a child process crashes and leaves a report in a
 * scratch logs folder, then a CrashReportClient in this process sends it to a loopback HTTPS
 * server or keeps it. The fixture gives each test a folder, a defaults file and a server of its
 * own, and config() ties them into one client configuration. runRound() drives the asynchronous
 * client until it signals how many reports it sent and kept. The tests compare that pair with the
 * requests the server recorded and with the .crash files left on disk.
 */
#include "LoopbackHttps.h"
#include "support/TestEnvironment.h"

#include "BrennowCode/CrashReportClient.h"
#include "BrennowCode/GaCollectManager.h"

#include "Host/Bundle.h"
#include "Host/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <optional>
#include <sys/stat.h>

namespace {

class CrashReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = TestEnvironment::makeScratchDir(
            QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Where the program's logs folder lies for a child whose state home is root/state.
        logs = root + QStringLiteral("/state/") + Host::Bundle::mainBundle().brandName() +
               QStringLiteral("/Logs");
        crashes = logs + QStringLiteral("/Crashes");
        defaults = std::make_unique<Host::UserDefaults>(root + QStringLiteral("/defaults.ini"));
    }

    // Consent reaches the client through the defaults, not as a field of its own, so it is stored
    // before the client exists. The clients of one test share that store: a second call changes
    // the value for the first client too.
    CrashReportClient::Config config(const QUrl& url, bool consent)
    {
        defaults->setBool(consent, GaCollectManager::kConsentKey);
        return {url,
                crashes,
                {logs + QStringLiteral("/Brennow.txt"), logs + QStringLiteral("/Quillon/Brennow.txt")},
                defaults.get()};
    }

    // One round of the client: (sent, kept), or nothing when it never ended.
    static std::optional<std::pair<int, int>> runRound(CrashReportClient& client)
    {
        // Stays empty when the wait times out. An empty optional equals no pair, so the caller's
        // EXPECT_EQ fails instead of hanging.
        std::optional<std::pair<int, int>> result;
        // Connected before the round starts, so that a finish signalled from inside
        // handlePendingReports() is caught as well.
        const QMetaObject::Connection connection =
            QObject::connect(&client, &CrashReportClient::finished, &client,
                             [&result](int sent, int kept) { result = std::make_pair(sent, kept); });
        client.handlePendingReports();
        TestEnvironment::processEventsUntil([&] { return result.has_value(); }, 30000);
        // The lambda writes to a local of this call. Left connected, it would write to a dead
        // variable when the same client runs its next round.
        QObject::disconnect(connection);
        return result;
    }

    // Sorted by name, so a test can compare the list directly; a folder that does not exist gives
    // an empty list.
    QStringList reportNames() const
    {
        return QDir(crashes).entryList({QStringLiteral("*.crash")}, QDir::Files, QDir::Name);
    }

    // count reports, the first the oldest.
    void makeReports(int count)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on and fails at its
        // counts.
        ASSERT_TRUE(QDir().mkpath(crashes));
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        // The lowest number gets the latest time. With a count of 12, r00 is stamped 12 minutes
        // after start and r11 one minute after it. Starting a day back keeps the stamps in the
        // past.
        for (int i = 0; i < count; ++i) {
            const QString path = crashes + QStringLiteral("/r%1.crash").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(
                TestEnvironment::writeFile(path, "Signal: 11 (SIGSEGV)\nreport " + QByteArray::number(i)));
            // The time is set on a file that is already written, because writing it afterwards
            // would move the stamp to now.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Newest by time of the crash, whatever the names say.
            ASSERT_TRUE(file.setFileTime(start.addSecs(60 * (count - i)), QFileDevice::FileModificationTime));
        }
    }

    QString root;
    QString logs;
    QString crashes;
    // Config takes the bare pointer, so this must outlive the clients. They are locals of the test
    // bodies and end before the fixture does.
    std::unique_ptr<Host::UserDefaults> defaults;
    LoopbackHttps server;
};

mode_t permissionsOf(const QString& path)
{
    struct stat info = {};
    // The mask drops the file type bits. A failed stat gives a value that no masked mode can
    // equal, so a missing file fails the comparison.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

} // namespace

TEST_F(CrashReports, ASegfaultLeavesOnePrivateReportThatTheNextStartSendsWithBothLogs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Moves the child's logs below root, to the very folder that SetUp() computed as logs.
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crash-report-driver"),
                {QStringLiteral("segv")});
    ASSERT_TRUE(child.waitForFinished(30000));
    // The child must really die of the signal: a handler that wrote its report and then exited
    // normally would fail here. For a crashed child Qt on Unix gives the signal number as the exit
    // code.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), SIGSEGV);

    const QStringList names = reportNames();
    ASSERT_EQ(names.size(), 1);
    const QString report = crashes + QLatin1Char('/') + names.first();
    EXPECT_EQ(permissionsOf(report), mode_t(0600));
    EXPECT_EQ(permissionsOf(crashes), mode_t(0700));
    const QString text = QString::fromUtf8(TestEnvironment::readFile(report));
    const Host::Bundle& bundle = Host::Bundle::mainBundle();
    EXPECT_TRUE(text.contains(QStringLiteral("Signal: 11 (SIGSEGV)"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Application: ") + bundle.bundleName())) << qPrintable(text);
    EXPECT_TRUE(
        text.contains(QStringLiteral("Version: ") + bundle.infoString(QStringLiteral("CFBundleVersion"))));
    // The bracket and the plus sign are the form in which glibc prints a resolved symbol with its
    // offset, so a bare address does not match.
    EXPECT_TRUE(text.contains(QStringLiteral("(crashReportDriverFault+"))) << qPrintable(text);
    const QByteArray log = TestEnvironment::readFile(logs + QStringLiteral("/Brennow.txt"));
    EXPECT_TRUE(log.contains("will quit after a system exception: signal 11 (SIGSEGV)")) << log.constData();

    // The next start, with a database and consent.
    ASSERT_TRUE(QDir().mkpath(logs + QStringLiteral("/Quillon")));
    ASSERT_TRUE(TestEnvironment::writeFile(logs + QStringLiteral("/Quillon/Brennow.txt"),
                                           "a line before the log opened\n"));
    CrashReportClient client(config(server.url(QStringLiteral("/crashes")), true));
    EXPECT_EQ(runRound(client), std::make_pair(1, 0));
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttps::Request& sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, QStringLiteral("/crashes"));
    EXPECT_TRUE(sent.body.contains("name=\"report\"; filename=\"" + names.first().toUtf8() + '"'));
    EXPECT_TRUE(sent.body.contains("crashReportDriverFault"));
    // Both logs have the same file name, so the count shows that two were attached. The two checks
    // after it tell them apart by a line that each one holds.
    EXPECT_EQ(sent.body.count("name=\"attachment\"; filename=\"Brennow.txt\""), 2);
    EXPECT_TRUE(sent.body.contains("will quit after a system exception"));
    EXPECT_TRUE(sent.body.contains("a line before the log opened"));
    EXPECT_TRUE(reportNames().isEmpty());
}

// Reports hold the paths of the user's files: they leave only for an https
// database the program names, with the user's consent.
TEST_F(CrashReports, WithoutAddressOrConsentNothingIsSentAndTheNewestTenStay)
{
    struct Case
    {
        const char* label;
        QUrl url;
        bool consent;
    };
    // Each case lacks just one of the conditions for sending, so each condition is seen to block
    // on its own.
    const Case cases[] = {
        {"no address", QUrl(), true},
        {"no consent", server.url(QStringLiteral("/crashes")), false},
        {"plain http", QUrl(QStringLiteral("http://") + server.hostAndPort() + QStringLiteral("/crashes")),
         true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        // The case before leaves ten reports behind; without this the next one would not start
        // from twelve.
        QDir(crashes).removeRecursively();
        makeReports(12);
        CrashReportClient client(config(item.url, item.consent));
        // Of twelve reports the two oldest by time, r10 and r11, are removed even though nothing
        // may be sent.
        EXPECT_EQ(runRound(client), std::make_pair(0, 10));
        EXPECT_TRUE(server.requests().isEmpty());
        QStringList newest;
        for (int i = 0; i < 10; ++i)
            newest << QStringLiteral("r%1.crash").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(reportNames(), newest);
    }
}

TEST_F(CrashReports, AFailedSendStopsTheRoundAndKeepsEveryReport)
{
    makeReports(3);
    // The handler refers to this variable, so the second round gets another answer without a new
    // handler.
    int status = 500;
    server.setHandler([&status](const LoopbackHttps::Request&) {
        return LoopbackHttps::Answer{status, {}, {}, false};
    });
    CrashReportClient client(config(server.url(QStringLiteral("/crashes")), true));
    EXPECT_EQ(runRound(client), std::make_pair(0, 3));
    // Three reports wait but one request arrives: the first refusal ends the round.
    EXPECT_EQ(server.requests().size(), 1);

    status = 200;
    EXPECT_EQ(runRound(client), std::make_pair(3, 0));
    // The requests add up over both rounds, one and then three, so index 1 is the first of the
    // second round. Report 2 has the earliest time, one minute after start against three for
    // report 0.
    ASSERT_EQ(server.requests().size(), 4);
    // Oldest first.
    EXPECT_TRUE(server.requests().at(1).body.contains("report 2"));
    EXPECT_TRUE(reportNames().isEmpty());
}
