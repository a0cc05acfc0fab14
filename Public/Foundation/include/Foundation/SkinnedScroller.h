#pragma once

// The base of the toolkit's skinned scroll bars. One shared style asks each
// scroller to draw itself and gives it its width; the layout of the parts and
// the hit testing stay the system style's (Fusion): one arrow at each end, the
// knob between them. Geometry is in the scroller's own coordinates: y grows
// downwards from the top, as in Qt. GUI thread only.

#include <QPixmap>
#include <QRectF>
#include <QScrollBar>
#include <QStyle>

class QPainter;
class QStyleOptionSlider;

class SkinnedScroller : public QScrollBar
{
    Q_OBJECT
public:
    // Vertical until a scroll area installs it as its horizontal scroller.
    explicit SkinnedScroller(QWidget* parent = nullptr);
    ~SkinnedScroller() override;

    // The scroll area sets the orientation when it installs the scroller.
    bool isHorizontal() const { return orientation() == Qt::Horizontal; }

    // A part's rectangle as the system lays it out: SC_ScrollBarGroove (the
    // slot), SC_ScrollBarSlider (the knob; empty when there is nothing to
    // scroll), SC_ScrollBarSubLine (decrement arrow), SC_ScrollBarAddLine
    // (increment arrow).
    QRectF rectForPart(QStyle::SubControl part) const;
    // The part the pressed mouse button holds (hitPart); SC_None otherwise.
    QStyle::SubControl hitPart() const;
    // The part under a point.
    QStyle::SubControl testPart(const QPointF& point) const;

    // The whole scroller; the style calls it from the paint event.
    virtual void drawRect(QPainter& painter) = 0;
    // The width across the scroller; 0 leaves the system's.
    virtual int scrollerExtent() const { return 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The system's drawing of some of the parts.
    void drawSystemParts(QPainter& painter, QStyle::SubControls parts) const;
    // The scale of the artwork the painter wants: 2 from a ratio of 1.5 on, else 1.
    static int pictureScale(const QPainter& painter);
    // The picture drawn whole into the rectangle; nothing for no picture.
    static void drawPicture(QPainter& painter, const QRectF& target, const QPixmap& picture);
    // A picture's size in points; 0 x 0 for none.
    static QSizeF pointSize(const QPixmap& picture);

private:
    friend class ScrollerStyle;
    // The option the style draws with, while it draws.
    const QStyleOptionSlider* m_drawingOption = nullptr;
    QStyleOptionSlider currentOption() const;
    // The part a left-button press holds, between the press and the release.
    QStyle::SubControl m_pressedPart = QStyle::SC_None;
};
