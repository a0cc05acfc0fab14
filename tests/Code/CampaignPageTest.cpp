// The campaign page in the promotion window: a real web view, loaded from a
// loopback HTTPS server whose certificate comes from the tests' own CA (the
// view accepts a chain verifying against BRENNOW_TEST_EXTRA_CA, and only in
// tests, since only they name one). Each test runs in a process of its own,
// so WebEngine's mapping can be watched from the start.

#include "BrennowCode/AdvertisementCtrl.h"

#include "LoopbackHttps.h"
#include "register/CampaignPageView.h"

#include "Foundation/ClickImageView.h"

#include "Host/UserDefaults.h"

#include "../support/TestEnvironment.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace TestEnvironment;

namespace {

// The tests run as root in containers, where Chromium's sandbox cannot
// start; the pages they show are their own, on loopback. Set before the
// QApplication exists, as WebEngine reads it once.
const bool kUnsandboxedForTests = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("BRENNOW_TEST_UNSANDBOXED_WEB_VIEW", "1");
    return true;
}();

bool isWebEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngine");
}

// The browser: every address QDesktopServices would hand to the desktop.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "ftp", "brennow-test"};
    BrowserStandIn()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~BrowserStandIn() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

const QByteArray kCampaignPage = R"(<html><body>
<h1>Spring sale on menu templates</h1>
<a id="blank" target="_blank" href="/elsewhere">Read more</a>
<a id="dmg" href="/files/Setup.DMG">Mac</a>
<a id="pkg" href="/files/tool.Pkg?from=page">Installer</a>
<a id="mailNew" target="_blank" href="mailto:sales@campaign.example">Mail</a>
<a id="mail" href="mailto:sales@campaign.example">Mail here</a>
<a id="file" target="_blank" href="file:///etc/passwd">File</a>
<a id="custom" href="brennow-test:run">Program</a>
<a id="customNew" target="_blank" href="brennow-test:run">Program</a>
</body></html>)";

// "/campaign" is the page, "/gone" a 404 without a body, anything else a
// small page naming its path.
LoopbackHttps::Answer campaignAnswer(const LoopbackHttps::Request& request)
{
    LoopbackHttps::Answer answer;
    const QString path = request.path.section('?', 0, 0);
    if (path == "/campaign")
        answer.body = kCampaignPage;
    else if (path == "/gone")
        answer.status = 404;
    else
        answer.body = "<html><body>page " + path.toUtf8() + "</body></html>";
    return answer;
}

class CampaignPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host::UserDefaults& settings = Host::UserDefaults::standardUserDefaults();
        for (const char* key :
             {"ZRT10Advertisement", "kZRT10AdvertisementWidthKey", "kZRT10AdvertisementHeightKey"})
            settings.removeObjectForKey(key);
    }
    void TearDown() override
    {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AdvertisementWinCtrl::setWebViewModulePathForTesting(std::nullopt);
    }

    AdvertisementWinCtrl& open(const QString& path)
    {
        window = new AdvertisementWinCtrl;
        window->showAdsWithURL(path.startsWith('/') ? server.url(path).toString() : path, nullptr);
        return *window;
    }

    // The page's result of script, once it gives one.
    QVariant evaluate(const QString& script)
    {
        std::optional<QVariant> result;
        window->webView()->runJavaScript(script, [&](const QVariant& value) { result = value; });
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }, 20000)) << qPrintable(script);
        return result.value_or(QVariant());
    }

    bool waitForText(const QString& text)
    {
        return processEventsUntil(
            [&] {
                return evaluate("document.body ? document.body.innerText : ''").toString().contains(text);
            },
            30000);
    }

    // A user's click on the link: the page gets a user gesture, under which
    // it may do more than script alone.
    void click(const QString& link)
    {
        const QVariantList box =
            evaluate(QStringLiteral("(r => [r.x + r.width / 2, r.y + r.height / 2])("
                                    "document.getElementById('%1').getBoundingClientRect())")
                         .arg(link))
                .toList();
        ASSERT_EQ(box.size(), 2);
        QWidget* target = window->webView()->widget()->focusProxy();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
    }

    LoopbackHttps server{campaignAnswer};
    QPointer<AdvertisementWinCtrl> window;
};

TEST_F(CampaignPage, ShowsInTheWindowWhichAloneBringsWebEngine)
{
    EXPECT_FALSE(isWebEngineMapped());
    Host::UserDefaults& settings = Host::UserDefaults::standardUserDefaults();
    settings.setInteger(500, "kZRT10AdvertisementWidthKey");
    settings.setInteger(300, "kZRT10AdvertisementHeightKey");

    AdvertisementWinCtrl& shown = open("/campaign");
    ASSERT_NE(shown.webView(), nullptr);
    EXPECT_TRUE(isWebEngineMapped());
    EXPECT_TRUE(shown.clickImageView()->isHidden());
    EXPECT_EQ(shown.size(), QSize(500, 340));
    EXPECT_TRUE(waitForText("Spring sale on menu templates"));

    shown.close();
    processEventsUntil([&] { return window.isNull(); });
    EXPECT_EQ(settings.integerForKey("ZRT10Advertisement"), 1);
}

TEST_F(CampaignPage, NewWindowsAndInstallersGoToTheBrowserOnlyOverHttps)
{
    BrowserStandIn browser;
    open("/campaign");
    ASSERT_NE(window->webView(), nullptr);
    ASSERT_TRUE(waitForText("Spring sale"));

    const struct
    {
        const char* link;
        const char* opened; // what reaches the browser, if anything
    } cases[] = {
        {"blank", "/elsewhere"},     {"mailNew", nullptr},
        {"dmg", "/files/Setup.DMG"}, {"file", nullptr},
        {"mail", nullptr},           {"custom", nullptr},
        {"customNew", nullptr},      {"pkg", "/files/tool.Pkg?from=page"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        click(c.link);
        if (c.opened) {
            expected.append(server.url(c.opened).toString());
            EXPECT_TRUE(processEventsUntil([&] { return browser.opened.size() >= expected.size(); }, 15000));
        }
    }
    // The last link that reaches the browser came after every refused one.
    EXPECT_EQ(browser.opened.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(evaluate("location.pathname").toString(), "/campaign");
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.path.startsWith("/files/") || request.path == "/elsewhere")
            << qPrintable(request.path);
}

TEST_F(CampaignPage, APageThatFailsShowsTheViewsErrorAndTheWindowStays)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString refused = QStringLiteral("https://127.0.0.1:%1/campaign").arg(closed.serverPort());
    closed.close();
    const struct
    {
        QString address;
        const char* shows; // in the view's error page
    } cases[] = {
        {"/gone", "404"},
        {refused, "ERR_CONNECTION_REFUSED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        open(c.address);
        ASSERT_NE(window->webView(), nullptr);
        EXPECT_TRUE(waitForText(c.shows));
        EXPECT_TRUE(window->isVisible());
        window->close();
        processEventsUntil([&] { return window.isNull(); });
        EXPECT_EQ(Host::UserDefaults::standardUserDefaults().integerForKey("ZRT10Advertisement"), 1);
    }
}

TEST_F(CampaignPage, WithoutItsSandboxOrItsModuleThePictureStandsIn)
{
    const struct
    {
        const char* name;
        bool allowUnsandboxed;
        QString module;
    } cases[] = {
        {"no sandbox, not a test", false, {}},
        {"no module", true, homeDir() + "/lib/libBrennowCampaignView.so"},
    };
    // ctest runs each test in a process of its own; a run of the whole binary
    // has WebEngine from the tests before.
    const bool mappedBefore = isWebEngineMapped();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("BRENNOW_TEST_UNSANDBOXED_WEB_VIEW", c.allowUnsandboxed ? "1" : "0");
        AdvertisementWinCtrl::setWebViewModulePathForTesting(
            c.module.isEmpty() ? std::nullopt : std::optional<QString>(c.module));
        AdvertisementWinCtrl& shown = open("/campaign");
        EXPECT_EQ(shown.webView(), nullptr);
        EXPECT_FALSE(shown.clickImageView()->isHidden());
        EXPECT_FALSE(shown.clickImageView()->pixmap().isNull());
        EXPECT_EQ(shown.clickImageView()->url(), server.url("/campaign").toString());
        EXPECT_TRUE(shown.findChild<QPushButton*>("openButton")->isVisible());
        EXPECT_EQ(isWebEngineMapped(), mappedBefore);
        shown.close();
        processEventsUntil([&] { return window.isNull(); });
    }
    qputenv("BRENNOW_TEST_UNSANDBOXED_WEB_VIEW", "1");
}

} // namespace

#include "CampaignPageTest.moc"
