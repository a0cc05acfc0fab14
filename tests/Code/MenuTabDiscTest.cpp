// End to end through the main window on a private X server: what the Menu
// tab shows is what the disc shows. Titles come in on the Source page; on the
// Menu tab a template is double-clicked, a page text is resized, retyped and
// restyled, a custom text added, dragged and enlarged; the picture tool puts
// a picture behind one page and a video portion behind another, the frame
// tool a picture into a frame, the music tool a song trimmed 3 to 23 s. The
// Burn tab writes a folder; each page's first loop frame is compared with the
// editor's picture of it, its sound with its trim, and libdvdnav plays the
// disc.
//
// Titles are stills encoded as short videos, so their thumbnail equals any of
// their frames. The modal editors run for real; a queued callback works them
// as a user does once they show.

#include "BrennowCode/BGMSettingViewCtrl.h"
#include "BrennowCode/BGMWndCtrl.h"
#include "BrennowCode/ButtomBarViewCtrl.h"
#include "BrennowCode/DVDMenuViewCtrl.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuFontBox.h"
#include "BrennowCode/MenuItemViews.h"
#include "BrennowCode/MenuPageMusic.h"
#include "BrennowCode/MenuVideoEditWinCtrl.h"
#include "BrennowCode/SourceFileViewCtrl.h"
#include "BrennowCode/TemplateImageBrowserView.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGPullDownButton.h"
#include "Foundation/NSCategoryView.h"
#include "Foundation/StyledMenu.h"
#include "Foundation/TextFieldCell.h"

#include "Trennic/MenuPageKeys.h"

#include "Lumivane/TextAttributes.h"

#include "MainWindowFlow.h"
#include "MenuDiscSupport.h"
#include "RealMouse.h"

#include "support/DvdNavigation.h"
#include "support/FfmpegPictures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using TestEnvironment::processEventsUntil;

namespace {

constexpr int kTabDiscTitles = 7; // Slate shows six titles a page: two pages
// The floor for a whole page picture. The item floor below it is lower because a crop tight around
// a text or a picture has little plain area to average out the blur of its edges. Both are needed:
// one wrong item hardly moves the mean over 640 pixels of width, but it pulls its own crop down.
constexpr double kTabDiscPageDb = 30;
constexpr double kTabDiscItemDb = 22;

using RealMouse::dragInWindow;
using RealMouse::inWindow;
using RealMouse::pickFromPullDown;

// The background editor's open panel: the file the test set last.
struct TabFilePanels : MenuVideoEditWinCtrl::Panels
{
    // Read at the moment a choose button is clicked, whatever kinds of file that button asks for.
    // A step therefore has to set it before the click, or the editor gets the file of the step
    // before.
    QString file;
    // Messages are gathered here instead of being shown, since a box would block the run. The test
    // expects the list to be still empty after the last edit.
    QStringList messages;
    QString chooseFile(QWidget*, const QString&, const QStringList&) override { return file; }
    void message(QWidget*, const QString& text) override { messages << text; }
};

// Runs once, on the first tick that finds ready() true.
void whenReady(std::function<bool()> ready, std::function<void()> work)
{
    // The timer lives on the heap because it outlasts this call: the call returns at once and the
    // ticks come later, from whichever event loop is running then. That lets a caller queue the
    // work first and enter a blocking modal loop afterwards.
    auto* tick = new QTimer;
    QObject::connect(tick, &QTimer::timeout, tick, [tick, ready = std::move(ready), work = std::move(work)] {
        if (!ready())
            return;
        // Stopped before the work runs, because typing and clicking can process events, and a
        // further tick would then start the work a second time. The deferred deletion keeps the
        // timer, and with it this lambda and its captures, alive until the work has returned.
        tick->stop();
        tick->deleteLater();
        work();
    });
    tick->start(50);
}

void typeField(CellTextField* field, const QString& text)
{
    // Without this the typed digits would join the ones already in the field, so "05" typed after
    // "00" would read "0005".
    field->clear();
    QTest::keyClicks(field, text);
    emit field->editingFinished(); // leaving the field
}

// Finds the view of the wanted type that shows the given dictionary, or null. Callers look a view
// up again after an edit instead of keeping the pointer, so a view the editor has replaced in the
// meantime is not touched.
template<class View>
View* itemViewShowing(DVDMenuEditorViewCtrl& editor, const Host::Dictionary& dictionary)
{
    for (MenuItemViewBase* view : editor.itemViews())
        if (auto* typed = qobject_cast<View*>(view); typed && typed->userObj() == dictionary)
            return typed;
    return nullptr;
}

// A child's rectangle in the editor's view.
QRect inEditor(DVDMenuEditorViewCtrl& editor, QWidget* child)
{
    // A missing view gives an empty rectangle. The comparison at the end asserts that no area is
    // empty and names the item, so an item that has vanished from the page is reported there and
    // not skipped.
    return child ? QRect(child->mapTo(editor.view(), QPoint(0, 0)), child->size()) : QRect();
}

class MenuTabDisc : public MainWindowFlow::Fixture
{
};

} // namespace

TEST_F(MenuTabDisc, TheMenuTabShowsWhatTheDiscShows)
{
    using namespace Trennic;
    QElapsedTimer clock;
    clock.start();
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("menu-tab-disc"));
    const auto file = [&](const QString& name) { return QDir(scratch).filePath(name); };

    QStringList videos;
    for (int t = 0; t < kTabDiscTitles; ++t) {
        // Hues lie 50 degrees apart, from 0 for the first title to 300 for the seventh, and the
        // title's number is drawn on top. Two titles swapped in the menu therefore differ in the
        // pictures and cannot pass for each other.
        const QString still = file(QStringLiteral("title%1.png").arg(t + 1));
        ASSERT_TRUE(MenuDisc::pattern(QSize(640, 360), QColor::fromHsv(t * 50 % 360, 200, 190),
                                      QString::number(t + 1))
                        .save(still));
        videos << file(QStringLiteral("title%1.mp4").arg(t + 1));
        ASSERT_TRUE(MenuDisc::encodeStill(still, 1, videos.last()));
    }
    const QString backgroundPicture = file(QStringLiteral("background.png"));
    ASSERT_TRUE(MenuDisc::pattern(QSize(960, 540), QColor(40, 90, 60), QStringLiteral("Park")).save(backgroundPicture));
    // Three pictures of different colour and letter run one after another in the background video,
    // so a frame taken from the wrong moment can show another picture than the editor does.
    QStringList sequence;
    for (const auto& [name, colour] : {std::pair{QStringLiteral("A"), QColor(150, 40, 40)},
                                       std::pair{QStringLiteral("B"), QColor(40, 60, 150)},
                                       std::pair{QStringLiteral("C"), QColor(150, 150, 40)}}) {
        sequence << file(QStringLiteral("sequence-%1.png").arg(name));
        ASSERT_TRUE(MenuDisc::pattern(QSize(640, 360), colour, name).save(sequence.last()));
    }
    const QString backgroundVideo = file(QStringLiteral("background.mp4"));
    ASSERT_TRUE(MenuDisc::encodeSequence(sequence, backgroundVideo));
    const QString framePicture = file(QStringLiteral("frame-picture.png"));
    ASSERT_TRUE(MenuDisc::pattern(QSize(400, 300), QColor(200, 120, 30), QStringLiteral("Us")).save(framePicture));
    const QString song = file(QStringLiteral("Song.mp3"));
    // A generated 440 Hz tone of 30 s. It has to be longer than 23 s, the end of the trim set
    // later, or the trim would run past the end of the song.
    ASSERT_TRUE(FfmpegPictures::run({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=30"),
                                     QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), song}));

    MainWindowCtrl main;
    main.setQuitHandler([] {});
    main.openNewProj();
    main.show();
    main.activateWindow();
    // The mouse helpers send their events to the native window, and a widget has no window handle
    // until that window has been created. Hence the wait comes before the handle is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWindow* handle = main.windowHandle();

    // Source page: the titles.
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::SourceTab));
    auto* source = dynamic_cast<SourceFileViewCtrl*>(main.sceneForTag(MainWindowCtrl::SourceTab));
    ASSERT_TRUE(source);
    FileTableViewController& list = *source->fileTableViewController();
    // The panel answers with the seven videos, so the click on the add button below goes through
    // the import a user would start. The import runs on after the click, which is why the test
    // waits for it to end before it reads the list.
    list.setOpenPanel(std::make_shared<MainWindowFlow::FixedPanel>(videos));
    source->clickAddFile();
    ASSERT_TRUE(processEventsUntil([&] { return !list.isImporting(); }, 60'000));
    const QList<MediaNodeRef> nodes = list.arrCoreData_();
    ASSERT_EQ(nodes.count(), kTabDiscTitles);
    double titlesLength = 0;
    for (const MediaNodeRef& node : nodes) {
        // Thumbnails can arrive after the import has ended. The menu's frames show them, so the
        // editor's pictures would differ from the disc if one were still missing. The lengths are
        // summed for the capacity bar, which counts titles and menus together.
        ASSERT_TRUE(processEventsUntil([&] { return !node->videoThunbailPath().isEmpty(); }, 20'000));
        titlesLength += node->fileLenght();
    }

    // Menu tab: the modal editors run for real, worked once they show.
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::MenuTab));
    auto* tab = dynamic_cast<DVDMenuViewCtrl*>(main.sceneForTag(MainWindowCtrl::MenuTab));
    ASSERT_TRUE(tab && tab->view()->isVisible());
    TabFilePanels filePanels;
    // Captured by reference and called when the editor shows, so a step assigns its own actions
    // here before it clicks the tool. The next step replaces them.
    std::function<void(MenuVideoEditWinCtrl&)> workEditor;
    // Starts at a value no check expects, so a tool click that opens no editor fails the first
    // check on it.
    int editorResult = -99;
    DVDMenuViewCtrl::ToolWindows windows;
    windows.runBackgroundEditor = [&](const MenuPageRef& page, int frameIndex, const QRect& parentFrame) {
        MenuVideoEditWinCtrl editor;
        editor.setPanels(&filePanels);
        editor.setModifyMenuPage(page);
        editor.setModifyFrameIndex(frameIndex);
        // Queued before the modal call, which blocks until the editor is closed. The ticks fire
        // inside the editor's own event loop, and the work ends with a click on OK, which lets the
        // call below return.
        whenReady([&] { return editor.window() && editor.window()->isVisible(); }, [&] { workEditor(editor); });
        editorResult = editor.runModalWithParentRect(parentFrame);
        return editorResult;
    };
    windows.runMusicDialog = [&](const MenuPageRef& page) {
        BGMWndCtrl dialog;
        dialog.setDicMusic(MenuPageMusic::getCurPageMusicDic(page));
        whenReady([&] { return dialog.dialog() && dialog.dialog()->isVisible(); },
                  [&] {
                      BGMSettingViewCtrl& controller = *dialog.viewController();
                      controller.musicWell()->setMusicPath(song);
                      // Field 5 takes the end and field 2 the start, both in seconds. The format
                      // pads to two digits, so 3 is typed as "03". The page then has to hold a
                      // start of 3 and a length of 23 - 3 = 20.
                      for (const auto& [field, seconds] : {std::pair{5, 23}, std::pair{2, 3}}) {
                          controller.timeField(field)->clear();
                          QTest::keyClicks(controller.timeField(field),
                                           QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')));
                      }
                      controller.clickBtnOk();
                  });
        const int response = dialog.runModal();
        // Gathered after the dialog has closed but while it still exists, since all three values
        // are read from it.
        return DVDMenuViewCtrl::MusicDialogAnswer{response, dialog.applyToAll(), dialog.dicMusic()};
    };
    tab->setToolWindows(windows);

    // A template double-clicked in the browser.
    TemplateImageBrowserView* browser = tab->templateBrowser();
    // The row is searched by template ID, so the test does not depend on the order of the browser.
    // It stays at -1 if the template is not listed.
    int slateRow = -1;
    for (int r = 0; r < browser->items().size(); ++r)
        if (browser->items()[r]->templateID() == QLatin1String("Slate"))
            slateRow = r;
    ASSERT_GE(slateRow, 0);
    // If this template were already chosen, the wait after the double click would succeed even
    // when the click did nothing.
    ASSERT_NE(tab->templateID(), QStringLiteral("Slate"));
    const QModelIndex slateIndex = browser->model()->index(slateRow, 0);
    // The click position comes from the item's rectangle in the viewport. For a row scrolled out
    // of sight that rectangle lies outside the viewport and the click would miss.
    browser->scrollTo(slateIndex);
    QTest::mouseDClick(browser->viewport(), Qt::LeftButton, {}, browser->visualRect(slateIndex).center());
    ASSERT_TRUE(processEventsUntil([&] { return tab->templateID() == QLatin1String("Slate"); }, 5000));
    const int rows = tab->numberOfRows();
    ASSERT_GE(rows, 2);
    DVDMenuEditorViewCtrl& editor = *tab->menuEditor();
    const QSize viewSize = editor.view()->size();
    // The drags and click positions below are given in view pixels, and the free strip the custom
    // text is dragged to is found by such a distance. Another view width would move the targets.
    ASSERT_EQ(viewSize.width(), 640);

    // Page 1: the template's disc title resized, retyped and restyled.
    tab->pageList()->selectCategoryViewWithIndex(0);
    tab->refreshUIAtPageIndex(0);
    const MenuPageRef first = tab->pageAtRow(0);
    // The first text view with any text in it is taken as the disc title; the null test in the
    // loop keeps a later one from replacing it.
    TextItemView* title = nullptr;
    for (MenuItemViewBase* view : editor.itemViews())
        if (auto* text = qobject_cast<TextItemView*>(view); text && !title && !text->userObj().string(menu_text).isEmpty())
            title = text;
    ASSERT_TRUE(title);
    // Shares its storage with the page, so this one object shows the new rectangle, text and font
    // after the edits. That is why the rectangle is copied out beforehand for comparison.
    const Host::Dictionary titleText = title->userObj();
    const QRectF titleBefore = titleText.rect(menu_textRect);
    // The grip is 4 pixels inside the lower right corner, where a drag resizes the box. From the
    // centre, as with the custom text below, a drag moves it.
    dragInWindow(handle, inWindow(title, {title->width() - 4.0, title->height() - 4.0}), {40, 16});
    EXPECT_NE(titleText.rect(menu_textRect), titleBefore);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, inWindow(title, QRectF(title->rect()).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.editingTextView() == title; }));
    editor.titleField()->selectAll();
    // The selection made just before is replaced by the first key, so the template's own wording
    // does not remain in front of the new title.
    QTest::keyClicks(editor.titleField(), QStringLiteral("Our Trip"));
    ASSERT_TRUE(pickFromPullDown(editor.fontBox()->findChild<MGPullDownButton*>(QStringLiteral("fontSizeList")),
                        QStringLiteral("36")));
    // A click on the empty background writes the edit back.
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(editor.view(), QPointF(6, viewSize.height() - 6)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.editingTextView(); }));
    EXPECT_EQ(titleText.string(menu_text), QStringLiteral("Our Trip"));
    EXPECT_EQ(Lumivane::TextAttributes::fromDictionary(titleText.dictionary(menu_textAttribute)).pointSize(), 36);

    // A custom text from the text tool, dragged.
    const int textsBefore = first->cusTexts() ? first->cusTexts().count() : 0;
    // Tools are addressed by position: 0 is the picture tool, 1 music, 2 text and 3 the frame
    // tool.
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(tab->tools()[2], QRectF(tab->tools()[2]->rect()).center()));
    ASSERT_EQ(first->cusTexts().count(), textsBefore + 1);
    const Host::Dictionary customText = first->cusTexts().dictionaryAt(textsBefore);
    auto* custom = itemViewShowing<TextItemView>(editor, customText);
    ASSERT_TRUE(custom);
    const QRectF customBefore = customText.rect(menu_textRect);
    // Down into the free strip under the frames, clear of the other texts.
    dragInWindow(handle, inWindow(custom, QRectF(custom->rect()).center()), {40, 265});
    // Page space is the page's background size: the drag in view pixels, scaled.
    const QSizeF toPage(first->bgMediaSize().width() / viewSize.width(),
                        first->bgMediaSize().height() / viewSize.height());
    // Page space has y growing upwards while mouse pixels grow downwards, so a drag of 265 pixels
    // down lowers y. If the background were twice the view's width, the 40 pixels to the right
    // would come out as 80 units.
    const QPointF customMoved = customText.rect(menu_textRect).topLeft() - customBefore.topLeft();
    EXPECT_NEAR(customMoved.x(), 40 * toPage.width(), 0.01);
    EXPECT_NEAR(customMoved.y(), -265 * toPage.height(), 0.01);
    // Made larger, its box first: at the text tool's 26 points the word is so
    // thin that the disc's MPEG-2 blur alone brings its box to about 21 dB.
    custom = itemViewShowing<TextItemView>(editor, customText);
    ASSERT_TRUE(custom);
    dragInWindow(handle, inWindow(custom, {custom->width() - 4.0, custom->height() - 4.0}), {70, 24});
    custom = itemViewShowing<TextItemView>(editor, customText);
    ASSERT_TRUE(custom);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, inWindow(custom, QRectF(custom->rect()).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.editingTextView() == custom; }));
    ASSERT_TRUE(pickFromPullDown(editor.fontBox()->findChild<MGPullDownButton*>(QStringLiteral("fontSizeList")),
                        QStringLiteral("36")));
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(editor.view(), QPointF(6, viewSize.height() - 6)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.editingTextView(); }));
    EXPECT_EQ(Lumivane::TextAttributes::fromDictionary(customText.dictionary(menu_textAttribute)).pointSize(), 36);

    // The picture tool: a picture behind page 1.
    workEditor = [&](MenuVideoEditWinCtrl& e) {
        // The kind of background is chosen first, then the file is put in place for the panel, and
        // only then is the choose button clicked. OK comes last because it ends the modal loop
        // that this work runs in.
        e.window()->findChild<MGCheckButton*>(QStringLiteral("useImage"))->click();
        filePanels.file = backgroundPicture;
        e.window()->findChild<MGHoverButton*>(QStringLiteral("chooseImage"))->click();
        e.window()->findChild<MGHoverButton*>(QStringLiteral("ok"))->click();
    };
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(tab->tools()[0], QRectF(tab->tools()[0]->rect()).center()));
    // Response 0 keeps the background on this page. With 1 the screen would pass it on to the
    // other pages as well, and page 2 would no longer start from the template's.
    ASSERT_EQ(editorResult, 0);
    ASSERT_EQ(first->customerBGMediaOption().string(menu_cusMediaFile), backgroundPicture);

    // The frame tool: a picture in the page's second frame.
    FrameItemView* frame = nullptr;
    for (MenuItemViewBase* view : editor.itemViews())
        if (auto* f = qobject_cast<FrameItemView*>(view); f && f->userObj() == first->frames().dictionaryAt(1))
            frame = f;
    ASSERT_TRUE(frame);
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(frame, QRectF(frame->rect()).center()));
    // The frame tool works on the selected frame, so the selection has to have arrived before the
    // tool is clicked. Index 1 is the second frame, the same one whose dictionary is checked
    // afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.getSeleteFrameIndex() == 1; }));
    workEditor = [&](MenuVideoEditWinCtrl& e) {
        e.window()->findChild<MGCheckButton*>(QStringLiteral("useImage"))->click();
        filePanels.file = framePicture;
        e.window()->findChild<MGHoverButton*>(QStringLiteral("chooseImage"))->click();
        e.window()->findChild<MGHoverButton*>(QStringLiteral("ok"))->click();
    };
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(tab->tools()[3], QRectF(tab->tools()[3]->rect()).center()));
    ASSERT_EQ(editorResult, MenuVideoEditWinCtrl::kStopResponse);
    // The picture belongs in the frame's own dictionary. The page's background option, set in the
    // step before, holds another file.
    ASSERT_EQ(first->frames().dictionaryAt(1).string(menu_cusMediaFile), framePicture);

    // The music tool: the song trimmed 3 to 23 s on page 1.
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(tab->tools()[1], QRectF(tab->tools()[1]->rect()).center()));
    ASSERT_FLOAT_EQ(first->bgMusicOption().floatValue(menu_musicTrimBegin), 3);
    ASSERT_FLOAT_EQ(first->bgMusicOption().floatValue(menu_musicTrimLength), 20);

    // Page 2: a portion of a video from 2 s to 5 s behind it.
    tab->pageList()->selectCategoryViewWithIndex(1);
    ASSERT_EQ(tab->pageIndex(), 1);
    const MenuPageRef second = tab->pageAtRow(1);
    workEditor = [&](MenuVideoEditWinCtrl& e) {
        e.window()->findChild<MGCheckButton*>(QStringLiteral("useVideo"))->click();
        filePanels.file = backgroundVideo;
        e.window()->findChild<MGHoverButton*>(QStringLiteral("chooseVideo"))->click();
        // Seconds 5 and 2 give a portion that begins at 2 and lasts 5 - 2 = 3, the two numbers
        // checked after the editor closes.
        typeField(e.window()->findChild<CellTextField*>(QStringLiteral("endseconds")), QStringLiteral("05"));
        typeField(e.window()->findChild<CellTextField*>(QStringLiteral("startseconds")), QStringLiteral("02"));
        e.window()->findChild<MGHoverButton*>(QStringLiteral("ok"))->click();
    };
    QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow(tab->tools()[0], QRectF(tab->tools()[0]->rect()).center()));
    ASSERT_EQ(editorResult, 0);
    ASSERT_EQ(second->customerBGMediaOption().string(menu_cusMediaFile), backgroundVideo);
    // The default of -1 makes a missing key fail, where a default of 0 would look like a portion
    // from the very beginning.
    EXPECT_EQ(second->customerBGMediaOption().integer(menu_cusMediaTrimBegin, -1), 2);
    EXPECT_EQ(second->customerBGMediaOption().integer(menu_cusMediaTrimLength, -1), 3);
    EXPECT_TRUE(filePanels.messages.isEmpty()) << filePanels.messages.join(QLatin1Char('|')).toStdString();

    // The editor's pictures of the pages, nothing selected, and where the
    // edited items are.
    QList<QImage> designer;
    // One list for each page. Pages after the second get no entries and are compared as whole
    // pictures.
    QList<QList<QPair<QString, QRect>>> edited(rows);
    for (int r = 0; r < rows; ++r) {
        // Setting the page anew drops the selection left by the edits. Marks of a selected item
        // would be in the grabbed picture but not on the disc. The background view counts as
        // nothing selected.
        tab->pageList()->selectCategoryViewWithIndex(r);
        tab->refreshUIAtPageIndex(r);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!editor.selectedItemView() || editor.selectedItemView() == editor.backgroundView());
        designer << editor.view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (r == 0) {
            edited[r] << qMakePair(QStringLiteral("disc title"), inEditor(editor, itemViewShowing<TextItemView>(editor, titleText)))
                      << qMakePair(QStringLiteral("custom text"), inEditor(editor, itemViewShowing<TextItemView>(editor, customText)))
                      << qMakePair(QStringLiteral("frame picture"),
                                   inEditor(editor, itemViewShowing<FrameItemView>(editor, first->frames().dictionaryAt(1))));
        }
        if (r <= 1)
            edited[r] << qMakePair(QStringLiteral("background"), QRect(QPoint(0, 0), viewSize));
    }
    // The bar's model holds titles and menus in one sum, so the titles' part is taken off. What
    // remains is compared at the end with the sound measured on the disc.
    const double menuLength = main.buttomBarViewCtrl()->model().videoLenght_ - titlesLength;

    // Burn tab: a folder.
    ASSERT_TRUE(main.clickTab(MainWindowCtrl::BurnTab));
    auto* page = dynamic_cast<BurnViewCtrl*>(main.sceneForTag(MainWindowCtrl::BurnTab));
    ASSERT_TRUE(page);
    MainWindowFlow::FolderPanels panels;
    panels.folder = TestEnvironment::makeScratchDir(QStringLiteral("menu-tab-output"));
    page->setPanels(&panels);
    page->chooseOutputPath();
    // The label also names the folder written below the chosen one, so the disc is looked for
    // under "Trip" afterwards.
    page->discLabelField()->setText(QStringLiteral("Trip"));
    page->radio(BurnViewCtrl::ToFolder)->click();
    const qint64 prepared = clock.elapsed();
    const MainWindowFlow::JobSeen seen = burn(*page);
    ASSERT_TRUE(seen.finished) << (seen.boxes + panels.messages).join(QLatin1Char('|')).toStdString();
    const qint64 burnt = clock.elapsed();
    const QString disc = QDir(panels.folder).filePath(QStringLiteral("Trip"));

    const DvdNavigation::MenuPages found = DvdNavigation::explore(disc);
    ASSERT_TRUE(found.failures.isEmpty()) << found.failures.join(QStringLiteral("; ")).toStdString();
    // Besides the count, the order matters: the later loop takes found page p for the editor's row
    // p.
    ASSERT_EQ(found.pages.size(), rows);
    QSet<int> all;
    for (int t = 1; t <= kTabDiscTitles; ++t)
        all.insert(t);
    for (const QString& menuPage : found.pages) {
        // A button has to lead to a title or to another menu page. One that leads to neither, or
        // whose activation failed, is dead.
        for (const DvdNavigation::Place& lead : found.leads.value(menuPage))
            EXPECT_TRUE(lead.failure.isEmpty() && (lead.title > 0 || !lead.page.isEmpty()))
                << menuPage.toStdString() << ": a dead button, " << DvdNavigation::describe(lead).toStdString();
        // Every title within reach, through the pages' own buttons and the
        // pages they lead to.
        QSet<int> reached;
        // The starting page counts as seen from the outset, so two pages that link to each other
        // do not keep the walk going. From page 1, title 7 is reached through the button to page
        // 2, where it stands; page 2 leading back to page 1 adds no new visit.
        QSet<QString> seenPages{menuPage};
        QStringList toVisit{menuPage};
        while (!toVisit.isEmpty()) {
            for (const DvdNavigation::Place& lead : found.leads.value(toVisit.takeFirst())) {
                if (lead.title > 0)
                    reached.insert(lead.title);
                else if (!lead.page.isEmpty() && !seenPages.contains(lead.page)) {
                    seenPages.insert(lead.page);
                    toVisit << lead.page;
                }
            }
        }
        EXPECT_EQ(reached, all) << "from " << menuPage.toStdString();
    }

    double pagesLength = 0;
    for (int p = 0; p < rows; ++p) {
        SCOPED_TRACE(QStringLiteral("page %1 (%2)").arg(p + 1).arg(found.pages[p]).toStdString());
        const MenuDisc::DiscCell cell = MenuDisc::menuCell(disc, found.pages[p]);
        const QImage shown = MenuDisc::firstLoopFrame(cell, scratch, viewSize);
        // The pictures are compared pixel by pixel, so the frame from the disc has to come back at
        // the editor's size.
        ASSERT_EQ(shown.size(), viewSize);
        const QString keep = qEnvironmentVariable("BRENNOW_KEEP_DESIGNER_PICTURES");
        if (!keep.isEmpty()) {
            shown.save(QDir(keep).filePath(QStringLiteral("tab-disc-page%1.png").arg(p + 1)));
            designer[p].save(QDir(keep).filePath(QStringLiteral("tab-designer-page%1.png").arg(p + 1)));
        }
        // Brightness alone is compared. A change of colour that leaves the brightness as it was
        // would not show in this number.
        const double pageDb = FfmpegPictures::lumaPsnr(shown, designer[p]);
        std::printf("page %d: %.2f dB\n", p + 1, pageDb);
        EXPECT_GE(pageDb, kTabDiscPageDb);
        for (const auto& [what, area] : std::as_const(edited[p])) {
            ASSERT_FALSE(area.isEmpty()) << what.toStdString();
            const double db = FfmpegPictures::lumaPsnr(shown.copy(area), designer[p].copy(area));
            std::printf("page %d, %s: %.2f dB\n", p + 1, qPrintable(what), db);
            EXPECT_GE(db, kTabDiscItemDb) << what.toStdString();
        }
        const double seconds = MenuDisc::soundSeconds(cell, scratch);
        std::printf("page %d: %.3f s of sound\n", p + 1, seconds);
        // Page 1 plays its trimmed 20 s. A page without a song lasts 15 s, and that holds for page
        // 2 too, although its video portion is only 3 s long. The tolerance is one frame at 25
        // frames a second, 0.04 s.
        EXPECT_NEAR(seconds, p == 0 ? 20 : 15, 1.0 / 25);
        pagesLength += seconds;
    }
    std::printf("capacity bar: %.3f s of menus\n", menuLength);
    // Two pages give 20 + 15 = 35 s. Each may be off by 0.04 s, 0.08 s together, which still fits
    // the tolerance of 0.1 s.
    EXPECT_NEAR(menuLength, pagesLength, 0.1) << "the capacity bar's menu length";
    std::printf("prepared %.1f s, burnt %.1f s, compared %.1f s\n", prepared / 1000.0, (burnt - prepared) / 1000.0,
                (clock.elapsed() - burnt) / 1000.0);
}
