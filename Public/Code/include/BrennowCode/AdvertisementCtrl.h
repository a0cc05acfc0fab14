#pragma once

// The maker's campaign check and its window. The build names an address
// ("RegisterAdvertisementURL") that the server redirects to the current
// campaign page, and a no-campaign host ("NoCampaignHost"); both empty as
// shipped, which turns the feature off. The check follows the redirects
// through HttpsClient (an http:// address or redirect, a bad certificate, no
// answer within 20 s or a status other than 2xx: no campaign); a final
// address on the no-campaign host means no campaign. A campaign shows itself
// once; after the window was closed it shows again only when its address
// changes or the check is forced. The window's size may come from the
// campaign address's query ("width", "height"). Everything runs on the GUI
// thread without blocking it; the handle learns whether there is a campaign.
//
// The campaign switch asks whether an address ends on the switch host
// ("CampaignSwitchHost"; off while empty). Its answers are kept for the run,
// per address text; failures are not kept.

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class ClickImageView;
class MGCheckButton;

class AdvertisementCtrl
{
public:
    struct Campaign
    {
        QString registerUrl;   // redirected by the server to the campaign page
        QString noCampaignHost;
        QString switchHost;
    };
    // The build's settings (Info.plist), or those a test gave.
    static Campaign campaignFromInfo();
    static void setCampaignForTesting(std::optional<Campaign> campaign);

    using Handle = std::function<void(bool)>;
    // The check with the build's settings; parent: the window the campaign
    // window centres on (may be null).
    static void showAdvertiseForce(bool force, Handle handle, QWidget* parent = nullptr);
    static void showAdvertise(const Campaign& campaign, bool force, Handle handle, QWidget* parent = nullptr);

    // The final address of address after its redirects, or an empty URL (see
    // above); done runs later on the GUI thread, never inside the call.
    static void requestResponseURL(const QString& address, std::function<void(const QUrl&)> done);
    // (width, height) from the address's query; (0, 0) without them.
    static QSize syncRequestMainBoxSize(const QString& address);

    // The campaign switch with the build's switch host: done gets YES when
    // address ends on it. An empty address or switch host answers NO; an
    // address that cannot be resolved answers NO with the error "Invalid url
    // or network error" and is asked again next time. done runs later on the
    // GUI thread.
    using SwitchDone = std::function<void(bool on, const QString& error)>;
    static void nqpSwitchWithURL(const QString& address, SwitchDone done);
    // As above, but YES also when it failed.
    static void nqpSwitchWithURL(const QString& address, Handle done);
};

class CampaignPageView;
class QPushButton;

// The campaign window: the campaign page in a web view, and "Don't show me
// again". Application-modal, deleted when closed; closing it marks the
// campaign as seen and stops the page. The web view comes from a module
// loaded when the window first opens (CampaignPageView.h); without it (the
// module missing or unloadable, or a process whose view would run without
// Chromium's sandbox, as under root) the window shows a picture that opens
// the page in the browser, and logs why.
//
// The page keeps to the window: what it asks to open in a new window, and
// disk images and installer packages (".dmg", ".pkg"), go to the default
// browser instead, and only http and https addresses ever do.
class AdvertisementWinCtrl : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kExtraHeight = 40;

    explicit AdvertisementWinCtrl(QWidget* parent = nullptr);

    QString jumpUrl() const { return jumpUrl_; }
    // Stores the address, centres on parent (when given) and shows the window.
    void showAdsWithURL(const QString& address, QWidget* parent);

    MGCheckButton* notShowAgainButton() const { return _ckhNotShowAgain; }
    ClickImageView* clickImageView() const { return _clickImgView; }
    // The page's view, or nullptr while the picture stands in for it.
    CampaignPageView* webView() const;

    // Whether the address names a disk image or installer package (its
    // path's extension "dmg" or "pkg", any case).
    static bool isInstallerAddress(const QUrl& url);
    // Hands url to the default browser through CommonFunUI::openURL; only
    // http and https: anything else is logged and dropped (false).
    static bool openInBrowser(const QUrl& url);

    // The module's path: <executable folder>/../lib/libBrennowCampaignView.so,
    // or the one a test gave.
    static QString webViewModulePath();
    static void setWebViewModulePathForTesting(std::optional<QString> path);

public slots:
    void done(int result) override;

private:
    void setupWindow();
    void dontShowAgain();
    void openPage();
    bool showPageInWebView();

    QString jumpUrl_;
    MGCheckButton* _ckhNotShowAgain = nullptr;
    ClickImageView* _clickImgView = nullptr;
    QPushButton* openButton_ = nullptr;
    QPointer<QWidget> webViewWidget_;
    CampaignPageView* _webView = nullptr; // owned by webViewWidget_
};
