/*
 * Shows the manager's media nodes as a scrollable list of rows and carries out adding, dropping,
 * moving, grouping and removing. An edit changes the manager's data first; setArrCoreData_ then
 * publishes the new list, and its signal runs flushTable, which matches rows to nodes before
 * refreshTableViewWithAnimation sets size, focus and positions. m_arrItems holds the rows in list
 * order with children right behind their group, even while hidden, whereas m_displayItems holds
 * just the visible ones. Row frames count upwards from the list's bottom edge, so a change of
 * height has to shift them.
 */
#include "BrennowCode/FileTableViewController.h"

#include "BrennowCode/MediaNodeManager.h"

#include "SourceButtons.h"

#include "Foundation/MGHoverButton.h"

#include "Marrowby/HXHPHelper.h"

#include "Host/LocalizedString.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

const QString FileTableViewController::FileTableViewControllerUpdateBtnNotification =
    QStringLiteral("FlushBtn");
const QString FileTableViewController::FileTableViewControllerAccidentStopNotification =
    QStringLiteral("AccidentStop");

namespace {

const QString kListOperation = QStringLiteral("listoperation");

Host::NotificationCenter& center()
{
    return Host::NotificationCenter::defaultCenter();
}

} // namespace

FileTableViewController::FileTableViewController(QObject* parent)
    : QObject(parent), m_manager(&MediaNodeManager::share())
{
    // The widgets must exist before the signal and the observers below are connected, because
    // their handlers work on the list view.
    buildView();
    // Assigned directly instead of through setArrCoreData_, so that no change signal is sent
    // during construction.
    m_coreData = Host::Array::make();
    // Every published list passes through here: the delegate learns whether there is any content,
    // then the rows are rebuilt.
    connect(this, &FileTableViewController::arrCoreDataChanged, this, [this] {
        if (m_delegate)
            m_delegate->isSaveByWin(!m_coreData.isEmpty());
        flushTable();
    });
    m_expandObserver =
        center().addObserverForName(FileItemView::FileItemViewGroupWillExpandNotification, nullptr,
                                    [this](const Host::Notification&) { expandGroup(); });
    m_loadDocObserver = center().addObserverForName(QStringLiteral("LoadDocumentMediaNodeMediaItem"), nullptr,
                                                    [this](const Host::Notification&) { loaderDocFiles(); });
}

// Cuts the ties that lead back to this object before the view goes. The loader and the list view
// lose their pointer to it, and the animation stops because its steps write into rows owned by the
// view.
FileTableViewController::~FileTableViewController()
{
    if (m_mediaLoader)
        m_mediaLoader->setDelegate(nullptr);
    if (m_fileTableView)
        m_fileTableView->setFatherViewController(nullptr);
    if (m_animation)
        m_animation->stop();
    // The view was created without a parent, so it is deleted here, and the rows and buttons go
    // with it.
    delete m_view.data();
}

void FileTableViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("FileTableViewController"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_scrollView = new QScrollArea(m_view);
    m_scrollView->setObjectName(QStringLiteral("scrvMain"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not size the list itself: the width comes from eventFilter and the
    // height from the number of visible rows.
    m_scrollView->setWidgetResizable(false);
    m_fileTableView = new FileTableView;
    m_fileTableView->setFatherViewController(this);
    m_fileTableView->setSupportFileType(MediaLoaderCtr::g_VideoTypeArray() +
                                        MediaLoaderCtr::g_ImageTypeArray());
    m_scrollView->setWidget(m_fileTableView);
    // Resize events reach the viewport, not this object, so eventFilter has to watch it for the
    // list to follow its width.
    m_scrollView->viewport()->installEventFilter(this);
    layout->addWidget(m_scrollView, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 0, 6, 6);
    m_btnAdd = new MGHoverButton(m_view);
    m_btnAdd->setObjectName(QStringLiteral("btnAdd"));
    m_btnAdd->setPJButtonStyle(1);
    m_btnAdd->setTitle(Host::localizedString(QStringLiteral("Add Title")));
    m_btnAdd->adjustSize();
    m_btnUpFile = makeSourceButton(m_view, QStringLiteral("btnUpFile"), QStringLiteral("MainSlice"),
                                   fourSlices(QStringLiteral("id2-"), 521),
                                   Host::localizedString(QStringLiteral("Move up")), 24);
    m_btnDownFile = makeSourceButton(m_view, QStringLiteral("btnDownFile"), QStringLiteral("MainSlice"),
                                     fourSlices(QStringLiteral("id2-"), 529),
                                     Host::localizedString(QStringLiteral("Move down")), 24);
    m_btnRemove = makeSourceButton(m_view, QStringLiteral("btnRemove"), QStringLiteral("MainSlice"),
                                   fourSlices(QStringLiteral("id2-"), 537),
                                   Host::localizedString(QStringLiteral("Remove")), 24);
    bar->addWidget(m_btnAdd);
    bar->addStretch(1);
    bar->addWidget(m_btnUpFile);
    bar->addWidget(m_btnDownFile);
    bar->addWidget(m_btnRemove);
    layout->addLayout(bar);
    // Nothing is in focus yet; updateBtnsByFocusView enables these buttons once a row is.
    for (MGHoverButton* button : {m_btnRemove, m_btnUpFile, m_btnDownFile})
        button->setEnabled(false);

    connect(m_btnAdd, &QAbstractButton::clicked, this, [this] { addFiles(); });
    connect(m_btnRemove, &QAbstractButton::clicked, this, [this] { removeFiles(); });
    connect(m_btnUpFile, &QAbstractButton::clicked, this, [this] { upFiles(); });
    connect(m_btnDownFile, &QAbstractButton::clicked, this, [this] { downFiles(); });
}

// Reacts to size changes of the viewport only and passes each event on to the base class, so
// normal handling continues.
bool FileTableViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scrollView && watched == m_scrollView->viewport() && event->type() == QEvent::Resize) {
        // The list follows the scroll view's width; rows take their places at once.
        m_fileTableView->resize(m_scrollView->viewport()->width(), std::max(m_fileTableView->height(), 1));
        refreshTableViewWithAnimation(false);
    }
    return QObject::eventFilter(watched, event);
}

// Null selects the shared manager. The rows stay as they are until the next list is published.
void FileTableViewController::setMediaNodeManage(MediaNodeManager* manager)
{
    m_manager = manager ? manager : &MediaNodeManager::share();
}

void FileTableViewController::setMainPlayView(QWidget* view)
{
    m_fileTableView->setMainPlayViewForTable(view);
}

// ---- node list and rows ----------------------------------------------------------------

void FileTableViewController::setArrCoreData_(const Host::Array& nodes)
{
    // A null array becomes an empty one, so later code can ask m_coreData for its content without
    // a null test. The signal goes out even if the list is unchanged, and on the same thread the
    // rows are rebuilt before this returns.
    m_coreData = nodes.isNull() ? Host::Array::make() : nodes;
    emit arrCoreDataChanged();
}

QList<MediaNodeRef> FileTableViewController::arrCoreDataOf(const Host::Array& list)
{
    return mediaNodesOf(list);
}

// Finds a row by node identity, not by file path, so two nodes with the same file keep separate
// rows. Hidden rows are found too; the result is null if there is no match.
FileItemView* FileTableViewController::itemViewForItem(const MediaNodeRef& node) const
{
    for (FileItemView* row : m_arrItems) {
        if (row->fileItem_() == node)
            return row;
    }
    return nullptr;
}

int FileTableViewController::indexOfFocusItemView() const
{
    return m_arrItems.indexOf(m_fileTableView->focusItemView());
}

MediaNodeRef FileTableViewController::currentItem() const
{
    FileItemView* focus = m_fileTableView->focusItemView();
    return focus ? focus->fileItem_() : nullptr;
}

// m_stopAnimation is false just during a layout pass; after that the state of the animation group
// decides.
bool FileTableViewController::isAnimating() const
{
    return !m_stopAnimation || (m_animation && m_animation->state() == QAbstractAnimation::Running);
}

FileItemView* FileTableViewController::groupRowOf(FileItemView* row) const
{
    return m_fileTableView->parentForItemView(row);
}

int FileTableViewController::visibleHeight() const
{
    return m_scrollView->viewport()->height();
}

// Creates a row for a node but does not enter it in m_arrItems; the caller does that with
// addItemView. The frame starts at the list's full height, just above the top edge, so an animated
// layout lets the row slide in from there.
FileItemView* FileTableViewController::makeRow(const MediaNodeRef& node, bool child)
{
    const double listHeight = m_fileTableView->height();
    const QRectF frame = child ? QRectF(kChildIndent, listHeight, 203, kRowHeight)
                               : QRectF(0, listHeight, m_fileTableView->width() - 1, kRowHeight);
    auto* row = new FileItemView(frame, m_fileTableView);
    // Editing is off if the list does not allow it or the callback refuses this node. Without a
    // callback, m_isEdit alone decides.
    if (!m_isEdit || (m_canEdit && !m_canEdit(node)))
        row->setIsNeedEdit_(false);
    row->setFileItem_(node);
    return row;
}

// Puts a row at an index, or at the end if the index is too large. An old row is taken out first
// so that it is never listed twice: with A, B, C, moving C to 0 gives C, A, B.
void FileTableViewController::addItemView(FileItemView* row, int index, bool isOldView)
{
    if (isOldView) {
        const int at = m_arrItems.indexOf(row);
        if (at == index)
            return;
        if (at >= 0)
            m_arrItems.removeAt(at);
    }
    if (index < m_arrItems.count())
        m_arrItems.insert(index, row);
    else
        m_arrItems.append(row);
}

// Lines up the children behind their group row, which must already be in m_arrItems. For a group
// at row 2, three children land at 3, 4 and 5. Existing rows are reused, and a closed group keeps
// its child rows but hides them.
void FileTableViewController::loadChildMediaItemView(const MediaNodeRef& group, FileItemView* groupRow)
{
    const int g = m_arrItems.indexOf(groupRow);
    const bool collapsed = !groupRow->bExpanded_();
    for (int k = 0; k < group->childrenCount(); ++k) {
        const MediaNodeRef child = group->childAtIndex(k);
        FileItemView* row = itemViewForItem(child);
        const bool old = row != nullptr;
        if (!row)
            row = makeRow(child, true);
        row->setHidden(collapsed);
        addItemView(row, g + 1 + k, old);
        row->setSubviewFrame(row->btnEdit(), QRectF(145, 5, 16, 16));
        row->setBChildItem_(true);
        row->setBGroup_(false);
        row->loadData();
    }
}

// Rows leave at the next turn of the event loop: a rebuild may run inside
// one of their own event handlers (a drop onto a row).
static void retire(FileItemView* row)
{
    row->hide();
    // Without its node the row no longer counts as a match for anyone still holding the pointer
    // before the deletion takes place.
    row->setFileItem_(nullptr);
    row->deleteLater();
}

// Brings m_arrItems in line with the node list while reusing the row of each node that has one.
// This keeps the open state of groups and lets rows move from their old places. Rows before index
// i are already final, so unmatched ones drift to the end.
void FileTableViewController::flushTable()
{
    const QList<MediaNodeRef> nodes = arrCoreData_();
    // This path returns before the layout step, so it has to clear the visible rows and set the
    // list height itself.
    if (nodes.isEmpty()) {
        for (FileItemView* row : std::as_const(m_arrItems))
            retire(row);
        m_arrItems.clear();
        m_displayItems.clear();
        m_fileTableView->setFocusItemView(nullptr);
        m_fileTableView->resize(m_fileTableView->width(), visibleHeight());
        return;
    }
    int i = 0;
    for (const MediaNodeRef& node : nodes) {
        FileItemView* row = itemViewForItem(node);
        if (row) {
            addItemView(row, i, true);
        } else {
            row = makeRow(node, false);
            addItemView(row, i, false);
        }
        // A node that has left a closed group still has a hidden row, which must show again at top
        // level.
        row->setHidden(false);
        if (node->childrenCount() < 1) {
            row->setBGroup_(false);
        } else {
            // Only a row that was not a group before is opened; a known group stays open or closed
            // as it was.
            if (!row->bGroup_()) {
                row->setBGroup_(true);
                row->setBExpanded_(true); // a new group starts open
            }
            loadChildMediaItemView(node, row);
            // Skips the slots that the children have just filled. For A, a group with two
            // children, and B, the rows are 0, 1, 2, 3 and 4, and i ends at 5.
            i += node->childrenCount();
        }
        row->setSubviewFrame(row->btnEdit(), QRectF(175, 5, 16, 16));
        row->setBChildItem_(false);
        row->loadData();
        ++i;
    }
    // What lies beyond the last filled slot belongs to nodes that are no longer in the list.
    while (m_arrItems.count() > i)
        retire(m_arrItems.takeLast());

    // The focus row may just have been retired. The first row then takes over, and there is one
    // because the empty list was handled above.
    FileItemView* focus = m_fileTableView->focusItemView();
    if (!focus || !m_arrItems.contains(focus)) {
        focus = m_arrItems.first();
        m_fileTableView->setFocusItemView(focus);
    }
    // Closing a group hides its children, so a focus on one of them moves up to the group row.
    if (focus->bChildItem_() && focus->isHidden()) {
        focus->setIStateMode_(0);
        m_fileTableView->setFocusItemView(groupRowOf(focus));
    } else {
        updateBtnsByFocusView(focus);
    }
    refreshTableViewWithAnimation(true);
}

// Recounts the visible rows, settles the focus after a removal and fits the list height before the
// rows are placed. The height comes first because row positions are computed from it.
void FileTableViewController::refreshTableViewWithAnimation(bool animate)
{
    m_displayItems.clear();
    int hidden = 0;
    for (FileItemView* row : std::as_const(m_arrItems)) {
        if (row->isHidden())
            ++hidden;
        else
            m_displayItems.append(row);
    }
    // After a removal the row before the removed one gets the focus: for visible row 3 that is row
    // 2. If several rows went and the list is now too short, the last one is taken. Zero means
    // nothing is pending, and for a removed first row the fallback in flushTable is enough.
    if (m_deleteIndex != 0) {
        m_fileTableView->deselectAll();
        const qsizetype at = qsizetype(m_deleteIndex) - 1;
        if (!m_displayItems.isEmpty())
            m_fileTableView->setFocusItemView(at < m_displayItems.count() ? m_displayItems.at(at)
                                                                          : m_displayItems.last());
        m_deleteIndex = 0;
    }
    // The list is never lower than the viewport. With 300 visible, 200 of content gives a height
    // of 300 and a position of 0, while 500 of content gives 500 and -500.
    const double content = kRowPitch * (m_arrItems.count() - hidden);
    const double visible = visibleHeight();
    m_currentHeight = int(std::max(visible, content));
    m_currentY = visible > content ? 0 : int(-content);

    const int oldHeight = m_fileTableView->height();
    m_fileTableView->resize(m_scrollView->viewport()->width(), m_currentHeight);
    const double change = m_currentHeight - oldHeight;
    // Frames count from the bottom, so rows shift by the change in height to keep their distance
    // from the top. If the list grows from 300 to 360, each moves up by 60, and the animation then
    // starts from where the user last saw it.
    for (FileItemView* row : std::as_const(m_arrItems))
        row->setFrame(row->frame().translated(0, change));
    m_fileTableView->placeChildren();
    adjustSubItemPositionWithAnimation(animate);
}

// Places the rows from the top down, either at once or by animation. Top-level rows are always
// made visible, while child rows keep the state that loadChildMediaItemView gave them.
void FileTableViewController::adjustSubItemPositionWithAnimation(bool animate)
{
    m_stopAnimation = false;
    if (m_animation)
        m_animation->stop(); // rows stay where the last animation left them
    const double height = m_fileTableView->height();
    const double width = m_fileTableView->width() - 1;
    QParallelAnimationGroup* group = animate ? new QParallelAnimationGroup(this) : nullptr;
    double offset = 0;
    for (FileItemView* row : std::as_const(m_arrItems)) {
        double x = 0;
        double rowWidth = width;
        if (row->bChildItem_()) {
            x = kChildIndent;
            rowWidth = width - kChildIndent;
        } else {
            row->setHidden(false);
        }
        offset += kRowPitch;
        // The y value is the row's lower edge. With a height of 300 and a pitch of 50, the first
        // rows would get 250 and 200.
        const double y = height - offset;
        if (row->isHidden())
            offset -= kRowPitch; // the next visible row takes this slot
        const QRectF frame(x, y, rowWidth, kRowHeight);
        // Hidden rows and rows already in place need no movement, so the group can end up empty.
        if (group && !row->isHidden() && row->frame() != frame) {
            auto* move = new QVariantAnimation(group);
            move->setDuration(kAnimationMs);
            move->setStartValue(row->frame());
            move->setEndValue(frame);
            QPointer<FileItemView> guard(row);
            connect(move, &QVariantAnimation::valueChanged, row, [guard](const QVariant& value) {
                if (guard)
                    guard->setFrame(value.toRectF());
            });
            group->addAnimation(move);
        } else {
            row->setFrame(frame);
        }
    }
    // Only a group with something to move is started, and it then deletes itself when it stops. An
    // unused one is deleted here, which is harmless for the null pointer of a layout without
    // animation.
    if (group && group->animationCount() > 0) {
        m_animation = group;
        group->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        delete group;
    }
    m_stopAnimation = true;
}

// Scrolls until the row and extraBelow further pixels beneath it are in view, as far as the list
// reaches.
void FileTableViewController::scrollRowIntoView(FileItemView* row, double extraBelow)
{
    if (!row || !m_arrItems.contains(row) || row->isHidden())
        return; // gone meanwhile
    // The row's target frame, flipped to the list's top-down coordinates.
    const QRect rect = row->geometry().adjusted(5, 5, -5, -5 + int(extraBelow));
    const QRect clipped = rect.intersected(m_fileTableView->rect());
    // ensureVisible takes a point and margins, so the centre with half the width and height covers
    // the whole rectangle.
    m_scrollView->ensureVisible(clipped.center().x(), clipped.center().y(), clipped.width() / 2,
                                clipped.height() / 2);
}

// Scrolls to a node's row after a delay, when the rebuild that usually precedes the call has
// placed the rows. The row is looked up only when the timer fires, since it may have been
// replaced, and the weak pointer does not keep a removed node alive.
void FileTableViewController::revealLater(const MediaNodeRef& node, int delayMs, bool focus)
{
    std::weak_ptr<MediaNode> weak = node;
    QTimer::singleShot(delayMs, this, [this, weak, focus] {
        FileItemView* row = itemViewForItem(weak.lock());
        // The node is tested as well, because a null pointer could match a row that has no node.
        if (!row || !weak.lock())
            return; // removed meanwhile
        if (focus) {
            for (FileItemView* other : std::as_const(m_arrItems))
                other->setIStateMode_(0);
            m_fileTableView->setFocusItemView(row);
            // The room of five row heights below brings the rows after the new one into view with
            // it.
            scrollRowIntoView(row, 5 * kRowHeight);
        } else {
            scrollRowIntoView(row, 0);
        }
    });
}

// Moves the focus by step and passes over hidden rows: from a closed group at row 1 with children
// at 2 and 3, a step of 1 leads to row 4. At either end the focus stays where it is. A step of 0
// is refused because the search could not advance past a hidden row.
void FileTableViewController::changeFocusByPlayView(int step)
{
    const int from = indexOfFocusItemView();
    if (from < 0 || step == 0)
        return;
    int at = from + step;
    while (at >= 0 && at < m_arrItems.count() && m_arrItems.at(at)->isHidden())
        at += step;
    if (at < 0 || at >= m_arrItems.count())
        return;
    for (FileItemView* row : std::as_const(m_arrItems))
        row->setIStateMode_(0);
    FileItemView* row = m_arrItems.at(at);
    m_fileTableView->setFocusItemView(row);
    revealLater(row->fileItem_(), 400, false);
}

double FileTableViewController::lengthByFileItem(const MediaNodeRef& node) const
{
    return FileItemView::defaultLengthByFileItem(node);
}

// A group counts through its children only: two videos of 60 and 30 add 90, and the group itself
// adds nothing.
double FileTableViewController::totalFileLength() const
{
    double total = 0;
    for (const MediaNodeRef& node : arrCoreData_()) {
        if (node->childrenCount() < 1) {
            total += lengthByFileItem(node);
            continue;
        }
        for (int k = 0; k < node->childrenCount(); ++k)
            total += lengthByFileItem(node->childAtIndex(k));
    }
    return total;
}

// ---- list actions ----------------------------------------------------------------------

void FileTableViewController::countUsage(const QString& collection, const QString& key)
{
    HXHPHelper::share().commIncreaseDataCollect(collection, key);
}

void FileTableViewController::playAccidentStop()
{
    center().post(FileTableViewControllerAccidentStopNotification);
}

void FileTableViewController::addFiles()
{
    // Tested before counting, so a click during a running import does not enter the usage numbers.
    if (m_importing)
        return;
    countUsage(QStringLiteral("Importway"), QStringLiteral("importbuttor"));
    loaderFiles();
}

void FileTableViewController::removeFiles()
{
    removeFilesByArray(m_fileTableView->focusAndSelItems(), false);
}

// A rebuild is enough here, since it shows or hides each child according to the bExpanded_ state
// of its group row.
void FileTableViewController::expandGroup()
{
    flushTable();
}

void FileTableViewController::moveItemByStep(int step)
{
    countUsage(kListOperation, QStringLiteral("dragmove"));
    playAccidentStop();
    FileItemView* focus = m_fileTableView->focusItemView();
    if (!focus)
        return;
    // The node is kept instead of the row, because it identifies the entry after the move, when
    // revealLater looks for its row again.
    const MediaNodeRef node = focus->fileItem_();
    // A child moves within its own group, a top-level node within the main list.
    if (focus->bChildItem_()) {
        if (FileItemView* group = groupRowOf(focus))
            m_manager->moveChildDataByItem(node, group->fileItem_(), step);
    } else {
        m_manager->moveDataByItem(node, step);
    }
    reassign();
    revealLater(node, 400, false);
}

// With flag set, only the focus node goes and the nodes argument is ignored; otherwise the given
// nodes go. If the focus is on a child, the nodes are removed from that child's group, so they
// have to belong to it.
void FileTableViewController::removeFilesByArray(const QList<MediaNodeRef>& nodes, bool flag)
{
    countUsage(kListOperation, QStringLiteral("deletefile"));
    FileItemView* focus = m_fileTableView->focusItemView();
    const qsizetype shown = m_displayItems.indexOf(focus);
    // Remembers the place of the focus among the visible rows for refreshTableViewWithAnimation.
    // No visible focus row gives 0, which means no request.
    m_deleteIndex = shown >= 0 ? quint64(shown) : 0;
    FileItemView* groupRow = focus && focus->bChildItem_() ? groupRowOf(focus) : nullptr;
    const MediaNodeRef group = groupRow ? groupRow->fileItem_() : nullptr;
    // A group needs at least two children: with one left it is split, with none left it is
    // removed.
    auto settleGroup = [this, &group] {
        if (group->childrenCount() == 1)
            m_manager->splitData(group);
        else if (group->childrenCount() == 0)
            m_manager->removeData(group);
    };
    if (flag) {
        playAccidentStop();
        if (focus && group) {
            group->removeItem(focus->fileItem_());
            settleGroup();
        } else if (focus) {
            m_manager->removeData(focus->fileItem_());
        }
    } else if (group) {
        for (const MediaNodeRef& node : nodes) {
            playAccidentStop();
            group->removeItem(node);
        }
        settleGroup();
    } else {
        for (const MediaNodeRef& node : nodes) {
            playAccidentStop();
            m_manager->removeData(node);
        }
    }
    // The focus is released before the rebuild, so the list view does not hold on to a row that is
    // about to be retired.
    m_fileTableView->setFocusItemView(nullptr);
    setArrCoreData_(m_manager->arrFile_());
}

// Takes nodes out of the group of childRow. With isInsert they are first inserted into the manager
// at consecutive places, so an index of 4 and three nodes give 4, 5 and 6 in the same order.
// Without it they already have a new place and only leave the group. A group left with fewer than
// two children is dissolved.
void FileTableViewController::ctlChildItems(FileItemView* childRow, const QList<MediaNodeRef>& nodes,
                                            qint64 index, bool isInsert)
{
    FileItemView* groupRow = groupRowOf(childRow);
    if (!groupRow)
        return;
    const MediaNodeRef group = groupRow->fileItem_();
    for (int j = 0; j < nodes.count(); ++j) {
        if (isInsert)
            m_manager->insertData(nodes.at(j), int(index) + j);
        group->removeItem(nodes.at(j));
    }
    if (group->childrenCount() == 1)
        m_manager->splitData(group);
    else if (group->childrenCount() == 0)
        m_manager->removeData(group);
}

// Applies a drag within the list. A null acceptItem means the nodes were dropped at an index,
// otherwise onto that item. Whether they come from a group is judged by the focus row alone, so
// the focus must still be on a dragged row.
void FileTableViewController::changeContentTable(const QList<MediaNodeRef>& nodes,
                                                 const MediaNodeRef& acceptItem, qint64 acceptItemIndex)
{
    playAccidentStop();
    FileItemView* focus = m_fileTableView->focusItemView();
    const bool focusChild = focus && focus->bChildItem_();
    if (!acceptItem) {
        countUsage(kListOperation, QStringLiteral("dragmove"));
        if (focusChild)
            ctlChildItems(focus, nodes, acceptItemIndex, true);
        else
            m_manager->moveDataByItems(nodes, qint32(acceptItemIndex));
    } else if (focusChild) {
        // Only if the manager reports success do the nodes leave their old group; otherwise the
        // drag counts as a plain move.
        if (m_manager->moveChildDataByItems(nodes, acceptItem, qint32(acceptItemIndex))) {
            ctlChildItems(focus, nodes, acceptItemIndex, false);
            countUsage(kListOperation, QStringLiteral("filecombine"));
        } else {
            countUsage(kListOperation, QStringLiteral("dragmove"));
        }
    } else {
        countUsage(kListOperation, QStringLiteral("filecombine"));
        m_manager->buildGroupByItems(nodes, acceptItem, qint32(acceptItemIndex));
        // If every dragged node was itself a group, the focus is dropped and flushTable chooses
        // the first row. An empty node list counts as all groups as well.
        const bool allGroups = std::all_of(
            nodes.begin(), nodes.end(), [](const MediaNodeRef& node) { return node->childrenCount() > 0; });
        if (allGroups)
            m_fileTableView->setFocusItemView(nullptr);
    }
    setArrCoreData_(m_manager->arrFile_());
}

void FileTableViewController::addVideoToTable(const QVariantMap& dragInfo)
{
    if (m_importing)
        return; // the running import keeps its drop information
    const QStringList accepted = MediaLoaderCtr::g_VideoTypeArray() + MediaLoaderCtr::g_ImageTypeArray();
    // The suffix is lowered before the comparison, so CLIP.MP4 is looked up as mp4.
    QStringList kept;
    for (const QString& path : dragInfo.value(QStringLiteral("Files")).toStringList()) {
        if (accepted.contains(QFileInfo(path).suffix().toLower()))
            kept.append(path);
    }
    // Stored before the import starts, because addMediaFiles reads the drop target from it when
    // the results arrive.
    m_dragInfo = dragInfo;
    loaderDragFiles(kept);
}

// Adds imported sources at the drop target, or without one where the manager puts them by default.
// A target item takes precedence over a target index.
void FileTableViewController::addMediaFiles(const QVariantList& sources)
{
    const int oldCount = m_manager->arrFile_().count();
    if (m_dragInfo.contains(QStringLiteral("Files"))) {
        if (m_dragInfo.contains(QStringLiteral("DragToItem")))
            m_manager->addVideosToArray(sources,
                                        mediaNodeFromValue(m_dragInfo.value(QStringLiteral("DragToItem"))));
        else if (m_dragInfo.contains(QStringLiteral("DragToIndex")))
            m_manager->addVideosToArray(sources, m_dragInfo.value(QStringLiteral("DragToIndex")).toInt());
        else
            m_manager->addVideosToArray(sources);
        // Used up by this import; otherwise a later one from the add button would land at the old
        // drop target.
        m_dragInfo.clear();
    } else {
        m_manager->addVideosToArray(sources);
    }
    // Pictures can be finished before their nodes exist. onThumbnailEnd keeps those by path, and
    // they are handed out here before the rows are rebuilt.
    const Host::Array list = m_manager->arrFile_();
    for (int i = 0; i < list.count(); ++i) {
        const MediaNodeRef node = mediaNodeFromValue(list.at(i));
        if (!node || node->iFlag_() != MediaNode::KindVideo || !node->videoThunbailPath().isEmpty())
            continue;
        const QString picture = m_thumbnailDic.value(node->filePath());
        if (picture.isEmpty())
            continue;
        node->setVideoThunbailPath(picture);
        if (node->mediaItem())
            node->mediaItem()->setThumbnailPath(picture);
    }
    setArrCoreData_(list);
    // If the list has grown, the node at the old count gets the focus: with 3 nodes before and 5
    // after, that is index 3, the first one appended.
    if (list.count() > oldCount)
        revealLater(mediaNodeFromValue(list.at(oldCount)), 500, true);
}

// Works out which actions the given row allows. Moving is judged within the row's own level, while
// previous and next follow the order of m_arrItems. Without a row or without nodes everything is
// off.
void FileTableViewController::updateBtnsByFocusView(FileItemView* row)
{
    bool remove = false, up = false, down = false, pre = false, next = false;
    const int count = int(m_arrItems.count());
    const bool hasNodes = !m_coreData.isEmpty();
    if (row && hasNodes) {
        remove = true;
        if (row->bChildItem_()) {
            FileItemView* groupRow = groupRowOf(row);
            const MediaNodeRef group = groupRow ? groupRow->fileItem_() : nullptr;
            const int g = int(m_arrItems.indexOf(groupRow));
            const int c = group ? group->indexOfItem(row->fileItem_()) : 0;
            // A child always has its group row above it, so there is a previous row.
            pre = true;
            // The child's own row is g + 1 + c. For a group at row 1 and child index 2 that is row
            // 4, so next needs a row 5, that is at least 6 rows.
            next = g + 1 + c + 1 <= count - 1;
            up = c != 0;
            down = group && c + 1 != group->childrenCount();
        } else {
            const int c = int(m_arrItems.indexOf(row));
            const int children = row->fileItem_() ? row->fileItem_()->childrenCount() : 0;
            pre = c != 0;
            next = c + 2 <= count;
            // The hidden children of a closed group do not count as next. At row 1 with 3
            // children, row 5 must exist.
            if (row->bGroup_() && !row->bExpanded_())
                next = next && c + children + 2 <= count;
            up = c != 0;
            // Down is off if nothing follows the row and its children: a group at row 2 with 3
            // children ends a list of 6, since 2 + 3 + 1 is 6.
            down = count != (children > 0 ? c + children : c) + 1;
        }
    }
    m_btnRemove->setEnabled(remove);
    m_btnUpFile->setEnabled(up);
    m_btnDownFile->setEnabled(down);
    // A group is never played as one; without a focus row there is nothing to play.
    const bool play = hasNodes && row && !row->bGroup_();
    // The play buttons are not part of this bar, so their states are sent out for whoever shows
    // them.
    center().post(FileTableViewControllerUpdateBtnNotification, this,
                  {{QStringLiteral("btnPlay"), play},
                   {QStringLiteral("btnPre"), pre},
                   {QStringLiteral("btnNext"), next}});
}
