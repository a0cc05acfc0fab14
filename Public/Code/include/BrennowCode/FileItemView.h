#pragma once

// One row of the title list: the node's picture in its frame, its name and
// running time, an edit button on the focus row and an expand button on a
// group row. Frames are given y-up in the row (as the list places its rows)
// and flipped once when the widgets are placed.
//
// A press on the row (or its picture) goes to the list view's click rules; a
// drag goes to the list view's row drag; drops onto a row are the list
// view's drops. Accessible as an item of the list (FileTableAccessible.cpp):
// named by accessibleRowName, selectable, with Press (what a double click
// does) and Toggle (a Ctrl-click). A video whose media did not load shows
// its stored name, a warning badge, dimmed text and its reason (second line,
// tool tip, accessible description), and no edit button. Main thread only.

#include "BrennowCode/MediaNode.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

class FileTableView;

// The row's picture views: a picture drawn centred, either scaled to fill
// the view or shrunk to fit when larger. Presses fall through to the row.
class ThumbnailView : public QWidget
{
public:
    explicit ThumbnailView(QWidget* parent = nullptr);

    void setImage(const QPixmap& image);
    QPixmap image() const { return m_image; }
    // Scaled to fill on both axes independently; otherwise proportionally down.
    void setScalesToFill(bool fill);
    bool scalesToFill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    bool m_fill = false;
};

class FileItemView : public QWidget
{
    Q_OBJECT

public:
    // Posted with the row's node (a MediaNode*) as object: open its editor.
    static const QString FileItemViewFileWillEditNotification; // "FileEdit"
    // Posted with the row (a FileItemView*) as object after its expand mark
    // flipped: the list rebuilds.
    static const QString FileItemViewGroupWillExpandNotification; // "GroupExpand"

    // frame: y-up in the parent (the list view), or in a parent of its
    // height when there is none yet.
    explicit FileItemView(const QRectF& frame, QWidget* parent = nullptr);
    ~FileItemView() override;

    // The frame in the list view, y up; placing converts once.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame);

    MediaNodeRef fileItem_() const { return m_fileItem; }
    void setFileItem_(const MediaNodeRef& node) { m_fileItem = node; }
    qint32 iStateMode_() const { return m_stateMode; }
    // Stores the state (0, 1 selected, 2 focus); the edit button shows only
    // on the focus row of a non-group row that may be edited.
    void setIStateMode_(qint32 state);
    bool isSelected() const { return m_stateMode != 0; }
    bool bGroup_() const { return m_group; }
    void setBGroup_(bool group);
    bool bExpanded_() const { return m_expanded; }
    void setBExpanded_(bool expanded);
    bool bChildItem_() const { return m_childItem; }
    void setBChildItem_(bool child) { m_childItem = child; }
    bool isNeedEdit_() const { return m_needEdit; }
    void setIsNeedEdit_(bool needEdit);

    QAbstractButton* btnEdit() const { return m_btnEdit; }
    QAbstractButton* btnExpand() const { return m_btnExpand; }
    // The warning mark over the picture of an unavailable title.
    QWidget* unavailableBadge() const { return m_unavailableBadge; }
    ThumbnailView* borderedImgv() const { return m_borderedImgv; }
    ThumbnailView* imgvThumbnail() const { return m_imgvThumbnail; }
    QLabel* edtInfo() const { return m_edtInfo; }
    // The name and duration text as set, before eliding.
    QString infoText() const { return m_infoText; }
    // A subview's frame in the row, y up (the list moves the edit button).
    void setSubviewFrame(QWidget* subview, const QRectF& frame);
    QRectF subviewFrame(QWidget* subview) const { return m_subviewFrames.value(subview); }

    // Fills picture, frame and text from the node by its kind.
    void loadData();
    // The video's thumbnail file, or the placeholder when it is missing.
    void refreshThumbnail();

    void editFile();
    void expandGroup();

    // What a screen reader names the row: its title, its kind and its
    // running time ("clip, video, 00:00:05"; a group: "group of 2 videos,
    // 00:00:10").
    QString accessibleRowName() const;

    // The running time shown for a node: a video's length, else the whole
    // seconds of its slides. The list's delegate may answer instead.
    static double defaultLengthByFileItem(const MediaNodeRef& node);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FileTableView* listView() const;
    double lengthOf(const MediaNodeRef& node) const;
    void placeSubviews();
    void updateEditButton();
    void applyInfoText();

    QRectF m_frame;
    MediaNodeRef m_fileItem;
    qint32 m_stateMode = 0;
    bool m_group = false;
    bool m_expanded = false;
    bool m_childItem = false;
    bool m_needEdit = true;
    ThumbnailView* m_borderedImgv = nullptr;
    ThumbnailView* m_imgvThumbnail = nullptr;
    QAbstractButton* m_btnEdit = nullptr;
    QAbstractButton* m_btnExpand = nullptr;
    QLabel* m_edtInfo = nullptr;
    QWidget* m_unavailableBadge = nullptr;
    QString m_infoText;
    QHash<QWidget*, QRectF> m_subviewFrames;
    QSizeF m_layoutSize; // the row size the subview frames were given for
};
