/*
 * Drives the campaign check, its window and the button that forces it against HTTPS servers on
 * this machine, so redirects, error statuses and certificates are real. A check follows the
 * register address to its last stop and answers yes or no through a handle; the window may come
 * later from the event loop, so the helpers run events before they look. The last shown campaign
 * lives in the user defaults, which the tests share, so forgetShownCampaigns has to come before a
 * test that expects a new one.
 */
#include "BrennowCode/AdvertisementCtrl.h"
#include "BrennowCode/MainWindowCtrl.h"

#include "LoopbackHttps.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"

#include "Host/ChildProcess.h"
#include "Host/UserDefaults.h"

#include "../support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>

using namespace TestEnvironment;

namespace {

// These tests are about the check and the window, not the page: the picture
// stands in for the web view, which would need Chromium's sandbox or a test's
// leave to go without it (CampaignPageTest shows the page).
const bool kCampaignPicturesOnly = [] {
    // The initializer of a namespace-scope constant runs before main, so the setting is in force
    // before the first test starts.
    AdvertisementWinCtrl::setWebViewModulePathForTesting(QString());
    return true;
}();

// A self-signed certificate for localhost and 127.0.0.1.
std::pair<QString, QString> makeCertificate(const QString& folder)
{
    const QString cert = folder + "/cert.pem", key = folder + "/key.pem";
    const auto run =
        Host::ChildProcess::run(QStandardPaths::findExecutable("openssl"),
                                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                 "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj",
                                 "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    EXPECT_TRUE(run && run.value().exitCode == 0);
    return {cert, key};
}

// A loopback HTTPS server answering from a table: path → raw response head.
class LoopbackServer
{
public:
    explicit LoopbackServer(const std::pair<QString, QString>& files)
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate::fromPath(files.first).value(0));
        QFile keyFile(files.second);
        keyFile.open(QIODevice::ReadOnly);
        conf.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The configuration has to be complete before the server listens, since incoming
        // connections are encrypted with it.
        m_server.setSslConfiguration(conf);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // No port is given, so the system picks a free one. The redirects contain that port, which
        // is why setRoutes is called only after construction.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    quint16 port() const { return m_server.serverPort(); }
    void setRoutes(QMap<QString, QByteArray> routes) { m_routes = std::move(routes); }

private:
    void serve(QTcpSocket* socket)
    {
        // A request can arrive in pieces; the shared buffer outlives serve() and collects them up
        // to the blank line that ends the headers.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            // The second word of "GET /campaign1?width=600 HTTP/1.1" is the address; dropping the
            // query leaves /campaign1 as the key for the table.
            const QByteArray path = buffer->split(' ').value(1);
            const QString route = QString::fromUtf8(path).section('?', 0, 0);
            const QByteArray head = m_routes.value(route, "404 Not Found");
            // The head may bring headers of its own after the status, as the redirects do with
            // Location. Content-Length counts the two bytes of "ok".
            QByteArray answer = "HTTP/1.1 " + head + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            socket->write(answer);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QSslServer m_server;
    QMap<QString, QByteArray> m_routes;
};

// Counts only a visible window, so one that was closed but still exists is taken as gone. Null
// means that no campaign is on screen.
QWidget* campaignWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "advertisementWindow" && w->isVisible())
            return w;
    return nullptr;
}

// Runs one check; the handle's answer (none when it never came).
std::optional<bool> check(const AdvertisementCtrl::Campaign& campaign, bool force)
{
    // Stays empty until the handle is called; an empty answer equals neither true nor false, so a
    // check that never answered can't pass for "no campaign".
    std::optional<bool> answer;
    AdvertisementCtrl::showAdvertise(campaign, force, [&](bool yes) { answer = yes; });
    EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }, 15000));
    QCoreApplication::processEvents(); // the window, queued behind the handle
    return answer;
}

// Clears what earlier tests stored; a remembered address and flag could otherwise keep an unforced
// check from opening the window.
void forgetShownCampaigns()
{
    Host::UserDefaults& settings = Host::UserDefaults::standardUserDefaults();
    for (const char* key : {"kLastCampaignURLKey", "ZRT10Advertisement", "kZRT10AdvertisementWidthKey",
                            "kZRT10AdvertisementHeightKey"})
        settings.removeObjectForKey(key);
}

void closeCampaignWindow()
{
    if (QWidget* window = campaignWindow())
        window->close();
    QCoreApplication::processEvents();
}

// Redirects "/reg-<name>" to "https://<host>:<port>/<name>", answers "/big" with
// a page of 3 MB, "/gone" with 404 and every other path with a small page.
LoopbackHttps::Handler campaignServer(const LoopbackHttps& server)
{
    return [&server](const LoopbackHttps::Request& request) {
        LoopbackHttps::Answer answer;
        const QString path = request.path.section('?', 0, 0);
        if (path.startsWith("/reg-")) {
            // For /reg-big~localhost the text after /reg- is big~localhost, which redirects to
            // /big on localhost. Without a tilde the host is 127.0.0.1.
            const QStringList parts = path.mid(5).split('~'); // name~host
            const QString host = parts.value(1, "127.0.0.1");
            answer.status = 302;
            answer.location = QStringLiteral("https://%1:%2/%3")
                                  .arg(host)
                                  .arg(server.url("/").port())
                                  .arg(parts.value(0))
                                  .toUtf8();
        } else if (path == "/big") {
            answer.body = QByteArray(3 * 1024 * 1024, 'x');
        } else if (path == "/gone") {
            answer.status = 404;
        } else {
            answer.body = "<html>campaign</html>";
        }
        return answer;
    };
}

} // namespace

// The steps depend on one another through the stored address, size and flag that the step before
// left behind, so their order matters.
TEST(Promotion, CampaignShowsOnceAgainWhenForcedOrChangedAndNeverWithoutOne)
{
    const auto trusted = makeCertificate(makeScratchDir("promo"));
    const auto untrusted = makeCertificate(makeScratchDir("promo-other"));
    // Only the first certificate joins the authorities of the process-wide default configuration,
    // so a server with the second one fails the handshake. This has to happen before the first
    // check connects.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(trusted.first);
    QSslConfiguration::setDefaultConfiguration(conf);

    LoopbackServer server(trusted);
    const QString base = QStringLiteral("https://localhost:%1").arg(server.port());
    const auto redirect = [](const QString& to) { return "302 Found\r\nLocation: " + to.toUtf8(); };
    server.setRoutes({
        {"/reg1", redirect(base + "/campaign1?width=600&height=400")},
        {"/reg2", redirect(base + "/campaign2")},
        {"/reg3", redirect(base + "/campaign3?width=9000&height=9000")},
        {"/none", redirect(QStringLiteral("https://127.0.0.1:%1/nothing").arg(server.port()))},
        {"/tohttp", redirect(QStringLiteral("http://localhost:%1/campaign1").arg(server.port()))},
        {"/gone", redirect(base + "/missing")},
        {"/campaign1", "200 OK"},
        {"/campaign2", "200 OK"},
        {"/campaign3", "200 OK"},
        {"/nothing", "200 OK"},
    });
    // Its /reg1 answers 200, which leaves the certificate as the reason for a check against it to
    // fail.
    LoopbackServer stranger(untrusted);
    stranger.setRoutes({{"/reg1", "200 OK"}});

    Host::UserDefaults& settings = Host::UserDefaults::standardUserDefaults();
    forgetShownCampaigns();
    const auto campaign = [&](const QString& path) {
        return AdvertisementCtrl::Campaign{base + path, "127.0.0.1"};
    };
    const auto closeWindow = closeCampaignWindow;

    // A new campaign: shown once, at the size its address gives, box unticked.
    EXPECT_EQ(check(campaign("/reg1"), false), true);
    QWidget* window = campaignWindow();
    ASSERT_NE(window, nullptr);
    // The address asks for a height of 400 and the window adds 40 to it; the width is taken as it
    // is.
    EXPECT_EQ(window->size(), QSize(600, 440));
    EXPECT_EQ(window->findChild<MGCheckButton*>("ckhNotShowAgain")->state(), 0);
    // The address at the end of the redirects is remembered, query included, not the register
    // address, and already while the window is open.
    EXPECT_EQ(settings.stringForKey("kLastCampaignURLKey"), base + "/campaign1?width=600&height=400");
    closeWindow();
    // Closing sets the flag even though the box was left unticked.
    EXPECT_EQ(settings.integerForKey("ZRT10Advertisement"), 1);

    // The same campaign after closing: nothing shows, the handle still hears YES.
    EXPECT_EQ(check(campaign("/reg1"), false), true);
    EXPECT_EQ(campaignWindow(), nullptr);

    // Forced: shown again, box ticked.
    EXPECT_EQ(check(campaign("/reg1"), true), true);
    window = campaignWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<MGCheckButton*>("ckhNotShowAgain")->state(), 1);
    closeWindow();

    // A changed address without a size: shown with the stored size, flag reset.
    EXPECT_EQ(check(campaign("/reg2"), false), true);
    window = campaignWindow();
    ASSERT_NE(window, nullptr);
    // /campaign2 names no size, so the 600 x 400 of the first campaign is used again.
    EXPECT_EQ(window->size(), QSize(600, 440));
    EXPECT_EQ(window->findChild<MGCheckButton*>("ckhNotShowAgain")->state(), 0);
    closeWindow();

    // An oversized campaign is clamped to the screen.
    EXPECT_EQ(check(campaign("/reg3"), false), true);
    window = campaignWindow();
    ASSERT_NE(window, nullptr);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    closeWindow();

    // No campaign: the no-campaign host, an http:// hop or address, an error
    // status, an untrusted certificate, no server, nothing configured.
    const QString closedPort = QStringLiteral("https://127.0.0.1:1/reg1");
    const AdvertisementCtrl::Campaign none[] = {
        campaign("/none"),
        campaign("/tohttp"),
        {QStringLiteral("http://localhost:%1/reg1").arg(server.port()), "127.0.0.1"},
        campaign("/gone"),
        {QStringLiteral("https://localhost:%1/reg1").arg(stranger.port()), "127.0.0.1"},
        {closedPort, "127.0.0.1"},
        {QString(), "127.0.0.1"},
    };
    // Taken before the failing checks, to show that none of them replaces the remembered campaign.
    const QString lastShown = settings.stringForKey("kLastCampaignURLKey");
    for (const auto& c : none) {
        SCOPED_TRACE(c.registerUrl.toStdString());
        // Forced, so a stored flag can't be the reason why no window opens.
        EXPECT_EQ(check(c, true), false);
        EXPECT_EQ(campaignWindow(), nullptr);
        closeWindow();
    }
    EXPECT_EQ(settings.stringForKey("kLastCampaignURLKey"), lastShown);
}

// The size is parsed from the address text alone. Order doesn't matter and other parameters are
// ignored: height=300&x=1&width=20 gives 20 x 300. A missing, valueless or non-numeric side counts
// as 0 without affecting the other.
TEST(Promotion, BoxSizeComesFromTheQuery)
{
    const struct
    {
        const char* address;
        QSize size;
    } cases[] = {
        {"https://a.example/p?width=600&height=400", {600, 400}},
        {"https://a.example/p?height=300&x=1&width=20", {20, 300}},
        {"https://a.example/p", {0, 0}},
        {"https://a.example/p?width=600", {600, 0}},
        {"https://a.example/p?width&height=abc", {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdvertisementCtrl::syncRequestMainBoxSize(c.address), c.size) << c.address;
}

TEST(Promotion, OnlyTheHeadersOfTheCampaignPageAreRead)
{
    LoopbackHttps server;
    server.setHandler(campaignServer(server));
    forgetShownCampaigns();
    // A page far larger than any answer the client reads in full still counts.
    EXPECT_EQ(check({server.url("/reg-big~localhost").toString(), "127.0.0.1"}, false), true);
    EXPECT_NE(campaignWindow(), nullptr);
    closeCampaignWindow();
}

TEST(Promotion, ButtonAppearsWithACampaignAndForcesTheCheck)
{
    LoopbackHttps server;
    server.setHandler(campaignServer(server));
    forgetShownCampaigns();
    // Has to be in place before the main window is made, because that window starts its first
    // check by itself.
    AdvertisementCtrl::setCampaignForTesting(
        AdvertisementCtrl::Campaign{server.url("/reg-page~localhost").toString(), "127.0.0.1", {}});

    MainWindowCtrl main;
    MGHoverButton* button = main.premiumTemplateButton();
    ASSERT_NE(button, nullptr);
    // isHidden() reads the button's own state; isVisible() would be false in any case, as the main
    // window is never shown here.
    EXPECT_TRUE(button->isHidden());
    // The first check comes by itself after the window was made.
    ASSERT_TRUE(processEventsUntil([&] { return campaignWindow() != nullptr; }, 15000));
    EXPECT_FALSE(button->isHidden());
    closeCampaignWindow();

    // Seen and closed: only the button brings it back, box ticked.
    const qsizetype asked = server.requests().size();
    button->click();
    ASSERT_TRUE(processEventsUntil([&] { return campaignWindow() != nullptr; }, 15000));
    EXPECT_GT(server.requests().size(), asked);
    EXPECT_EQ(campaignWindow()->findChild<MGCheckButton*>("ckhNotShowAgain")->state(), 1);
    closeCampaignWindow();
    // The campaign is static state and would otherwise reach later tests with the address of a
    // server that is gone.
    AdvertisementCtrl::setCampaignForTesting(std::nullopt);
}

// Each address is asked twice, with the error form and then the plain one; the server's request
// count tells whether the second answer came from memory.
TEST(Promotion, SwitchAnswersAreKeptForTheRunFailuresAreNot)
{
    LoopbackHttps server;
    server.setHandler(campaignServer(server));
    const auto ask = [](const QString& address) {
        std::optional<std::pair<bool, QString>> answer;
        AdvertisementCtrl::nqpSwitchWithURL(address, [&](bool on, const QString& error) {
            answer = {on, error};
        });
        EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }, 15000));
        // A timeout gives an error text that no row expects, so it can't be mistaken for a plain
        // "off".
        return answer.value_or(std::pair{false, QString("no answer")});
    };
    const auto askPlain = [](const QString& address) {
        std::optional<bool> answer;
        AdvertisementCtrl::nqpSwitchWithURL(address, [&](bool on) { answer = on; });
        EXPECT_TRUE(processEventsUntil([&] { return answer.has_value(); }, 15000));
        return answer.value_or(false);
    };
    const QString failed = QStringLiteral("Invalid url or network error");
    const struct
    {
        const char* name;
        // Written LocalHost in the first row to show that letter case doesn't matter in the
        // comparison.
        QString switchHost;
        QString address;
        bool on;
        QString error;
        // Differs from "on" when the request fails: the error form then reports false with a text,
        // the plain form true. An empty address or switch host is not a failure and gives false in
        // both.
        bool plain;   // the form without error
        // A followed redirect costs two requests, the first address and its target; /gone costs
        // one, and plain http is turned down before anything is sent.
        int requests; // made by the first ask; the second asks again only when not kept
        bool kept;
    } cases[] = {
        {"ends on the switch host",
         "LocalHost",
         server.url("/reg-a~localhost").toString(),
         true,
         {},
         true,
         2,
         true},
        {"ends elsewhere", "localhost", server.url("/reg-b~127.0.0.1").toString(), false, {}, false, 2, true},
        {"error status", "localhost", server.url("/gone").toString(), false, failed, true, 1, false},
        {"plain http", "localhost", QStringLiteral("http://%1/x").arg(server.hostAndPort()), false, failed,
         true, 0, false},
        {"empty address", "localhost", {}, false, {}, false, 0, false},
        {"switch off", {}, server.url("/reg-c~localhost").toString(), false, {}, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdvertisementCtrl::setCampaignForTesting(AdvertisementCtrl::Campaign{{}, {}, c.switchHost});
        const qsizetype before = server.requests().size();
        EXPECT_EQ(ask(c.address), std::pair(c.on, c.error));
        EXPECT_EQ(server.requests().size() - before, c.requests);
        EXPECT_EQ(askPlain(c.address), c.plain);
        // For /reg-a the total is still 2 after both asks; for /gone it grows from 1 to 2, because
        // the failure was not kept.
        EXPECT_EQ(server.requests().size() - before, c.kept ? c.requests : 2 * c.requests);
    }
    AdvertisementCtrl::setCampaignForTesting(std::nullopt);
}

// The end of the path decides, in any letter case. Query and fragment don't count, so
// Tool.PKG?from=page is an installer and get?file=x.pkg is not; a trailing slash or a further
// extension also rules it out.
TEST(Promotion, InstallersAreKnownByTheExtensionOfTheirPath)
{
    const struct
    {
        const char* address;
        bool installer;
    } cases[] = {
        {"https://a.example/Setup.dmg", true},
        {"https://a.example/files/Tool.PKG?from=page", true},
        {"https://a.example/x.DmG#top", true},
        {"https://a.example/dmg", false},
        {"https://a.example/x.dmg.html", false},
        {"https://a.example/get?file=x.pkg", false},
        {"https://a.example/x.pkg/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdvertisementWinCtrl::isInstallerAddress(QUrl(c.address)), c.installer) << c.address;
}
