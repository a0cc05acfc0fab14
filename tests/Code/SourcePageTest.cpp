// The source page and its list controller: the list buttons by focus row,
// a row dragged by the mouse, the page's controls per state, playback
// through the real players, the editors behind their factories, imports
// through the real import sheet and thumbnails, and reopened projects (one
// without one of its videos, one holding only a slideshow).

#include "BrennowCode/FileTableViewController.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/PJSlideShowView.h"
#include "BrennowCode/SourceEditors.h"
#include "BrennowCode/SourceFileViewCtrl.h"
#include "BrennowCode/ToolFunction.h"

#include "Foundation/BackgroundView.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"

#include "Marrowby/HXHPHelper.h"

#include "Host/NotificationCenter.h"

#include "Pelliform/ThumbnailCenter.h"

#include "SourceNodes.h"
#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/FfmpegPictures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <memory>

using TestEnvironment::processEventsUntil;
using namespace SourceNodes;

namespace {

// Wraps the nodes with mediaNodeValue() in the given order. An empty list gives an empty array,
// which is how show(list, {}) clears the rows.
Host::Array listOf(const QList<MediaNodeRef>& nodes)
{
    Host::Array list = Host::Array::make();
    for (const MediaNodeRef& node : nodes)
        list.append(mediaNodeValue(node));
    return list;
}

// Returns the path of a generated video of the given length. The default of 4 s leaves room for
// the progress test to seek to 2.0 s and still be inside the video.
QString fixtureVideo(double seconds = 4)
{
    MediaFixtures::VideoSpec spec;
    spec.durationSeconds = seconds;
    return MediaFixtures::video(spec);
}

// Builds the node through the shared manager from a file that exists, so it can be played,
// imported and turned into a picture. videoNode() only carries a made-up path under /media, which
// is enough for tests of rows and buttons.
MediaNodeRef realVideo(const QString& path)
{
    MediaNodeRef node = MediaNodeManager::share().createMediaNode(MediaItems::itemFor(path));
    return node;
}

// Makes a slideshow node from generated pictures through the shared manager. The widths grow by
// 16, so three slides use pictures 320, 336 and 352 wide.
MediaNodeRef realSlideshow(int slides)
{
    QStringList pictures;
    for (int i = 0; i < slides; ++i) {
        MediaFixtures::PictureSpec spec;
        spec.width = 320 + 16 * i; // a different file each
        pictures << MediaFixtures::picture(spec);
    }
    // Passing a list of paths selects the slideshow form of createMediaNode(); realVideo() passes
    // a media item to the same name.
    MediaNodeRef node = MediaNodeManager::share().createMediaNode(pictures);
    for (int i = 0; i < node->arrSlide().count(); ++i)
        node->arrSlide().dictionaryAt(i).setValue(QStringLiteral("Duration"), qint32(4));
    return node;
}

// Records the "FlushBtn" values.
struct FlushRecorder
{
    // Holds the userInfo of the latest notification alone, because each one replaces the whole
    // map. A key that is absent reads as false through toBool().
    QVariantMap last;
    // The callback captures this, so a recorder has to stay at its address while it observes: keep
    // it as a local and do not copy or move it. It is declared after the map it writes to, so it
    // is also destroyed before that map.
    Host::NotificationObserver observer = Host::NotificationCenter::defaultCenter().addObserverForName(
        FileTableViewController::FileTableViewControllerUpdateBtnNotification, nullptr,
        [this](const Host::Notification& note) { last = note.userInfo; });
};

// Every test starts from an empty shared list and an unedited project.
class SourcePage : public ::testing::Test
{
protected:
    // The manager, the project and the editor factories are shared by the whole process, so what
    // one test leaves there would reach the next. The empty factories are also the starting state
    // that WithoutEditorsTheRowsOfferNoEditing depends on.
    void SetUp() override
    {
        MediaNodeManager::share().removeAllData();
        PJDocument::defaultDocument().setIsEdited(false);
        SourceEditors::setVideoEditorFactory({});
        SourceEditors::setSlideshowEditorFactory({});
    }
    // Runs after the test body's locals are gone. The video editor factory captures such locals by
    // reference, so it must not stay installed past this point.
    void TearDown() override
    {
        SourceEditors::setVideoEditorFactory({});
        SourceEditors::setSlideshowEditorFactory({});
        MediaNodeManager::share().removeAllData();
    }

    // The view is shown because the tests ask isVisible(), which is false for a widget whose
    // window is not shown. The caller owns the page, and as a local it is destroyed before
    // TearDown() empties the manager.
    std::unique_ptr<SourceFileViewCtrl> makePage()
    {
        auto page = std::make_unique<SourceFileViewCtrl>();
        page->view()->resize(900, 560);
        page->view()->show();
        return page;
    }
    // Stores the nodes in the shared manager first and then gives the list the manager's own
    // array, so the two agree. Afterwards the first row has the focus, which lets tests call
    // clickPlay() at once. Showing a title also marks the project as edited, so a test that checks
    // that mark for false has to reset it after this call.
    static void show(FileTableViewController& list, const QList<MediaNodeRef>& nodes)
    {
        MediaNodeManager::share().setArrFile_(listOf(nodes));
        list.setArrCoreData_(MediaNodeManager::share().arrFile_());
    }
};

// ---- list buttons ----------------------------------------------------------------------

// A list controller shown on its own.
struct ShownList : FileTableViewController
{
    ShownList()
    {
        view()->resize(260, 400);
        view()->show();
    }
};

// Three videos, a group of two more and a shown list for them.
struct ListSetup
{
    // The tests unpack this struct by position as [v0, c0, c1, v1, g, list], so the order of
    // declaration is part of its use. g must also come after c0 and c1, since its initializer
    // reads them. v0 and v1 stay top-level titles while c0 and c1 are children of g.
    MediaNodeRef v0 = videoNode("v0"), c0 = videoNode("c0"), c1 = videoNode("c1"), v1 = videoNode("v1");
    MediaNodeRef g = groupNode({c0, c1});
    ShownList list;
};

// The cases fill this by position. remove, up and down are compared with the list's own buttons;
// pre, next and play are compared with the values sent in the notification.
struct ButtonCase
{
    const char* name;
    int focusRow; // index in the row list; -1: none
    bool remove, up, down, pre, next, play;
};

// Up and Down look at the siblings, while Previous and Next look at the rows. The first child c0
// cannot move up in its group, yet Previous is on because the group row is above it. The last
// child c1 cannot move down, yet Next is on because v1 follows. A group row has Play off.
TEST_F(SourcePage, ListButtonsFollowTheFocusRow)
{
    ListSetup rows;
    auto& [v0, c0, c1, v1, g, list] = rows;
    // Rows: v0, group g (c0, c1), v1.
    show(list, {v0, g, v1});
    // Children count as rows, so three top-level titles give five: v0 is 0, g is 1, c0 is 2, c1 is
    // 3 and v1 is 4. The focusRow values below index this order.
    ASSERT_EQ(list.arrItems_().count(), 5);
    FlushRecorder flush;
    const QList<ButtonCase> cases = {
        {"first row", 0, true, false, true, false, true, true},
        {"expanded group", 1, true, true, true, true, true, false},
        {"first child", 2, true, false, true, true, true, true},
        {"last child, a row follows", 3, true, true, false, true, true, true},
        {"last row", 4, true, true, false, true, false, true},
        {"no focus", -1, false, false, false, false, false, false},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Changing the focus updates the buttons and posts the notification before it returns, so
        // the expectations can read both without running the event loop. A null row clears the
        // focus and turns all six off.
        list.fileTableView()->setFocusItemView(c.focusRow < 0 ? nullptr : list.arrItems_().at(c.focusRow));
        EXPECT_EQ(list.btnRemove()->isEnabled(), c.remove);
        EXPECT_EQ(list.btnUpFile()->isEnabled(), c.up);
        EXPECT_EQ(list.btnDownFile()->isEnabled(), c.down);
        EXPECT_EQ(flush.last.value("btnPre").toBool(), c.pre);
        EXPECT_EQ(flush.last.value("btnNext").toBool(), c.next);
        EXPECT_EQ(flush.last.value("btnPlay").toBool(), c.play);
    }
}

TEST_F(SourcePage, GroupsAtTheEndAndCollapsedGroupsLimitDownAndNext)
{
    ListSetup rows;
    auto& [v0, c0, c1, v1, g, list] = rows;
    FlushRecorder flush;

    // A group whose last child ends the list cannot move down.
    show(list, {v0, g});
    // The rows are v0, g, c0, c1. Down is off because no sibling follows g, and Next is on because
    // c0 does follow as a row.
    list.fileTableView()->setFocusItemView(list.itemViewForItem(g));
    EXPECT_FALSE(list.btnDownFile()->isEnabled());
    EXPECT_TRUE(flush.last.value("btnNext").toBool()); // its children follow

    // Collapsed: the hidden children give their slots back, Next skips them.
    show(list, {g, v1});
    FileItemView* groupRow = list.itemViewForItem(g);
    // The flag by itself is not enough here: flushTable() lays the rows out again for the new
    // state, and it does so with an animation.
    groupRow->setBExpanded_(false);
    list.flushTable();
    // Frames are final only when the animation has ended, so the position check below has to wait
    // for it.
    ASSERT_TRUE(processEventsUntil([&] { return !list.isAnimating(); }));
    EXPECT_TRUE(list.itemViewForItem(c0)->isHidden());
    // In frame() a lower row has a smaller y. v1 sits one pitch below the group; if c0 and c1
    // still held their slots, it would be three pitches below.
    EXPECT_EQ(list.itemViewForItem(v1)->frame().y(),
              groupRow->frame().y() - FileTableViewController::kRowPitch);
    list.fileTableView()->setFocusItemView(groupRow);
    EXPECT_TRUE(flush.last.value("btnNext").toBool());
    // One step forward from row g lands on v1, passing over the hidden c0 and c1.
    list.changeFocusByPlayView(1);
    EXPECT_EQ(list.currentItem(), v1);

    // A collapsed group at the end has nothing after it.
    show(list, {v0, g});
    // g is still collapsed from the step above although the list was set anew. Were it expanded,
    // its children would turn Next on, as in the first part of this test.
    list.fileTableView()->setFocusItemView(list.itemViewForItem(g));
    EXPECT_FALSE(flush.last.value("btnNext").toBool());

    // Empty list.
    show(list, {});
    EXPECT_TRUE(list.arrItems_().isEmpty());
    EXPECT_FALSE(list.btnRemove()->isEnabled());
    EXPECT_FALSE(flush.last.value("btnPlay").toBool());
}

TEST_F(SourcePage, RemovalRefocusesAndCountsEveryDelete)
{
    const MediaNodeRef a = videoNode("a"), b = videoNode("b"), c = videoNode("c");
    ShownList list;
    show(list, {a, b, c});
    // The counter belongs to a shared helper and may already be above zero from earlier tests, so
    // the check at the end compares with this starting value.
    const int deletes = HXHPHelper::share().count("listoperation", "deletefile");
    // A single click without modifiers makes b the whole selection, and removeFiles() works on the
    // selection.
    list.fileTableView()->clickItemView(list.itemViewForItem(b), Qt::NoModifier, 1);
    list.removeFiles();
    EXPECT_EQ(list.arrCoreData_(), (QList<MediaNodeRef>{a, c}));
    EXPECT_EQ(list.currentItem(), a); // the visible row above the removed one

    // Delete with nothing selected removes nothing and still counts.
    list.fileTableView()->deselectAll();
    list.removeFiles();
    EXPECT_EQ(list.arrCoreData_().count(), 2);
    // The count grows by one per call to removeFiles(), not per removed title: one call removed b
    // and one removed nothing, which makes two.
    EXPECT_EQ(HXHPHelper::share().count("listoperation", "deletefile"), deletes + 2);
}

// ---- the title list for a screen reader and the keyboard ----------------------------------

namespace {

// The rows the list posted for playing, in order.
struct PlayRecorder
{
    // Holds the address of the row view that was sent as the notification's object. The addresses
    // are compared with itemViewForItem() and not followed. The observer below captures this, so
    // the recorder must not be copied or moved.
    QList<const void*> rows;
    Host::NotificationObserver observer = Host::NotificationCenter::defaultCenter().addObserverForName(
        FileTableView::FileTableViewDoubleClickWillPlayNotification, nullptr,
        [this](const Host::Notification& note) { rows.append(note.object); });
};

QString nameOf(QAccessibleInterface* access)
{
    return access ? access->text(QAccessible::Name) : QStringLiteral("<none>");
}

} // namespace

// Walks one list through its accessibility interface: first the names and roles of the rows, then
// a closed group, then selection, then actions. The steps build on each other, because each starts
// from the selection and the group state that the previous one left.
TEST_F(SourcePage, TheTitleListIsAListOfNamedSelectableRows)
{
    ListSetup rows;
    auto& [v0, c0, c1, v1, g, list] = rows;
    const MediaNodeRef s = slideshowNode(QStringLiteral("Trip"), {3, 4});
    show(list, {v0, g, v1, s});
    // The lengths come from the list itself, so the names are tested for their wording and time
    // format and not for how a length is worked out.
    const auto time = [&](const MediaNodeRef& node) {
        return ToolFunction::timeFormat(qint32(list.lengthByFileItem(node)));
    };

    // Qt keeps the interface in its own cache and owns it, so the test must not delete it. It
    // stays valid as long as the table view does.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list.fileTableView());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::List);
    EXPECT_EQ(access->text(QAccessible::Name), "Titles");
    // The four titles give six rows because the open group adds c0 and c1: v0, g, c0, c1, v1,
    // Trip.
    ASSERT_EQ(access->childCount(), 6);
    const QStringList names = {
        QStringLiteral("v0, video, ") + time(v0), QStringLiteral("group of 2 videos, ") + time(g),
        QStringLiteral("c0, video, ") + time(c0), QStringLiteral("c1, video, ") + time(c1),
        QStringLiteral("v1, video, ") + time(v1), QStringLiteral("Trip, slideshow of 2 pictures, ") + time(s)};
    for (int i = 0; i < names.size(); ++i) {
        QAccessibleInterface* row = access->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(nameOf(row), names.at(i));
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_TRUE(row->state().selectable);
        // This compares addresses: asking a row for its parent has to give back the same interface
        // object that the query returned.
        EXPECT_EQ(row->parent(), access);
        EXPECT_EQ(access->indexOfChild(row), i);
        ASSERT_NE(row->tableCellInterface(), nullptr);
        EXPECT_EQ(row->tableCellInterface()->rowIndex(), i);
        EXPECT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    EXPECT_TRUE(access->child(1)->state().expanded);

    // A closed group's videos leave the list.
    FileItemView* groupRow = list.itemViewForItem(g);
    groupRow->setBExpanded_(false);
    list.flushTable();
    // The child count falls from 6 to 4 as soon as flushTable() returns, without waiting for the
    // animation. v1 moves from index 4 to index 2, so its name is still looked up as names.at(4).
    ASSERT_EQ(access->childCount(), 4);
    EXPECT_EQ(nameOf(access->child(2)), names.at(4));
    EXPECT_TRUE(access->child(1)->state().collapsed);

    // The selection is a one-column table's.
    QAccessibleTableInterface* table = access->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->cellAt(3, 0), access->child(3));
    EXPECT_EQ(table->selectedRows(), QList<int>{0}); // the list focuses its first row
    EXPECT_TRUE(access->child(0)->state().selected);
    // selectRow() adds to the selection as a Ctrl-click would, so row 0 stays selected until it is
    // taken out.
    EXPECT_TRUE(table->selectRow(2));
    EXPECT_EQ(table->selectedRows(), (QList<int>{0, 2}));
    EXPECT_TRUE(table->unselectRow(0));
    EXPECT_EQ(table->selectedRows(), QList<int>{2});
    // A refused change is reported by the return value. Row 2 keeps both the selection and the
    // focus, which the next line checks.
    EXPECT_FALSE(table->unselectRow(2)); // the last selected row stays, as by the mouse
    EXPECT_EQ(list.currentItem(), v1);

    // Toggle is a Ctrl-click, SetFocus a click, Press a double click.
    access->child(3)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(table->selectedRows(), (QList<int>{2, 3}));
    // Setting the focus replaces the selection of rows 2 and 3 by row 0 alone.
    access->child(0)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(table->selectedRows(), QList<int>{0});
    PlayRecorder played;
    // v1 is not selected at this point. Pressing it moves the focus there and also posts its row
    // for playing.
    access->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(played.rows, (QList<const void*>{list.itemViewForItem(v1)}));
    EXPECT_EQ(list.currentItem(), v1);
    // A group has nothing to play: it opens.
    access->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The group was closed above, so the press opens it and the count goes from 4 back to 6. The
    // recorder still holds one row, which shows that nothing was posted for the group.
    EXPECT_EQ(access->childCount(), 6);
    EXPECT_EQ(played.rows.size(), 1);
}

// The keys follow the visible rows, v0, g, c0, c1, v1, and do not go by siblings: Down from the
// group enters it and Up from v1 goes to its last child.
TEST_F(SourcePage, KeysMoveThroughTheRowsPlayAndRemove)
{
    ListSetup rows;
    auto& [v0, c0, c1, v1, g, list] = rows;
    show(list, {v0, g, v1});
    FileTableView* view = list.fileTableView();
    PlayRecorder played;

    EXPECT_EQ(list.currentItem(), v0);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(list.currentItem(), g);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(list.currentItem(), c0);
    EXPECT_EQ(view->selItemViews().size(), 1); // a plain click each time
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(list.currentItem(), v1);
    // Down on the last row keeps the focus there and does not wrap round to the first.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(list.currentItem(), v1);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(list.currentItem(), c1);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(list.currentItem(), v0);

    // Return and Space do what a double click does.
    QTest::keyClick(view, Qt::Key_Return);
    // The row was already posted by Return, and Space posts it again, so the same address is
    // expected twice.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(played.rows, (QList<const void*>{list.itemViewForItem(v0), list.itemViewForItem(v0)}));
    // On a group they close and open it.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(list.itemViewForItem(c0)->isHidden());
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(list.currentItem(), v1); // the closed group's videos are passed over
    // Up from v1 reaches the closed group directly, so Space acts on g and opens it again.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(list.itemViewForItem(c0)->isHidden());
    EXPECT_EQ(played.rows.size(), 2);

    // Delete removes the selection.
    QTest::keyClick(view, Qt::Key_End);
    // End has made v1 the only selected row, so Delete takes that one title and leaves the group
    // with its children.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(list.arrCoreData_(), (QList<MediaNodeRef>{v0, g}));
}

TEST_F(SourcePage, ARowDraggedByTheMouseCarriesOnlyTheRowTypeAndMovesBetweenRows)
{
    const MediaNodeRef a = videoNode("a"), b = videoNode("b"), c = videoNode("c");
    ShownList list;
    show(list, {a, b, c});
    // The press and the drop use fixed coordinates, so the rows must have reached their final
    // places first.
    ASSERT_TRUE(processEventsUntil([&] { return !list.isAnimating(); }));
    FileTableView* table = list.fileTableView();
    FileItemView* dragged = list.itemViewForItem(c);

    QStringList formats;
    // Starts with a text so that the later check for an empty payload shows the drag data was
    // really read, and not that the runner was skipped.
    QByteArray payload = "unset";
    int runs = 0;
    // Takes the place of the system's drag loop, which would wait for a real pointer. The runner
    // plays the whole gesture inside the call: enter, move and drop are sent straight to the table
    // with the drag's own data, and the resulting action is returned as the drag's outcome.
    table->setDragRunner([&](QDrag& drag) {
        ++runs;
        const QMimeData* mime = drag.mimeData();
        formats = mime->formats();
        payload = mime->data(FileTableView::kMediaItemDragType);
        // Released over the gap between the first two rows.
        const QPoint gap(100, int(FileTableViewController::kRowPitch) + 2);
        QDragEnterEvent enter(gap, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &enter);
        QDragMoveEvent move(gap, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &move);
        QDropEvent drop(QPointF(gap), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
    // Sends an event to the dragged row with the left button held. The button argument names the
    // one that changed, so a press passes LeftButton and a move passes NoButton, as Qt does. The
    // global position is worked out from the row so that both positions agree.
    const auto mouse = [&](QEvent::Type type, const QPoint& local, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(local), QPointF(dragged->mapToGlobal(local)), button, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(dragged, &event);
    };
    const QPoint press(120, 25);
    mouse(QEvent::MouseButtonPress, press, Qt::LeftButton);
    ASSERT_EQ(table->focusItemView(), dragged);
    // A move shorter than the start distance starts nothing.
    mouse(QEvent::MouseMove, press - QPoint(0, QApplication::startDragDistance() - 1), Qt::NoButton);
    EXPECT_EQ(runs, 0);
    mouse(QEvent::MouseMove, press - QPoint(0, QApplication::startDragDistance() + 4), Qt::NoButton);
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(formats, QStringList{FileTableView::kMediaItemDragType});
    EXPECT_TRUE(payload.isEmpty());
    EXPECT_EQ(list.arrCoreData_(), (QList<MediaNodeRef>{a, c, b}));
    // The caret marks the place of insertion during a drag and has to be hidden again after the
    // drop.
    EXPECT_TRUE(table->caretView()->isHidden());
}

// ---- page states and playback -----------------------------------------------------------

struct PageState
{
    // Filled by position: guide is whether the guide is visible, play, stop and bar are whether
    // those controls are enabled, and showsPlay is whether the play button shows Play and not
    // Pause.
    bool guide, play, stop, bar, showsPlay;
};

// Uses EXPECT, so one run reports all the controls that differ. A SCOPED_TRACE around the call
// tells which state was being checked.
void expectState(SourceFileViewCtrl& page, const PageState& state)
{
    EXPECT_EQ(page.guidView()->isVisible(), state.guide);
    EXPECT_EQ(page.playButton()->isEnabled(), state.play);
    EXPECT_EQ(page.stopButton()->isEnabled(), state.stop);
    EXPECT_EQ(page.progressIndicator()->isEnabled(), state.bar);
    EXPECT_EQ(page.playButtonShowsPlay(), state.showsPlay);
}

// Takes one page through guide, idle, playing, paused, resumed, stopped and back to the guide. The
// order matters, since each state is reached from the one before.
TEST_F(SourcePage, ControlsFollowTheStateAndTheGuideCoversOnlyAnEmptyPage)
{
    const QString path = fixtureVideo();
    ASSERT_FALSE(path.isEmpty());
    auto page = makePage();
    FileTableViewController& list = *page->fileTableViewController();
    {
        SCOPED_TRACE("guide");
        expectState(*page, {true, false, false, false, true});
    }
    const MediaNodeRef video = realVideo(path);
    show(list, {video});
    // Putting a title in the list is enough to mark the project as edited; SetUp() had cleared the
    // mark.
    EXPECT_TRUE(PJDocument::defaultDocument().isEdited());
    {
        SCOPED_TRACE("idle");
        expectState(*page, {false, true, false, false, true});
    }
    page->clickPlay();
    // A video starts asynchronously: the progress bar is enabled and the play view appears some
    // time after clickPlay() returns, so both are waited for before the state is compared.
    ASSERT_TRUE(processEventsUntil([&] { return page->progressIndicator()->isEnabled(); }));
    ASSERT_TRUE(processEventsUntil([&] { return page->videoPlayView()->isVisible(); }));
    {
        SCOPED_TRACE("playing");
        expectState(*page, {false, true, true, true, false});
        EXPECT_DOUBLE_EQ(page->progressIndicator()->maxValue(), page->videoPlayer()->virtualLength());
    }
    page->clickPause();
    {
        SCOPED_TRACE("paused");
        EXPECT_TRUE(page->videoPlayer()->isPause());
        expectState(*page, {false, true, true, true, true});
    }
    page->clickPlay(); // resumes
    EXPECT_TRUE(page->videoPlayer()->isPlay());
    EXPECT_FALSE(page->playButtonShowsPlay());
    page->clickStop();
    // Stopping is asynchronous too. The view is hidden and Stop is turned off once the player has
    // stopped.
    ASSERT_TRUE(processEventsUntil([&] { return page->videoPlayer()->isStop(); }));
    {
        SCOPED_TRACE("stopped");
        expectState(*page, {false, true, false, false, true});
        EXPECT_FALSE(page->videoPlayView()->isVisible());
    }

    // Removing the last title brings the guide back and clears the edited mark.
    list.fileTableView()->setFocusItemView(list.itemViewForItem(video));
    list.removeFiles();
    expectState(*page, {true, false, false, false, true});
    EXPECT_FALSE(PJDocument::defaultDocument().isEdited());
}

// Unlike a video, a slideshow starts, pauses and stops within the call, so nothing here waits for
// events.
TEST_F(SourcePage, ASlideshowPlaysPausesResumesAndStops)
{
    auto page = makePage();
    const MediaNodeRef slideshow = realSlideshow(2);
    show(*page->fileTableViewController(), {slideshow});
    page->clickPlay();
    PJSlideshowPlayer* player = page->slideshowPlayer();
    EXPECT_TRUE(player->isPlay());
    EXPECT_TRUE(page->sliderPlayView()->isVisible());
    EXPECT_TRUE(page->progressIndicator()->isEnabled());
    EXPECT_DOUBLE_EQ(page->progressIndicator()->maxValue(), player->length());
    page->clickPause();
    EXPECT_TRUE(player->isPause());
    EXPECT_TRUE(page->playButtonShowsPlay());
    page->clickPlay();
    EXPECT_FALSE(player->isPause());
    EXPECT_FALSE(page->playButtonShowsPlay());
    // The progress bar drag of a paused slideshow seeks and resumes it.
    page->clickPause();
    page->progressIndicator()->setDoubleValue(1.0);
    // The press alone leaves a paused slideshow paused. The delegate's end-of-drag call is what
    // seeks and resumes it, even though it was paused before the drag; a paused video stays paused
    // in the same case.
    page->clickProgress(MediaPlayerProgressIndicator::EventPress);
    EXPECT_TRUE(player->isPause());
    page->progressIndicator()->delegate()->progressIndicatorDidEndToDrag();
    EXPECT_FALSE(player->isPause());
    EXPECT_TRUE(player->isPlay());
    page->clickStop();
    EXPECT_FALSE(player->isPlay());
    EXPECT_FALSE(page->sliderPlayView()->isVisible());
    EXPECT_FALSE(page->stopButton()->isEnabled());
}

TEST_F(SourcePage, NextWhileIdlePlayingOrPausedFollowsItsRules)
{
    const QString path = fixtureVideo();
    ASSERT_FALSE(path.isEmpty());
    auto page = makePage();
    FileTableViewController& list = *page->fileTableViewController();
    // Both nodes use the same file but are separate titles, so the focus checks can tell them
    // apart.
    const MediaNodeRef first = realVideo(path), second = realVideo(path);
    const MediaNodeRef slideshow = realSlideshow(2);
    show(list, {first, second, slideshow});
    list.fileTableView()->setFocusItemView(list.itemViewForItem(first));

    // Idle: only the focus moves.
    page->clickNext();
    EXPECT_EQ(list.currentItem(), second);
    EXPECT_TRUE(page->videoPlayer()->isStop());
    EXPECT_FALSE(page->slideshowPlayer()->isPlay());

    // Playing: the next title plays once the video reported its stop.
    page->clickPlay();
    ASSERT_TRUE(processEventsUntil([&] { return page->progressIndicator()->isEnabled(); }));
    // The focus moves to the slideshow at once, but its start has to wait until the video has
    // stopped. That is why the focus is checked directly and the playback is waited for.
    page->clickNext();
    EXPECT_EQ(list.currentItem(), slideshow);
    ASSERT_TRUE(processEventsUntil([&] { return page->slideshowPlayer()->isPlay(); }));
    EXPECT_TRUE(page->videoPlayer()->isStop());
    EXPECT_TRUE(page->stopButton()->isEnabled());

    // Paused: nothing plays afterwards and Stop is off.
    page->clickStop();
    list.fileTableView()->setFocusItemView(list.itemViewForItem(first));
    page->clickPlay();
    ASSERT_TRUE(processEventsUntil([&] { return page->progressIndicator()->isEnabled(); }));
    page->clickPause();
    // Next on a paused video moves the focus and stops the video without starting the new title.
    // The stop is still reported later, so the test must also see that the report starts nothing.
    page->clickNext();
    EXPECT_EQ(list.currentItem(), second);
    // The continuation on the video's stop report ends by hiding the view.
    ASSERT_TRUE(processEventsUntil(
        [&] { return !page->stopButton()->isEnabled() && !page->videoPlayView()->isVisible(); }));
    QCoreApplication::processEvents(); // a late start would show here
    EXPECT_TRUE(page->videoPlayer()->isStop());
    EXPECT_FALSE(page->slideshowPlayer()->isPlay());
    EXPECT_FALSE(page->stopButton()->isEnabled());
    EXPECT_FALSE(page->videoPlayView()->isVisible());
}

// The press pauses the player in both cases, and the end of the drag restores what it was doing
// before. The player therefore has to remember its state from before the press.
TEST_F(SourcePage, AProgressDragKeepsAPausedVideoPausedAndResumesAPlayingOne)
{
    const QString path = fixtureVideo();
    ASSERT_FALSE(path.isEmpty());
    auto page = makePage();
    show(*page->fileTableViewController(), {realVideo(path)});
    OY_EffectPlayer* player = page->videoPlayer();
    page->clickPlay();
    ASSERT_TRUE(processEventsUntil([&] { return page->progressIndicator()->isEnabled(); }));
    // The paused case comes first and ends with clickPlay(), so the second pass begins with a
    // playing video as its name says.
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        if (paused)
            page->clickPause();
        page->progressIndicator()->setDoubleValue(2.0);
        page->clickProgress(MediaPlayerProgressIndicator::EventPress);
        EXPECT_TRUE(player->isPause());
        page->progressIndicator()->delegate()->progressIndicatorDidEndToDrag();
        EXPECT_EQ(player->isPause(), paused);
        // The position is read right after the seek, and a tolerance of 0.1 s leaves room for the
        // player landing on a frame near 2.0 and not exactly on it.
        EXPECT_NEAR(player->virtualProgressTime(), 2.0, 0.1);
        if (paused)
            page->clickPlay();
    }
    page->clickStop();
}

// ---- editors ----------------------------------------------------------------------------

// Notes that a thumbnail request of its own was answered.
struct ThumbnailDone : Pelliform::ThumbnailTarget
{
    // Set when the answer arrives, whatever its content. The target has to outlive its request, so
    // the tests keep it as a local and wait for this flag.
    bool done = false;
    void onThumbnailEnd(const QString&, int, int) override { done = true; }
};

// ffmpeg's frame at a time, scaled by ffmpeg itself to the size of the
// picture it is measured against.
QImage ffmpegFrame(const QString& path, double seconds, const QSize& size)
{
    // Asking for the exact size of the other picture gives psnr() two images of equal dimensions.
    return FfmpegPictures::frame(path, seconds,
                                 QStringLiteral("scale=%1:%2").arg(size.width()).arg(size.height()));
}

// Stands in for the modal editor and answers at once. With a trim start of zero or more it
// replaces the item's trims by one section running from there to the end; a negative start leaves
// the item untouched.
class FakeVideoEditor : public EffectWindowController
{
public:
    FakeVideoEditor(int answer, double trimStart) : m_answer(answer), m_trimStart(trimStart) {}
    int runModalWithMediaItem(const Pelliform::OY_MediaItemRef& item, int, const QRect&, bool) override
    {
        if (m_trimStart >= 0) {
            // The length is read before the trims are removed, so the item should have none at
            // this point. For the 5 s video and a start of 1.5 the new section is 3.5 s long.
            const double length = item->length();
            item->removeAllTrimSections();
            item->addTrimSectionStart(m_trimStart, length - m_trimStart);
        }
        return m_answer;
    }

private:
    int m_answer;
    double m_trimStart;
};

// Depends on the empty factories from SetUp(). Even the focused row, which is selected here on
// purpose, must not offer its edit button.
TEST_F(SourcePage, WithoutEditorsTheRowsOfferNoEditing)
{
    auto page = makePage();
    FileTableViewController& list = *page->fileTableViewController();
    const MediaNodeRef video = videoNode("v");
    show(list, {video});
    list.fileTableView()->setFocusItemView(list.itemViewForItem(video));
    EXPECT_FALSE(list.itemViewForItem(video)->isNeedEdit_());
    EXPECT_FALSE(list.itemViewForItem(video)->btnEdit()->isVisible());
}

TEST_F(SourcePage, TheVideoEditorMarksSavedEditsAndTheTrimStartMovesThePicture)
{
    const QString path = fixtureVideo(5);
    ASSERT_FALSE(path.isEmpty());
    double trimStart = -1;
    int answer = EffectWindowController::kCancelled;
    // answer and trimStart are captured by reference, so assigning to them later changes what the
    // next editor does without installing a new factory.
    SourceEditors::setVideoEditorFactory([&](int type, int style) {
        EXPECT_EQ(type, 1);
        EXPECT_EQ(style, 0);
        return std::make_unique<FakeVideoEditor>(answer, trimStart);
    });
    auto page = makePage();
    FileTableViewController& list = *page->fileTableViewController();
    const MediaNodeRef video = realVideo(path);
    show(list, {video});
    EXPECT_TRUE(list.itemViewForItem(video)->isNeedEdit_());
    // A made-up path that serves as a marker: as long as the node still has it, no new picture has
    // been stored.
    video->setVideoThunbailPath(QStringLiteral("/first/picture.png"));

    // Cancel leaves the edited mark as it was.
    PJDocument::defaultDocument().setIsEdited(false);
    page->editFile(video);
    EXPECT_FALSE(PJDocument::defaultDocument().isEdited());

    // A trim start moved by less than 2 s keeps the picture, also once the
    // picture the page would have asked for (at the new trim start) is made.
    answer = EffectWindowController::kSaved;
    trimStart = 1.5;
    page->editFile(video);
    EXPECT_TRUE(PJDocument::defaultDocument().isEdited());
    ThumbnailDone sameRequest;
    Pelliform::ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(path, &sameRequest, 0, 1);
    ASSERT_TRUE(processEventsUntil([&] { return sameRequest.done; }, 20000));
    // The test's own request being answered does not prove that an answer to the page has been
    // delivered. One more round of events lets a late one arrive before the path is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(video->videoThunbailPath(), QStringLiteral("/first/picture.png"));

    // Moved to 2 s, the picture is the frame at 2 s.
    video->mediaItem()->removeAllTrimSections();
    trimStart = 2;
    page->editFile(video);
    ASSERT_TRUE(processEventsUntil(
        [&] { return video->videoThunbailPath() != QStringLiteral("/first/picture.png"); }, 20000));
    EXPECT_EQ(video->mediaItem()->thumbnailPath(), video->videoThunbailPath());
    const QImage picture(video->videoThunbailPath());
    ASSERT_FALSE(picture.isNull());
    // The pictures are compared by similarity because they are made and scaled in different ways;
    // equal pixels cannot be expected.
    EXPECT_GE(FfmpegPictures::psnr(picture, ffmpegFrame(path, 2.0, picture.size())), 35.0);
}

// Stands in for the slideshow window and calls done within beginSheet(), so the result can be read
// as soon as editFile() returns.
class FakeSlideshowWindow : public SlideShowWndController
{
public:
    explicit FakeSlideshowWindow(int answer) : m_answer(answer) {}
    void setArrSlides(const Host::Array& slides) override { m_slides = slides; }
    void setDicSlidesMusic(const Host::Dictionary&) override {}
    void setMediaNode(const MediaNodeRef&) override {}
    void beginSheet(QWidget*, std::function<void(int)> done) override
    {
        // m_slides shares its contents with the array the page passed in, so clearing it empties
        // the node's slides as well. This happens before the answer and for Cancel too, which is
        // why the test expects no slides in both cases.
        m_slides.clear(); // the user removed every slide
        done(m_answer);
    }

private:
    int m_answer;
    Host::Array m_slides;
};

TEST_F(SourcePage, TheSlideshowWindowKeepsTheCoverOfAnEmptiedSlideshow)
{
    for (int answer : {EffectWindowController::kCancelled, EffectWindowController::kSaved}) {
        SCOPED_TRACE(answer);
        // answer is copied into the factory, so each pass of the loop installs one with its own
        // fixed result.
        SourceEditors::setSlideshowEditorFactory(
            [answer](int) { return std::make_unique<FakeSlideshowWindow>(answer); });
        auto page = makePage();
        const MediaNodeRef slideshow = realSlideshow(2);
        const QImage cover = slideshow->imgCover_();
        ASSERT_FALSE(cover.isNull());
        show(*page->fileTableViewController(), {slideshow});
        // Must come after show(), which sets the mark. From here it can change only through the
        // edit, so it ends up true for Saved and false for Cancelled.
        PJDocument::defaultDocument().setIsEdited(false);
        page->editFile(slideshow);
        EXPECT_EQ(slideshow->arrSlide().count(), 0);
        EXPECT_EQ(slideshow->imgCover_(), cover);
        EXPECT_EQ(PJDocument::defaultDocument().isEdited(), answer == EffectWindowController::kSaved);
    }
}

// ---- imports ------------------------------------------------------------------------------

class FixedPanel : public MediaOpenPanel
{
public:
    explicit FixedPanel(QStringList paths) : m_paths(std::move(paths)) {}
    void beginSheet(QWidget*, const Options&, std::function<void(QStringList)> done) override
    {
        ++calls;
        done(m_paths);
    }
    // Counts how often the panel was opened. The test keeps its own shared pointer to the panel so
    // that it can read this after handing it to the list.
    int calls = 0;

private:
    QStringList m_paths;
};

TEST_F(SourcePage, AddGivesAVideoThenASlideshowAndNothingMoreWhileItRuns)
{
    const QString video = fixtureVideo(3);
    ASSERT_FALSE(video.isEmpty());
    QStringList pictures;
    for (int i = 0; i < 3; ++i) {
        MediaFixtures::PictureSpec spec;
        // Widths of 400, 408 and 416 make three different pictures.
        spec.width = 400 + 8 * i;
        pictures << MediaFixtures::picture(spec);
    }
    auto page = makePage();
    FileTableViewController& list = *page->fileTableViewController();
    // The video is placed last on purpose. The import still has to put it first, with the three
    // pictures joined into one slideshow after it.
    auto panel = std::make_shared<FixedPanel>(QStringList(pictures) << video);
    list.setOpenPanel(panel);
    page->clickAddFile();
    ASSERT_TRUE(list.isImporting());
    // Kept to compare addresses: if a second import began, the list would have another sheet.
    MediaLoaderCtr* sheet = list.mediaLoader();
    // Add, a drop and the guide's drop area start nothing while it runs.
    list.addFiles();
    page->clickAddFile();
    list.addVideoToTable(
        {{QStringLiteral("Files"), QStringList{video}}, {QStringLiteral("DragToIndex"), -1}});
    page->guidDragView()->delegate()->dragViewDidDragEnd(page->guidDragView(), {video});
    EXPECT_EQ(list.mediaLoader(), sheet);
    // The single call is the one from the first add. Both further adds were turned away before
    // they reached the panel.
    EXPECT_EQ(panel->calls, 1);

    ASSERT_TRUE(processEventsUntil([&] { return !list.isImporting(); }, 30000));
    const QList<MediaNodeRef> nodes = list.arrCoreData_();
    ASSERT_EQ(nodes.count(), 2);
    EXPECT_EQ(nodes.at(0)->iFlag_(), MediaNode::KindVideo);
    EXPECT_EQ(nodes.at(1)->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_EQ(nodes.at(1)->arrSlide().count(), 3);
    EXPECT_FALSE(page->guidView()->isVisible());
    // The row's text is the file name without its extension, then the length on a second line.
    EXPECT_EQ(list.itemViewForItem(nodes.at(0))->infoText(),
              QFileInfo(video).completeBaseName() + QStringLiteral("\n00:00:03"));
    const QStringList slideshowLines = list.itemViewForItem(nodes.at(1))->infoText().split(QLatin1Char('\n'));
    ASSERT_EQ(slideshowLines.size(), 3);
    EXPECT_EQ(slideshowLines.at(1), QStringLiteral("3 pics"));

    // The video row's picture is the first frame at the row's size.
    ASSERT_TRUE(processEventsUntil([&] { return !nodes.at(0)->videoThunbailPath().isEmpty(); }, 20000));
    const QImage picture(nodes.at(0)->videoThunbailPath());
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(FfmpegPictures::psnr(picture, ffmpegFrame(video, 0, picture.size())), 35.0);
}

TEST_F(SourcePage, AReopenedProjectKeepsTheVideoWhoseFileWentAwayMarked)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("reopen"));
    const QString kept = dir + QStringLiteral("/kept.mp4");
    const QString gone = dir + QStringLiteral("/gone.mp4");
    // Copies under chosen names give the two videos recognisable names, and the copy in the
    // package can be deleted without touching the shared fixture.
    ASSERT_TRUE(QFile::copy(fixtureVideo(3), kept));
    ASSERT_TRUE(QFile::copy(fixtureVideo(4), gone));
    auto page = makePage();
    FileTableViewController& list = *page->fileTableViewController();
    const MediaNodeRef keptNode = realVideo(kept);
    // Trims the 3 s video to its first 1.5 s, which gives the reopened title a length that differs
    // from the file's and shows whether the trim was saved.
    keptNode->mediaItem()->addTrimSectionStart(0, 1.5);
    show(list, {keptNode, realVideo(gone), realSlideshow(2)});
    PJDocument& document = PJDocument::defaultDocument();
    document.setMediaNodes(MediaNodeManager::share().arrFile_());
    const QString project = dir + QStringLiteral("/project");
    ASSERT_TRUE(document.saveAs(project)) << document.lastError().toString().toStdString();
    const QString package = PJDocument::packagePathFor(project);

    // The package keeps its own copy of each video: that copy goes.
    ASSERT_TRUE(QFile::remove(QDir(package).filePath(QStringLiteral("gone.mp4"))));
    MediaNodeManager::share().removeAllData();
    ASSERT_TRUE(document.open(package));
    // open() reads the project into the document, and this notification makes the list start its
    // import from it. The import is already running when post() returns.
    Host::NotificationCenter::defaultCenter().post(QStringLiteral("LoadDocumentMediaNodeMediaItem"));
    ASSERT_TRUE(list.isImporting());
    ASSERT_TRUE(processEventsUntil([&] { return !list.isImporting(); }, 30000));
    const QList<MediaNodeRef> nodes = list.arrCoreData_();
    ASSERT_EQ(nodes.count(), 3);
    EXPECT_EQ(QFileInfo(nodes.at(0)->filePath()).fileName(), QStringLiteral("kept.mp4"));
    ASSERT_TRUE(nodes.at(0)->mediaItem());
    // The video file is 3 s long, so 1.5 can only come from the saved trim.
    EXPECT_NEAR(nodes.at(0)->fileLenght(), 1.5, 0.01); // its trim came back
    EXPECT_TRUE(nodes.at(1)->isUnavailable());
    EXPECT_EQ(nodes.at(1)->unavailableReason(), QStringLiteral("The file is missing."));
    // The open's summary names the file and says the title is kept.
    MGMessageBox* summary = nullptr;
    // The summary may appear after the import has ended, so the top-level windows are searched on
    // each round of events until a visible message box turns up.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MGMessageBox*>(w); box && box->isVisible())
                    summary = box;
            return summary != nullptr;
        },
        10000));
    EXPECT_TRUE(summary->messageTextField()->text().contains(QStringLiteral("gone.mp4")))
        << summary->messageTextField()->text().toStdString();
    EXPECT_TRUE(summary->messageTextField()->text().contains(QStringLiteral("stay in the project")));
    summary->close();
    FileItemView* goneRow = list.itemViewForItem(nodes.at(1));
    ASSERT_TRUE(goneRow);
    // isVisibleTo() asks whether the badge would show if its row did, so the answer does not
    // depend on whether the row is on screen.
    EXPECT_TRUE(goneRow->unavailableBadge()->isVisibleTo(goneRow));
    EXPECT_EQ(goneRow->infoText(), QStringLiteral("gone\nThe file is missing."));
    // Nothing to play: the buttons stay as they were.
    list.fileTableView()->setFocusItemView(goneRow);
    // Play stays without effect for a title whose file is missing: the button still shows Play,
    // Stop is off and the player has not left its stopped state.
    page->clickPlay();
    EXPECT_TRUE(page->playButtonShowsPlay());
    EXPECT_FALSE(page->stopButton()->isEnabled());
    EXPECT_TRUE(page->videoPlayer()->isStop());
    // The missing video keeps its place at index 1, so the slideshow is still third.
    EXPECT_EQ(nodes.at(2)->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_FALSE(nodes.at(2)->imgCover_().isNull());
    ASSERT_TRUE(processEventsUntil([&] { return !nodes.at(0)->videoThunbailPath().isEmpty(); }, 20000));
}

// With no video in the project the import has nothing to load, but the rows must be rebuilt when
// it ends all the same.
TEST_F(SourcePage, ASlideshowOnlyProjectRebuildsAfterAnEmptyImport)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("slideshow-only"));
    auto page = makePage();
    FileTableViewController& list = *page->fileTableViewController();
    const MediaNodeRef saved = realSlideshow(3);
    // Taken before saving, as the reference for the picture that the rebuilt row shows at the end.
    const QImage cover = saved->imgCover_();
    ASSERT_FALSE(cover.isNull());
    show(list, {saved});
    PJDocument& document = PJDocument::defaultDocument();
    document.setMediaNodes(MediaNodeManager::share().arrFile_());
    const QString project = dir + QStringLiteral("/project");
    ASSERT_TRUE(document.saveAs(project)) << document.lastError().toString().toStdString();

    // Emptied before the reopen, so only the reload can bring the row back.
    show(list, {});
    ASSERT_TRUE(list.arrItems_().isEmpty());
    ASSERT_TRUE(document.open(PJDocument::packagePathFor(project)));
    Host::NotificationCenter::defaultCenter().post(QStringLiteral("LoadDocumentMediaNodeMediaItem"));
    // Unlike the test above, this one does not first require that an import is running; it waits
    // until none is, which may already be true.
    ASSERT_TRUE(processEventsUntil([&] { return !list.isImporting(); }, 30000));
    const QList<MediaNodeRef> nodes = list.arrCoreData_();
    ASSERT_EQ(nodes.count(), 1);
    EXPECT_EQ(nodes.at(0)->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_EQ(nodes.at(0)->arrSlide().count(), 3);
    ASSERT_EQ(list.arrItems_().count(), 1);
    FileItemView* row = list.itemViewForItem(nodes.at(0));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->infoText().contains(QStringLiteral("3 pics")));
    // Reads the image from the row's own picture view, so the check covers what is displayed and
    // not just what the node holds.
    const QImage shown = row->imgvThumbnail()->image().toImage();
    // The sizes have to match before the two images can be compared point by point, so a
    // difference ends the test here.
    ASSERT_EQ(shown.size(), cover.size());
    EXPECT_GE(FfmpegPictures::psnr(shown, cover), 35.0);
    EXPECT_FALSE(page->guidView()->isVisible());
}

} // namespace
