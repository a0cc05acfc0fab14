// The menu step against fixture catalogues and the shipped one: its rules
// without widgets (categories, the template browser's items, the page rows,
// what a double click in each browser applies), then the Menu tab's view.

#include "PackageTestSupport.h"
#include "TemplateFixtures.h"

#include "BrennowCode/DVDMenuViewCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateImageBrowserView.h"
#include "BrennowCode/TemplateManager.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGPullDownButton.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <functional>

using namespace Trennic;
using namespace TemplateFixtures;

namespace {

// Reduces items to their template IDs in list order, so that a failed comparison prints readable
// names and also catches a wrong order.
QStringList itemNames(const QList<TemplateItemRef>& items)
{
    QStringList names;
    for (const TemplateItemRef& item : items)
        names.append(item->templateID());
    return names;
}

// Fixture with its own template folders on disk. A case calls install or installMixed first, then
// setTitles, then show: the screen does not exist before the first step, and the pages it lays out
// depend on the titles already in the document.
class MenuStepRulesTest : public ::testing::Test
{
protected:
    // The default document and the user defaults are shared by the whole process, so both are
    // reset here. Without that, titles or an aspect ratio left by one test would carry into the
    // next. The screen stays null until install makes it.
    void SetUp() override
    {
        tree = makeTree(QStringLiteral("menu-step-%1").arg(++counter));
        PJDocument::defaultDocument().newOne();
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DVDAspectRatio"));
    }

    // Templates announced in this order with these categories; a null
    // description is announced only (a remote template with a thumbnail).
    void install(const QList<QPair<QString, Host::Dictionary>>& templates, const QStringList& categories)
    {
        QVariantList announcements;
        for (int i = 0; i < templates.size(); ++i) {
            const QString name = templates.at(i).first;
            Host::Dictionary entry = announcement(name, categories.at(i));
            // The declaration is also the test: a null dictionary takes the else branch, where the
            // template gets no menuinfo.plist and the announcement itself has to carry a
            // thumbnail.
            if (Host::Dictionary info = templates.at(i).second) {
                writePlist(tree.bundle5x() + QLatin1Char('/') + name + QStringLiteral("/menuinfo.plist"),
                           QVariant::fromValue(info));
                writeFilesOf(info, tree.bundle5x());
            } else {
                entry.setValue(QStringLiteral("thumbnail"), name + QStringLiteral(".png"));
                writePicture(tree.folders.bundleTemplateFolder + QLatin1Char('/') + name +
                             QStringLiteral(".png"));
            }
            announcements.append(QVariant::fromValue(entry));
        }
        writePlist(tree.folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist"), announcements);
        writePicture(tree.folders.noMenuEditorBackground);
        // Comes last so that the category list, the descriptions and the pictures are on disk
        // before a TemplateManager exists to read them.
        screen = std::make_unique<DVDMenuViewCtrl>(std::make_unique<TemplateManager>(tree.folders));
    }

    // The fixture catalogue most cases use.
    void installMixed()
    {
        Design narrow;
        narrow.wide = false;
        Host::Dictionary wide = menuInfo(QStringLiteral("Wide"));
        wide.remove(QStringLiteral("4:3"));
        // The catalogue lists a template by its 4:3 thumbnail or its own.
        wide.setValue(QStringLiteral("thumbnail"), QStringLiteral("Wide/thumb169.png"));
        install({{QStringLiteral("Both"), menuInfo(QStringLiteral("Both"))},
                 {QStringLiteral("Remote"), {}},
                 {QStringLiteral("Loose"), menuInfo(QStringLiteral("Loose"))},
                 {QStringLiteral("Narrow"), menuInfo(QStringLiteral("Narrow"), narrow)},
                 {QStringLiteral("Wide"), wide}},
                {"Studio", "Travel", "", "Premium", "Studio"});
    }

    // Replaces the document's media with count videos named t1.mp4 onwards. The count decides how
    // many title pages a menu needs: with six slots to a page, 2 or 3 titles fill one page and 7
    // need two.
    void setTitles(int count)
    {
        Host::Array titles = Host::Array::make();
        for (int i = 1; i <= count; ++i) {
            const QString path = PackageTestSupport::makeMediaFile(tree.root + QStringLiteral("/media"),
                                                                   QStringLiteral("t%1.mp4").arg(i));
            titles.append(mediaNodeValue(PackageTestSupport::videoNode(path)));
        }
        PJDocument::defaultDocument().setMediaNodes(titles);
    }

    // The model built for a template, the browser filled for all categories.
    DVDMenuInfoRef show(const QString& templateID)
    {
        screen->setTemplateID(templateID);
        screen->showDVDMenuView();
        screen->reloadTemplate(0);
        return screen->dvdMenuInfo();
    }

    // Gives -1 for an ID that is not listed. The result usually goes straight to
    // applyTemplateAtIndex, so a misspelt name shows up there as a choice that was not applied.
    int indexOf(const QString& templateID) const
    {
        return screen->getImageBrowserIndexWithTemplateID(templateID);
    }

    Tree tree;
    // Null until install runs. Declared after tree, so it is destroyed before the folders'
    // description is.
    std::unique_ptr<DVDMenuViewCtrl> screen;
    // Static because the framework makes a new fixture object for each test; the running number
    // gives every tree a name of its own within the process.
    static inline int counter = 0;
};

} // namespace

// Follows the categories from the catalogue into the menu and back: the table is counted, the menu
// is ordered from it, and the tags of the menu then select what the browser lists.
TEST_F(MenuStepRulesTest, CategoryTagsNameCatalogueEntriesAndPremiumComesSecond)
{
    installMixed();
    using Entry = QPair<QString, int>;
    // Categories stand in the order in which the catalogue first mentions them, with their counts.
    // Loose has none and adds no entry, so the counts sum to 5 while the catalogue holds 6
    // templates.
    EXPECT_EQ(screen->categorys(),
              (QList<Entry>{{"Studio", 2}, {"Travel", 1}, {"Premium", 1}, {"No Menu", 1}}));
    QStringList titles;
    QList<int> tags;
    for (const DVDMenuViewCtrl::CategoryMenuItem& item : screen->categoryMenuItems()) {
        titles.append(item.title);
        tags.append(item.tag);
    }
    // "All" counts the uncategorised template too.
    EXPECT_EQ(titles,
              (QStringList{"All Templates(6)", "Premium(1)", "Studio(2)", "Travel(1)", "No Menu(1)"}));
    // A tag is the position in categorys() counted from 1, and 0 is kept for all templates.
    // Premium is third in that table, so it keeps tag 3 although the menu shows it second; tags
    // must not be derived from menu positions.
    EXPECT_EQ(tags, (QList<int>{0, 3, 1, 2, 4}));

    const struct
    {
        int tag;
        QStringList names;
    } cases[] = {
        {0, {"Both", "Remote", "Loose", "Narrow", "Wide", "No Menu"}},
        {1, {"Both", "Wide"}},
        {2, {"Remote"}},
        {3, {"Narrow"}},
        {4, {"No Menu"}},
        {5, {}}, // past the table: nothing, not the uncategorised
    };
    for (const auto& c : cases) {
        // Refills the browser for the tag. The tags run one after another on the same screen, so
        // the names also show that nothing from the previous filter stays in the list.
        screen->reloadTemplate(c.tag);
        EXPECT_EQ(itemNames(screen->imageBrowserTemplates()), c.names) << c.tag;
    }
    // Tag 0 stands for no single category. QString compares null and empty as equal, so either
    // would pass here.
    EXPECT_EQ(screen->categoryForTag(0), QString());
    EXPECT_EQ(screen->categoryForTag(3), QStringLiteral("Premium"));
}

// Runs the same rules on the catalogue that ships with the program. Expected numbers are taken
// from the manager and not written out, so adding templates does not break the test.
TEST_F(MenuStepRulesTest, ShippedCatalogueListsPremiumSecondAndEveryTemplateLocal)
{
    TemplateManager::Folders folders = TemplateManager::Folders::standard();
    // The shipped templates are read from their standard folder, but the product root points into
    // the fixture's tree, which keeps that folder of the real installation out of the test.
    folders.productRoot = tree.folders.productRoot;
    ASSERT_TRUE(QFileInfo::exists(folders.bundleTemplateFolder + QStringLiteral("/MenuCategory.plist")));
    DVDMenuViewCtrl shipped(std::make_unique<TemplateManager>(folders));
    const QList<DVDMenuViewCtrl::CategoryMenuItem> items = shipped.categoryMenuItems();
    // Guards the at(1) below, which needs an index within the list. Three entries are the least
    // expected: all templates, Premium and one further category.
    ASSERT_GE(items.size(), 3);
    EXPECT_TRUE(items.at(1).title.startsWith(QStringLiteral("Premium(")));
    const int all = int(shipped.templateManager().templates().count());
    EXPECT_EQ(items.at(0).title, QStringLiteral("All Templates(%1)").arg(all));
    shipped.reloadTemplate(0);
    EXPECT_EQ(shipped.imageBrowserTemplates().size(), all);
    for (const TemplateItemRef& item : shipped.imageBrowserTemplates()) {
        EXPECT_TRUE(item->bLocal()) << item->templateID().toStdString();
        EXPECT_FALSE(item->imageRepresentation().isNull()) << item->templateID().toStdString();
    }
}

// The browser's thumbnail does not follow the project's ratio: the model is 16:9 here, yet Both is
// listed with its 4:3 picture. Wide has no 4:3 section and falls back to the thumbnail named at
// the top of its description.
TEST_F(MenuStepRulesTest, BrowserShowsTheFourThreeThumbnailAndVeilsOnlyRemoteTemplates)
{
    installMixed();
    setTitles(2);
    ASSERT_EQ(show(QStringLiteral("Both"))->ratioType(), DVDMenuInfo::Ratio16x9);
    const QList<TemplateItemRef> items = screen->imageBrowserTemplates();
    ASSERT_EQ(items.size(), 6);
    EXPECT_TRUE(items.at(0)->thumbnailFile().endsWith(QStringLiteral("Both/thumb43.png")));
    EXPECT_TRUE(items.at(4)->thumbnailFile().endsWith(QStringLiteral("Wide/thumb169.png")));
    for (const TemplateItemRef& item : items) {
        // The comparison covers both directions: Remote must not count as local, and the other
        // five, the No Menu entry included, must.
        EXPECT_EQ(item->bLocal(), item->templateID() != QStringLiteral("Remote"))
            << item->templateID().toStdString();
        EXPECT_EQ(item->itemType(), TemplateItem::Template);
    }
    EXPECT_EQ(indexOf(QStringLiteral("Nowhere")), -1);
}

// Applies templates in a row on one screen and checks what each leaves enabled. A template with
// one ratio overrides the ratio set before it and locks the choice; one with both keeps that
// ratio.
TEST_F(MenuStepRulesTest, OneRatioTemplatesForceTheRatioAndNoMenuTurnsTheToolsOff)
{
    installMixed();
    setTitles(3);
    show(QStringLiteral("Loose"));
    const struct
    {
        const char* name;
        qint32 ratioBefore;
        qint32 ratioAfter;
        bool ratioEnabled;
        bool toolsEnabled;
        bool pages;
    } cases[] = {
        {"Narrow", DVDMenuInfo::Ratio16x9, DVDMenuInfo::Ratio4x3, false, true, true},
        {"Wide", DVDMenuInfo::Ratio4x3, DVDMenuInfo::Ratio16x9, false, true, true},
        {"Both", DVDMenuInfo::Ratio4x3, DVDMenuInfo::Ratio4x3, true, true, true},
        {"No Menu", DVDMenuInfo::Ratio4x3, DVDMenuInfo::Ratio4x3, true, false, false},
        {"Loose", DVDMenuInfo::Ratio16x9, DVDMenuInfo::Ratio16x9, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on the model of the template still in use, so what is checked afterwards is the
        // ratio carried over into the new template. For Narrow, 16:9 goes in and 4:3 comes out.
        screen->dvdMenuInfo()->setRatioType(c.ratioBefore);
        ASSERT_EQ(screen->applyTemplateAtIndex(indexOf(QLatin1String(c.name))),
                  DVDMenuViewCtrl::TemplateChoice::Applied);
        const DVDMenuInfoRef info = screen->dvdMenuInfo();
        EXPECT_EQ(screen->templateID(), QLatin1String(c.name));
        EXPECT_EQ(info->ratioType(), c.ratioAfter);
        EXPECT_EQ(screen->ratioEnabled(), c.ratioEnabled);
        EXPECT_EQ(screen->toolsEnabled(), c.toolsEnabled);
        EXPECT_EQ(screen->numberOfRows() > 0, c.pages);
        const DVDMenuViewCtrl::PageDisplay display = screen->pageDisplay(0);
        EXPECT_EQ(bool(display.page), c.pages);
        if (c.pages) {
            // The editor is 640 wide in both ratios and the height follows: 640 * 3 / 4 = 480 and
            // 640 * 9 / 16 = 360.
            EXPECT_EQ(display.editorSize, QSize(640, c.ratioAfter == DVDMenuInfo::Ratio4x3 ? 480 : 360));
        } else {
            // Without a page there is still a background picture to show, but the editor size is
            // empty, so callers must check the page or the size before laying out an editor.
            EXPECT_EQ(display.backgroundPath, tree.folders.noMenuEditorBackground);
            EXPECT_TRUE(display.editorSize.isEmpty());
        }
    }
}

// Covers the time between choosing a template that is not present and having it. The applied and
// the selected template differ during that time, and the screen shows no pages although the old
// model's template is still the applied one.
TEST_F(MenuStepRulesTest, RemoteTemplateWaitsAndTheAppliedOneIsNotAppliedAgain)
{
    installMixed();
    setTitles(2);
    show(QStringLiteral("Both"));
    // Makes the zero rows below meaningful: they come from the wait and not from a menu that had
    // no pages to begin with.
    ASSERT_GT(screen->numberOfRows(), 0);

    EXPECT_EQ(screen->applyTemplateAtIndex(indexOf(QStringLiteral("Remote"))),
              DVDMenuViewCtrl::TemplateChoice::Downloading);
    EXPECT_TRUE(screen->isDownloading());
    EXPECT_FALSE(screen->toolsEnabled());
    EXPECT_EQ(screen->numberOfRows(), 0);
    EXPECT_FALSE(screen->pageDisplay(0).page);
    EXPECT_EQ(screen->pageDisplay(0).backgroundPath, tree.folders.noMenuEditorBackground);
    // Two IDs are kept apart: templateID() is what the project uses and stays Both,
    // selectedTemplateID() is what was asked for. Mixing them up would put a template into use
    // before its files exist.
    EXPECT_EQ(screen->templateID(), QStringLiteral("Both"));
    EXPECT_EQ(screen->selectedTemplateID(), QStringLiteral("Remote"));

    // The applied template double-clicked mid-download: nothing changes.
    EXPECT_EQ(screen->applyTemplateAtIndex(indexOf(QStringLiteral("Both"))),
              DVDMenuViewCtrl::TemplateChoice::Ignored);
    EXPECT_TRUE(screen->isDownloading());
    EXPECT_EQ(screen->selectedTemplateID(), QStringLiteral("Remote"));
    // The catalogue has six entries, so 99 lies past the list. It is ignored like the repeated
    // choice above and leaves the wait running.
    EXPECT_EQ(screen->applyTemplateAtIndex(99), DVDMenuViewCtrl::TemplateChoice::Ignored);

    // Another present template ends the wait.
    EXPECT_EQ(screen->applyTemplateAtIndex(indexOf(QStringLiteral("Loose"))),
              DVDMenuViewCtrl::TemplateChoice::Applied);
    EXPECT_FALSE(screen->isDownloading());
    EXPECT_TRUE(screen->toolsEnabled());
    EXPECT_GT(screen->numberOfRows(), 0);
}

// The row numbers shift with the template: a main page takes row 0 and pushes the title pages down
// by one, and without it the title pages start at row 0.
TEST_F(MenuStepRulesTest, RowsMapToPagesAndARowPastThePagesShowsNoMenu)
{
    Design noMain;
    noMain.mainPage = false;
    install({{QStringLiteral("Main"), menuInfo(QStringLiteral("Main"))},
             {QStringLiteral("Flat"), menuInfo(QStringLiteral("Flat"), noMain)}},
            {"Studio", "Studio"});
    setTitles(7); // two title pages of six slots

    const DVDMenuInfoRef main = show(QStringLiteral("Main"));
    ASSERT_TRUE(main->bMainPageValid());
    ASSERT_EQ(screen->numberOfRows(), 3);
    EXPECT_EQ(screen->rowTitle(0), QStringLiteral("Main Page"));
    EXPECT_EQ(screen->rowTitle(2), QStringLiteral("Title Page 2"));
    EXPECT_EQ(screen->pageAtRow(0), main->mainPage());
    // With a main page, row 2 is title page index 2 - 1 = 1, which its title counts from 1 as page
    // 2.
    EXPECT_EQ(screen->pageAtRow(2), main->titlePages().objectAt<MenuPage>(1));
    const DVDMenuViewCtrl::PageDisplay mainShown = screen->pageDisplay(0);
    EXPECT_TRUE(mainShown.backgroundPath.endsWith(QStringLiteral("Main/editor.png")));
    EXPECT_EQ(mainShown.editorSize, QSize(640, 360));

    ASSERT_EQ(screen->applyTemplateAtIndex(indexOf(QStringLiteral("Flat"))),
              DVDMenuViewCtrl::TemplateChoice::Applied);
    const DVDMenuInfoRef flat = screen->dvdMenuInfo();
    ASSERT_FALSE(flat->bMainPageValid());
    // The same seven titles now give two rows, since only the main page is gone. Row 2, valid a
    // moment ago, is therefore the first one past the end in the loop below.
    ASSERT_EQ(screen->numberOfRows(), 2);
    EXPECT_EQ(screen->rowTitle(0), QStringLiteral("Title Page 1"));
    EXPECT_EQ(screen->pageAtRow(0), flat->titlePages().objectAt<MenuPage>(0));

    // Covers the first row past the end, one far past it and the negative row. All three give a
    // null page and the no-menu background, so a stale row number does no harm to the display.
    for (const int row : {2, 7, -1}) {
        EXPECT_FALSE(screen->pageAtRow(row)) << row;
        const DVDMenuViewCtrl::PageDisplay past = screen->pageDisplay(row);
        EXPECT_FALSE(past.page) << row;
        EXPECT_EQ(past.backgroundPath, tree.folders.noMenuEditorBackground) << row;
    }
}

// Checks the order in which a background is chosen: an existing picture of the user's, then the
// still frame, then the template's own background. A video is never shown by its own path, because
// the page shows a single picture.
TEST_F(MenuStepRulesTest, CustomBackgroundsShowWhatTheDiscShows)
{
    installMixed();
    setTitles(2);
    show(QStringLiteral("Both"));
    const MenuPageRef page = screen->pageAtRow(1);
    ASSERT_TRUE(page);
    const QString picture = PackageTestSupport::makePicture(tree.root + QStringLiteral("/bg"), "own.png", 3);
    const QString still = PackageTestSupport::makePicture(tree.root + QStringLiteral("/bg"), "still.png", 4);
    // The expected path lies in the user's template folder, although install writes the
    // description through the bundle folder.
    const QString templateBackground = tree.user5x() + QStringLiteral("/Both/editor.png");
    const struct
    {
        const char* what;
        QVariantMap option;
        QString shown;
    } cases[] = {
        {"picture", {{menu_cusMediaFile, picture}, {menu_cusMediaType, 1}}, picture},
        {"video with still",
         {{menu_cusMediaFile, picture}, {menu_cusMediaType, 0}, {menu_cusMediaSnipFramePath, still}},
         still},
        {"video without still", {{menu_cusMediaFile, picture}, {menu_cusMediaType, 0}}, templateBackground},
        {"gone picture, still",
         {{menu_cusMediaFile, QStringLiteral("/gone.png")},
          {menu_cusMediaType, 1},
          {menu_cusMediaSnipFramePath, still}},
         still},
        {"gone picture",
         {{menu_cusMediaFile, QStringLiteral("/gone.png")}, {menu_cusMediaType, 1}},
         templateBackground},
    };
    for (const auto& c : cases) {
        // The page is the object the screen itself holds, so setting the option is enough and
        // pageDisplay gives the new path without any reload.
        page->setCustomerBGMediaOption(Host::Dictionary::fromVariantMap(c.option));
        EXPECT_EQ(screen->pageDisplay(1).backgroundPath, c.shown) << c.what;
    }
}

// A style sets the button's picture and its proportions, while the place and height the user gave
// it remain. The division by the style's height is the reason for the cases of height 0.
TEST_F(MenuStepRulesTest, ButtonStyleKeepsHeightAndOriginAndZeroHeightKeepsTheRectangle)
{
    // Play styles: Both's 48 x 40, then Flat's of height 0.
    Host::Dictionary flat = menuInfo(QStringLiteral("Flat"));
    // The dictionary returned is a handle into flat, so setting the area here changes the
    // description that install writes below.
    TemplateManager::dictionaryAt(flat, QStringLiteral("4:3.titlepage.playbutton"))
        .setValue(QStringLiteral("area"), QStringLiteral("{{300, 20}, {48, 0}}"));
    install({{QStringLiteral("Both"), menuInfo(QStringLiteral("Both"))}, {QStringLiteral("Flat"), flat}},
            {"Studio", "Studio"});
    setTitles(2);
    show(QStringLiteral("Both"));
    const MenuPageRef page = screen->pageAtRow(1);
    ASSERT_TRUE(page && page->btnPlay());
    const QList<TemplateItemRef> plays = screen->buttonStyleItems(DVDMenuViewCtrl::ButtonKind::Play);
    ASSERT_EQ(itemNames(plays), (QStringList{"playBtn0", "playBtn1"}));
    EXPECT_EQ(plays.at(0)->itemType(), TemplateItem::ButtonStyle);
    EXPECT_TRUE(plays.at(0)->bLocal());
    EXPECT_EQ(itemNames(screen->buttonStyleItems(DVDMenuViewCtrl::ButtonKind::Prev)).value(0),
              QStringLiteral("prevBtn0"));

    // The play style is 48 x 40: a 30-high button becomes 36 wide.
    Host::Dictionary play = page->btnPlay();
    play.setValue(menu_buttonRect, QRectF(100, 50, 70, 30));
    QRectF made;
    ASSERT_TRUE(screen->applyButtonStyle(page, play, 0, &made));
    // The width is 30 * 48 / 40 = 36. The old width of 70 plays no part, and the origin 100, 50
    // stays.
    EXPECT_EQ(made, QRectF(100, 50, 36, 30));
    EXPECT_EQ(play.rect(menu_buttonRect), made);
    EXPECT_EQ(play.string(menu_buttonImage), plays.at(0)->thumbnailFile());

    // A button or a style of height 0: the picture changes, the rectangle stays.
    const struct
    {
        QRectF button;
        int style;
    } flats[] = {{QRectF(100, 50, 70, 0), 0}, {QRectF(100, 50, 70, 30), 1}};
    for (const auto& f : flats) {
        play.setValue(menu_buttonRect, f.button);
        ASSERT_TRUE(screen->applyButtonStyle(page, play, f.style, &made)) << f.style;
        EXPECT_EQ(play.rect(menu_buttonRect), f.button) << f.style;
        // The out parameter still holds the rectangle of the previous call, so this also shows
        // that it is filled when the rectangle stays as it was.
        EXPECT_EQ(made, f.button) << f.style;
        EXPECT_EQ(play.string(menu_buttonImage), plays.at(f.style)->thumbnailFile()) << f.style;
    }

    // A dictionary that is not one of the page's buttons, an index past the list.
    EXPECT_FALSE(screen->applyButtonStyle(page, play.copy(), 0));
    EXPECT_FALSE(screen->applyButtonStyle(page, play, int(plays.size())));
}

// Frame styles carry rectangles in the style's own size, which must be scaled to the frame on the
// page. A mask area too small to mean anything is dropped, and so is one left over from an earlier
// style.
TEST_F(MenuStepRulesTest, FrameStyleScalesItsRectanglesAndATinyMaskRemovesTheArea)
{
    // Title frame styles in catalogue order: Both (mask area 200 x 120),
    // Tiny (0.01 x 0.01), Bare (none), Thin (0.02 x 0).
    const auto withMaskArea = [](const QString& name, const QString& area) {
        Host::Dictionary info = menuInfo(name);
        Host::Array frames =
            TemplateManager::arrayAt(info, QStringLiteral("4:3.titlepage.framesetting.frames"));
        for (int i = 0; i < frames.count(); ++i) {
            if (area.isEmpty())
                frames.dictionaryAt(i).remove(QStringLiteral("maskarea"));
            else
                frames.dictionaryAt(i).setValue(QStringLiteral("maskarea"), area);
        }
        return info;
    };
    install({{QStringLiteral("Both"), menuInfo(QStringLiteral("Both"))},
             {QStringLiteral("Tiny"),
              withMaskArea(QStringLiteral("Tiny"), QStringLiteral("{{0, 0}, {0.01, 0.01}}"))},
             {QStringLiteral("Bare"), withMaskArea(QStringLiteral("Bare"), QString())},
             {QStringLiteral("Thin"),
              withMaskArea(QStringLiteral("Thin"), QStringLiteral("{{0, 0}, {0.02, 0}}"))}},
            {"Studio", "Studio", "Studio", "Studio"});
    setTitles(2);
    show(QStringLiteral("Both"));
    const MenuPageRef page = screen->pageAtRow(1);
    ASSERT_TRUE(page);
    Host::Dictionary frame = page->frames().dictionaryAt(0);
    frame.setValue(memn_frameRect, QRectF(40, 300, 100, 60)); // half the 200 x 120 style
    const QList<TemplateItemRef> styles = screen->frameStyleItems(false);
    ASSERT_EQ(itemNames(styles), (QStringList{"titleframe0", "titleframe1", "titleframe2", "titleframe3"}));
    EXPECT_EQ(styles.at(0)->itemType(), TemplateItem::FrameStyle);
    EXPECT_EQ(screen->frameStyleItems(true).value(0)->templateID(), QStringLiteral("mainframe0"));

    QRectF hot;
    ASSERT_TRUE(screen->applyFrameStyle(page, frame, 0, &hot));
    // The scale is 100 / 200 = 60 / 120 = 0.5 on both axes. The rectangles are relative to the
    // frame, so its origin 40, 300 does not enter: the mask area of 200 x 120 becomes 0, 0, 100,
    // 60.
    EXPECT_EQ(hot, QRectF(4, 4, 92, 52));
    EXPECT_EQ(frame.rect(menu_frameHotRect), hot);
    EXPECT_EQ(frame.rect(menu_frameMaskArea), QRectF(0, 0, 100, 60));
    EXPECT_EQ(frame.string(menu_frameImageFile), styles.at(0)->thumbnailFile());
    EXPECT_TRUE(frame.string(menu_frameMaskFile).endsWith(QStringLiteral("Both/mask.png")));

    const struct
    {
        int index;
        bool keepsArea;
    } masks[] = {{1, false}, {2, false}, {3, true}};
    for (const auto& m : masks) {
        // Plants an area before each call. Its absence afterwards then proves that the call
        // removed it, and not that there was never one.
        frame.setValue(menu_frameMaskArea, QRectF(1, 1, 2, 2));
        ASSERT_TRUE(screen->applyFrameStyle(page, frame, m.index)) << m.index;
        EXPECT_EQ(frame.contains(menu_frameMaskArea), m.keepsArea) << m.index;
    }
    EXPECT_FALSE(screen->applyFrameStyle(page, frame, int(styles.size())));
}

// Drives the real widgets in one long run, each part starting from the state the former left:
// layout of the first page, browser switching, applying by key, then keyboard access.
TEST_F(MenuStepRulesTest, MenuTabShowsOneBrowserPerEditorEventAndAppliesFromTheKeyboard)
{
    installMixed();
    setTitles(3);
    screen->setTemplateID(QStringLiteral("Both"));
    QWidget* view = screen->view();
    view->resize(1000, 514); // the body of the smallest main window
    view->show();
    // The view has to be on screen, because isVisible() is true only when all parents are shown as
    // well; the checks of the browsers below would otherwise fail.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    screen->resetDvdMenuEditorCtrl();
    screen->showDVDMenuView();
    screen->refreshUIAtPageIndex(0);

    NSCategoryView* list = screen->pageList();
    // Three titles fit on one title page, which with the main page makes two entries.
    ASSERT_EQ(list->itemCount(), 2);
    EXPECT_EQ(list->items().at(0)->label(), QStringLiteral("Main Page"));
    EXPECT_EQ(list->items().at(1)->label(), QStringLiteral("Title Page 1"));
    EXPECT_EQ(list->selectedCategoryIndex(), 0);
    DVDMenuEditorViewCtrl* editor = screen->menuEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getMenuPage(), screen->dvdMenuInfo()->mainPage());
    const QRect editorFrame = editor->view()->geometry();
    EXPECT_EQ(editorFrame.size(), QSize(640, 360));
    // The editor's geometry is in its parent's coordinates and the edit area's rectangle in its
    // own, so comparing the centres needs the editor to be a direct child placed in that area.
    EXPECT_EQ(editorFrame.center(), screen->editArea()->rect().center());
    EXPECT_EQ(screen->templateBrowser()->selectedRow(), indexOf(QStringLiteral("Both")));

    // Editor events and the category menu: which of label, pull-down and browsers show.
    DVDMenuEditorDelegate* asDelegate = editor->delegate();
    ASSERT_TRUE(asDelegate);
    const struct
    {
        const char* event;
        std::function<void()> send;
        QString label; // empty: hidden
        bool pullDown, templates, buttons, frames;
    } cases[] = {
        {"play button", [&] { asDelegate->clickPlayBtn(nullptr); }, QStringLiteral("Button"), false, false,
         true, false},
        {"background", [&] { asDelegate->clickBackground(nullptr); }, {}, true, true, false, false},
        {"frame", [&] { asDelegate->clickFrame(nullptr); }, QStringLiteral("Frame"), false, false, false,
         true},
        {"next button", [&] { asDelegate->clickNextBtn(nullptr); }, QStringLiteral("Button"), false, false,
         true, false},
        {"category",
         [&] {
             MGPullDownButton* categories = screen->categoryPullDown();
             categories->selectItemAtIndex(1); // Premium
             // The item's action is performed explicitly after the selection, which is what
             // refills the browser for the category.
             categories->selectedItem()->performAction();
         },
         {},
         true,
         true,
         false,
         false},
    };
    for (const auto& c : cases) {
        c.send();
        EXPECT_EQ(screen->browserLabel()->isVisible(), !c.label.isEmpty()) << c.event;
        if (!c.label.isEmpty())
            EXPECT_EQ(screen->browserLabel()->text(), c.label) << c.event;
        EXPECT_EQ(screen->categoryPullDown()->isVisible(), c.pullDown) << c.event;
        EXPECT_EQ(screen->templateBrowser()->isVisible(), c.templates) << c.event;
        EXPECT_EQ(screen->buttonBrowser()->isVisible(), c.buttons) << c.event;
        EXPECT_EQ(screen->frameBrowser()->isVisible(), c.frames) << c.event;
    }
    // Hidden browsers keep their last contents. The frames are those of the main page, since page
    // 0 is shown, and the buttons are those of the next button, the last button event sent.
    EXPECT_EQ(screen->frameBrowser()->items().value(0)->templateID(), QStringLiteral("mainframe0"));
    EXPECT_EQ(screen->buttonBrowser()->items().value(0)->templateID(), QStringLiteral("nextBtn0"));
    EXPECT_EQ(screen->buttonBrowser()->cellSize(), QSize(80, 40));
    EXPECT_EQ(screen->frameBrowser()->cellSize(), QSize(160, 90));

    // Premium lists Narrow alone; Return applies it as a double click does.
    TemplateImageBrowserView* browser = screen->templateBrowser();
    ASSERT_EQ(itemNames(browser->items()), QStringList{"Narrow"});
    // Rows count within the filtered list: Narrow is row 0 here but index 3 among all templates.
    // Applying must look the row up in what the browser shows.
    browser->selectRow(0);
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Return);
    EXPECT_EQ(screen->templateID(), QStringLiteral("Narrow"));
    EXPECT_EQ(screen->dvdMenuInfo()->ratioType(), DVDMenuInfo::Ratio4x3);
    EXPECT_FALSE(screen->ratioPullDown()->isEnabled());
    EXPECT_EQ(screen->ratioPullDown()->selectedItem()->tag(), 1);
    // The same editor object is still in use and has grown from 360 to 480 in height, so applying
    // a template resizes the editor and does not leave the old layout.
    EXPECT_EQ(editor->view()->size(), QSize(640, 480));
    EXPECT_EQ(list->selectedCategoryIndex(), 0);

    // Every control is reached from the keyboard under a name.
    QList<QWidget*> controls{screen->pageList(),        screen->ratioPullDown(), screen->categoryPullDown(),
                             screen->templateBrowser(), screen->buttonBrowser(), screen->frameBrowser()};
    for (MGHoverButton* tool : screen->tools())
        controls.append(tool);
    for (QWidget* control : controls) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        EXPECT_NE(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
    }
}
