/*
 * Supplies pictures of the start guide, the main window on its tabs and the capacity bar as named
 * draw functions, so that listing them builds no widget. The guide and the main window are built
 * on the stack and handed to windowColumn, while the bars go to sampleColumn as functions that
 * build a bar when called. The main window sheets pass their one title through the shared
 * MediaNodeManager, which is filled before the window is built and emptied once the picture is
 * taken.
 */
#include "ShellSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/ButtomBarViewCtrl.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/MediaNodeManager.h"

#include "BrennowStart/GuideWndController.h"

#include "Foundation/MGPullDownButton.h"

#include <QCoreApplication>

namespace Gallery {

namespace {

QImage guideSheet()
{
    GuideWndController guide;
    return windowColumn(QStringLiteral("Start guide"), guide, {1});
}

QImage mainWindowSheet(int tag, const QString& title)
{
    Host::Array titles = Host::Array::make();
    titles.append(QStringLiteral("a title")); // so that every tab may be chosen
    // The shared manager outlives this call; the title is in it before the window's constructor
    // runs and before a tab is clicked.
    MediaNodeManager::share().setArrFile_(titles);
    MainWindowCtrl window;
    window.buttomBarViewCtrl()->refreshWithVideoLenght(2400);
    window.show();
    window.clickTab(tag);
    const QImage picture = windowColumn(title, window, {1});
    // Puts an empty list back, so that a sheet drawn later does not start with this title.
    MediaNodeManager::share().setArrFile_(Host::Array::make());
    return picture;
}

WidgetSample bar(const QString& caption, double seconds, int quality, bool minutes)
{
    // The lambda copies the arguments because it runs after this function has returned.
    return {caption,
            [=] {
                auto* bar = new ButtomBarViewCtrl;
                bar->qualityButton()->selectItemAtIndex(quality);
                bar->chooseQuality();
                bar->refreshWithVideoLenght(seconds);
                if (minutes)
                    bar->changeDiscriptionForQuality();
                return static_cast<QWidget*>(bar);
            },
            QSize(720, 60)};
}

QImage capacityBarSheet()
{
    // Lengths are in seconds: 3600 is one hour, and 12000 / 60 gives the 200 minutes of the last
    // caption.
    return sampleColumn(QStringLiteral("Capacity bar"),
                        {bar(QStringLiteral("empty project"), 0, QualityModel::FitToDisc, false),
                         bar(QStringLiteral("1 h standard (0.63)"), 3600, QualityModel::Standard, false),
                         bar(QStringLiteral("20 min high quality (0.27)"), 1200, QualityModel::HighQuality, false),
                         bar(QStringLiteral("1 h fit to disc (full)"), 3600, QualityModel::FitToDisc, false),
                         bar(QStringLiteral("200 min standard, minutes"), 12000, QualityModel::Standard, true)});
}

} // namespace

QList<Sheet> shellSheets()
{
    return {
        {QStringLiteral("guide"), guideSheet},
        {QStringLiteral("mainwindow-source"), [] { return mainWindowSheet(0, QStringLiteral("Main window: Source")); }},
        {QStringLiteral("mainwindow-menu"), [] { return mainWindowSheet(1, QStringLiteral("Main window: Menu")); }},
        {QStringLiteral("mainwindow-preview"), [] { return mainWindowSheet(2, QStringLiteral("Main window: Preview")); }},
        {QStringLiteral("mainwindow-burn"), [] { return mainWindowSheet(3, QStringLiteral("Main window: Burn")); }},
        {QStringLiteral("mainwindow-toolbox"), [] { return mainWindowSheet(4, QStringLiteral("Main window: ToolBox")); }},
        {QStringLiteral("capacitybar"), capacityBarSheet},
    };
}

} // namespace Gallery
