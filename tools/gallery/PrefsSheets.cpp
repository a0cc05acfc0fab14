#include "PrefsSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/AboutWindowCtrl.h"
#include "BrennowCode/AdvertisementCtrl.h"
#include "BrennowCode/FileCopyManager.h"
#include "BrennowCode/PreferenceWndController.h"

#include "Foundation/MGCheckButton.h"

#include "Host/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace Gallery {

namespace {

QImage preferencesSheet(int tag)
{
    // Settings of its own, so the picture never depends on the user's.
    QTemporaryDir folder;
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
    sheet.setProcess(100, 1);
    return windowColumn(QStringLiteral("File copy sheet (second of three done)"), sheet, {1, 2});
}

QImage promotionSheet()
{
    AdvertisementWinCtrl window;
    window.showAdsWithURL(QStringLiteral("https://campaign.example/page"), nullptr);
    return windowColumn(QStringLiteral("Promotion"), window, {1, 2});
}

} // namespace

QList<Sheet> prefsSheets()
{
    return {
        {QStringLiteral("preferences-general"), [] { return preferencesSheet(0); }},
        {QStringLiteral("preferences-update"), [] { return preferencesSheet(1); }},
        {QStringLiteral("about"), aboutSheet},
        {QStringLiteral("copysheet"), copySheet},
        {QStringLiteral("promotion"), promotionSheet},
    };
}

} // namespace Gallery
