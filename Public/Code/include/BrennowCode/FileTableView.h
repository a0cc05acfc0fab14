#pragma once

// The title list's document view: the rows (FileItemView) are its children,
// placed by the list controller in y-up frames. It owns the selection and
// the focus row, turns clicks and the Delete keys into list actions, is the
// drag source of rows and the drop target of rows and of files from file
// managers (text/uri-list), and shows the insertion mark (CaretView) where a
// drop would land. The drop position is FileTableDrop::dropPosition; this
// view only feeds it and applies its answer.
//
// Row drags carry the private type kMediaItemDragType with no data: the
// dragged rows are the selection.
//
// The keyboard: Up and Down (Home, End) click the row above or below (the
// first, the last); Return, Enter and Space do what a double click on the
// focus row does (a group opens or closes instead); Delete and Backspace
// remove the selection. Accessible as a list (FileTableAccessible.cpp) whose
// items are the shown rows, with their selection as a one-column table's.
//
// Main thread only.

#include "BrennowCode/FileItemView.h"
#include "BrennowCode/FileTableDrop.h"
#include "BrennowCode/MediaNode.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QDrag;
class QMimeData;

// What the list view asks of and tells its controller. Called on the main
// thread; the view does not own its delegate, which clears itself
// (setFatherViewController(nullptr)) before it goes.
class FileTableViewDelegate
{
public:
    virtual ~FileTableViewDelegate() = default;

    // Every row in display order, hidden child rows included.
    virtual QList<FileItemView*> arrItems_() const = 0;
    // The node list the rows are built from.
    virtual QList<MediaNodeRef> arrCoreData_() const = 0;
    // A row's running time; the rows show it.
    virtual double lengthByFileItem(const MediaNodeRef& node) const;

    // The Delete keys: remove the selection.
    virtual void removeFiles() {}
    // Removal of the given nodes (flag: the focus row only).
    virtual void removeFilesByArray(const QList<MediaNodeRef>& nodes, bool flag) {}
    // A drop of rows of this list onto a target (null: between rows) at an index.
    virtual void changeContentTable(const QList<MediaNodeRef>& nodes, const MediaNodeRef& acceptItem,
                                    qint64 acceptItemIndex)
    {}
    // A file drop: "Files" (QStringList), "DragToItem" (MediaNode value,
    // absent between rows), "DragToIndex" (qint64; -1 on an empty list).
    // Called later from the event loop, never inside the drop.
    virtual void addVideoToTable(const QVariantMap& dragInfo) {}
    virtual void openDragAnimation() {}
    virtual void updateBtnsByFocusView(FileItemView* row) {}
    // Stop preview playback: the selection changes.
    virtual void playAccidentStop() {}
    // A usage counter: collection and key.
    virtual void countUsage(const QString& collection, const QString& key) {}
};

// The insertion mark: a thin red rounded bar.
class CaretView : public QWidget
{
public:
    explicit CaretView(QWidget* parent = nullptr);

    QRectF frame() const { return m_frame; } // y up in the list view
    void setFrame(const QRectF& frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF m_frame;
};

class FileTableView : public QWidget
{
    Q_OBJECT

public:
    // Posted with the row to play (a FileItemView*) as object.
    static const QString FileTableViewDoubleClickWillPlayNotification; // "DoubleClickWillPlay"
    static const QString kMediaItemDragType;

    explicit FileTableView(QWidget* parent = nullptr);
    ~FileTableView() override;

    FileTableViewDelegate* fatherViewController() const { return m_delegate; }
    void setFatherViewController(FileTableViewDelegate* delegate) { m_delegate = delegate; }
    // The host's playback area; may be null.
    void setMainPlayViewForTable(QWidget* view) { m_mainPlayView = view; }
    QWidget* mainPlayView() const { return m_mainPlayView; }

    CaretView* caretView() const { return m_caretView; }
    FileItemView* focusItemView() const { return m_focusItemView; }
    FileItemView* dragToItemView() const { return m_dragToItemView; }
    qint64 dragToIndex() const { return m_dragToIndex; }
    bool bForbidDrag_() const { return m_forbidDrag; }
    void setBForbidDrag_(bool forbid) { m_forbidDrag = forbid; }
    bool bDraggingExit() const { return m_draggingExit; }

    // The extensions (lower case, no dot) of files the list takes.
    void setSupportFileType(const QStringList& extensions);
    QStringList supportFileType() const { return m_extensions; }

    // Stores the row; a row becomes the focus (state 2); the controller
    // updates its buttons.
    void setFocusItemView(FileItemView* row);
    // Every row gets state 0; the stored focus row stays stored.
    void deselectAll();
    // A press on a row (see the click rules in the .cpp).
    void clickItemView(FileItemView* row, Qt::KeyboardModifiers modifiers, int clickCount);
    // What a double click on the row does: it becomes the focus row and
    // plays; a group opens or closes instead.
    void activateItemView(FileItemView* row);
    // The rows shown (those of closed groups left out), in display order.
    QList<FileItemView*> shownRows() const;

    // Rows with a state, in the controller's order, and their nodes.
    QList<FileItemView*> selItemViews() const;
    QList<MediaNodeRef> focusAndSelItems() const;
    // -1 for null, 1 for a child row, 0 for a top-level row.
    int levelForItemView(FileItemView* row) const;
    FileItemView* parentForItemView(FileItemView* row) const;
    int indexOfItemViewInTopLevel(FileItemView* row) const;
    int indexOfItemView(FileItemView* row) const;
    // The first row whose frame holds the point (y up); null when none.
    FileItemView* itemViewFromPoint(const QPointF& point) const;

    // Places every row and the mark from their y-up frames.
    void placeChildren();
    // The row drag: starts it when a row was pressed, drops are allowed and
    // there is a focus row. Rows pass their drags here.
    void mouseDragged(QMouseEvent* event);
    // Runs a started row drag to its end and gives the action taken:
    // QDrag::exec unless replaced, so that a drag can be driven without the
    // platform's nested drag loop. Null restores QDrag::exec.
    using DragRunner = std::function<Qt::DropAction(QDrag& drag)>;
    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }
    // Row-drag feedback with the pointer in global coordinates: leaving the
    // scroll view and the playback area marks the rows for removal; ending
    // there removes them.
    void draggedImageMovedTo(const QPoint& globalPoint);
    void draggedImageEndedAt(const QPoint& globalPoint);

    // The drop position of a drag with this mime data at a point (y up),
    // as the view sees it now.
    FileTableDrop::Answer dropAnswerFor(const QMimeData* mime, const QPointF& point) const;
    // The data of a row drag of this view: the private type, no content,
    // marked as this view's so that another list's rows never count as ours.
    QMimeData* makeRowDragData() const;
    // Whether the drag data is a row drag of this view.
    bool isInternal(const QMimeData* mime) const;
    // Local paths of the drag's text/uri-list.
    static QStringList localPaths(const QMimeData* mime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class FileItemView;
    QList<FileItemView*> rows() const;
    QPointF toListPoint(const QPointF& qtPoint) const;
    void applyDrop(QDropEvent* event, bool sourceInApplication);
    void updateDrop(QDragMoveEvent* event);
    void hideCaret();
    QWidget* scrollView() const;
    void announceFocusRow();

    FileTableViewDelegate* m_delegate = nullptr;
    DragRunner m_dragRunner;
    QPointer<FileItemView> m_focusItemView;
    QPointer<FileItemView> m_dragToItemView;
    QPointer<QWidget> m_mainPlayView;
    CaretView* m_caretView = nullptr;
    qint64 m_dragToIndex = -1;
    bool m_forbidDrag = false;
    bool m_mouseDownOnMain = false;
    bool m_draggingExit = false;
    QPoint m_pressPoint;
    QStringList m_extensions;
};
