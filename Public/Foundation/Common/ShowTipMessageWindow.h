#pragma once

// The balloon's window: a white rounded body around one content widget, with
// an arrow on its top edge that points up at a spot of the screen. A
// tool-tip window that never takes the keyboard. GUI thread only.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace ShowTipMessageGeometry {

// The text field around text measured at this size.
QSizeF fieldSizeForTextSize(const QSizeF& measured);

// The window's frame (screen coordinates, y down) that puts the arrow's tip
// distance below point, centred on it and kept inside screen where it fits.
QRect frameBelowPoint(const QSize& windowSize, const QPoint& point, int distance, const QRect& screen);

} // namespace ShowTipMessageGeometry

class ShowTipMessageWindow : public QWidget
{
public:
    ShowTipMessageWindow();

    // The border around the view and the corner radius, in points.
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int radius);
    void setArrowBaseWidth(int width) { m_arrowBaseWidth = width; }
    void setArrowHeight(int height) { m_arrowHeight = height; }
    void setHasArrow(bool hasArrow) { m_hasArrow = hasArrow; }
    int distance() const { return m_distance; }

    // The widget shown inside; the window lays it out at its size but does
    // not own it.
    QWidget* view() const { return m_view; }
    void setView(QWidget* view);

    // Places the window below a screen point and re-lays it out.
    void placeBelow(const QPoint& screenPoint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    QPointer<QWidget> m_view;
    QPoint m_point;
    int m_borderWidth = 10;
    int m_cornerRadius = 10;
    int m_arrowBaseWidth = 16;
    int m_arrowHeight = 6;
    bool m_hasArrow = true;
    int m_distance = 10;
};
