/*
 * Checks update handling in layers: a manager that turns two switches and a stored schedule into
 * updater settings, an HTTPS client, and a feed updater that fetches and reads a version document.
 * The schedule tests use a fake updater, so they need no network; the fetching tests use a
 * loopback HTTPS server whose lambda picks the answer and whose request list shows what was asked
 * for. Replies, finished checks and changed settings arrive through the event loop. A test
 * therefore starts an action, runs events until a captured variable changes, and only then
 * compares.
 */
#include "LoopbackHttps.h"
#include "support/TestEnvironment.h"

#include "BrennowCode/HttpsClient.h"
#include "BrennowCode/QVComponentManager.h"
#include "BrennowCode/Updater.h"

#include "Foundation/HXUrlLabel.h"
#include "Foundation/MGMessageBox.h"
#include "Host/UserDefaults.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Stands in for a real updater: the setters store their argument and checkForUpdates only counts,
// so a test can read what the manager asked for without starting a timer or a request.
struct FakeUpdater : Updater
{
    bool automatic = false;
    qint64 interval = 0;
    int userChecks = 0;
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setUpdateCheckInterval(qint64 seconds) override { interval = seconds; }
    qint64 updateCheckInterval() const override { return interval; }
    void checkForUpdates() override { ++userChecks; }
};

// The name picks the scratch folder, so tests that pass different names do not share settings. The
// caller owns the store and keeps it alive longer than the manager or updater built on it.
std::unique_ptr<Host::UserDefaults> freshDefaults(const QString& name)
{
    return std::make_unique<Host::UserDefaults>(TestEnvironment::makeScratchDir(name) + QStringLiteral("/d.ini"));
}

// Turns the asynchronous get into a call that waits. An empty result means that no reply came
// within 20 seconds, while a refused request still gives a reply, one whose ok() is false. Callers
// therefore assert the optional first and look inside it afterwards.
std::optional<HttpsReply> fetch(const QUrl& url, int timeoutMs = HttpsClient::kDefaultTimeoutMs)
{
    HttpsClient client;
    std::optional<HttpsReply> answer;
    client.get(url, [&](const HttpsReply& reply) { answer = reply; }, timeoutMs);
    TestEnvironment::processEventsUntil([&] { return answer.has_value(); }, 20000);
    return answer;
}

} // namespace

// Each row pairs the two switches and a schedule with the settings they must lead to. Schedule 0
// gives 604800 s (7 x 86400, a week), 1 gives one day, 2 gives 2592000 s (30 days) and 3 turns
// automatic checks off. A feed that is empty or only spaces switches updates off just as a true
// "DisableUpdate" does.
TEST(UpdateSchedule, InfoPlistSwitchesAndScheduleGiveOnOffAndInterval)
{
    const QString feed = QStringLiteral("https://updates.example/feed.json");
    // An invalid QVariant plays the absent key, which must act like false and not like true.
    const QVariant missing;
    struct Case
    {
        QVariant disableUpdate;
        QString feed;
        std::optional<qint64> schedule; // unset when empty
        bool automatic;
        qint64 interval; // 0: not checked
    };
    const Case cases[] = {
        // Switched off by the Info.plist whatever the schedule says.
        {QVariant(true), feed, 0, false, 0},
        {QVariant(true), feed, 2, false, 0},
        {QVariant(false), QString(), 1, false, 0},
        {QVariant(false), QStringLiteral("  "), std::nullopt, false, 0},
        {QVariant(true), QString(), 0, false, 0},
        // On, by the schedule; a missing "DisableUpdate" leaves updates on.
        {missing, feed, std::nullopt, true, 604800},
        {missing, feed, 1, true, 86400},
        {QVariant(false), feed, std::nullopt, true, 604800},
        {QVariant(false), feed, 0, true, 604800},
        {QVariant(false), feed, 1, true, 86400},
        {QVariant(false), feed, 2, true, 2592000},
        {QVariant(false), feed, 3, false, 0},
        // Any other value: on, interval left as the first start set it.
        {QVariant(false), feed, 7, true, 604800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("DisableUpdate %1, feed '%2', schedule %3")
                         .arg(c.disableUpdate.toString(), c.feed, c.schedule ? QString::number(*c.schedule) : "unset")
                         .toStdString());
        auto defaults = freshDefaults(QStringLiteral("schedule"));
        // Stored before the manager is built, so its constructor already finds the value. Rows
        // without a schedule test the absent key, and depend on the store holding nothing from an
        // earlier row.
        if (c.schedule)
            defaults->setInteger(*c.schedule, QVComponentManager::kScheduleKey);
        // The updater and the settings are declared before the manager that uses them, so they are
        // destroyed after it.
        FakeUpdater updater;
        QVComponentManager manager(updater, *defaults, {c.disableUpdate, c.feed});
        EXPECT_EQ(updater.automatic, c.automatic);
        if (c.interval) {
            EXPECT_EQ(updater.interval, c.interval);
        }
        manager.checkForUpdates();
        // The expected count comes from the two switches alone, as the schedule is not passed in.
        // A row with schedule 3 thus expects the same count as the row with schedule 1 and equal
        // switches: "Never" stops automatic checks, not the user's own.
        EXPECT_EQ(updater.userChecks, QVComponentManager::disableCheckUpdateModule({c.disableUpdate, c.feed}) ? 0 : 1);
    }
}

// The manager must follow the stored schedule while it runs, not just read it once: 2 starts with
// 30 days, 3 switches off, 7 switches on again. The changes are awaited through the event loop,
// since they need not take effect inside setInteger.
TEST(UpdateSchedule, ChangedScheduleAppliesAtOnceAndFirstOpenFlagKeepsTheInterval)
{
    auto defaults = freshDefaults(QStringLiteral("schedule-change"));
    defaults->setInteger(2, QVComponentManager::kScheduleKey);
    FakeUpdater updater;
    QVComponentManager manager(updater, *defaults, {QVariant(false), QStringLiteral("https://u.example/f")});
    EXPECT_TRUE(updater.automatic);
    EXPECT_EQ(updater.interval, 2592000);

    // What the preferences write when they close on "Never".
    defaults->setInteger(3, QVComponentManager::kScheduleKey);
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return !updater.automatic; }));

    // After the first open, an unknown value keeps the interval last set.
    defaults->setString(QStringLiteral("true"), QVComponentManager::kFirstOpenFlagKey);
    // Set by hand to a value that differs from both 2592000 (schedule 2) and 604800 (the
    // first-start interval), so a manager that overwrites the interval here is noticed.
    updater.interval = 86400;
    defaults->setInteger(7, QVComponentManager::kScheduleKey);
    // Schedule 3 left automatic off, so its turning on again is the sign that the 7 was handled.
    // Comparing the interval earlier would prove nothing.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return updater.automatic; }));
    EXPECT_EQ(updater.interval, 86400);
}

// A redirect to an https path must be followed, while plain http fails both as the first address
// and as a redirect target.
TEST(HttpsClient, RefusesPlainHttpRedirectsToItAndUntrustedServers)
{
    LoopbackHttps server([](const LoopbackHttps::Request& request) {
        LoopbackHttps::Answer answer;
        if (request.path == QLatin1String("/to-http")) {
            answer.status = 302;
            answer.location = "http://127.0.0.1:9/x";
        } else if (request.path == QLatin1String("/to-https")) {
            answer.status = 302;
            answer.location = "/ok";
        } else {
            answer.body = "fine";
        }
        return answer;
    });

    auto ok = fetch(server.url(QStringLiteral("/to-https")));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->ok()) << ok->error.toStdString();
    EXPECT_EQ(ok->body, "fine");
    EXPECT_EQ(ok->finalUrl.path(), QStringLiteral("/ok"));

    auto plain = fetch(QUrl(QStringLiteral("http://") + server.hostAndPort() + QStringLiteral("/ok")));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->ok());
    // A status of 0 tells that no HTTP answer was accepted; an error page from a server would
    // carry its own status.
    EXPECT_EQ(plain->status, 0);

    auto redirected = fetch(server.url(QStringLiteral("/to-http")));
    ASSERT_TRUE(redirected);
    EXPECT_FALSE(redirected->ok());
    // The text matters because a failed connection to that port would also make ok() false. The
    // word "redirect" shows that the redirect itself was refused.
    EXPECT_TRUE(redirected->error.contains(QLatin1String("redirect"))) << redirected->error.toStdString();

    // Without the test CA the loopback certificate is not trusted.
    const QByteArray ca = qgetenv("BRENNOW_TEST_EXTRA_CA");
    // Cleared before fetch builds its own client, and put back before the assertions: a failing
    // ASSERT_TRUE returns from the test at once, and a restore placed after it would be skipped,
    // leaving later tests without the CA.
    qunsetenv("BRENNOW_TEST_EXTRA_CA");
    auto untrusted = fetch(server.url(QStringLiteral("/ok")));
    qputenv("BRENNOW_TEST_EXTRA_CA", ca);
    ASSERT_TRUE(untrusted);
    EXPECT_FALSE(untrusted->ok());
    EXPECT_EQ(untrusted->status, 0);
}

// The installed version is 0.1.0 throughout. Missing parts count as zero, so "0.1" is up to date,
// and "1" is newer. A page is needed only for a newer version and must then be https: "0.0.9"
// without one is up to date, "0.2.0" without one is malformed. The version has to be a JSON
// string, so the bare number 2 is refused.
TEST(UpdateCheck, VersionDocumentReadings)
{
    using O = UpdateCheck::Outcome;
    struct
    {
        QByteArray document;
        O outcome;
    } const cases[] = {
        {R"({"version": "0.2.0", "page": "https://x.example/new"})", O::Newer},
        {R"({"version": "1", "page": "https://x.example/new"})", O::Newer},
        {R"({"version": "0.1.0", "page": "https://x.example/new"})", O::UpToDate},
        {R"({"version": "0.1", "page": "https://x.example/new"})", O::UpToDate},
        {R"({"version": "0.0.9"})", O::UpToDate},
        {R"({"version": "0.2.0", "page": "http://x.example/new"})", O::Malformed},
        {R"({"version": "0.2.0"})", O::Malformed},
        {R"({"version": "0.2beta", "page": "https://x.example/new"})", O::Malformed},
        {R"({"version": 2, "page": "https://x.example/new"})", O::Malformed},
        {R"(["0.2.0"])", O::Malformed},
        {"<html>captive portal</html>", O::Malformed},
        {"", O::Malformed},
    };
    for (const auto& c : cases) {
        const UpdateCheck result = UpdateCheck::fromDocument(c.document, QStringLiteral("0.1.0"));
        EXPECT_EQ(result.outcome, c.outcome) << c.document.toStdString();
    }
    const UpdateCheck newer =
        UpdateCheck::fromDocument(R"({"version": "0.2.0", "page": "https://x.example/new"})", QStringLiteral("0.1.0"));
    EXPECT_EQ(newer.version, QStringLiteral("0.2.0"));
    EXPECT_EQ(newer.page, QUrl(QStringLiteral("https://x.example/new")));
}

// Runs the whole path from request to signal. The server's lambda holds document and silent by
// reference, so setting them before a check decides the next answer.
TEST(UpdateCheck, LoopbackFeedNewerSameMalformedAndTimedOutFetchOnlyTheDocument)
{
    using O = UpdateCheck::Outcome;
    QByteArray document;
    bool silent = false;
    LoopbackHttps server([&](const LoopbackHttps::Request&) {
        LoopbackHttps::Answer answer;
        answer.body = document;
        answer.silent = silent;
        return answer;
    });
    // The page lives on the same server as the feed, so fetching it would show up in the request
    // list counted below.
    const QString page = server.url(QStringLiteral("/download/Brennow-9.0.bin")).toString();
    struct
    {
        QByteArray document;
        bool silent;
        O outcome;
    } const cases[] = {
        {R"({"version": "9.0", "page": ")" + page.toUtf8() + "\"}", false, O::Newer},
        {R"({"version": "0.1.0", "page": ")" + page.toUtf8() + "\"}", false, O::UpToDate},
        {"{\"version\": ", false, O::Malformed},
        {"", true, O::Failed},
    };
    auto defaults = freshDefaults(QStringLiteral("feed"));
    for (const auto& c : cases) {
        document = c.document;
        silent = c.silent;
        // One server serves all the rows and its list keeps growing, so each row compares the
        // growth and not the total.
        const qsizetype before = server.requests().size();
        FeedUpdater updater(server.url(QStringLiteral("/feed.json")), QStringLiteral("0.1.0"), *defaults);
        // The silent row ends by this timeout. 500 ms lies far below the 20 s wait, whose expiry
        // would fail the test.
        updater.setTimeoutMs(500);
        std::optional<UpdateCheck> result;
        QObject::connect(&updater, &FeedUpdater::checkFinished,
                         [&](const UpdateCheck& r, bool user) {
                             result = r;
                             EXPECT_TRUE(user);
                         });
        updater.checkForUpdates();
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return result.has_value(); }, 20000));
        EXPECT_EQ(result->outcome, c.outcome) << c.document.toStdString() << " " << result->error.toStdString();
        // The document only: the page it names is never fetched.
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().last().path, QStringLiteral("/feed.json"));
        if (c.outcome == O::Newer) {
            EXPECT_EQ(result->version, QStringLiteral("9.0"));
            EXPECT_EQ(result->page.toString(), page);
        }
    }
}

TEST(UpdateCheck, AutomaticCheckRunsWhenDueAndRecordsItsTime)
{
    LoopbackHttps server([](const LoopbackHttps::Request&) {
        return LoopbackHttps::Answer{200, R"({"version": "0.1.0"})", {}, false};
    });
    auto defaults = freshDefaults(QStringLiteral("automatic"));
    FeedUpdater updater(server.url(QStringLiteral("/feed.json")), QStringLiteral("0.1.0"), *defaults);
    // Empty until the signal arrives, so "not finished yet" stays distinct from a finished check
    // that was not the user's.
    std::optional<bool> userInitiated;
    QObject::connect(&updater, &FeedUpdater::checkFinished,
                     [&](const UpdateCheck&, bool user) { userInitiated = user; });
    updater.setUpdateCheckInterval(86400);
    updater.setAutomaticallyChecksForUpdates(true); // never checked: due now
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return userInitiated.has_value(); }, 20000));
    EXPECT_FALSE(*userInitiated);
    EXPECT_GT(defaults->integerForKey(FeedUpdater::kLastCheckKey), 0);
    // The next check is due 86400 s after the last one; comparing with 86000 allows 400 s for the
    // time that has passed since.
    EXPECT_GT(updater.nextAutomaticCheck(), QDateTime::currentDateTimeUtc().addSecs(86000));
    updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(updater.nextAutomaticCheck().isValid());
}

TEST(UpdateCheck, MessageNamesTheVersionAndLinksItsPage)
{
    UpdateCheck newer;
    newer.outcome = UpdateCheck::Outcome::Newer;
    newer.version = QStringLiteral("9.0");
    newer.page = QUrl(QStringLiteral("https://brennow.example/9.0"));
    // The caller owns the returned box, so a unique_ptr takes it.
    std::unique_ptr<MGMessageBox> box(makeUpdateMessage(newer));
    EXPECT_TRUE(box->messageTextField()->text().contains(QLatin1String("9.0")));
    EXPECT_EQ(box->urlTextField()->url(), newer.page.toString());

    UpdateCheck same;
    same.outcome = UpdateCheck::Outcome::UpToDate;
    std::unique_ptr<MGMessageBox> upToDate(makeUpdateMessage(same));
    EXPECT_FALSE(upToDate->messageTextField()->text().isEmpty());
    // The box is never shown, so isVisible would be false for any label. isVisibleTo asks whether
    // the label would appear once the box does.
    EXPECT_FALSE(upToDate->urlTextField()->isVisibleTo(upToDate.get()));
}
