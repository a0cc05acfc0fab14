#pragma once

// The scroller drawn entirely from picture files of the resources: the slot,
// the two arrows and a knob of two caps and a stretched middle, with separate
// sets for vertical and horizontal use and for arrows placed together at one
// end or apart at both ends. GUI thread only.

#include "Foundation/SkinnedScroller.h"

#include <QPixmap>

class MGCustomScroller : public SkinnedScroller
{
    Q_OBJECT
public:
    // Starts without pictures; the first drawing takes them (initImage).
    explicit MGCustomScroller(QWidget* parent = nullptr);
    ~MGCustomScroller() override;

    // Unless increaseImage is set, fills all thirteen pictures from the
    // resource set of the orientation (at the scale of the screen).
    void initImage();

    // _isArrowTogether: the two arrow rectangles count as together when their
    // origins along the scroller are at most the decrement's length + 5 apart.
    bool _isArrowTogether(const QRectF& decrement, const QRectF& increment) const;

    void drawRect(QPainter& painter) override;
    // The slot: background stretched over the rectangle; the system's without it.
    void drawKnobSlotInRect(QPainter& painter, const QRectF& rect, bool highlight);
    // Decrement (SC_ScrollBarSubLine) or increment (SC_ScrollBarAddLine) arrow.
    void drawArrow(QPainter& painter, QStyle::SubControl arrow, bool highlight);
    void drawKnob(QPainter& painter);

    // Arrows together at one end (the non-n pictures) and apart (the n pictures).
    QPixmap increaseImage() const { return m_images[IncreaseImage]; }
    void setIncreaseImage(const QPixmap& image) { m_images[IncreaseImage] = image; }
    QPixmap increaseHightlightImage() const { return m_images[IncreaseHightlightImage]; }
    void setIncreaseHightlightImage(const QPixmap& image) { m_images[IncreaseHightlightImage] = image; }
    QPixmap decreaseImage() const { return m_images[DecreaseImage]; }
    void setDecreaseImage(const QPixmap& image) { m_images[DecreaseImage] = image; }
    QPixmap decreaseHightlightImage() const { return m_images[DecreaseHightlightImage]; }
    void setDecreaseHightlightImage(const QPixmap& image) { m_images[DecreaseHightlightImage] = image; }
    QPixmap nincreaseImage() const { return m_images[NIncreaseImage]; }
    void setNincreaseImage(const QPixmap& image) { m_images[NIncreaseImage] = image; }
    QPixmap nincreaseHightlightImage() const { return m_images[NIncreaseHightlightImage]; }
    void setNincreaseHightlightImage(const QPixmap& image) { m_images[NIncreaseHightlightImage] = image; }
    QPixmap ndecreaseImage() const { return m_images[NDecreaseImage]; }
    void setNdecreaseImage(const QPixmap& image) { m_images[NDecreaseImage] = image; }
    QPixmap ndecreaseHightlightImage() const { return m_images[NDecreaseHightlightImage]; }
    void setNdecreaseHightlightImage(const QPixmap& image) { m_images[NDecreaseHightlightImage] = image; }
    // The cap at the end opposite the arrows when they sit together.
    QPixmap arrowOtherSiderEndPartImage() const { return m_images[ArrowOtherSiderEndPartImage]; }
    void setArrowOtherSiderEndPartImage(const QPixmap& image)
    {
        m_images[ArrowOtherSiderEndPartImage] = image;
    }
    QPixmap knobMidImage() const { return m_images[KnobMidImage]; }
    void setKnobMidImage(const QPixmap& image) { m_images[KnobMidImage] = image; }
    // The knob's start (top or left) and end (bottom or right) caps.
    QPixmap knobLeftImage() const { return m_images[KnobLeftImage]; }
    void setKnobLeftImage(const QPixmap& image) { m_images[KnobLeftImage] = image; }
    QPixmap knobRightImage() const { return m_images[KnobRightImage]; }
    void setKnobRightImage(const QPixmap& image) { m_images[KnobRightImage] = image; }
    QPixmap background() const { return m_images[Background]; }
    void setBackground(const QPixmap& image) { m_images[Background] = image; }

    enum Picture {
        IncreaseImage,
        IncreaseHightlightImage,
        DecreaseImage,
        DecreaseHightlightImage,
        KnobMidImage,
        KnobLeftImage,
        KnobRightImage,
        Background,
        NIncreaseImage,
        NIncreaseHightlightImage,
        NDecreaseImage,
        NDecreaseHightlightImage,
        ArrowOtherSiderEndPartImage,
        PictureCount
    };
    // The resource file of a picture for one orientation.
    static QString resourceName(Picture picture, bool horizontal);

private:
    void initImage(int scale);
    void drawVerticalArrow(QPainter& painter, QStyle::SubControl arrow, bool highlight);
    void drawHorizonArrow(QPainter& painter, QStyle::SubControl arrow, bool highlight);
    // The arrow's picture by layout and pressed state.
    QPixmap arrowPicture(QStyle::SubControl arrow, bool together) const;

    QPixmap m_images[PictureCount];
};

// The application's scroll views' scroller: the same drawing under its own name.
class MyScroller : public MGCustomScroller
{
    Q_OBJECT
public:
    using MGCustomScroller::MGCustomScroller;
};
