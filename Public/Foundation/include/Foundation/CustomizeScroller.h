#pragma once

// The scroller that draws its slot and its knob from slices of "MainSlice"
// (an optional flat slot colour under them) and leaves the arrows to the
// system. The knob takes its highlighted slice while the pointer is over the
// scroller. GUI thread only.

#include "Foundation/SkinnedScroller.h"

#include <QColor>
#include <QList>
#include <QPixmap>

#include <utility>

class CustomizeScroller : public SkinnedScroller
{
    Q_OBJECT
public:
    explicit CustomizeScroller(QWidget* parent = nullptr);
    ~CustomizeScroller() override;

    // Unless increaseImage is set, takes the knob, highlighted knob and slot
    // slices of the orientation. Runs at creation, and again at the first
    // drawing in another orientation or scale while none of the three was
    // set by hand.
    void initImage();

    // The three-part stretch along the scroller: a picture of length L is cut
    // into caps of trunc((L - 1) / 2) at both ends and the middle between;
    // the caps keep their length at the ends of the target (at most half of
    // it each) and the middle stretches over the rest. (target, source in
    // points of the picture) for the start cap, the middle and the end cap;
    // empty for an empty picture.
    static QList<std::pair<QRectF, QRectF>> threePartStretch(const QSizeF& pictureSize, const QRectF& target,
                                                             bool horizontal);

    void drawRect(QPainter& painter) override;
    // The slot colour when drawSlot is set, then the slot picture; the system
    // slot without a picture or for an empty rectangle.
    void drawKnobSlotInRect(QPainter& painter, const QRectF& rect, bool highlight);
    // Nothing for no picture or a knob under 8 points either way.
    void drawKnob(QPainter& painter);
    // showRect: the rectangle to the log.
    static void showRect(const QRectF& rect);

    QPixmap increaseImage() const { return m_increaseImage; }
    void setIncreaseImage(const QPixmap& image) { m_increaseImage = image; }
    QPixmap increaseHightlightImage() const { return m_increaseHightlightImage; }
    void setIncreaseHightlightImage(const QPixmap& image) { m_increaseHightlightImage = image; }
    QPixmap decreaseImage() const { return m_decreaseImage; }
    void setDecreaseImage(const QPixmap& image) { m_decreaseImage = image; }
    QPixmap decreaseHightlightImage() const { return m_decreaseHightlightImage; }
    void setDecreaseHightlightImage(const QPixmap& image) { m_decreaseHightlightImage = image; }
    QPixmap knobImage() const { return m_knobImage; }
    void setKnobImage(const QPixmap& image)
    {
        m_knobImage = image;
        m_hasSlicePictures = false;
    }
    QPixmap knobHightlightImage() const { return m_knobHightlightImage; }
    void setKnobHightlightImage(const QPixmap& image)
    {
        m_knobHightlightImage = image;
        m_hasSlicePictures = false;
    }
    QPixmap bkImage() const { return m_bkImage; }
    void setBkImage(const QPixmap& image)
    {
        m_bkImage = image;
        m_hasSlicePictures = false;
    }
    QColor slotColor() const { return m_slotColor; }
    void setSlotColor(const QColor& color) { m_slotColor = color; }
    bool drawSlot() const { return m_drawSlot; }
    void setDrawSlot(bool draw) { m_drawSlot = draw; }
    bool drawSystemKnob() const { return m_drawSystemKnob; }
    void setDrawSystemKnob(bool draw) { m_drawSystemKnob = draw; }
    // The hover mark: set while the pointer is over the scroller.
    bool isHightlight() const { return _bHightlight; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void initImage(int scale);
    void drawThreeParts(QPainter& painter, const QPixmap& picture, const QRectF& target) const;

    QPixmap m_increaseImage;
    QPixmap m_increaseHightlightImage;
    QPixmap m_decreaseImage;
    QPixmap m_decreaseHightlightImage;
    QPixmap m_knobImage;
    QPixmap m_knobHightlightImage;
    QPixmap m_bkImage;
    QColor m_slotColor;
    bool m_drawSlot = false;
    bool m_drawSystemKnob = false;
    bool _bHightlight = false;
    // What the slot and knob pictures were taken for.
    Qt::Orientation m_imageOrientation = Qt::Vertical;
    int m_imageScale = 0;
    bool m_hasSlicePictures = false; // the three are initImage's
};
