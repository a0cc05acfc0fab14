#include "Foundation/CommonFunUI.h"
#include "Foundation/HXCommon.h"
#include "Foundation/SystemEvents.h"

#include "StandInBus.h"

#include "Quillon/OY_Logger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// Both services are expected to receive exactly this text as the reason.
const QString kReason = QStringLiteral("Player is in playback.");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

// Catches what QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Found by its name through setUrlHandler, so the name and the QUrl parameter have to stay as
    // they are.
    void open(const QUrl& url) { urls.append(url); }
};

// Reads the whole log file anew on each call, so it includes what was written just before.
QString logText()
{
    return QString::fromUtf8(TestEnvironment::readFile(Quillon::logPath()));
}

class DesktopTest : public StandInBusTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and taken down last, so the handlers are in place only
        // while it is ready.
        StandInBusTest::SetUp();
        // Refused schemes are caught as well: if one were opened by mistake, the test would see it
        // and the desktop would not. The list has to match the one in TearDown, or a handler would
        // outlive the catcher.
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp", "data", "smb"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_catcher, "open");
    }

    void TearDown() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp", "data", "smb"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        StandInBusTest::TearDown();
    }

    // Answers Inhibit with the cookie 42 and other methods, such as UnInhibit, with an empty
    // reply. The tests then look for 42 in the release call.
    StandIn* serveScreenSaver()
    {
        return serve(sessionBus(), kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
                     [](const QDBusMessage& call) {
                         return call.member() == QLatin1String("Inhibit")
                                    ? call.createReply(QVariant::fromValue(uint(42)))
                                    : call.createReply();
                     });
    }

    // Without an argument each call succeeds; with an error name each call is answered by that
    // error.
    StandIn* serveFileManager(const QString& error = {})
    {
        return serve(sessionBus(), kFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                     [error](const QDBusMessage& call) {
                         return error.isEmpty() ? call.createReply()
                                                : call.createErrorReply(error, QStringLiteral("failed"));
                     });
    }

    // A member of the fixture, so it lives through the whole test and starts empty in each.
    UrlCatcher m_catcher;
};

// ---- power save --------------------------------------------------------------

TEST_F(DesktopTest, DisablingPowerSaveTwiceTakesOneInhibitAndEnablingReleasesIt)
{
    StandIn* screenSaver = serveScreenSaver();
    StandIn* login = serveLogin();
    HXCommon common;

    // The second call must notice that an inhibit is already held. Another request would bring a
    // second cookie, while one release gives back just one.
    common.enablePowerSave(false);
    common.enablePowerSave(false);
    ASSERT_EQ(screenSaver->members(), QStringList{QStringLiteral("Inhibit")});
    ASSERT_EQ(login->members(), QStringList{QStringLiteral("Inhibit")});
    const QVariantList screenSaverArgs = screenSaver->calls().constFirst().arguments;
    ASSERT_EQ(screenSaverArgs.size(), 2);
    EXPECT_EQ(screenSaverArgs[0].toString(), QStringLiteral("Orvantic Brennow"));
    EXPECT_EQ(screenSaverArgs[1].toString(), kReason);
    // The login manager's Inhibit takes what to block, who asks, why, and the mode. "idle:sleep"
    // covers both idling and suspending, and "block" prevents them instead of merely delaying
    // them.
    EXPECT_EQ(login->calls().constFirst().arguments,
              (QVariantList{QStringLiteral("idle:sleep"), QStringLiteral("Orvantic Brennow"), kReason,
                            QStringLiteral("block")}));
    EXPECT_FALSE(inhibitPipeClosed()) << "the login manager's inhibit ends while the descriptor is open";

    common.enablePowerSave(true);
    // The two locks end in different ways. The screen saver needs an UnInhibit with the cookie
    // from its reply, while the login manager's lock ends when the descriptor is closed and needs
    // no call.
    ASSERT_EQ(screenSaver->members(), (QStringList{QStringLiteral("Inhibit"), QStringLiteral("UnInhibit")}));
    EXPECT_EQ(screenSaver->calls().constLast().arguments, QVariantList{QVariant::fromValue(uint(42))});
    // The other end of the pipe may notice the closing a little later, hence the wait.
    EXPECT_TRUE(TestEnvironment::waitUntil([this] { return inhibitPipeClosed(); }));

    common.enablePowerSave(true); // nothing held any more
    // The counts include the earlier calls: two for the screen saver, Inhibit and UnInhibit, and
    // one for the login manager. Releasing again must add none.
    EXPECT_EQ(screenSaver->calls().size(), 2);
    EXPECT_EQ(login->calls().size(), 1);

    common.enablePowerSave(false); // and a new one can be taken
    EXPECT_EQ(login->calls().size(), 2);
}

TEST_F(DesktopTest, EnablingPowerSaveWithoutAnInhibitDoesNothing)
{
    StandIn* screenSaver = serveScreenSaver();
    StandIn* login = serveLogin();
    HXCommon common;
    // Without a cookie or descriptor there is nothing to give back, so neither service may be
    // called.
    common.enablePowerSave(true);
    EXPECT_TRUE(screenSaver->calls().isEmpty());
    EXPECT_TRUE(login->calls().isEmpty());
}

TEST_F(DesktopTest, TheInhibitEndsWithItsHolder)
{
    StandIn* screenSaver = serveScreenSaver();
    serveLogin();
    {
        // The inner scope destroys the holder while its inhibit is in force. Its destructor has to
        // do the same release as enablePowerSave(true).
        HXCommon common;
        common.enablePowerSave(false);
    }
    EXPECT_EQ(screenSaver->members(), (QStringList{QStringLiteral("Inhibit"), QStringLiteral("UnInhibit")}));
    EXPECT_TRUE(TestEnvironment::waitUntil([this] { return inhibitPipeClosed(); }));
}

TEST_F(DesktopTest, WithoutAScreenSaverTheLoginManagerAloneIsAsked)
{
    // The screen saver's name is not on the bus here. The two requests don't depend on each other,
    // so the login manager's lock is still taken and released.
    StandIn* login = serveLogin();
    HXCommon common;
    common.enablePowerSave(false);
    EXPECT_EQ(login->members(), QStringList{QStringLiteral("Inhibit")});
    common.enablePowerSave(true);
    EXPECT_TRUE(TestEnvironment::waitUntil([this] { return inhibitPipeClosed(); }));
}

TEST_F(DesktopTest, WithNeitherServiceTheFailureIsLoggedAndNothingIsHeld)
{
    // Nothing should be sent to it. It shows that the requests go to the named services and not to
    // whatever happens to be on the bus.
    StandIn* fileManager = serveFileManager(); // an unrelated service on the bus
    HXCommon common;
    common.enablePowerSave(false);
    EXPECT_TRUE(logText().contains(QStringLiteral("Can't disable powersave")));
    // After a failed request nothing is held, so enabling again has to pass quietly.
    common.enablePowerSave(true);
    EXPECT_TRUE(fileManager->calls().isEmpty());
}

// ---- shutting down -----------------------------------------------------------

TEST_F(DesktopTest, ShutDownAsksTheLoginManagerOnceInteractively)
{
    StandIn* login = serveLogin();
    EXPECT_EQ(SendAppleEventToSystemProcess(kAEShutDown), 0);
    ASSERT_EQ(login->members(), QStringList{QStringLiteral("PowerOff")});
    // The argument of PowerOff is the interactive flag: true lets the login manager have the user
    // asked for permission where that is needed.
    EXPECT_EQ(login->calls().constFirst().arguments, QVariantList{true});
}

TEST_F(DesktopTest, ShutDownFailuresGiveAStatus)
{
    // Not allowed: the login manager answers with an error.
    StandIn* login = serveLogin(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    // The request arrived, as the recorded call shows, but was answered with an error. That status
    // differs from the one for a service that isn't there.
    EXPECT_EQ(SendAppleEventToSystemProcess(kAEShutDown), kSystemEventRefused);
    EXPECT_EQ(login->calls().size(), 1);
    // Takes the login manager off the bus, so that the next request finds nobody to answer.
    withdrawStandIns();

    // No login manager on the bus.
    EXPECT_EQ(SendAppleEventToSystemProcess(kAEShutDown), kSystemEventUnreachable);

    // Only shutting down is known; restart ('rrst') and others are not sent.
    StandIn* quiet = serveLogin();
    EXPECT_EQ(SendAppleEventToSystemProcess(0x72727374), kSystemEventNotHandled);
    EXPECT_EQ(SendAppleEventToSystemProcess(0), kSystemEventNotHandled);
    // Unknown codes are turned down before the bus is used, even though a login manager is ready
    // to answer.
    EXPECT_TRUE(quiet->calls().isEmpty());
}

// ---- the file manager ----------------------------------------------------------

TEST_F(DesktopTest, RevealSendsEncodedFileUris)
{
    StandIn* fileManager = serveFileManager();
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("with space"));
    const QString file = folder + QStringLiteral("/été 1.mov");
    // The scratch folder lies below the test's home: plain ASCII without blanks.
    const QString encodedFolder = QStringLiteral("file://") + QString(folder).replace(' ', "%20");

    ASSERT_TRUE(CommonFunUI::showFileInFinder(file));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return fileManager->calls().size() == 1; }));
    Call call = fileManager->calls().constLast();
    EXPECT_EQ(call.member, QStringLiteral("ShowItems"));
    EXPECT_EQ(
        call.arguments,
        (QVariantList{QStringList{encodedFolder + QStringLiteral("/%C3%A9t%C3%A9%201.mov")}, QString()}));

    // Left as it is, the "#" would begin a fragment and cut the path short; it has to be sent as
    // %23.
    const QUrl other = QUrl::fromLocalFile(folder + QStringLiteral("/b#2.mov"));
    // Several files go out in a single call and in their order, with the web address in the middle
    // left out.
    ASSERT_TRUE(CommonFunUI::showFileInFinders(
        {QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://example.com/x.mov")), other}));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return fileManager->calls().size() == 2; }));
    call = fileManager->calls().constLast();
    EXPECT_EQ(call.member, QStringLiteral("ShowItems"));
    EXPECT_EQ(call.arguments.constFirst().toStringList(),
              (QStringList{encodedFolder + QStringLiteral("/%C3%A9t%C3%A9%201.mov"),
                           encodedFolder + QStringLiteral("/b%232.mov")}))
        << "only local files go to the file manager";

    ASSERT_TRUE(CommonFunUI::showDirectoryInFinder(folder));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return fileManager->calls().size() == 3; }));
    call = fileManager->calls().constLast();
    // A folder itself is shown with ShowFolders; ShowItems would select it in its parent instead.
    EXPECT_EQ(call.member, QStringLiteral("ShowFolders"));
    EXPECT_EQ(call.arguments.constFirst().toStringList(), QStringList{encodedFolder});

    for (const QString& file : call.arguments.constFirst().toStringList())
        EXPECT_EQ(QUrl(file).toLocalFile(), folder) << "the URI reads back as the path";
    // With a working file manager the fallback through QDesktopServices must not run as well.
    EXPECT_TRUE(m_catcher.urls.isEmpty());
}

TEST_F(DesktopTest, RevealOpensTheFolderWithoutAFileManager)
{
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("fallback"));
    // The file is never created, so the fallback goes by the path alone: it opens the folder that
    // holds the file. The same folder is opened again for the directory call, hence two equal
    // addresses.
    EXPECT_TRUE(CommonFunUI::showFileInFinder(folder + QStringLiteral("/a.mov")));
    EXPECT_TRUE(CommonFunUI::showDirectoryInFinder(folder));
    EXPECT_EQ(m_catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder)}));

    // Nothing to show.
    EXPECT_FALSE(CommonFunUI::showFileInFinder(QString()));
    EXPECT_FALSE(CommonFunUI::showDirectoryInFinder(QString()));
    // A list without a local file counts as nothing to show and is not passed to the browser.
    EXPECT_FALSE(CommonFunUI::showFileInFinders({QUrl(QStringLiteral("https://example.com/a.mov"))}));
    EXPECT_EQ(m_catcher.urls.size(), 2);
}

TEST_F(DesktopTest, RevealFallsBackWhenTheFileManagerFails)
{
    StandIn* fileManager = serveFileManager(QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    const QString folder = TestEnvironment::makeScratchDir(QStringLiteral("failing"));
    EXPECT_TRUE(CommonFunUI::showFileInFinder(folder + QStringLiteral("/a.mov")));
    // The error reply can arrive after the call has already returned true. The fallback is then
    // started from the event loop, so the test has to keep it running.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return !m_catcher.urls.isEmpty(); }));
    // The failed request is not repeated; the folder is opened instead.
    EXPECT_EQ(fileManager->calls().size(), 1);
    EXPECT_EQ(m_catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

// ---- web links -----------------------------------------------------------------

TEST_F(DesktopTest, WebAndMailLinksOpenEscaped)
{
    // Blanks and non-ASCII letters have to be escaped, existing queries kept, and the scheme is
    // accepted in capitals and passed on in lower case.
    const struct
    {
        QString text;
        QByteArray opened; // as sent on, fully encoded
    } cases[] = {
        {QStringLiteral("https://example.com/help?page=1"), "https://example.com/help?page=1"},
        {QStringLiteral("http://example.com/a b"), "http://example.com/a%20b"},
        {QStringLiteral("HTTPS://example.com/"), "https://example.com/"},
        {QStringLiteral("https://example.com/pfad/ä"), "https://example.com/pfad/%C3%A4"},
        {QStringLiteral("mailto:support@example.com?subject=Hi there"),
         "mailto:support@example.com?subject=Hi%20there"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the size of 1 shows that this link was opened exactly
        // once.
        m_catcher.urls.clear();
        EXPECT_TRUE(CommonFunUI::openURL(c.text)) << c.text.toStdString();
        ASSERT_EQ(m_catcher.urls.size(), 1) << c.text.toStdString();
        // The encoded form is compared because it shows the escapes; a display form could show
        // "%20" as a blank.
        EXPECT_EQ(m_catcher.urls.constFirst().toEncoded(), c.opened);
    }
}

TEST_F(DesktopTest, OtherLinksAreRefused)
{
    // Besides foreign schemes, the list has a path and a host name without any scheme, an address
    // whose IPv6 bracket is never closed, and a null string. None of them may be guessed into a
    // web address.
    for (const QString& text :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
          QStringLiteral("ftp://example.com/file"), QStringLiteral("data:text/html,<b>x</b>"),
          QStringLiteral("smb://server/share"), QStringLiteral("/etc/passwd"), QStringLiteral("example.com"),
          QStringLiteral("http://[::1"), QString()}) {
        EXPECT_FALSE(CommonFunUI::openURL(text)) << text.toStdString();
    }
    EXPECT_TRUE(m_catcher.urls.isEmpty());
    // A null string and a refused address leave different messages, so the log tells the two cases
    // apart.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("openURL urlStr is nil.")));
    EXPECT_TRUE(log.contains(QStringLiteral("openURL refused file:///etc/passwd")));
}

TEST_F(DesktopTest, BundleLinksNeedAnAddress)
{
    // The shipped Info.plist leaves the help address empty; a missing key is none.
    EXPECT_FALSE(CommonFunUI::openMainBundleURLForKey(QStringLiteral("HelpOnlineURL")));
    EXPECT_FALSE(CommonFunUI::openMainBundleURLForKey(QStringLiteral("NoSuchKey")));
    EXPECT_TRUE(m_catcher.urls.isEmpty());
    // The message names the key, so the log shows which address was not available.
    EXPECT_TRUE(logText().contains(QStringLiteral("openMainBundleURLForKey HelpOnlineURL falied.")));
}

} // namespace

#include "DesktopTest.moc"
