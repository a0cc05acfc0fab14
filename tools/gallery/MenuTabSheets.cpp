/*
 * Drives the whole Menu tab through its own pull-downs, browser and editor delegate and pictures
 * it in eight states. A state starts from a new default document holding the same six titles and
 * from a new screen, so it doesn't build on the state before. The screen is set up and refreshed
 * first, then the state's action runs, then queued events are processed and the view is rendered
 * at 1x. The template folder is shared by the states and deleted when the sheet is done.
 */
#include "MenuTabSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/DVDMenuViewCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateImageBrowserView.h"
#include "BrennowCode/TemplateManager.h"

#include "Foundation/MGPullDownButton.h"
#include "Foundation/StyledMenu.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

QImage menuTabCover(int number)
{
    QImage cover(320, 180, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&cover);
    QLinearGradient sky(0, 0, 0, 180);
    // Steps of 71 degrees spread the covers over the colour circle; the modulo brings title 6 from
    // 426 back to 66.
    sky.setColorAt(0, QColor::fromHsv((number * 71) % 360, 90, 235));
    sky.setColorAt(1, QColor::fromHsv((number * 71 + 40) % 360, 160, 120));
    painter.fillRect(cover.rect(), sky);
    return cover;
}

// Selects an entry and then runs its action explicitly, as a user's choice would. An index that
// leaves nothing selected runs no action.
void chooseMenuTabItem(MGPullDownButton* button, qint64 index)
{
    button->selectItemAtIndex(index);
    if (const StyledMenu::Item item = button->selectedItem())
        item->performAction();
}

QImage menuTabSheet()
{
    QTemporaryDir home;
    TemplateManager::Folders folders = TemplateManager::Folders::standard();
    folders.productRoot = home.filePath(QStringLiteral("Brennow"));
    Host::Array titles = Host::Array::make();
    for (int i = 1; i <= 6; ++i) {
        MediaNodeRef node = MediaNode::initSliderShowNode();
        node->setIFlag_(MediaNode::KindSlideshow);
        node->setStrSlideName_(QStringLiteral("Holiday %1").arg(i));
        node->setImgCover_(menuTabCover(i));
        titles.append(mediaNodeValue(node));
    }
    const struct
    {
        QString caption;
        std::function<void(DVDMenuViewCtrl&)> act;
    } states[] = {
        {QStringLiteral("All templates, 16:9, main page"), {}},
        {QStringLiteral("Premium category, title page"),
         [](DVDMenuViewCtrl& screen) {
             chooseMenuTabItem(screen.categoryPullDown(), 1);
             screen.pageList()->selectCategoryViewWithIndex(1);
         }},
        {QStringLiteral("4:3"),
         [](DVDMenuViewCtrl& screen) { chooseMenuTabItem(screen.ratioPullDown(), 1); }},
        {QStringLiteral("Button styles (a button clicked)"),
         [](DVDMenuViewCtrl& screen) { screen.menuEditor()->delegate()->clickPlayBtn(nullptr); }},
        {QStringLiteral("Frame styles (a frame clicked)"),
         [](DVDMenuViewCtrl& screen) { screen.menuEditor()->delegate()->clickFrame(nullptr); }},
        {QStringLiteral("A template still to download (veiled, second)"),
         [](DVDMenuViewCtrl& screen) {
             TemplateImageBrowserView* browser = screen.templateBrowser();
             // Marks the second template as not local in the model; a null item is left alone. The
             // browser has to reload afterwards to show the changed flag.
             if (const TemplateItemRef item = browser->browserModel()->itemAt(1))
                 item->setBLocal(false);
             browser->reloadData();
         }},
        {QStringLiteral("The chosen template downloading (40 %)"),
         [](DVDMenuViewCtrl& screen) {
             // Feigns a running download: the flag first, then a report of 40 for the chosen
             // template, then the refreshes that bring the tab up to date with both.
             screen.setDownloading(true);
             screen.downloadingWithManager(&screen.templateManager(), screen.selectedTemplateID(), 40);
             screen.refreshMenuAndCategory();
             screen.refreshUIAtPageIndex(0);
         }},
        {QStringLiteral("No Menu"),
         [](DVDMenuViewCtrl& screen) {
             TemplateImageBrowserView* browser = screen.templateBrowser();
             // Takes the last entry as the one without menu: of 12 items that is row 11. It is
             // scrolled into view before the double click is passed on.
             const int last = int(browser->items().size()) - 1;
             browser->selectRow(last);
             browser->scrollToBottom();
             screen.imageBrowserCellWasDoubleClicked(browser, last);
         }},
    };
    QList<std::pair<QString, QImage>> rows;
    for (const auto& state : states) {
        // Each state from a new project with the same titles.
        PJDocument::defaultDocument().newOne();
        PJDocument::defaultDocument().setMediaNodes(titles);
        DVDMenuViewCtrl screen(std::make_unique<TemplateManager>(folders));
        QWidget* view = screen.view();
        view->resize(1000, 514);
        view->show();
        screen.resetDvdMenuEditorCtrl();
        screen.showDVDMenuView();
        screen.refreshUIAtPageIndex(0);
        if (state.act)
            state.act(screen);
        QCoreApplication::processEvents();
        rows.append({state.caption, rendered(*view, 1)});
    }
    // Leaves a new default document, so the six titles don't reach whatever is drawn next.
    PJDocument::defaultDocument().newOne();
    return column(QStringLiteral("Menu tab"), rows);
}

} // namespace

QList<Sheet> menuTabSheets()
{
    return {{QStringLiteral("menu-tab"), menuTabSheet}};
}

} // namespace Gallery
