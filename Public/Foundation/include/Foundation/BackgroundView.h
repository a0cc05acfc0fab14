#pragma once

// Plain drawn panels: a fill colour, rounded corners with some edges squared
// again, a border, a bottom line and an unpainted top margin. Geometry is in
// the view's y-up coordinates (origin bottom left) unless isFlipped(); the
// flip to the widget is made once, when drawing. GUI thread only.

#include <QColor>
#include <QWidget>

#include <cstdint>

class BackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit BackgroundView(QWidget* parent = nullptr);

    // Invalid colours stand for none; an empty fill draws opaque white.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { setBackgroundColor(color, true); }
    // display: true asks for a redraw, false only stores.
    void setBackgroundColor(const QColor& color, bool display);
    void setBoundsLineColor(const QColor& color, bool display);
    void setBottomLineColor(const QColor& color, bool display);
    QColor boundsLineColor() const { return m_boundsLineColor; }
    QColor bottomLineColor() const { return m_bottomLineColor; }

    // Plain accessors: the caller redraws. Mask 0 is a square rectangle; any
    // other value rounds the corners, and bits 1, 2, 4 and 8 square the
    // bottom, top, right and left edge again (15 and 3 square nothing). A
    // radius of 0 or less becomes 4 at the next drawing of a rounded mask.
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    uint64_t boundsToMask() const { return m_boundsToMask; }
    void setBoundsToMask(uint64_t mask) { m_boundsToMask = mask; }
    // Height left unpainted at the top (the maximum-y side).
    double marginHeight() const { return m_marginHeight; }
    void setMarginHeight(double height) { m_marginHeight = height; }

    virtual bool isFlipped() const { return false; }
    // Whether a press on the view may drag its window by the background.
    virtual bool mouseDownCanMoveWindow() const { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A rectangle in the view's coordinates as the widget's.
    QRectF toWidget(const QRectF& rect) const;

    QColor m_backgroundColor;
    QColor m_boundsLineColor;
    QColor m_bottomLineColor;
    uint64_t m_boundsToMask = 0;
    double m_cornerRadius = 0;
    double m_marginHeight = 0;
};

// A press on it never drags the window.
class NoMoveBackgroundView : public BackgroundView
{
    Q_OBJECT
public:
    using BackgroundView::BackgroundView;
    bool mouseDownCanMoveWindow() const override { return false; }
};

// y grows downwards: the squaring bits and the margin follow the widget's own sense.
class FlipBackgroundView : public BackgroundView
{
    Q_OBJECT
public:
    using BackgroundView::BackgroundView;
    bool isFlipped() const override { return true; }
};

// Mouse presses, releases, moves and drags stop here and reach no view below.
class EventBlockBackgroundView : public BackgroundView
{
    Q_OBJECT
public:
    explicit EventBlockBackgroundView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// A dark fill shaded by five 2-point lines along the bottom edge; no corners,
// border or bottom line.
class GradientBackgroundView : public BackgroundView
{
    Q_OBJECT
public:
    using BackgroundView::BackgroundView;

protected:
    void paintEvent(QPaintEvent* event) override;
};
