/*
 * Builds the pictures of four small windows: the preferences, the about box, the file copy sheet
 * and the promotion window. Each builder makes a real window on the stack, puts it into a fixed
 * state and passes it to windowColumn() with the scales 1 and 2. prefsSheets() pairs sheet names
 * with these builders and runs none of them itself. The override of the web view module path is
 * static, so promotionSheet() clears it again before it returns.
 */
#include "PrefsSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/AboutWindowCtrl.h"
#include "BrennowCode/AdvertisementCtrl.h"
#include "BrennowCode/FileCopyManager.h"
#include "BrennowCode/PreferenceWndController.h"

#include "Foundation/MGCheckButton.h"

#include "Host/UserDefaults.h"

#include "register/CampaignPageView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrl>
#include <QTemporaryDir>

namespace Gallery {

namespace {

QImage preferencesSheet(int tag)
{
    // Settings of its own, so the picture never depends on the user's.
    QTemporaryDir folder;
    // The folder is declared first and so destroyed last, after the settings object and the window
    // that holds a plain pointer to it. The values are stored before the window is constructed, so
    // they are already there for anything it reads while setting itself up.
    Host::UserDefaults defaults(folder.filePath(QStringLiteral("settings.ini")));
    defaults.setBool(true, QStringLiteral("AutoShutdown"));
    defaults.setBool(true, QStringLiteral("AutoPlayFirst"));
    defaults.setBool(true, QStringLiteral("useOldavdec"));
    defaults.setInteger(PreferenceWndController::EveryMonth, QStringLiteral("GeneralCheckForUpdata"));
    PreferenceWndController window(nullptr, &defaults);
    // The shipped build offers no updates; the picture shows the tab as a build with a feed has it.
    if (QWidget* updateTab = window.findChild<QWidget*>(QStringLiteral("updateTab")))
        updateTab->show();
    window.showCatalog(tag);
    return windowColumn(tag == 0 ? QStringLiteral("Preferences: General") : QStringLiteral("Preferences: Update"),
                        window, {1, 2});
}

QImage aboutSheet()
{
    AboutWindowCtrl about;
    return windowColumn(QStringLiteral("About"), about, {1, 2});
}

QImage copySheet()
{
    CopyWindowController sheet;
    sheet.setFilesCount(3);
    // The file index counts from 0, so 100 percent of index 1 means the second file is done: two
    // of three, the two thirds this sheet shows.
    sheet.setProcess(100, 1);
    return windowColumn(QStringLiteral("File copy sheet (second of three done)"), sheet, {1, 2});
}

// A campaign page of the gallery's own, so the picture needs no network.
const char kGalleryCampaignPage[] = R"(<html style="height:100%"><body style="margin:0;height:100%;font-family:'DejaVu Sans';background:#242427;color:#dadada">
<div style="margin:0 24px;position:relative;top:24px;padding:28px 32px;height:calc(100% - 48px);box-sizing:border-box;border-radius:8px;background:#2e2e32">
<div style="font-size:13px;font-weight:bold;color:#33d557;letter-spacing:1px">SPRING CAMPAIGN</div>
<h1 style="font-size:26px;margin:14px 0 10px">Forty new menu templates</h1>
<p style="font-size:13px;line-height:1.6;color:#a9a9a9;width:420px">Seasonal backgrounds, chapter buttons and
title music for your next disc, free with this update.</p>
<a href="https://campaign.example/templates" style="display:inline-block;margin-top:18px;padding:8px 18px;
border-radius:4px;background:#33d557;color:#111;font-size:12px;font-weight:bold;text-decoration:none">See the templates</a>
</div></body></html>)";

QImage promotionSheet(bool withPage)
{
    // The gallery runs as root in containers, where Chromium's sandbox
    // cannot start; the page it shows is its own, held in the address.
    if (withPage) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("BRENNOW_TEST_UNSANDBOXED_WEB_VIEW", "1");
    } else {
        // There is no module at this path, which gives the picture without the web view. The
        // override is in place before the window is made and the page asked for.
        AdvertisementWinCtrl::setWebViewModulePathForTesting(QStringLiteral("/nonexistent/module.so"));
    }
    AdvertisementWinCtrl window;
    // The page has '#' in its colours, which in an address would begin the fragment and cut the
    // page off there. Percent-encoding turns it into %23.
    window.showAdsWithURL(withPage ? QStringLiteral("data:text/html;charset=utf-8,") +
                                         QString::fromLatin1(QUrl::toPercentEncoding(kGalleryCampaignPage))
                                   : QStringLiteral("https://campaign.example/page"),
                          nullptr);
    AdvertisementWinCtrl::setWebViewModulePathForTesting(std::nullopt);
    // Without a web view there is nothing to wait for, and the window is drawn at once.
    if (CampaignPageView* view = window.webView()) {
        bool painted = false;
        // A page that does not report "complete" holds the sheet up for about 20 seconds; after
        // that the window is drawn as it stands.
        const QDeadlineTimer limit(20000);
        while (!painted && !limit.hasExpired()) {
            // The answer goes to a callback instead of being returned, so events have to run
            // between one question and the next.
            view->runJavaScript(QStringLiteral("document.readyState"), [&](const QVariant& state) {
                painted = state.toString() == QLatin1String("complete");
            });
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The compositor's first frame follows the load.
        for (const QDeadlineTimer frame(500); !frame.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return windowColumn(withPage ? QStringLiteral("Promotion: the campaign page")
                                 : QStringLiteral("Promotion: the picture, without the web view"),
                        window, {1, 2});
}

} // namespace

QList<Sheet> prefsSheets()
{
    return {
        {QStringLiteral("preferences-general"), [] { return preferencesSheet(0); }},
        {QStringLiteral("preferences-update"), [] { return preferencesSheet(1); }},
        {QStringLiteral("about"), aboutSheet},
        {QStringLiteral("copysheet"), copySheet},
        {QStringLiteral("promotion"), [] { return promotionSheet(true); }},
        {QStringLiteral("promotion-picture"), [] { return promotionSheet(false); }},
    };
}

} // namespace Gallery
