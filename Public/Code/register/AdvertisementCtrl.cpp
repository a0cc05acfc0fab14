/*
 * Finds out whether a campaign is running and shows its page in a modal window. The configured
 * address is requested, and the address where its redirects end decides: no answer or the
 * no-campaign host means nothing to show, anything else is the campaign's page. User defaults hold
 * the last campaign address, its window size and a flag that it was seen; showAdvertise() writes
 * them before the window's constructor reads them. The window prefers a web view loaded from a
 * separate module and falls back to a drawn picture with an Open button. The switch functions use
 * the same request to answer a yes-or-no question by host.
 */
#include "BrennowCode/AdvertisementCtrl.h"

#include "BrennowCode/HttpsClient.h"

#include "CampaignPageView.h"

#include "Foundation/ClickImageView.h"
#include "Foundation/CommonFunUI.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/ShellLook.h"

#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"
#include "Quillon/OY_Logger.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLibrary>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

const QString kLastCampaignURLKey = QStringLiteral("kLastCampaignURLKey");
// 0 or 1, and tied to the address under kLastCampaignURLKey: a new address sets it back to 0,
// closing the window sets it to 1.
const QString kNotAgainKey = QStringLiteral("ZRT10Advertisement");
const QString kWidthKey = QStringLiteral("kZRT10AdvertisementWidthKey");
const QString kHeightKey = QStringLiteral("kZRT10AdvertisementHeightKey");
constexpr int kTimeoutMs = 20000;

std::optional<AdvertisementCtrl::Campaign> g_testCampaign;
// The switch's answers for this run, by address text. GUI thread only.
QHash<QString, bool> g_switchCache;

// One client for the whole run, made on first use, so qApp must exist by then. The QPointer turns
// null when the client is deleted, whether by the post routine or with its parent.
HttpsClient& client()
{
    static QPointer<HttpsClient> instance;
    if (!instance) {
        instance = new HttpsClient(qApp);
        // Gone before the application tears down its TLS back end.
        qAddPostRoutine([] { delete instance.data(); });
    }
    return *instance;
}

Host::UserDefaults& adDefaults()
{
    return Host::UserDefaults::standardUserDefaults();
}

// Queued, so the handle does not run inside the caller's own call, even when the answer is known
// at once. An empty handle is skipped.
void callLater(const AdvertisementCtrl::Handle& handle, bool value)
{
    if (handle)
        QMetaObject::invokeMethod(
            qApp, [handle, value] { handle(value); }, Qt::QueuedConnection);
}

// The window's picture: the project's own, drawn here.
QPixmap campaignPicture(const QSize& size)
{
    QPixmap picture(size);
    picture.fill(ShellLook::groundGrey);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ShellLook::panelGrey);
    p.drawRoundedRect(QRectF(picture.rect()).adjusted(16, 16, -16, -16), 8, 8);
    // Sizes follow the shorter side: for 600 by 400, r is 80, the circles have radii 40 and 26
    // around (260, 174) and (340, 174), and the text starts at height 226.
    const int r = std::min(size.width(), size.height()) / 5;
    p.setBrush(ShellLook::accent);
    p.drawEllipse(QPoint(size.width() / 2 - r / 2, size.height() / 2 - r / 3), r / 2, r / 2);
    p.setBrush(ShellLook::coral);
    p.drawEllipse(QPoint(size.width() / 2 + r / 2, size.height() / 2 - r / 3), r / 3, r / 3);
    p.setPen(ShellLook::textGrey);
    p.setFont(ShellLook::font(18, true));
    p.drawText(QRect(0, size.height() / 2 + r / 3, size.width(), 40), Qt::AlignCenter,
               Host::localizedString(QStringLiteral("See what's new")));
    return picture;
}

std::optional<QString> g_webViewModuleForTesting;

// Chromium confines each page to a sandbox, which cannot start for root: a
// page that runs unconfined would run with root's rights. Tests, run as root
// in containers against their own loopback pages, allow it by name.
QString campaignWebViewRefusal()
{
    if (qEnvironmentVariableIntValue("BRENNOW_TEST_UNSANDBOXED_WEB_VIEW") == 1)
        return {};
    if (geteuid() == 0)
        return QStringLiteral("running as root, where its sandbox cannot start");
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
        qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"))
        return QStringLiteral("its sandbox is switched off");
    return {};
}

// The web view's module, loaded by path on the first campaign window and
// never unloaded (WebEngine's threads outlive any window); a failure is
// logged each time a window falls back.
MakeCampaignPageView campaignWebViewFactory()
{
    static QString loadedPath;
    static MakeCampaignPageView loaded = nullptr;
    const QString path = AdvertisementWinCtrl::webViewModulePath();
    QString reason = campaignWebViewRefusal();
    // The refusal is worked out again on each call, so a cached factory is not handed out once a
    // reason has appeared. The path is compared too, since a test may have changed it.
    if (loaded && loadedPath == path && reason.isEmpty())
        return loaded;
    MakeCampaignPageView factory = nullptr;
    if (reason.isEmpty()) {
        // Destroying a QLibrary object does not unload the library, so the resolved function stays
        // valid after this block.
        QLibrary library(path);
        if (library.load())
            factory = reinterpret_cast<MakeCampaignPageView>(library.resolve(kMakeCampaignPageViewSymbol));
        // Covers both failures, a module that does not load and one that lacks the symbol.
        if (!factory)
            reason = library.errorString();
    }
    if (!factory) {
        OY_Logger::share().logError(QStringLiteral("Campaign page shown as a picture: no web view (%@)"),
                                    reason);
        return nullptr;
    }
    loadedPath = path;
    loaded = factory;
    return factory;
}

// The window's decisions for its page. Stateless, so one serves every window.
class CampaignBrowserHandOff final : public CampaignPageHost
{
public:
    bool takeAddress(const QUrl& url, bool newWindow) override
    {
        // New-window requests and installer downloads go to the browser; other addresses are left
        // to the page. The result is true even when openInBrowser() turns the scheme down, so the
        // page does not follow that address either.
        if (!newWindow && !AdvertisementWinCtrl::isInstallerAddress(url))
            return false;
        AdvertisementWinCtrl::openInBrowser(url);
        return true;
    }
};

CampaignBrowserHandOff g_campaignBrowserHandOff;

} // namespace

// A campaign set by a test takes precedence over the bundle. Values are trimmed, so one of blanks
// alone counts as not configured.
AdvertisementCtrl::Campaign AdvertisementCtrl::campaignFromInfo()
{
    if (g_testCampaign)
        return *g_testCampaign;
    const auto info = [](const char* key) {
        return CommonFunUI::bundleForKey(QString::fromLatin1(key)).toString().trimmed();
    };
    // Filled by position: the address to request, the host that means no campaign, the host that
    // means switched on.
    return {info("RegisterAdvertisementURL"), info("NoCampaignHost"), info("CampaignSwitchHost")};
}

void AdvertisementCtrl::setCampaignForTesting(std::optional<Campaign> campaign)
{
    g_testCampaign = std::move(campaign);
}

// Hands done the address where the redirects end, or an empty QUrl when there was no good answer;
// callers test for that.
void AdvertisementCtrl::requestResponseURL(const QString& address, std::function<void(const QUrl&)> done)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    client().resolve(
        url,
        [address, done = std::move(done)](const HttpsReply& reply) {
            if (!reply.ok()) {
                qInfo("Campaign check: no answer from %s (%s, status %d)", qPrintable(address),
                      qPrintable(reply.error), reply.status);
                done({});
                return;
            }
            qInfo("response:%s", qPrintable(reply.finalUrl.toString()));
            done(reply.finalUrl);
        },
        kTimeoutMs);
}

// The switch is on when the address finally leads to the configured switch host. Without an
// address or a switch host it is off, with no error; a failed request is off with an error text.
void AdvertisementCtrl::nqpSwitchWithURL(const QString& address, SwitchDone done)
{
    const QString switchHost = campaignFromInfo().switchHost;
    // For answers known without a request: queued, so that done does not run before this function
    // has returned.
    const auto answer = [done](bool on, const QString& error = {}) {
        QMetaObject::invokeMethod(
            qApp, [done, on, error] { done(on, error); }, Qt::QueuedConnection);
    };
    if (address.isEmpty() || switchHost.isEmpty())
        return answer(false);
    if (const auto known = g_switchCache.constFind(address); known != g_switchCache.constEnd())
        return answer(known.value());
    requestResponseURL(address, [address, switchHost, done](const QUrl& finalUrl) {
        if (finalUrl.isEmpty()) {
            done(false, QStringLiteral("Invalid url or network error"));
            return;
        }
        const bool on = finalUrl.host().compare(switchHost, Qt::CaseInsensitive) == 0;
        // Only real answers are kept. A failed request returns above without an entry, so the next
        // call asks again.
        g_switchCache.insert(address, on);
        done(on, {});
    });
}

void AdvertisementCtrl::nqpSwitchWithURL(const QString& address, Handle done)
{
    // The short form has no way to report an error, so it counts a failed request as on; only a
    // real answer with another host, or a missing setting, gives false.
    nqpSwitchWithURL(address, [done](bool on, const QString& error) { done(on || !error.isEmpty()); });
}

// Reads the window size from the query without any request: "?width=640&height=480" gives 640 by
// 480. A missing or non-numeric value gives 0, and of repeated names the last one wins.
QSize AdvertisementCtrl::syncRequestMainBoxSize(const QString& address)
{
    const QString query = QUrl(address).query();
    if (query.isEmpty())
        return {0, 0};
    int width = 0, height = 0;
    for (const QString& part : query.split(QLatin1Char('&'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        if (pieces.first() == QLatin1String("width"))
            width = pieces.last().toInt();
        else if (pieces.first() == QLatin1String("height"))
            height = pieces.last().toInt();
    }
    return {width, height};
}

void AdvertisementCtrl::showAdvertiseForce(bool force, Handle handle, QWidget* parent)
{
    showAdvertise(campaignFromInfo(), force, std::move(handle), parent);
}

// The handle gets false when the feature is off, the request fails or no campaign runs. It gets
// true when a campaign exists, even if the window is held back because the user has already seen
// it.
void AdvertisementCtrl::showAdvertise(const Campaign& campaign, bool force, Handle handle, QWidget* parent)
{
    if (campaign.registerUrl.isEmpty()) {
        callLater(handle, false); // not configured: the feature is off
        return;
    }
    // The request may take seconds and the parent can be destroyed meanwhile; the QPointer then
    // reads null and the window opens without it.
    QPointer<QWidget> owner = parent;
    const QString noCampaignHost = campaign.noCampaignHost;
    requestResponseURL(campaign.registerUrl, [force, handle, owner, noCampaignHost](const QUrl& finalUrl) {
        if (finalUrl.isEmpty()) {
            qInfo("nil responseURL");
            callLater(handle, false);
            return;
        }
        if (!noCampaignHost.isEmpty() && finalUrl.host().compare(noCampaignHost, Qt::CaseInsensitive) == 0) {
            qInfo("NO Activity");
            callLater(handle, false);
            return;
        }
        Host::UserDefaults& settings = adDefaults();
        const QString address = finalUrl.toString();
        // A known address is shown again only when forced or when its flag is still 0.
        if (address == settings.stringForKey(kLastCampaignURLKey)) {
            if (!force && settings.integerForKey(kNotAgainKey) >= 1) {
                qInfo("No advertisement update and don't remind");
                callLater(handle, true);
                return;
            }
        } else {
            settings.setString(address, kLastCampaignURLKey);
            // The flag belonged to the previous address; left at 1 it would mark the new campaign
            // as seen.
            settings.setInteger(0, kNotAgainKey);
            const QSize size = syncRequestMainBoxSize(address);
            // isNull() is true only when both sides are 0. A size with one side missing is stored,
            // and setupWindow() then ignores it.
            if (!size.isNull()) {
                settings.setInteger(size.width(), kWidthKey);
                settings.setInteger(size.height(), kHeightKey);
            }
            settings.synchronize();
        }
        // Posted before the window, to the same receiver, so the handle runs first.
        callLater(handle, true);
        QMetaObject::invokeMethod(
            qApp,
            [owner, address] {
                // No owner is needed: the window deletes itself when it is finished.
                auto* window = new AdvertisementWinCtrl;
                window->showAdsWithURL(address, owner);
            },
            Qt::QueuedConnection);
    });
}

AdvertisementWinCtrl::AdvertisementWinCtrl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("advertisementWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Ties deletion to the end of the dialog as well as to the close event, so every way through
    // done() frees it.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(CommonFunUI::bundleDisplayName());
    ShellLook::paintDialog(this, ShellLook::groundGrey);

    _clickImgView = new ClickImageView(this);
    _clickImgView->setObjectName(QStringLiteral("clickImgView"));
    _clickImgView->setScaledContents(true);
    // An explicit minimum overrides the picture's own size hint, so the window can become smaller
    // than the picture.
    _clickImgView->setMinimumSize(1, 1);
    _ckhNotShowAgain = new MGCheckButton(this);
    _ckhNotShowAgain->setObjectName(QStringLiteral("ckhNotShowAgain"));
    _ckhNotShowAgain->setText(Host::localizedString(QStringLiteral("Don't show me again")));
    _ckhNotShowAgain->setTextColor(ShellLook::textGrey);
    openButton_ = new QPushButton(Host::localizedString(QStringLiteral("Open")), this);
    openButton_->setObjectName(QStringLiteral("openButton"));
    openButton_->setDefault(true);
    connect(openButton_, &QPushButton::clicked, this, &AdvertisementWinCtrl::openPage);
    connect(_ckhNotShowAgain, &MGCheckButton::clicked, this, &AdvertisementWinCtrl::dontShowAgain);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    bar->addWidget(_ckhNotShowAgain);
    bar->addStretch();
    bar->addWidget(openButton_);
    auto* barWidget = new QWidget(this);
    barWidget->setFixedHeight(kExtraHeight);
    barWidget->setLayout(bar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_clickImgView, 1);
    layout->addWidget(barWidget);
    // The default size, kept when setupWindow() finds no usable stored one.
    resize(600, 400 + kExtraHeight);
    setupWindow();
    _ckhNotShowAgain->setState(adDefaults().integerForKey(kNotAgainKey) > 0 ? 1 : 0);
}

// Applies the size the campaign's address asked for, with the bar's height added to it. Zero or
// negative values leave the present size.
void AdvertisementWinCtrl::setupWindow()
{
    const qint64 width = adDefaults().integerForKey(kWidthKey), height = adDefaults().integerForKey(kHeightKey);
    if (width <= 0 || height <= 0)
        return;
    // The numbers come from a server's address, so each side is cut to 16384 before the narrowing
    // to int and the addition: 20000 becomes 16384. The screen's free area then limits the whole.
    QSize size(int(std::min<qint64>(width, 1 << 14)), int(std::min<qint64>(height, 1 << 14)) + kExtraHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

void AdvertisementWinCtrl::showAdsWithURL(const QString& address, QWidget* parent)
{
    // Set before anything else, because the web view, the picture and the Open button all take
    // their address from it.
    jumpUrl_ = address.isEmpty() ? CommonFunUI::bundleForKey(QStringLiteral("CampaignFallbackURL")).toString()
                                 : address;
    if (!showPageInWebView()) {
        _clickImgView->setUrl(jumpUrl_);
        _clickImgView->setPixmap(campaignPicture(QSize(width(), height() - kExtraHeight)));
    }
    // The main window may still be hidden behind the start guide.
    if (parent && !parent->isVisible())
        parent = QApplication::activeWindow();
    // With neither a visible parent nor an active window, the position is left to the window
    // system.
    if (parent) {
        QRect frame = frameGeometry();
        frame.moveCenter(parent->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
}

// Puts the web view in the picture's place and loads jumpUrl_. False means that the picture must
// serve, and the layout is then unchanged.
bool AdvertisementWinCtrl::showPageInWebView()
{
    // A second call reuses the view; building another would leave two pages in the window.
    if (webViewWidget_) {
        _webView->load(QUrl(jumpUrl_));
        return true;
    }
    const MakeCampaignPageView make = campaignWebViewFactory();
    // The version goes along so that a module built against another interface can decline with
    // null instead of being called wrongly.
    _webView = make ? make(this, &g_campaignBrowserHandOff, kCampaignPageViewVersion) : nullptr;
    if (!_webView) {
        if (make)
            OY_Logger::share().logError(QStringLiteral(
                "Campaign page shown as a picture: the web view's module is of another build"));
        return false;
    }
    webViewWidget_ = _webView->widget();
    webViewWidget_->setAccessibleName(Host::localizedString(QStringLiteral("Campaign page")));
    // The cast relies on the constructor having installed a QVBoxLayout; change both together.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->replaceWidget(_clickImgView, webViewWidget_);
    column->setStretchFactor(webViewWidget_, 1);
    // Out of the layout, the picture is still a child of the dialog and would be painted at its
    // old place if not hidden.
    _clickImgView->hide();
    openButton_->hide();
    _webView->load(QUrl(jumpUrl_));
    return true;
}

// Goes by the widget, as the other methods do, so _webView is not handed out when there is no view
// in the window.
CampaignPageView* AdvertisementWinCtrl::webView() const
{
    return webViewWidget_ ? _webView : nullptr;
}

bool AdvertisementWinCtrl::isInstallerAddress(const QUrl& url)
{
    // Only the path counts: "/files/Setup.DMG?v=2" matches, "/get?file=setup.dmg" does not.
    const QString suffix = QFileInfo(url.path()).suffix();
    return suffix.compare(QLatin1String("dmg"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("pkg"), Qt::CaseInsensitive) == 0;
}

bool AdvertisementWinCtrl::openInBrowser(const QUrl& url)
{
    // The page is the server's: it may ask for any scheme (file:, a program's
    // own), and the one link opener would take mail too.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        OY_Logger::share().logError(
            QStringLiteral("Campaign page asked to open %@: only http and https go to the browser"),
            url.toString());
        return false;
    }
    // Fully encoded, so blanks and non-ASCII characters leave as percent escapes.
    return CommonFunUI::openURL(url.toString(QUrl::FullyEncoded));
}

QString AdvertisementWinCtrl::webViewModulePath()
{
    if (g_webViewModuleForTesting)
        return *g_webViewModuleForTesting;
    // An absolute path, so the library search path plays no part: a program in /opt/app/bin gives
    // /opt/app/lib/libBrennowCampaignView.so.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/libBrennowCampaignView.so"));
}

// nullopt brings back the normal path. The factory compares paths, so a change takes effect with
// the next window.
void AdvertisementWinCtrl::setWebViewModulePathForTesting(std::optional<QString> path)
{
    g_webViewModuleForTesting = std::move(path);
}

void AdvertisementWinCtrl::dontShowAgain()
{
    // Unticking stores 0 again, but closing the window still writes 1 in done().
    adDefaults().setInteger(_ckhNotShowAgain->state() == 1 ? 1 : 0, kNotAgainKey);
    adDefaults().synchronize();
}

// Serves the picture view: once the web view is in place, the button that calls this is hidden.
void AdvertisementWinCtrl::openPage()
{
    CommonFunUI::openURL(jumpUrl_);
}

void AdvertisementWinCtrl::done(int result)
{
    // Closed (close box, Escape): this campaign has been seen.
    adDefaults().setInteger(1, kNotAgainKey);
    adDefaults().synchronize();
    // The page is stopped before QDialog::done(), whose finished() signal schedules the window's
    // deletion.
    if (webViewWidget_)
        _webView->stop();
    QDialog::done(result);
}
