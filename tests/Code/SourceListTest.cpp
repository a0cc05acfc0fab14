// The title list's rows and list view: row texts and layout by node kind,
// the click rules, the drop position, drops of files and rows as the list
// receives them, dragging rows out, the drop area and the progress bar.

#include "BrennowCode/DragView.h"
#include "BrennowCode/FileItemView.h"
#include "BrennowCode/FileTableDrop.h"
#include "BrennowCode/FileTableView.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaPlayerProgressIndicator.h"

#include "Foundation/UIManager.h"

#include "Host/NotificationCenter.h"

#include "SourceNodes.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

using FileTableDrop::Answer;
using FileTableDrop::Row;
using namespace SourceNodes;

namespace {

// Puts a row's text on one line with a bar for each line break, so the expected strings stay
// readable and a group's empty first line shows as a leading bar, as in "|00:00:30".
QString lines(const QString& text)
{
    // QString::replace works in place, so the text is copied first and the caller's string stays
    // as it was.
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char('|'));
}

// ---- rows --------------------------------------------------------------------

struct RowTextCase
{
    const char* name;
    // A factory rather than a node: each node is built only when its case runs, inside that case's
    // trace.
    std::function<MediaNodeRef()> node;
    // Both an input and an expectation: it goes into setBGroup_, and the expand button must be
    // visible exactly when it is true.
    bool group;
    // The expected text after lines(), with bars in place of line breaks.
    QString text;
    QRect thumbnail; // Qt geometry in the 50-point row
    // Whether the bordered picture view is expected to be visible in the row. Only the group case
    // expects it hidden.
    bool framed;
};

// Durations are cut to whole seconds, not rounded: 10.9 gives 00:00:10, and 3725.5 gives 3600 +
// 120 + 5, so 01:02:05. The slideshow's eleven pictures of 10 and one of 15 make 125 seconds,
// 00:02:05. In the group each child is cut before the sum: 10 + 20 is 30, where summing first
// would give 31.8 and show 31.
TEST(SourceListRows, TextAndPictureFramesFollowTheNodeKind)
{
    const QList<RowTextCase> cases = {
        {"video", [] { return videoNode(QStringLiteral("Holiday clip"), 10.9); }, false,
         QStringLiteral("Holiday clip|00:00:10"), QRect(22, 5, 60, 40), true},
        {"long video", [] { return videoNode(QStringLiteral("Film"), 3725.5); }, false,
         QStringLiteral("Film|01:02:05"), QRect(22, 5, 60, 40), true},
        {"slideshow",
         [] {
             return slideshowNode(QStringLiteral("Slideshow(1)"),
                                  {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 15});
         },
         false, QStringLiteral("Slideshow(1)|12 pics|00:02:05"), QRect(22, 4, 56, 38), true},
        {"group sums truncated children",
         [] {
             return groupNode({videoNode(QStringLiteral("a"), 10.9), videoNode(QStringLiteral("b"), 20.9)});
         },
         true, QStringLiteral("|00:00:30"), QRect(22, 4, 60, 42), false},
    };
    for (const RowTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileItemView row(QRectF(0, 0, 242, 50));
        row.setFileItem_(c.node());
        row.setBGroup_(c.group);
        // The node and the group flag are both set before loadData, so the text and the picture
        // frame are built for the right kind of row.
        row.loadData();
        EXPECT_EQ(lines(row.infoText()), c.text);
        EXPECT_EQ(row.imgvThumbnail()->geometry(), c.thumbnail);
        // The row itself is never shown, so isVisible would be false for every child. isVisibleTo
        // asks whether the child would appear if the row did.
        EXPECT_EQ(row.borderedImgv()->isVisibleTo(&row), c.framed);
        EXPECT_EQ(row.btnExpand()->isVisibleTo(&row), c.group);
    }
}

// A y-up frame in a row 50 high turns into Qt's y as 50 - y - height. The border and the text
// field have equal margins above and below, so they look the same flipped or not; the two buttons
// are what reveal a missing or doubled flip. The expand button at Qt y 19 with height 13 stands at
// 18 in y-up terms.
TEST(SourceListRows, SubviewsAreFlippedOnceFromTheirYUpFrames)
{
    FileItemView row(QRectF(0, 0, 242, 50));
    EXPECT_EQ(row.borderedImgv()->geometry(), QRect(20, 2, 64, 46));
    EXPECT_EQ(row.btnEdit()->geometry(), QRect(50, 29, 16, 16));
    EXPECT_EQ(row.btnExpand()->geometry(), QRect(5, 19, 13, 13));
    EXPECT_EQ(row.edtInfo()->geometry(), QRect(90, 5, 100, 40));
    // The list moves the edit button in y-up row coordinates.
    row.setSubviewFrame(row.btnEdit(), QRectF(175, 5, 16, 16));
    // 50 - 5 - 16 gives 29, the same height at which the button started, so only its x has
    // changed.
    EXPECT_EQ(row.btnEdit()->geometry(), QRect(175, 29, 16, 16));
}

TEST(SourceListRows, AMissingPictureShowsThePlaceholder)
{
    QTemporaryDir dir;
    MediaNodeRef node = videoNode(QStringLiteral("clip"), 4);
    // Nothing has written this file into the fresh temporary directory, so the path is set but
    // cannot be loaded.
    node->setVideoThunbailPath(dir.filePath(QStringLiteral("gone.png")));
    FileItemView row(QRectF(0, 0, 242, 50));
    row.setFileItem_(node);
    row.loadData();
    const QImage placeholder =
        UIManager::sliceNamed(QStringLiteral("mac-project-28_"), QStringLiteral("Project")).toImage();
    // Two null images compare equal, so without this check the next comparison could pass with no
    // picture at all.
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(row.imgvThumbnail()->image().toImage(), placeholder);

    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("there.png"))));
    node->setVideoThunbailPath(dir.filePath(QStringLiteral("there.png")));
    // The path changed after loadData. refreshThumbnail alone must pick up the new file and
    // replace the placeholder.
    row.refreshThumbnail();
    EXPECT_EQ(row.imgvThumbnail()->image().toImage().pixelColor(5, 5), QColor(Qt::blue));
}

// Three conditions must hold together: state 2, not a group, and editing wanted. The first case
// meets them all, and each of the others breaks exactly one.
TEST(SourceListRows, TheEditButtonShowsOnlyOnAnEditableFocusedVideoRow)
{
    struct Case
    {
        qint32 state;
        bool group;
        bool needEdit;
        bool shown;
    };
    const QList<Case> cases = {
        {2, false, true, true}, {1, false, true, false},  {0, false, true, false},
        {2, true, true, false}, {2, false, false, false},
    };
    for (const Case& c : cases) {
        FileItemView row(QRectF(0, 0, 242, 50));
        row.setBGroup_(c.group);
        row.setIsNeedEdit_(c.needEdit);
        // The state is set last, when the group flag and the edit flag are already in place, as
        // the button's visibility depends on all three.
        row.setIStateMode_(c.state);
        // The three inputs are streamed into the message because these cases have no name to
        // trace.
        EXPECT_EQ(row.btnEdit()->isVisibleTo(&row), c.shown) << c.state << c.group << c.needEdit;
    }
}

// Covers a node that has a path and a reason but no media item, then the same node and row after
// the media item arrives. The second half makes sure that no mark of the unavailable state is left
// behind.
TEST(SourceListRows, AnUnavailableTitleIsMarkedWithItsReasonAndCannotBeEdited)
{
    MediaNodeRef node = MediaNode::alloc();
    node->setIFlag_(MediaNode::KindVideo);
    Host::Dictionary dict = Host::Dictionary::make();
    // With no media item to give a title, the row's name must come from this path: the last
    // component without its extension, "Summer trip".
    dict.setValue(QStringLiteral("path"), QStringLiteral("/mnt/usb/Summer trip.mp4"));
    node->setVideoDict(dict);
    node->setUnavailableReason(QStringLiteral("The file is missing."));

    FileItemView row(QRectF(0, 0, 242, 50));
    row.setFileItem_(node);
    row.loadData();
    // State 2 would show the edit button on an ordinary video row, so the check that it is hidden
    // further down tests the reason and not a missing focus.
    row.setIStateMode_(2); // the focus row of an editable list
    EXPECT_EQ(lines(row.infoText()), QStringLiteral("Summer trip|The file is missing."));
    EXPECT_TRUE(row.unavailableBadge()->isVisibleTo(&row));
    // Only the badge's centre has to lie on the picture, which leaves its exact size and offset
    // free.
    EXPECT_TRUE(row.imgvThumbnail()->geometry().contains(row.unavailableBadge()->geometry().center()));
    EXPECT_FALSE(row.btnEdit()->isVisibleTo(&row));
    EXPECT_EQ(row.toolTip(), QStringLiteral("The file is missing."));
    EXPECT_EQ(row.accessibleDescription(), QStringLiteral("The file is missing."));
    EXPECT_EQ(row.accessibleRowName(), QStringLiteral("Summer trip, video, unavailable"));
    EXPECT_NE(row.edtInfo()->palette().color(QPalette::WindowText), QColor(Qt::black));

    // The same row once the media is back: an ordinary video row again.
    const MediaNodeRef loaded = videoNode(QStringLiteral("Summer trip"), 12);
    // The media item is set and the reason cleared before loadData, which then has to undo every
    // sign of the earlier state. The row's state is not set again, so the edit button has to come
    // back through loadData itself.
    node->setMediaItem(loaded->mediaItem());
    node->setUnavailableReason({});
    row.loadData();
    EXPECT_EQ(lines(row.infoText()), QStringLiteral("Summer trip|00:00:12"));
    EXPECT_FALSE(row.unavailableBadge()->isVisibleTo(&row));
    EXPECT_TRUE(row.btnEdit()->isVisibleTo(&row));
    EXPECT_TRUE(row.toolTip().isEmpty());
    EXPECT_EQ(row.edtInfo()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// ---- the drop position ---------------------------------------------------------

// Rows as the controller lays them out: top-level rows x 0 and width 242,
// child rows x 40 and width 202, a 54-point pitch from the top of a list
// 243 x 400; hidden rows give their slot back.
struct Layout
{
    // In list order from top to bottom. A position here is the same as the character's position in
    // the shape string, and the cases use it as the row number.
    QList<Row> rows;
    // Equal to the height the list fixture gives its view, so y-up points mean the same place in
    // the pure position tests and in the view tests.
    double height = 400;

    // Any character other than "V" makes a child, and "h" also hides it. Children start 40 further
    // right but end at the same x of 242 as top-level rows.
    static Layout of(const QString& shape) // "V" top-level, "c" child, "h" hidden child
    {
        Layout layout;
        // Grows by 54 before each visible row is placed, and y is the row's lower edge. The first
        // row is at 400 - 54 = 346 and reaches 396, which leaves a band of 4 points above it and
        // gaps of 4 between rows. A hidden row adds nothing and so shares the y of the visible row
        // before it: in "VVhhV" rows 1 to 3 are all at 292 and the last is at 238.
        double offset = 0;
        for (QChar kind : shape) {
            Row row;
            row.isChild = kind != QLatin1Char('V');
            row.hidden = kind == QLatin1Char('h');
            if (!row.hidden)
                offset += 54;
            const double y = layout.height - offset;
            row.frame = row.isChild ? QRectF(40, y, 202, 50) : QRectF(0, y, 242, 50);
            layout.rows.append(row);
        }
        return layout;
    }
};

struct DropCase
{
    const char* name;
    QString shape;
    QList<int> selected; // the first is the focus
    // True for a drag of the list's own rows, false for files from outside.
    bool internal;
    QStringList files;
    // In y-up list coordinates, like the row frames: a larger y is nearer the top.
    QPointF pointer;
    // A refusal is told by operation 0, not by the target: a row dropped onto itself still reports
    // that row as the target.
    Answer answer;
    // Defaulted so that only the one case about forbidden drops has to name it.
    bool forbidden = false;
};

// The target is a row number, or -1 for a place between top-level rows. The index counts places
// inside that container and is -1 in the cases where no position applies at all. A missing mark
// means no insertion line is drawn.
Answer answer(int target, qint64 index, std::optional<QRectF> mark, int operation)
{
    return {target, index, mark, operation};
}

// The line is 3 high and y is its lower edge. Below a row the line touches the row's bottom: row 0
// ends at 346, so its mark is at 343. In the top band it fills 397 to 400.
QRectF mark(double x, double y, double width)
{
    return {x, y, width, 3};
}

// Runs the position logic on plain row data, without widgets or events. With a target of -1 the
// index counts only top-level rows, so below the last row it is 3 although the shape has five
// rows. With a group as target it counts children: 0 before the first, 1 after row 2, 2 after row
// 3.
TEST(SourceListDrop, PositionsAndAnswersForEachCase)
{
    // Shape "VVccV": rows 0 V at y 346, 1 group at 292, children 2 at 238
    // and 3 at 184, 4 V at 130.
    const QStringList video = {QStringLiteral("/m/a.mp4")};
    // A drop that would leave the rows where they are gets operation 0 and no mark, for example
    // row 0 into the gap at 344 just below it. Below a group's last child the pointer's x decides:
    // at 50 the row lands after the group, at 51 it becomes the last child. A child spans 50
    // points, so in row 2, at 238, the halves meet at 263: 280 is the upper half and 240 the
    // lower.
    const QList<DropCase> cases = {
        {"files on an empty list", "", {}, false, video, {100, 200}, answer(-1, 0, std::nullopt, 1)},
        {"left of the list", "VVccV", {}, false, video, {-1, 300}, answer(-1, -1, std::nullopt, 0)},
        {"right of the list", "VVccV", {}, false, video, {244, 300}, answer(-1, -1, std::nullopt, 0)},
        {"a text file alone",
         "VVccV",
         {},
         false,
         {QStringLiteral("/m/notes.txt")},
         {100, 360},
         answer(-1, -1, std::nullopt, 0)},
        {"a text file and a picture",
         "VVccV",
         {},
         false,
         {QStringLiteral("/m/notes.txt"), QStringLiteral("/m/p.JPG")},
         {100, 360},
         answer(0, 0, std::nullopt, 1)},
        {"drops forbidden", "VVccV", {}, false, video, {100, 360}, answer(-1, -1, std::nullopt, 0), true},
        {"files onto a video row", "VVccV", {}, false, video, {100, 360}, answer(0, 0, std::nullopt, 1)},
        {"files onto a group row: no mark",
         "VVccV",
         {},
         false,
         video,
         {100, 300},
         answer(1, 0, std::nullopt, 1)},
        {"files in the top band",
         "VVccV",
         {},
         false,
         video,
         {100, 396},
         answer(-1, 0, mark(0, 397, 243), 16)},
        {"the first row alone into the top band",
         "VVccV",
         {0},
         true,
         {},
         {100, 396},
         answer(-1, 0, std::nullopt, 0)},
        {"another row into the top band",
         "VVccV",
         {4},
         true,
         {},
         {100, 396},
         answer(-1, 0, mark(0, 397, 243), 16)},
        {"a selected row onto itself", "VVccV", {4}, true, {}, {100, 150}, answer(4, 0, std::nullopt, 0)},
        {"a child onto its own group", "VVccV", {2}, true, {}, {100, 300}, answer(1, 0, std::nullopt, 0)},
        {"a row onto a group", "VVccV", {4}, true, {}, {100, 300}, answer(1, 0, std::nullopt, 1)},
        {"the only row to the gap above itself",
         "VVccV",
         {1},
         true,
         {},
         {100, 344},
         answer(-1, 1, std::nullopt, 0)},
        {"the only row to the gap below itself",
         "VVccV",
         {0},
         true,
         {},
         {100, 344},
         answer(-1, 1, std::nullopt, 0)},
        {"one gap further moves", "VVccV", {4}, true, {}, {100, 344}, answer(-1, 1, mark(0, 343, 243), 1)},
        {"below the last row", "VVccV", {0}, true, {}, {100, 20}, answer(-1, 3, mark(0, 127, 243), 1)},
        {"the last row below itself", "VVccV", {4}, true, {}, {100, 20}, answer(-1, 3, std::nullopt, 0)},
        {"below the last child, left: after the group",
         "VVccV",
         {0},
         true,
         {},
         {50, 182},
         answer(-1, 2, mark(0, 181, 243), 1)},
        {"below the last child, right: the group's last child",
         "VVccV",
         {0},
         true,
         {},
         {51, 182},
         answer(1, 2, mark(50, 181, 202), 1)},
        {"the upper half of a first child: first in the group",
         "VVccV",
         {4},
         true,
         {},
         {100, 280},
         answer(1, 0, mark(50, 289, 192), 1)},
        {"the lower half of a child: after it",
         "VVccV",
         {4},
         true,
         {},
         {100, 240},
         answer(1, 1, mark(50, 235, 202), 1)},
        {"a child just below itself", "VVccV", {2}, true, {}, {100, 240}, answer(1, 1, std::nullopt, 0)},
        {"between two selected children",
         "VVccV",
         {2, 3},
         true,
         {},
         {100, 240},
         answer(1, 1, std::nullopt, 0)},
        {"a child out of its group", "VVccV", {2}, true, {}, {100, 344}, answer(-1, 1, mark(0, 343, 243), 1)},
        {"a collapsed group's hidden rows are skipped",
         "VVhhV",
         {0},
         true,
         {},
         {100, 290},
         answer(-1, 2, mark(0, 289, 243), 1)},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout = Layout::of(c.shape);
        // Selection is added to this case's own layout, which is built anew on each pass, so
        // nothing carries over to the next case.
        for (int index : c.selected)
            layout.rows[index].selected = true;
        FileTableDrop::Query query;
        query.rows = layout.rows;
        query.listWidth = 243;
        query.listHeight = layout.height;
        // No selection means no focus row, which the query expresses as -1. This also avoids
        // calling first() on an empty list.
        query.focusIndex = c.selected.isEmpty() ? -1 : c.selected.first();
        query.pointer = c.pointer;
        query.forbidden = c.forbidden;
        query.internal = c.internal;
        query.files = c.files;
        query.hasFiles = !c.files.isEmpty();
        // Lowercases the path before looking at its ending, which is why "p.JPG" makes a mixed
        // drop acceptable although "notes.txt" beside it is not supported.
        query.isSupportedFile = [](const QString& path) {
            return path.toLower().endsWith(QStringLiteral(".mp4")) ||
                   path.toLower().endsWith(QStringLiteral(".jpg"));
        };
        const Answer got = FileTableDrop::dropPosition(query);
        EXPECT_EQ(got.target, c.answer.target);
        EXPECT_EQ(got.index, c.answer.index);
        // Both sides are optional: two missing marks are equal, while a mark against none fails,
        // so a line drawn for a refused drop is caught too.
        EXPECT_EQ(got.mark, c.answer.mark);
        EXPECT_EQ(got.operation, c.answer.operation);
    }
}

// ---- the list view ---------------------------------------------------------------

// A controller stand-in: the rows in order and a record of what the view asks.
class FakeController : public FileTableViewDelegate
{
public:
    // Every row, children and hidden rows included. The rows are created with the list as their Qt
    // parent, which deletes them; this is only a lookup by row number.
    QList<FileItemView*> items;
    // Nodes of top-level rows only, so its positions differ from those of items as soon as a group
    // has children: in "VVccV" the node at 2 belongs to row 4.
    QList<MediaNodeRef> nodes;
    int removeFilesCalls = 0;
    int accidentStops = 0;
    int dragAnimations = 0;
    // Each entry holds the nodes and the flag exactly as the view passed them.
    QList<std::pair<QList<MediaNodeRef>, bool>> removals;
    struct Change
    {
        QList<MediaNodeRef> nodes;
        MediaNodeRef target;
        qint64 index;
    };
    // Records the requests only. The rows are never rearranged, so a test can run several drops
    // against the same layout.
    QList<Change> changes;
    // The maps are kept whole, so a test can check that a key is absent as well as what the others
    // hold.
    QList<QVariantMap> adds;
    QStringList usage;

    QList<FileItemView*> arrItems_() const override { return items; }
    QList<MediaNodeRef> arrCoreData_() const override { return nodes; }
    void removeFiles() override { ++removeFilesCalls; }
    void removeFilesByArray(const QList<MediaNodeRef>& list, bool flag) override
    {
        removals.append({list, flag});
    }
    void changeContentTable(const QList<MediaNodeRef>& list, const MediaNodeRef& target,
                            qint64 index) override
    {
        changes.append({list, target, index});
    }
    void addVideoToTable(const QVariantMap& info) override { adds.append(info); }
    void openDragAnimation() override { ++dragAnimations; }
    void playAccidentStop() override { ++accidentStops; }
    void countUsage(const QString& collection, const QString& key) override
    {
        usage << collection + "/" + key;
    }

    // Looks at moves, added files and removals by array. Usage counts, animations and removeFiles
    // calls are not part of the answer.
    bool nothingChanged() const { return changes.isEmpty() && adds.isEmpty() && removals.isEmpty(); }
};

// A list of shape "VVccV" (a video, an expanded group of two, a video) in a
// scroll view, the way the controller builds it.
class ListFixture : public ::testing::Test
{
protected:
    // The size of 243 x 400 matches Layout, so the coordinates of the position cases can be used
    // here unchanged. setWidget hands the list over to the scroll area, which deletes it, so the
    // raw pointer must not be deleted by a test.
    void SetUp() override
    {
        scroll.resize(260, 420);
        list = new FileTableView;
        list->resize(243, 400);
        list->setSupportFileType({QStringLiteral("mp4"), QStringLiteral("jpg")});
        list->setFatherViewController(&controller);
        scroll.setWidget(list);
        scroll.show();
    }

    // Turns a shape into real rows, using the same frames as the position tests. It appends to the
    // controller's lists without clearing them, so it is meant to be called once per test.
    void build(const QString& shape)
    {
        const Layout layout = Layout::of(shape);
        MediaNodeRef group;
        for (int i = 0; i < layout.rows.size(); ++i) {
            const Row& r = layout.rows[i];
            auto* row = new FileItemView(r.frame, list);
            // The shape string has no letter of its own for a group: a top-level row is one when a
            // child follows it directly. In "VVccV" that is row 1 only, and the bounds check keeps
            // a last "V" from looking past the end.
            const bool isGroup = !r.isChild && i + 1 < layout.rows.size() && layout.rows[i + 1].isChild;
            MediaNodeRef node = isGroup ? MediaNode::init() : videoNode(QStringLiteral("v%1").arg(i), 5);
            if (isGroup)
                group = node;
            row->setFileItem_(node);
            row->setBGroup_(isGroup);
            row->setBExpanded_(isGroup);
            row->setBChildItem_(r.isChild);
            row->setVisible(!r.hidden);
            row->loadData();
            controller.items.append(row);
            // Children are left out here, as the controller's node list holds only the top level.
            if (!r.isChild)
                controller.nodes.append(node);
        }
        // Called after the loop, when the controller can already answer with every row.
        list->placeChildren();
    }

    FileItemView* row(int index) const { return controller.items[index]; }

    // The first number becomes the focus row and the rest are merely selected, in state 1. The old
    // selection is cleared first, so the result doesn't depend on the previous case. The list must
    // not be empty, because first() is taken from it.
    void select(const QList<int>& rows)
    {
        list->deselectAll();
        for (int index : rows.mid(1))
            row(index)->setIStateMode_(1);
        list->setFocusItemView(row(rows.first()));
    }

    // Qt position of a y-up point of the list.
    QPoint at(double x, double yUp) const { return QPoint(int(x), int(list->height() - yUp)); }

    // Only URLs are made; no files are created under these paths. What the view decides in these
    // tests therefore rests on the names.
    std::unique_ptr<QMimeData> filesData(const QStringList& names) const
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& name : names)
            urls.append(QUrl::fromLocalFile(QStringLiteral("/media/") + name));
        mime->setUrls(urls);
        return mime;
    }

    // Enter, move and drop as a file manager's drag would; whether the drop
    // was taken. Over a row the events go to the row, as Qt delivers them.
    bool drop(const QMimeData* mime, const QPoint& point)
    {
        // childAt returns the deepest widget, which can be a picture or text field within a row,
        // so the loop climbs to the row around it. A point between rows, or outside the list, ends
        // with no row, and the list gets the events.
        QWidget* target = list->childAt(point);
        while (target && !qobject_cast<FileItemView*>(target))
            target = target->parentWidget();
        if (!target)
            target = list;
        // Qt gives each widget drag positions in its own coordinates, so the point has to be moved
        // from the list into the row that receives it.
        const QPoint local = target->mapFrom(list, point);
        QDragEnterEvent enter(local, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(local, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        // A new QDropEvent starts out ignored, so isAccepted is true afterwards only if a handler
        // accepted it.
        QDropEvent dropped(QPointF(local), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    QScrollArea scroll;
    FileTableView* list = nullptr;
    FakeController controller;
};

// One supported name is enough for the drop to be taken, and the whole list is then handed on:
// "b.txt" must still be in it.
TEST_F(ListFixture, FilesDroppedOnAnEmptyListAreAppended)
{
    auto mime = filesData({QStringLiteral("a.mp4"), QStringLiteral("b.txt")});
    EXPECT_TRUE(drop(mime.get(), at(100, 200)));
    EXPECT_TRUE(controller.adds.isEmpty()) << "handed on later, not inside the drop";
    // The request arrives through the event loop, after the drop has returned, so events are run
    // until it shows up. The assertion also protects the call to first() below.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !controller.adds.isEmpty(); }));
    const QVariantMap info = controller.adds.first();
    EXPECT_EQ(info.value("Files").toStringList(),
              QStringList({QStringLiteral("/media/a.mp4"), QStringLiteral("/media/b.txt")}));
    // With no row to refer to, the view passes -1 and leaves out the item key altogether.
    EXPECT_EQ(info.value("DragToIndex").toLongLong(), -1);
    EXPECT_FALSE(info.contains("DragToItem"));
    EXPECT_EQ(controller.dragAnimations, 1);
    EXPECT_EQ(controller.usage, QStringList{QStringLiteral("Importway/localdrag")});
    EXPECT_TRUE(list->caretView()->isHidden());
}

TEST_F(ListFixture, FilesDroppedOntoAVideoRowGroupWithIt)
{
    build(QStringLiteral("VVccV"));
    auto mime = filesData({QStringLiteral("c.mp4")});
    // Row 4 spans 130 to 180 in y-up terms, so 150 is its middle.
    EXPECT_TRUE(drop(mime.get(), at(100, 150)));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !controller.adds.isEmpty(); }));
    const QVariantMap info = controller.adds.first();
    EXPECT_EQ(mediaNodeFromValue(info.value("DragToItem")), row(4)->fileItem_());
    EXPECT_EQ(info.value("DragToIndex").toLongLong(), 0);
}

// Checks which nodes are moved as well as where to. They come in list order whatever the selection
// order: {3, 2} puts the focus on row 3 but still gives row 2 first. A selected group that is
// itself the target is dropped from the nodes, so it can't be moved into itself.
TEST_F(ListFixture, RowDropsMoveTheSelection)
{
    build(QStringLiteral("VVccV"));
    struct Case
    {
        const char* name;
        QList<int> selected;
        QPointF point; // y up
        int target;    // row, -1 none
        qint64 index;
    };
    const QList<Case> cases = {
        {"between rows", {4}, {100, 344}, -1, 1},
        {"top band", {4}, {100, 398}, -1, 0},
        {"into a group", {0}, {100, 182}, 1, 2},
        {"out of a group", {3, 2}, {100, 344}, -1, 1},
        {"into a selected group: the group is not among the nodes", {0, 1}, {100, 240}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller is shared by all cases, and the size check after the drop counts on
        // starting from zero.
        controller.changes.clear();
        select(c.selected);
        // Made after select, so that the drag data belongs to this case's selection.
        std::unique_ptr<QMimeData> mime(list->makeRowDragData());
        EXPECT_TRUE(drop(mime.get(), at(c.point.x(), c.point.y())));
        // Unlike dropped files, a row move is expected before the drop returns, so no events are
        // processed here.
        ASSERT_EQ(controller.changes.size(), 1);
        const auto& change = controller.changes.first();
        EXPECT_EQ(change.target, c.target >= 0 ? row(c.target)->fileItem_() : MediaNodeRef());
        EXPECT_EQ(change.index, c.index);
        QList<MediaNodeRef> expected;
        // Walks the rows from the top rather than through the selected numbers, which gives the
        // expected nodes in list order.
        for (int index : {0, 1, 2, 3, 4})
            if (c.selected.contains(index) && index != c.target)
                expected.append(row(index)->fileItem_());
        EXPECT_EQ(change.nodes, expected);
        EXPECT_TRUE(list->caretView()->isHidden());
    }
}

// Each case must be refused at the drop itself, reach the controller with nothing, and leave no
// insertion line behind.
TEST_F(ListFixture, RefusedDropsChangeNothing)
{
    build(QStringLiteral("VVccV"));
    struct Case
    {
        const char* name;
        QList<int> selected;
        bool rows; // a row drag, else files
        QStringList files;
        QPointF point; // y up
    };
    const QList<Case> cases = {
        {"files left of the list", {}, false, {QStringLiteral("a.mp4")}, {-2, 300}},
        {"a text file alone", {}, false, {QStringLiteral("notes.txt")}, {100, 360}},
        {"a row to the gap below itself", {0}, true, {}, {100, 344}},
        {"a row onto itself", {4}, true, {}, {100, 150}},
        {"a child onto its own group", {2}, true, {}, {100, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.selected.isEmpty())
            select(c.selected);
        // Both branches yield a raw pointer that the unique_ptr then owns, hence the release on
        // the file side.
        std::unique_ptr<QMimeData> mime(c.rows ? list->makeRowDragData() : filesData(c.files).release());
        EXPECT_FALSE(drop(mime.get(), at(c.point.x(), c.point.y())));
        // File drops are handed on later, so pending events are run first. Without this a late
        // request would go unnoticed and the check below would pass too soon.
        QCoreApplication::processEvents();
        EXPECT_TRUE(controller.nothingChanged());
        EXPECT_TRUE(list->caretView()->isHidden());
    }
}

// Row 4 is selected here and could move into the gap at 344, as the "between rows" case shows. The
// drop must still be refused because the drag data was made by the other list.
TEST_F(ListFixture, RowsOfAnotherListAreNotThisListsSelection)
{
    build(QStringLiteral("VVccV"));
    select({4});
    FileTableView other;
    std::unique_ptr<QMimeData> mime(other.makeRowDragData());
    EXPECT_FALSE(drop(mime.get(), at(100, 344)));
    EXPECT_TRUE(controller.nothingChanged());
}

// Follows one drag across a gap, a row and a child, sending each event by hand so that the line
// can be checked between steps, before any drop.
TEST_F(ListFixture, TheMarkShowsWhileARowIsDraggedOverAGap)
{
    build(QStringLiteral("VVccV"));
    select({4});
    std::unique_ptr<QMimeData> mime(list->makeRowDragData());
    QDragEnterEvent enter(at(100, 344), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(list, &enter);
    QDragMoveEvent move(at(100, 344), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(list, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_FALSE(list->caretView()->isHidden());
    // The y-up mark at 343 with height 3 in a list 400 high lands at Qt y 400 - 343 - 3 = 54.
    EXPECT_EQ(list->caretView()->geometry(), QRect(0, 54, 243, 3));
    EXPECT_EQ(list->dragToIndex(), 1);
    // A drag over a row drops onto it: the row hands it to the list.
    QDragMoveEvent onRow(QPoint(100, 25), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                         Qt::NoModifier);
    // The position is local to the row: Qt y 25 is the middle of group row 1, where a drop goes
    // onto the group and needs no line.
    QCoreApplication::sendEvent(row(1), &onRow);
    EXPECT_TRUE(onRow.isAccepted());
    EXPECT_EQ(list->dragToItemView(), row(1));
    EXPECT_TRUE(list->caretView()->isHidden());
    // Over a child's lower half the mark shows; leaving the list from the
    // row takes it away.
    QDragMoveEvent onChild(QPoint(100, 40), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                           Qt::NoModifier);
    // Local y 40 of 50 is y-up 248 in the list, below the child's middle at 263, so the place
    // meant is after that child.
    QCoreApplication::sendEvent(row(2), &onChild);
    EXPECT_FALSE(list->caretView()->isHidden());
    QDragLeaveEvent leave;
    // The leave event goes to the row and not to the list, so the row has to pass it on or the
    // line would stay.
    QCoreApplication::sendEvent(row(2), &leave);
    EXPECT_TRUE(list->caretView()->isHidden());
}

TEST_F(ListFixture, RowsDraggedOutOfTheScrollViewAreRemoved)
{
    build(QStringLiteral("VVccV"));
    select({0, 4});
    const QPoint inside = scroll.mapToGlobal(QPoint(50, 50));
    // x 600 is well past the scroll view's width of 260. Both points are in global coordinates, as
    // the drag callbacks expect.
    const QPoint outside = scroll.mapToGlobal(QPoint(600, 50));

    list->draggedImageMovedTo(outside);
    EXPECT_TRUE(list->bDraggingExit());
    // Goes back in after having been outside: an earlier exit must not count once the rows are
    // released within the view.
    list->draggedImageMovedTo(inside);
    list->draggedImageEndedAt(inside);
    EXPECT_TRUE(controller.removals.isEmpty()) << "released inside: kept";

    list->draggedImageMovedTo(outside);
    list->draggedImageEndedAt(outside);
    // Exactly one removal for both rows together, with the nodes in list order.
    ASSERT_EQ(controller.removals.size(), 1);
    EXPECT_EQ(controller.removals.first().first,
              QList<MediaNodeRef>({row(0)->fileItem_(), row(4)->fileItem_()}));
    EXPECT_FALSE(controller.removals.first().second);
}

TEST_F(ListFixture, ClickRulesKeepTheSelectionInOneContainer)
{
    build(QStringLiteral("VVccV"));
    // One digit per row, from the top: 0 not selected, 1 selected, 2 the focus row. "10002" is row
    // 0 selected and the focus on row 4.
    const auto states = [&] {
        QString text;
        for (FileItemView* r : controller.items)
            text += QString::number(r->iStateMode_());
        return text;
    };
    list->clickItemView(row(0), Qt::NoModifier, 1);
    EXPECT_EQ(states(), "20000");
    // A shift click here toggles a single row and does not select a range: row 4 joins and takes
    // the focus, while the rows between stay at 0.
    list->clickItemView(row(4), Qt::ShiftModifier, 1);
    EXPECT_EQ(states(), "10002");
    list->clickItemView(row(2), Qt::ControlModifier, 1);
    EXPECT_EQ(states(), "10002") << "a child of a group joins no top-level selection";
    list->clickItemView(row(4), Qt::ShiftModifier, 1);
    EXPECT_EQ(states(), "20000") << "the focus leaves: the first remaining row takes it";
    list->clickItemView(row(0), Qt::ShiftModifier, 1);
    EXPECT_EQ(states(), "20000") << "the only selected row stays";
    list->clickItemView(row(4), Qt::ShiftModifier, 1);
    list->clickItemView(row(0), Qt::NoModifier, 1);
    EXPECT_EQ(states(), "20001") << "a click on a selected row keeps the selection";
    // A plain click on a row outside the selection replaces it entirely, which is how the
    // selection gets from the top level into the group.
    list->clickItemView(row(2), Qt::NoModifier, 1);
    EXPECT_EQ(states(), "00200");
    EXPECT_EQ(list->focusItemView(), row(2));
    // Eight clicks were made and six stops are expected. That equals the number of clicks that
    // changed a state; the control click on the child and the shift click on the only selected row
    // changed none.
    EXPECT_EQ(controller.accidentStops, 6);
}

TEST_F(ListFixture, PressesDoubleClicksAndDeleteReachTheirTargets)
{
    build(QStringLiteral("VVccV"));
    // Only addresses are kept, for comparison. A play notification carries the row as its object,
    // an edit notification carries the row's node.
    QList<const void*> played, edited;
    auto& center = Host::NotificationCenter::defaultCenter();
    QObject owner;
    center.addObserver(&owner, FileTableView::FileTableViewDoubleClickWillPlayNotification, nullptr,
                       [&](const Host::Notification& n) { played.append(n.object); });
    center.addObserver(&owner, FileItemView::FileItemViewFileWillEditNotification, nullptr,
                       [&](const Host::Notification& n) { edited.append(n.object); });

    // A press on the picture acts on the row.
    QTest::mouseClick(row(4)->imgvThumbnail(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(list->focusItemView(), row(4));
    QTest::mouseDClick(row(4), Qt::LeftButton, Qt::NoModifier, QPoint(120, 25));
    EXPECT_EQ(played, QList<const void*>{row(4)});
    // The group is made the focus row first, so the missing play notification is due to its kind
    // and not to a lack of selection.
    list->clickItemView(row(1), Qt::NoModifier, 1);
    QTest::mouseDClick(row(1), Qt::LeftButton, Qt::NoModifier, QPoint(120, 25));
    EXPECT_EQ(played.size(), 1) << "a group row does not play";

    // Brings the focus back to row 4, since the edit button shows only on the focus row.
    list->clickItemView(row(4), Qt::NoModifier, 1);
    ASSERT_FALSE(row(4)->btnEdit()->isHidden());
    // Sent to the row at the button's position, not to the button widget, so it is the row that
    // has to recognise the hit.
    QTest::mouseClick(row(4), Qt::LeftButton, Qt::NoModifier, row(4)->btnEdit()->geometry().center());
    EXPECT_EQ(edited, QList<const void*>{row(4)->fileItem_().get()});

    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(controller.removeFilesCalls, 2);
}

// ---- the drop area -------------------------------------------------------------

class DropRecorder : public DragViewDelegate
{
public:
    QStringList files;
    void dragViewDidDragEnd(DragView*, const QStringList& paths) override { files = paths; }
};

// Type names match whatever their case: "MP4" accepts "clip.Mp4". A folder counts only while
// folders are allowed, and one accepted path brings all the others along, the text file included.
TEST(SourceListDragView, TakesSupportedFilesAndFoldersWhenAskedAndHandsOnEveryPath)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pics"));
    // The folder really exists on disk, so it can be told from a file by more than its name.
    ASSERT_TRUE(QDir().mkpath(folder));
    DragView view;
    view.setSupportFileType({QStringLiteral("MP4"), QStringLiteral("png")});
    DropRecorder recorder;
    view.setDelegate(&recorder);
    struct Case
    {
        QStringList paths;
        bool folders;
        bool taken;
    };
    const QList<Case> cases = {
        {{"/m/notes.txt"}, false, false},
        {{"/m/notes.txt", "/m/clip.Mp4"}, false, true},
        {{folder}, false, false},
        {{folder}, true, true},
        {{}, true, false},
    };
    for (const Case& c : cases) {
        // The same view is used for every case, so the folder setting is written each time and
        // never inherited from the case before.
        view.setSupportFolder(c.folders);
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : c.paths)
            urls.append(QUrl::fromLocalFile(path));
        // Every drag also carries a web address with a supported ending. It must not count as a
        // file: the case with no paths has only this URL and is refused, and in the taken cases
        // the recorded paths do not contain it.
        urls.append(QUrl(QStringLiteral("https://example.invalid/clip.mp4")));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.paths.join(',').toStdString();
        // The drop is sent only for drags that were accepted. After a refusal the recorder may
        // still hold an earlier case's files, so it isn't looked at.
        if (c.taken) {
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&view, &dropped);
            EXPECT_EQ(recorder.files, c.paths);
        }
    }
}

// ---- the progress bar ------------------------------------------------------------

class DragRecorder : public MediaPlayerProgressIndicatorDelegate
{
public:
    QStringList calls;
    // Must be set before a drag begins, as the end callback reads from it without a check.
    const MediaPlayerProgressIndicator* bar = nullptr;
    void progressIndicatorWillStartToDrag() override { calls << "start"; }
    void progressIndicatorDidEndToDrag() override
    {
        // The value is read inside the callback, so the entry proves that the bar already had its
        // final value when the end was reported.
        calls << QStringLiteral("end at %1").arg(bar->doubleValue());
    }
};

// The knob's centre has 200 points of travel for a range of 100, so x 106 gives 100 / 200, or 50,
// and x 156 gives 150 / 200, or 75. The fractional value set at the start must be kept unrounded.
TEST(SourceListProgress, ReportsTheDragAndItsValueInSeconds)
{
    MediaPlayerProgressIndicator bar;
    bar.resize(212, 21);
    bar.setMinValue(0);
    bar.setMaxValue(100);
    bar.setDoubleValue(12.345);
    EXPECT_DOUBLE_EQ(bar.doubleValue(), 12.345);
    DragRecorder recorder;
    recorder.bar = &bar;
    bar.setDelegate(&recorder);
    QList<std::pair<int, double>> actions;
    // Takes the value at the moment of the signal, which checks that it is updated before the
    // action is sent.
    QObject::connect(&bar, &MediaPlayerProgressIndicator::action, [&](int type) {
        actions.append({type, bar.doubleValue()});
    });

    // The knob's centre runs from 6 to 206: x 106 is the middle.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(106, 10));
    // Built by hand because the left button has to be reported as held during the move, and
    // QTest::mouseMove takes no button.
    QMouseEvent drag(QEvent::MouseMove, QPointF(156, 10), bar.mapToGlobal(QPointF(156, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &drag);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(156, 10));
    // One action for the press and one for the drag. The release sends none and is seen only
    // through the delegate's end call.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].first, MediaPlayerProgressIndicator::EventPress);
    EXPECT_NEAR(actions[0].second, 50, 0.01);
    EXPECT_EQ(actions[1].first, MediaPlayerProgressIndicator::EventDrag);
    EXPECT_NEAR(actions[1].second, 75, 0.01);
    EXPECT_EQ(recorder.calls, QStringList({"start", "end at 75"}));
}

// Tests the geometry with a bare cell and frame, without a widget.
TEST(SourceListProgress, TheCellPlacesKnobAndTrack)
{
    MediaPlayerProgressIndicatorCell cell;
    SliderCellFrame frame;
    frame.bounds = QRectF(0, 0, 212, 10);
    frame.minValue = 10;
    frame.maxValue = 110;
    frame.value = 60;
    // (60 - 10) / (110 - 10) is one half, and a knob 12 wide in bounds of 212 has 200 points to
    // travel, so its left edge is at 100.
    EXPECT_EQ(cell.knobRect(frame), QRectF(100, 0, 12, 10));
    EXPECT_EQ(MediaPlayerProgressIndicatorCell::trackRect(frame), QRectF(0, 9, 212, 3));
    // Makes the range zero, where the fraction above would be a division by zero. The knob has to
    // stay at the left edge.
    frame.maxValue = frame.minValue;
    EXPECT_EQ(cell.knobRect(frame).x(), 0) << "an empty range shows the start";
    // The 14-point slice is held to the rectangle's width of 12 but keeps its height, centred in
    // 21 points: (21 - 14) / 2 = 3.5.
    EXPECT_EQ(MediaPlayerProgressIndicatorCell::sliceRectCenteredIn(QSizeF(14, 14), QRectF(100, 0, 12, 21)),
              QRectF(100, 3.5, 12, 14));
}

} // namespace
