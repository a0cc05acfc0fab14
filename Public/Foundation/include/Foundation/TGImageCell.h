#pragma once

// An image cell that draws its picture at a fixed size, centred, and calls
// its click action when a press touched the picture at any moment, wherever
// the mouse is then released. A painter (not a QObject) for TGImageCellView
// and for item delegates, which feed it the press, drags and release.

#include "Foundation/CellDrawing.h"

#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

class TGImageCell
{
public:
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image) { m_image = image; }
    // Not owned; the click needs both it and the action.
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    std::function<void(TGImageCell*)> clickAction() const { return m_clickAction; }
    void setClickAction(std::function<void(TGImageCell*)> action) { m_clickAction = std::move(action); }
    bool mouseDown() const { return m_mouseDown; }
    void setMouseDown(bool value) { m_mouseDown = value; }
    QSizeF imageSize() const { return m_imageSize; }
    void setImageSize(const QSizeF& size) { m_imageSize = size; }

    // The picture's rectangle for the frame: imageSize centred (view coordinates).
    QRectF imageRectForBounds(const QRectF& frame) const;
    void drawWithFrame(QPainter& painter, const QRectF& frame, const CellView& view) const;

    // Tracking, one call per event of a press, in the view's coordinates;
    // redraw repaints the cell frame. A press or drag inside the picture sets
    // the mark; the release fires when it is set, then clears it.
    void trackPress(const QPointF& point, const QRectF& frame, const std::function<void()>& redraw);
    void trackDrag(const QPointF& point, const QRectF& frame, const std::function<void()>& redraw);
    void trackRelease(const std::function<void()>& redraw);

private:
    QPixmap m_image;
    QPointer<QObject> m_target;
    std::function<void(TGImageCell*)> m_clickAction;
    bool m_mouseDown = false;
    QSizeF m_imageSize;
};

// The image view whose cell is a TGImageCell (flipped: y down).
class TGImageCellView : public QWidget
{
    Q_OBJECT

public:
    explicit TGImageCellView(QWidget* parent = nullptr);

    TGImageCell& cell() { return m_cell; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TGImageCell m_cell;
};
