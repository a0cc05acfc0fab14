/*
 * Shows the rows its delegate supplies and turns clicks, keys and drags into selection changes,
 * delegate calls and a play notification. The selection lives in the rows' state (0 unselected, 1
 * selected, 2 the focus row), with m_focusItemView kept in step by clickItemView, which keys and
 * accessibility use too. A drag begins in mouseDragged; updateDrop asks FileTableDrop for the
 * place and stores it, and applyDrop asks once more before handing the result to the delegate.
 * Frames are held y-up, so widget positions depend on the list's height.
 */
#include "BrennowCode/FileTableView.h"

#include "BrennowCode/FileItemView.h"

#include "FileTableAccessible.h"
#include "Foundation/ShellLook.h"

#include "Foundation/ImageFunctions.h"

#include "Host/Geometry.h"
#include "Host/NotificationCenter.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>

const QString FileTableView::FileTableViewDoubleClickWillPlayNotification =
    QStringLiteral("DoubleClickWillPlay");
const QString FileTableView::kMediaItemDragType = QStringLiteral("application/x-brennow-MEDIAITEM_DRAG_TYPE");

namespace {

const QColor& kCaretColour = ShellLook::signalRed;
const QColor& kListGround = ShellLook::panelGrey;
// Names a property on the mime object holding the address of the list that began the drag. It is
// not one of the transferred formats.
const char* const kDragSourceProperty = "brennowFileTableView";
constexpr int kDragPollMs = 30;

// Converts a y-up frame to Qt's y-down coordinates. In a parent 400 high, a frame at y 100 and 3
// high lands at 400 - 103 = 297. Without a parent the frame's own top serves as the height.
QRectF flippedIn(const QWidget* parent, const QRectF& frame)
{
    const double height = parent ? parent->height() : frame.y() + frame.height();
    return Host::flipRect(frame, height);
}

} // namespace

double FileTableViewDelegate::lengthByFileItem(const MediaNodeRef& node) const
{
    return FileItemView::defaultLengthByFileItem(node);
}

// ---- CaretView -------------------------------------------------------------

CaretView::CaretView(QWidget* parent) : QWidget(parent), m_frame(0, 0, 230, 3)
{
    // The caret lies over the rows, so mouse events have to pass through it to what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrame(m_frame);
}

void CaretView::setFrame(const QRectF& frame)
{
    // The y-up frame is kept as given, because the widget geometry has to be derived from it again
    // when the parent's height changes.
    m_frame = frame;
    setGeometry(flippedIn(parentWidget(), frame).toRect());
}

void CaretView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QColor fill = kCaretColour;
    fill.setAlphaF(0.5);
    QPainterPath ground;
    ground.addRoundedRect(bounds, 2, 2);
    painter.fillPath(ground, fill);
    // The shadow falls one point right and down.
    const QRectF inner = bounds.adjusted(1, 1, -1, -1);
    // The shadow is drawn before the outline, so the stronger stroke ends up on top where they
    // overlap.
    QColor shadow = kCaretColour;
    shadow.setAlphaF(0.35);
    painter.setPen(QPen(shadow, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(inner.translated(1, 1), 2, 2);
    QColor stroke = kCaretColour;
    stroke.setAlphaF(0.9);
    painter.setPen(QPen(stroke, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(inner, 2, 2);
}

// ---- FileTableView ---------------------------------------------------------

FileTableView::FileTableView(QWidget* parent) : QWidget(parent)
{
    // This has to happen before Qt is first asked for this widget's accessible interface, or a
    // more general one would be made for it.
    FileTableAccessible::install();
    setObjectName(QStringLiteral("fileTableView"));
    setAccessibleName(tr("Titles"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    m_caretView = new CaretView(this);
    m_caretView->hide();
}

FileTableView::~FileTableView() = default;

void FileTableView::setSupportFileType(const QStringList& extensions)
{
    // Extensions are stored in lower case because dropAnswerFor compares them with a lower-cased
    // suffix, which has no dot. Further calls add to the list and do not replace it.
    for (const QString& extension : extensions)
        m_extensions.append(extension.toLower());
}

QList<FileItemView*> FileTableView::rows() const
{
    // Without a delegate the list counts as empty, so the methods that loop over rows simply do
    // nothing.
    return m_delegate ? m_delegate->arrItems_() : QList<FileItemView*>{};
}

void FileTableView::setFocusItemView(FileItemView* row)
{
    // The old focus row is not demoted here: callers first set it to 1 or 0, or two rows would be
    // in state 2. Null clears the focus, and the delegate hears of that as well.
    const bool moved = row != m_focusItemView;
    m_focusItemView = row;
    if (row)
        row->setIStateMode_(2);
    if (m_delegate)
        m_delegate->updateBtnsByFocusView(row);
    if (moved)
        announceFocusRow();
}

// A screen reader follows the focus row while the list has the keyboard.
void FileTableView::announceFocusRow()
{
    if (!m_focusItemView || !hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent event(m_focusItemView.data(), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

QList<FileItemView*> FileTableView::shownRows() const
{
    QList<FileItemView*> shown;
    // isHidden looks at the row's own hidden flag, so the result does not depend on whether the
    // list itself is on screen.
    for (FileItemView* row : rows())
        if (!row->isHidden())
            shown.append(row);
    return shown;
}

void FileTableView::activateItemView(FileItemView* row)
{
    if (!row)
        return;
    if (row->bGroup_()) {
        // Selecting comes first, so the group is the focus row by the time it expands.
        clickItemView(row, Qt::NoModifier, 1);
        row->expandGroup();
        return;
    }
    // The first click makes the row the focus row, state 2; the second then passes the state test
    // in clickItemView and posts the play notification. A row already in focus is unaffected by
    // the first.
    clickItemView(row, Qt::NoModifier, 1);
    clickItemView(row, Qt::NoModifier, 2);
}

void FileTableView::deselectAll()
{
    // m_focusItemView keeps its value, so a caller has to set the focus row afterwards.
    for (FileItemView* row : rows())
        row->setIStateMode_(0);
}

QList<FileItemView*> FileTableView::selItemViews() const
{
    QList<FileItemView*> selection;
    // The focus row counts as selected too. The result is in list order, not in the order of
    // clicking.
    for (FileItemView* row : rows())
        if (row->iStateMode_() != 0)
            selection.append(row);
    return selection;
}

QList<MediaNodeRef> FileTableView::focusAndSelItems() const
{
    QList<MediaNodeRef> nodes;
    for (FileItemView* row : selItemViews())
        nodes.append(row->fileItem_());
    return nodes;
}

int FileTableView::levelForItemView(FileItemView* row) const
{
    if (!row)
        return -1;
    return row->bChildItem_() ? 1 : 0;
}

FileItemView* FileTableView::parentForItemView(FileItemView* row) const
{
    if (!row || !row->bChildItem_())
        return nullptr;
    // Walks back to the nearest top-level row. A row that is not in the list starts the loop below
    // zero and gives null.
    const QList<FileItemView*> list = rows();
    for (int i = list.indexOf(row) - 1; i >= 0; --i)
        if (levelForItemView(list[i]) == 0)
            return list[i];
    return nullptr;
}

int FileTableView::indexOfItemViewInTopLevel(FileItemView* row) const
{
    // Counts the top-level rows ahead of the given one. For G, c1, T both c1 and T give 1; a row
    // not in the list gives the number of top-level rows.
    int position = 0;
    for (FileItemView* candidate : rows()) {
        if (candidate == row)
            return position;
        position += levelForItemView(candidate) == 0 ? 1 : 0;
    }
    return position;
}

int FileTableView::indexOfItemView(FileItemView* row) const
{
    return row ? int(rows().indexOf(row)) : -1;
}

FileItemView* FileTableView::itemViewFromPoint(const QPointF& point) const
{
    // The point must be in the list's y-up coordinates, as from toListPoint, because it is
    // compared with row frames.
    for (QObject* child : children()) {
        auto* row = qobject_cast<FileItemView*>(child);
        if (row && row->frame().contains(point))
            return row;
    }
    return nullptr;
}

void FileTableView::clickItemView(FileItemView* row, Qt::KeyboardModifiers modifiers, int clickCount)
{
    if (!row)
        return;
    m_forbidDrag = false;
    const qint32 state = row->iStateMode_();
    // Shift acts just like Ctrl here: it toggles one row and selects no range.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        const QList<FileItemView*> selection = selItemViews();
        // A multiple selection stays within one container.
        if (!selection.isEmpty() && parentForItemView(selection.first()) != parentForItemView(row))
            return;
        if (state != 0) {
            // The last selected row cannot be toggled off, so a modified click does not empty the
            // selection.
            if (selection.size() == 1)
                return;
            row->setIStateMode_(0);
            if (row == m_focusItemView) {
                // When the focus row leaves the selection, the first remaining row in list order
                // takes over. With rows 2, 4 and 5 selected and 4 in focus, toggling 4 off moves
                // the focus to 2.
                const QList<FileItemView*> remaining = selItemViews();
                setFocusItemView(remaining.isEmpty() ? nullptr : remaining.first());
            }
        } else {
            // The old focus row stays selected but drops to state 1, so that one row holds state
            // 2.
            if (m_focusItemView)
                m_focusItemView->setIStateMode_(1);
            setFocusItemView(row);
        }
        if (m_delegate)
            m_delegate->playAccidentStop();
        return;
    }
    if (state != 2) {
        // A plain click on a row that is already selected moves the focus and keeps the rest of
        // the selection, so several rows can still be dragged together. On an unselected row it
        // starts a new selection.
        if (state != 0) {
            if (m_focusItemView)
                m_focusItemView->setIStateMode_(1);
        } else {
            deselectAll();
        }
        if (m_delegate)
            m_delegate->playAccidentStop();
        setFocusItemView(row);
        return;
    }
    // This point is reached when the row was already in focus. A group posts nothing, as it has no
    // title of its own to start here.
    if (clickCount == 2 && !row->bGroup_())
        Host::NotificationCenter::defaultCenter().post(FileTableViewDoubleClickWillPlayNotification, row);
}

void FileTableView::placeChildren()
{
    // Setting a frame to its own value is not idle: it places the widget anew from the y-up frame
    // and the list's current height.
    for (QObject* child : children()) {
        if (auto* row = qobject_cast<FileItemView*>(child))
            row->setFrame(row->frame());
    }
    m_caretView->setFrame(m_caretView->frame());
}

void FileTableView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kListGround);
}

void FileTableView::resizeEvent(QResizeEvent*)
{
    // Rows keep their distance from the bottom, as in a y-up view.
    placeChildren();
}

void FileTableView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        if (m_delegate)
            m_delegate->removeFiles();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // Key repeats are swallowed, so holding the key down does not open and close a group or
        // start playback over and over.
        if (!event->isAutoRepeat())
            activateItemView(m_focusItemView);
        return;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End) {
        const QList<FileItemView*> shown = shownRows();
        if (shown.isEmpty())
            return;
        // This is -1 when no shown row has the focus; Up then starts from the last row and Down
        // from the first. Otherwise the step is clamped, so the ends do not wrap round.
        qsizetype at = shown.indexOf(m_focusItemView.data());
        if (key == Qt::Key_Home)
            at = 0;
        else if (key == Qt::Key_End)
            at = shown.size() - 1;
        else if (at < 0)
            at = key == Qt::Key_Up ? shown.size() - 1 : 0;
        else
            at = qBound<qsizetype>(0, at + (key == Qt::Key_Up ? -1 : 1), shown.size() - 1);
        FileItemView* row = shown.at(at);
        clickItemView(row, Qt::NoModifier, 1);
        // A parent that is no QScrollArea fails the cast and the scrolling is left out.
        if (auto* area = qobject_cast<QScrollArea*>(scrollView()))
            area->ensureWidgetVisible(row, 0, 0);
        return;
    }
    QWidget::keyPressEvent(event);
}

void FileTableView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus changes made while the list lacked the keyboard were not announced, so the current row
    // is announced now.
    announceFocusRow();
}

void FileTableView::mousePressEvent(QMouseEvent* event)
{
    // A press that reaches the list itself blocks mouseDragged until the release, so dragging on
    // the bare ground starts nothing.
    m_mouseDownOnMain = true;
    m_pressPoint = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void FileTableView::mouseMoveEvent(QMouseEvent* event)
{
    mouseDragged(event);
}

void FileTableView::mouseReleaseEvent(QMouseEvent* event)
{
    m_mouseDownOnMain = false;
    QWidget::mouseReleaseEvent(event);
}

QMimeData* FileTableView::makeRowDragData() const
{
    auto* mime = new QMimeData;
    // The format carries no bytes: it merely marks the drag, and applyDrop reads the moved nodes
    // from the selection at the drop. The caller owns the returned object until it hands it on.
    mime->setData(kMediaItemDragType, QByteArray());
    mime->setProperty(kDragSourceProperty, QVariant::fromValue(quintptr(this)));
    return mime;
}

bool FileTableView::isInternal(const QMimeData* mime) const
{
    // The format alone is not enough, as another list would set it too. A missing property reads
    // as 0, which does not equal the address of a list.
    return mime && mime->hasFormat(kMediaItemDragType) &&
           mime->property(kDragSourceProperty).value<quintptr>() == quintptr(this);
}

QStringList FileTableView::localPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

void FileTableView::mouseDragged(QMouseEvent* event)
{
    // The drag carries the selection, so without a focus row there is nothing to start from.
    if (m_mouseDownOnMain || m_forbidDrag || !m_focusItemView || !(event->buttons() & Qt::LeftButton))
        return;
    // The event may come from another widget, so the position goes through global coordinates to
    // become comparable with m_pressPoint.
    const QPoint point = mapFromGlobal(event->globalPosition().toPoint());
    if ((point - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(makeRowDragData());
    const QPixmap picture = imageNamed(QStringLiteral("dragRemove.png"));
    if (!picture.isNull()) {
        const QSizeF size = picture.deviceIndependentSize();
        drag->setPixmap(picture);
        // The hot spot is a share of the picture's logical size: 40 by 40 gives (6, 30).
        drag->setHotSpot(QPointF(size.width() * 0.15, size.height() * 0.75).toPoint());
    }
    // Qt reports no positions to a drag source: the pointer is polled.
    QTimer poll;
    // exec runs its own event loop, which is what lets this timer fire while the drag is under
    // way.
    connect(&poll, &QTimer::timeout, this, [this] { draggedImageMovedTo(QCursor::pos()); });
    poll.start(kDragPollMs);
    // A set runner takes the place of exec, after which Qt would dispose of the drag itself, so
    // here it has to be deleted explicitly.
    if (m_dragRunner) {
        m_dragRunner(*drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::CopyAction | Qt::MoveAction);
    }
    poll.stop();
    // This runs after the drop has been delivered, so an internal move into the list has already
    // been applied by now.
    draggedImageEndedAt(QCursor::pos());
}

QWidget* FileTableView::scrollView() const
{
    // Inside a QScrollArea the direct parent is the viewport and the grandparent the area. The
    // fallbacks end at the list itself, so the result is not null.
    QWidget* view = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    if (view)
        return view;
    return parentWidget() ? parentWidget() : const_cast<FileTableView*>(this);
}

void FileTableView::draggedImageMovedTo(const QPoint& globalPoint)
{
    const QWidget* scroll = scrollView();
    const bool inScroll = scroll->rect().contains(scroll->mapFromGlobal(globalPoint));
    const bool inPlayArea =
        m_mainPlayView && m_mainPlayView->rect().contains(m_mainPlayView->mapFromGlobal(globalPoint));
    // Leaving means being outside both the scroll view and the play view; the way to the play view
    // does not count.
    m_draggingExit = !(inScroll || inPlayArea);
    if (m_draggingExit)
        hideCaret();
}

void FileTableView::draggedImageEndedAt(const QPoint& globalPoint)
{
    hideCaret();
    if (m_mainPlayView && m_mainPlayView->rect().contains(m_mainPlayView->mapFromGlobal(globalPoint)))
        Host::NotificationCenter::defaultCenter().post(FileTableViewDoubleClickWillPlayNotification,
                                                       m_focusItemView.data());
    const QWidget* scroll = scrollView();
    // Removal needs both the last polled position and the final one outside the scroll view, so
    // coming back before the release keeps the rows.
    if (m_draggingExit && !scroll->rect().contains(scroll->mapFromGlobal(globalPoint)) && m_delegate)
        m_delegate->removeFilesByArray(focusAndSelItems(), false);
    m_draggingExit = false;
}

QPointF FileTableView::toListPoint(const QPointF& qtPoint) const
{
    return Host::flipPoint(qtPoint, height());
}

FileTableDrop::Answer FileTableView::dropAnswerFor(const QMimeData* mime, const QPointF& point) const
{
    FileTableDrop::Query query;
    const QList<FileItemView*> list = rows();
    // isVisibleTo(this) tells whether a row would show if the list did, so collapsed children are
    // marked hidden even while the window is not on screen.
    for (FileItemView* row : list)
        query.rows.append({row->frame(), row->bChildItem_(), !row->isVisibleTo(this), row->isSelected()});
    query.listWidth = width();
    query.listHeight = height();
    query.focusIndex = m_focusItemView ? int(list.indexOf(m_focusItemView.data())) : -1;
    query.pointer = point;
    query.forbidden = m_forbidDrag;
    query.internal = isInternal(mime);
    query.files = localPaths(mime);
    // Only local files count, so a drag of web addresses alone leaves this false and is refused.
    query.hasFiles = !query.files.isEmpty();
    // The lambda holds a bare this, which is sound as long as the query does not outlive this
    // call.
    query.isSupportedFile = [this](const QString& path) {
        return m_extensions.contains(QFileInfo(path).suffix().toLower());
    };
    return FileTableDrop::dropPosition(query);
}

void FileTableView::hideCaret()
{
    m_caretView->hide();
}

void FileTableView::updateDrop(QDragMoveEvent* event)
{
    const FileTableDrop::Answer answer = dropAnswerFor(event->mimeData(), toListPoint(event->position()));
    const QList<FileItemView*> list = rows();
    // The answer names the target by its position in rows(), so the same list order has to be used
    // here as in dropAnswerFor.
    m_dragToItemView = answer.target >= 0 && answer.target < list.size() ? list[answer.target] : nullptr;
    m_dragToIndex = answer.index;
    if (answer.mark) {
        m_caretView->setFrame(*answer.mark);
        m_caretView->show();
        // Rows created after the caret lie above it, so it is brought to the front when shown.
        m_caretView->raise();
    } else {
        hideCaret();
    }
    if (answer.operation == FileTableDrop::OperationNone) {
        event->ignore();
        return;
    }
    // Files from outside are always copied: a move would let the file
    // manager delete the originals, which the project only refers to.
    Qt::DropAction action = Qt::CopyAction;
    // The top band answers with a move for outside files too, which is why the source is tested
    // here as well.
    if (isInternal(event->mimeData()) && answer.operation == FileTableDrop::OperationMove)
        action = Qt::MoveAction;
    event->setDropAction(action);
    event->accept();
}

void FileTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_forbidDrag) {
        event->ignore();
        return;
    }
    // Entry is accepted without looking at the data, because Qt sends no move events after a
    // refused entry; updateDrop then decides for each position.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileTableView::dragMoveEvent(QDragMoveEvent* event)
{
    updateDrop(event);
}

void FileTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    hideCaret();
    event->accept();
}

void FileTableView::dropEvent(QDropEvent* event)
{
    // Qt gives a source only for drags begun in this application, which tells its own drags from
    // those of other programs.
    applyDrop(event, event->source() != nullptr);
}

void FileTableView::applyDrop(QDropEvent* event, bool sourceInApplication)
{
    // The position is taken again at the drop itself, so a drop never acts
    // on a stale answer.
    QDragMoveEvent position(event->position().toPoint(), event->possibleActions(), event->mimeData(),
                            event->buttons(), event->modifiers());
    updateDrop(&position);
    if (!position.isAccepted() || !m_delegate) {
        hideCaret();
        event->ignore();
        return;
    }
    const MediaNodeRef target = m_dragToItemView ? m_dragToItemView->fileItem_() : MediaNodeRef();
    if (isInternal(event->mimeData())) {
        QList<MediaNodeRef> nodes = focusAndSelItems();
        if (target) {
            // A group cannot be moved into itself. With G and T selected and dropped on G, T alone
            // moves; with just G nothing is left and the drop is refused.
            nodes.removeAll(target);
            if (nodes.isEmpty()) {
                event->ignore();
                return;
            }
        }
        m_delegate->changeContentTable(nodes, target, m_dragToIndex);
    } else {
        m_delegate->countUsage(QStringLiteral("Importway"), sourceInApplication
                                                                ? QStringLiteral("mediabrowser")
                                                                : QStringLiteral("localdrag"));
        // Paths are copied out now, because the mime data need not outlive the event.
        QVariantMap info;
        info.insert(QStringLiteral("Files"), localPaths(event->mimeData()));
        if (target)
            info.insert(QStringLiteral("DragToItem"), mediaNodeValue(target));
        // With no data in the table yet there is no position to insert at, and -1 is passed.
        info.insert(QStringLiteral("DragToIndex"),
                    m_delegate->arrCoreData_().isEmpty() ? qint64(-1) : m_dragToIndex);
        m_delegate->openDragAnimation();
        // The import waits for the next turn of the event loop, so the drop is answered first and
        // the drag source is not held up. The delegate is tested again because it may be gone by
        // then.
        QTimer::singleShot(0, this, [this, info] {
            if (m_delegate)
                m_delegate->addVideoToTable(info);
        });
    }
    hideCaret();
    // The source learns the action chosen in updateDrop, so outside files are reported as copied.
    event->setDropAction(position.dropAction());
    event->accept();
}
