// The Menu tab's page tools over fake dialogs: what music and backgrounds
// reach on the other pages, what Cancel leaves, the template's fonts of
// texts and of a new text, the frame tool's frame, and when the tools are off.

#include "PackageTestSupport.h"
#include "TemplateFixtures.h"

#include "BrennowCode/ButtomBarViewCtrl.h"
#include "BrennowCode/DVDMenuViewCtrl.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "Foundation/MGHoverButton.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/UserDefaults.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include <functional>

using namespace Trennic;
using namespace TemplateFixtures;

namespace {

using TM = TemplateManager;

// Fakes stand in for the dialogs: a test sets the answers beforehand, runs a tool, then reads what
// the fakes recorded. The records grow over several calls of open(), which builds a new screen but
// clears none of them.
class MenuToolsTest : public ::testing::Test
{
public: // the case table's actions reach the fixture
    void SetUp() override
    {
        // The counter goes up with each test in the process, so no two of them work in the same
        // folder tree.
        tree = makeTree(QStringLiteral("menu-tools-%1").arg(++counter));
        // The default document and the user defaults are shared by the whole process. An earlier
        // test's titles or stored aspect ratio would otherwise decide which pages and which half
        // of the template these tests see.
        PJDocument::defaultDocument().newOne();
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DVDAspectRatio"));

        // Two titles a page, so three titles make two title pages.
        Design design;
        design.slotCount = 2;
        Host::Dictionary fonts = menuInfo(QStringLiteral("Fonts"), design);
        const auto setFont = [&](const QString& path, const QString& name) {
            // The dotted path leads to a nested dictionary that shares its storage with the
            // template's, so the name set here ends up in the template. Each path gets a name of
            // its own, and a font taken from the wrong ratio or page kind is recognised by its
            // name.
            TM::dictionaryAt(fonts, path).setValue(QStringLiteral("fontname"), name);
        };
        setFont(QStringLiteral("4:3.mainpage.playtext"), QStringLiteral("Main43Play"));
        setFont(QStringLiteral("16:9.mainpage.playtext"), QStringLiteral("Main169Play"));
        setFont(QStringLiteral("4:3.mainpage.disctext"), QStringLiteral("Main43Disc"));
        setFont(QStringLiteral("16:9.titlepage.disctext"), QStringLiteral("Title169Disc"));
        // The one text without a font name. It drives the case where the lookup has to give up the
        // template's look and use the fallback.
        TM::dictionaryAt(fonts, QStringLiteral("4:3.titlepage.disctext")).remove(QStringLiteral("fontname"));
        // Placed beside the two ratios and not inside them, so the same look applies to 4:3 and
        // 16:9. The size has a fraction, which would be lost if it were read as a whole number.
        fonts.setValue(QStringLiteral("custext"),
                       QVariant::fromValue(Host::Dictionary::fromVariantMap(
                           {{QStringLiteral("fontname"), QStringLiteral("CusFont")},
                            {QStringLiteral("fontsize"), 30.5},
                            {QStringLiteral("fontcolor"), qint64(0x336699)}})));
        // The second template is built from the same design but has no "custext" entry, so a new
        // text there has to take the fallback look.
        installShipped(tree, {fonts, menuInfo(QStringLiteral("Plain"), design)}, QStringLiteral("Studio"));
        writePicture(tree.folders.noMenuEditorBackground);

        Host::Array titles = Host::Array::make();
        for (int i = 1; i <= 3; ++i) {
            const QString path = PackageTestSupport::makeMediaFile(tree.root + QStringLiteral("/media"),
                                                                   QStringLiteral("t%1.mp4").arg(i));
            titles.append(mediaNodeValue(PackageTestSupport::videoNode(path)));
        }
        PJDocument::defaultDocument().setMediaNodes(titles);
    }

    // The tab shown with a template, the fake dialogs in place.
    void open(const QString& templateID)
    {
        // The model is kept in the shared document. Without this reset a new screen could take
        // over the pages, music and backgrounds of the case before.
        PJDocument::defaultDocument().setDvdMenuInfo(nullptr); // a model of its own
        screen = std::make_unique<DVDMenuViewCtrl>(std::make_unique<TemplateManager>(tree.folders));
        screen->setMenuLengthChangedHandler([this] { ++lengthChanges; });
        DVDMenuViewCtrl::ToolWindows windows;
        // Records which page the tool asked about and returns whatever answer the test has set. No
        // window opens, so nothing blocks.
        windows.runMusicDialog = [this](const MenuPageRef& page) {
            musicDialogPages.append(page);
            return musicAnswer;
        };
        windows.saveMusic = [](const MenuPageRef& page, const Host::Dictionary& music) {
            // A copy for each page, so that a later change to one page's music does not reach
            // another through a shared dictionary.
            page->setBgMusicOption(music.copy());
        };
        windows.runBackgroundEditor = [this](const MenuPageRef& page, int frameIndex, const QRect&) {
            // The index tells what the tool wants edited: 0 or more is a frame, -2 means that no
            // frame is selected.
            editorFrameIndexes.append(frameIndex);
            // With nothing set the fake leaves the page as it is, which suits the tests that look
            // at the index alone. What it writes goes to the page's background, whatever the
            // index.
            if (editorWrites)
                page->setCustomerBGMediaOption(editorWrites.copy());
            return editorResponse;
        };
        screen->setToolWindows(windows);
        // The dialogs are in place before the template is chosen and the view is shown, so no tool
        // can reach a real one from here on.
        screen->setTemplateID(templateID);
        QWidget* view = screen->view();
        view->resize(1000, 514);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        screen->showDVDMenuView();
        screen->refreshUIAtPageIndex(0);
    }

    // Main page first when valid, then the title pages.
    QList<MenuPageRef> pages() const
    {
        // The order matches the screen's page indexes. Three titles at two a page give two title
        // pages, so the list has three entries with a valid main page and two without, and row 0
        // is the page the editor opens on.
        const DVDMenuInfoRef info = screen->dvdMenuInfo();
        QList<MenuPageRef> all;
        if (info->bMainPageValid())
            all.append(info->mainPage());
        for (int i = 0; i < info->titlePages().count(); ++i)
            all.append(info->titlePages().objectAt<MenuPage>(i));
        return all;
    }

    // In the order of the tools: picture, music, text, frame.
    QList<bool> toolStates() const
    {
        QList<bool> states;
        for (MGHoverButton* tool : screen->tools())
            states.append(tool->isEnabled());
        return states;
    }

    Tree tree;
    std::unique_ptr<DVDMenuViewCtrl> screen;
    // Response, whether to apply to all pages, and the music, in that order. The default stands
    // for a test that sets none.
    DVDMenuViewCtrl::MusicDialogAnswer musicAnswer;
    QList<MenuPageRef> musicDialogPages;
    Host::Dictionary editorWrites; // what the fake background editor stores
    int editorResponse = 0;
    QList<int> editorFrameIndexes;
    // Counts the calls of the screen's length handler. Opening a screen may raise it as well, so a
    // test sets it back to 0 after open().
    int lengthChanges = 0;
    static inline int counter = 0;
};

Host::Dictionary dictionaryOf(const QVariantMap& map)
{
    return Host::Dictionary::fromVariantMap(map);
}

// An earlier background of every page: a video portion with all its keys.
const QVariantMap kEarlierBackground{{menu_cusMediaFile, QStringLiteral("/old.mp4")},
                                     {menu_cusMediaType, qint64(0)},
                                     {menu_cusMediaSnipFrame, false},
                                     {menu_cusMediaSnipFramePath, QStringLiteral("/old.png")},
                                     {menu_cusMediaSnipFrameTime, 7.0},
                                     {menu_cusMediaTrimBegin, 2.0},
                                     {menu_cusMediaTrimLength, 9.0}};

} // namespace

TEST_F(MenuToolsTest, ToolsReachTheOtherPagesOnlyWhenConfirmed)
{
    // One dictionary serves all the music cases. It is not altered, as the fake stores copies.
    const Host::Dictionary music = dictionaryOf({{QStringLiteral("MusicPath"), QStringLiteral("/song.mp3")}});
    const struct
    {
        const char* name;
        bool mainPageValid;
        std::function<void(MenuToolsTest&)> act;
        // Per page (main page first when valid): the music path and the
        // background's keys after the tool ran; the edited page is row 0.
        QStringList musicPaths;
        // Holds at most one map, which is expected on all pages but the edited one. An empty list
        // means that the backgrounds are not looked at in that case.
        QList<QVariantMap> otherBackgrounds;
        int lengthChanges;
    } cases[] = {
        {"music to all pages with the main page",
         true,
         [&](MenuToolsTest& t) {
             // Response 1 confirms and true asks for all pages. The length handler is expected
             // once for the whole action, not once for each of the three pages that take the song.
             t.musicAnswer = {1, true, music};
             t.screen->clickMusicBtn();
         },
         {"/song.mp3", "/song.mp3", "/song.mp3"},
         {},
         1},
        {"music to all pages without a valid main page",
         false,
         [&](MenuToolsTest& t) {
             // The main page is not shown here, so two title pages take the song. The check after
             // the loop makes sure that the main page, which still exists in the model, did not
             // get it.
             t.musicAnswer = {1, true, music};
             t.screen->clickMusicBtn();
         },
         {"/song.mp3", "/song.mp3"},
         {},
         1},
        {"music to the edited page alone",
         true,
         [&](MenuToolsTest& t) {
             t.musicAnswer = {1, false, music};
             t.screen->clickMusicBtn();
         },
         {"/song.mp3", "", ""},
         {},
         1},
        {"music cancelled",
         true,
         [&](MenuToolsTest& t) {
             // The "all pages" box is ticked but the dialog was cancelled. The response has to win
             // over the box: no page takes the song and no length change is reported.
             t.musicAnswer = {0, true, music};
             t.screen->clickMusicBtn();
         },
         {"", "", ""},
         {},
         0},
        {"a picture to all pages",
         true,
         [&](MenuToolsTest& t) {
             // A picture brings just a file and a type. On the other pages these two replace the
             // old values while the old portion from 2.0 with length 9.0 and the still frame's
             // keys stay, so the expected map starts from the earlier background.
             t.editorWrites = dictionaryOf(
                 {{menu_cusMediaFile, QStringLiteral("/new.png")}, {menu_cusMediaType, qint64(1)}});
             t.editorResponse = 1;
             t.screen->clickPicBtn();
         },
         {"", "", ""},
         {[] {
             QVariantMap expected = kEarlierBackground;
             expected[menu_cusMediaFile] = QStringLiteral("/new.png");
             expected[menu_cusMediaType] = qint64(1);
             return expected;
         }()},
         0},
        {"a still frame to all pages",
         true,
         [&](MenuToolsTest& t) {
             // The still frame's three keys travel along with the file. The trim keys are not
             // among what the editor wrote and keep their earlier 2.0 and 9.0 on the other pages.
             t.editorWrites = dictionaryOf({{menu_cusMediaFile, QStringLiteral("/new.mp4")},
                                            {menu_cusMediaType, qint64(0)},
                                            {menu_cusMediaSnipFrame, true},
                                            {menu_cusMediaSnipFramePath, QStringLiteral("/new.png")},
                                            {menu_cusMediaSnipFrameTime, 3.5}});
             t.editorResponse = 1;
             t.screen->clickPicBtn();
         },
         {"", "", ""},
         {[] {
             QVariantMap expected = kEarlierBackground;
             expected[menu_cusMediaFile] = QStringLiteral("/new.mp4");
             expected[menu_cusMediaSnipFrame] = true;
             expected[menu_cusMediaSnipFramePath] = QStringLiteral("/new.png");
             expected[menu_cusMediaSnipFrameTime] = 3.5;
             return expected;
         }()},
         0},
        {"a video portion without a still frame path to all pages",
         true,
         [&](MenuToolsTest& t) {
             // A missing still frame path is carried over as a removal, so "/old.png" does not
             // stay behind with the new video. The still frame's flag and time are missing too,
             // yet those keep their earlier values, false and 7.0.
             t.editorWrites = dictionaryOf({{menu_cusMediaFile, QStringLiteral("/new.mp4")},
                                            {menu_cusMediaType, qint64(0)},
                                            {menu_cusMediaTrimBegin, 1.0},
                                            {menu_cusMediaTrimLength, 12.0}});
             t.editorResponse = 1;
             t.screen->clickPicBtn();
         },
         {"", "", ""},
         {[] {
             QVariantMap expected = kEarlierBackground;
             expected[menu_cusMediaFile] = QStringLiteral("/new.mp4");
             expected.remove(menu_cusMediaSnipFramePath);
             expected[menu_cusMediaTrimBegin] = 1.0;
             expected[menu_cusMediaTrimLength] = 12.0;
             return expected;
         }()},
         0},
        {"a picture for the edited page alone",
         true,
         [&](MenuToolsTest& t) {
             t.editorWrites = dictionaryOf(
                 {{menu_cusMediaFile, QStringLiteral("/new.png")}, {menu_cusMediaType, qint64(1)}});
             // Response 0 confirms for the edited page alone, so the others have to keep the
             // earlier background with all its seven keys.
             t.editorResponse = 0;
             t.screen->clickPicBtn();
         },
         {"", "", ""},
         {kEarlierBackground},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(QStringLiteral("Fonts"));
        // Set back after open() and before the action, so the count covers what the tool did.
        lengthChanges = 0;
        screen->dvdMenuInfo()->setBMainPageValid(c.mainPageValid);
        screen->refreshMenuAndCategory();
        // Taken after the main page's validity is set, because that decides whether the list
        // starts with the main page or with the first title page.
        const QList<MenuPageRef> all = pages();
        ASSERT_EQ(screen->menuEditor()->getMenuPage(), all.first());
        // The edited page gets the earlier background too, but its result is not compared: the
        // fake overwrites it whole. Each page receives a dictionary of its own.
        for (const MenuPageRef& page : all)
            page->setCustomerBGMediaOption(dictionaryOf(kEarlierBackground));

        c.act(*this);

        ASSERT_EQ(all.size(), c.musicPaths.size());
        for (int p = 0; p < all.size(); ++p) {
            const Host::Dictionary pageMusic = all.at(p)->bgMusicOption();
            // A page without any music option counts as having an empty path, so both ways of
            // having no song pass.
            EXPECT_EQ(pageMusic ? pageMusic.string(QStringLiteral("MusicPath")) : QString(),
                      c.musicPaths.at(p))
                << "page " << p;
            // Page 0 is left out because it holds the editor's own writing, without the keys that
            // the others keep from before.
            if (!c.otherBackgrounds.isEmpty() && p > 0)
                EXPECT_TRUE(Host::isEqual(QVariant::fromValue(all.at(p)->customerBGMediaOption()),
                                          QVariant::fromValue(dictionaryOf(c.otherBackgrounds.first()))))
                    << "page " << p;
        }
        if (const Host::Dictionary mainMusic = screen->dvdMenuInfo()->mainPage()->bgMusicOption();
            !c.mainPageValid && mainMusic)
            EXPECT_FALSE(mainMusic.contains(QStringLiteral("MusicPath"))) << "the invalid main page";
        EXPECT_EQ(lengthChanges, c.lengthChanges);
        // The page is shown again as it now is.
        EXPECT_EQ(screen->menuEditor()->getMenuPage(), all.first());
    }
}

TEST_F(MenuToolsTest, TextsTakeTheTemplatesFontOfTheirKindAndRatio)
{
    open(QStringLiteral("Fonts"));
    // The look used when the template gives no usable font: the whole set of name, size and colour
    // is replaced, not the name alone.
    const Lumivane::TextAttributes fallback(QStringLiteral("Lucida Grande"), 26, Qt::white);
    const Lumivane::TextAttributes custom(QStringLiteral("CusFont"), 30.5, QColor(0x33, 0x66, 0x99));
    const struct
    {
        const char* name;
        qint32 ratio;
        std::function<Host::Dictionary(const DVDMenuInfoRef&)> text;
        QString fontName;
        std::optional<Lumivane::TextAttributes> look; // nullopt: the template's, size 24, 0xFFCC00
    } cases[] = {
        {"main play text, 4:3", DVDMenuInfo::Ratio4x3, [](auto info) { return info->mainPage()->txtPlay(); },
         "Main43Play", std::nullopt},
        {"main play text, 16:9", DVDMenuInfo::Ratio16x9,
         [](auto info) { return info->mainPage()->txtPlay(); }, "Main169Play", std::nullopt},
        {"main disc text, 4:3", DVDMenuInfo::Ratio4x3,
         [](auto info) { return info->mainPage()->txtMyDisc(); }, "Main43Disc",
         Lumivane::TextAttributes(QStringLiteral("Main43Disc"), 36, QColor(0xFF, 0xCC, 0x00))},
        {"title disc text, 16:9", DVDMenuInfo::Ratio16x9,
         [](auto info) { return info->titlePages().template objectAt<MenuPage>(1)->txtMyDisc(); },
         "Title169Disc",
         Lumivane::TextAttributes(QStringLiteral("Title169Disc"), 36, QColor(0xFF, 0xCC, 0x00))},
        {"title disc text without a font name", DVDMenuInfo::Ratio4x3,
         [](auto info) { return info->titlePages().template objectAt<MenuPage>(0)->txtMyDisc(); },
         "Lucida Grande", fallback},
        {"a user's text, 4:3", DVDMenuInfo::Ratio4x3,
         [](auto info) {
             // The parameter is declared auto, so its type is not known when the lambda is parsed.
             // Without the word template the compiler would read the angle bracket as "less than".
             return info->titlePages().template objectAt<MenuPage>(1)->cusTexts().dictionaryAt(0);
         },
         "CusFont", custom},
        {"a user's text, 16:9", DVDMenuInfo::Ratio16x9,
         [](auto info) { return info->mainPage()->cusTexts().dictionaryAt(0); }, "CusFont", custom},
        {"a text of none of the pages", DVDMenuInfo::Ratio4x3,
         [](auto info) { return info->mainPage()->txtPlay().copy(); }, "Lucida Grande", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ratio is set first, since the template change below applies the design for the ratio
        // in force. The page texts are fetched after that, so the lookup gets dictionaries that
        // belong to the current pages.
        screen->dvdMenuInfo()->setRatioType(c.ratio);
        screen->menuTemplateChanged();
        const DVDMenuInfoRef info = screen->dvdMenuInfo();
        for (const MenuPageRef& page : pages()) {
            Host::Array texts = Host::Array::make();
            // The user's text carries no font of its own. Its place in a page's list is what marks
            // it as a user's text.
            texts.append(QVariant::fromValue(dictionaryOf({{menu_text, QStringLiteral("mine")}})));
            page->setCusTexts(texts);
        }
        const Host::Dictionary text = c.text(info);
        ASSERT_TRUE(text);
        // A text is recognised by its place in the model and not by its content. The copy of the
        // play text in the last case has equal content but belongs to no page, and it gets the
        // fallback.
        EXPECT_EQ(screen->textDefaultFontName(text), c.fontName);
        const Lumivane::TextAttributes look = screen->textDefaultFontAttributes(text);
        // Play texts take the size 24 given here; the disc texts have 36 and so name their look in
        // the table. The title page's disc text without a font name comes out at the fallback's
        // 26, not at 36.
        EXPECT_EQ(look, c.look.value_or(Lumivane::TextAttributes(c.fontName, 24, QColor(0xFF, 0xCC, 0x00))));
    }

    // The editor's Default button asks through its delegate with the view's dictionary.
    screen->refreshMenuAndCategory();
    DVDMenuEditorViewCtrl* editor = screen->menuEditor();
    TextItemView* disc = nullptr;
    for (MenuItemViewBase* view : editor->itemViews()) {
        auto* text = qobject_cast<TextItemView*>(view);
        if (text && text->userObj() == screen->dvdMenuInfo()->mainPage()->txtMyDisc())
            disc = text;
    }
    ASSERT_TRUE(disc);
    // The last case of the table left the ratio at 4:3, which is why the 4:3 name is expected
    // here.
    EXPECT_EQ(editor->delegate()->getTextDefaultFontNameWithTextItemView(disc), QStringLiteral("Main43Disc"));

    // A new text: the template's own "custext" look; without one the
    // fallback, stored under its name and drawn in what resolvedFont picks.
    for (const auto& [templateID, expected] :
         {std::pair{QStringLiteral("Fonts"), custom}, std::pair{QStringLiteral("Plain"), fallback}}) {
        SCOPED_TRACE(templateID.toStdString());
        open(templateID);
        const MenuPageRef page = screen->menuEditor()->getMenuPage();
        ASSERT_TRUE(page);
        // The screen was opened anew with a model of its own, so the page has no user's texts yet
        // and the click has to make exactly one.
        screen->tools().at(2)->click();
        ASSERT_EQ(page->cusTexts().count(), 1);
        const Host::Dictionary added = page->cusTexts().dictionaryAt(0);
        EXPECT_EQ(added.string(menu_text), QStringLiteral("Text"));
        EXPECT_EQ(added.string(menu_textfontname), expected.fontName());
        const auto stored = Lumivane::TextAttributes::fromDictionary(added.dictionary(menu_textAttribute));
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(stored.font().family(), Lumivane::TextAttributes::resolvedFont(expected.fontName()).family);
    }
}

TEST_F(MenuToolsTest, FrameToolEditsTheSelectedFrameAndToolsAreOffWithoutAPage)
{
    open(QStringLiteral("Fonts"));
    // Without a selected frame the frame tool, last in the list, is off while the other three work
    // on the page itself.
    const QList<bool> offWithoutFrame{true, true, true, false};
    EXPECT_EQ(toolStates(), offWithoutFrame);

    // Select the second title page's first frame by a click.
    screen->refreshUIAtPageIndex(2);
    DVDMenuEditorViewCtrl* editor = screen->menuEditor();
    QWidget* view = editor->view();
    FrameItemView* frame = nullptr;
    for (MenuItemViewBase* item : editor->itemViews()) {
        // The cast's result is stored at each step, so the pointer is null after a loop that found
        // no frame, and the assertion below catches that.
        if ((frame = qobject_cast<FrameItemView*>(item)))
            break;
    }
    ASSERT_TRUE(frame);
    const QPoint at = frame->geometry().center();
    // An event sent directly skips Qt's search for the widget under the mouse. The child at that
    // point is therefore looked up here and the position converted to its coordinates, with the
    // view itself as the target if no child lies there.
    QWidget* target = view->childAt(at) ? view->childAt(at) : view;
    const QPointF local = target->mapFrom(view, QPointF(at));
    // The button list gives the state after the event: the left button is down after a press, and
    // none is after the release.
    for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                        std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    const int selected = editor->getSeleteFrameIndex();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(toolStates(), (QList<bool>{true, true, true, true}));

    screen->tools().at(3)->click();
    // The frame tool has to hand over the index that the click selected.
    EXPECT_EQ(editorFrameIndexes, QList<int>{selected});
    // Shown again: the page is set anew, so no frame is selected.
    EXPECT_EQ(editor->getSeleteFrameIndex(), -2);
    EXPECT_EQ(toolStates(), offWithoutFrame);
    screen->tools().at(0)->click();
    // With the selection gone, the picture tool passes -2, so the editor works on the page's
    // background.
    EXPECT_EQ(editorFrameIndexes, (QList<int>{selected, -2}));

    // A download shown, then "No Menu": every tool off, and a click does nothing.
    const QList<bool> allOff{false, false, false, false};
    screen->setDownloading(true);
    screen->refreshUIAtPageIndex(0);
    EXPECT_EQ(toolStates(), allOff);
    EXPECT_FALSE(screen->isToolEnabled(DVDMenuViewCtrl::Tool::Picture));
    screen->setDownloading(false);
    // The browser's list is loaded before the template is looked up in it by ID.
    screen->reloadTemplate(0);
    ASSERT_EQ(
        screen->applyTemplateAtIndex(screen->getImageBrowserIndexWithTemplateID(QStringLiteral("No Menu"))),
        DVDMenuViewCtrl::TemplateChoice::Applied);
    screen->refreshMenuAndCategory();
    screen->refreshUIAtPageIndex(0);
    EXPECT_EQ(toolStates(), allOff);
    // Called directly, because a disabled button ignores clicks. The methods have to hold back by
    // themselves: the fake editor's record stays at two entries, and the text tool has to cope
    // with there being no page.
    screen->clickPicBtn();
    screen->clickTextBtn();
    EXPECT_EQ(editorFrameIndexes.size(), 2);

    // Without dialogs given, the real ones stand behind the tools.
    open(QStringLiteral("Fonts"));
    // Only the tools' states are checked from here on. Clicking one would open a real modal dialog
    // and block the test.
    screen->setToolWindows({});
    EXPECT_EQ(toolStates(), (QList<bool>{true, true, true, false}));
}

TEST_F(MenuToolsTest, MusicChangesRecountTheMainWindowsCapacityBar)
{
    MainWindowCtrl window;
    // A length of an hour that fits no menu here. The final comparison can succeed only if the
    // handler replaced it.
    window.buttomBarViewCtrl()->refreshWithVideoLenght(3600);
    auto* menu = dynamic_cast<DVDMenuViewCtrl*>(window.sceneForTag(MainWindowCtrl::MenuTab));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->menuLengthChangedHandler());
    // The first pair of brackets fetches the handler that the main window installed, the second
    // calls it, as a confirmed music change would.
    menu->menuLengthChangedHandler()();
    // The titles' length (none here) plus the menus' play length.
    EXPECT_EQ(window.buttomBarViewCtrl()->model().videoLenght_, menu->getMenuVideoLength());
}
