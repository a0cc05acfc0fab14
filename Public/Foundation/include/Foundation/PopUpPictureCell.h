#pragma once

// What the picture-drawn pop-up cells share: a bezel drawn as a horizontal
// three-part picture from the cell's own left, middle and right pictures
// (all three set) or else from the class's default resource pictures, and
// the interior drawn within the left picture's height. Pop-up views are
// flipped: frames and the painter are y-down. Main thread.

#include "Foundation/NSAttributedString.h"

#include <QPixmap>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;

class PopUpPictureCell
{
public:
    virtual ~PopUpPictureCell() = default;

    QPixmap leftImage() const { return m_leftImage; }
    void setLeftImage(const QPixmap& image) { m_leftImage = image; }
    QPixmap middleImage() const { return m_middleImage; }
    void setMiddleImage(const QPixmap& image) { m_middleImage = image; }
    QPixmap rightImage() const { return m_rightImage; }
    void setRightImage(const QPixmap& image) { m_rightImage = image; }

    // The left, middle and right pictures the bezel uses: the own three when
    // all are set, else the defaults; all null when a default is missing.
    std::array<QPixmap, 3> bezelPictures() const;

    // The three pictures across the frame's width, as high as the left one,
    // at the frame's origin; nothing without pictures.
    void drawBezelWithFrame(QPainter& painter, const QRectF& frame) const;
    // The frame with the height of the left picture in use (the frame's own
    // height without pictures).
    QRectF interiorFrame(const QRectF& frame) const;
    // The platform's title rectangle of a pop-up: clear of the picture
    // before the title and of the arrow cap at the right.
    static QRectF systemTitleRect(const QRectF& bounds);
    // The platform's interior: the entry's picture and, in titleRect, the
    // title, both centred vertically in the interior frame.
    void drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const QRectF& titleRect,
                               const NSAttributedString& title, const QPixmap& entryImage,
                               const QFont& font) const;

    // The title one line high, centred vertically in the rectangle and
    // clipped to it; runs without a colour use the controls' title colour.
    static void drawTitle(QPainter& painter, const NSAttributedString& title, const QRectF& rect,
                          const QFont& font);

protected:
    explicit PopUpPictureCell(const std::array<QString, 3>& defaultNames) : m_defaultNames(defaultNames) {}

private:
    std::array<QString, 3> m_defaultNames;
    QPixmap m_leftImage;
    QPixmap m_rightImage;
    QPixmap m_middleImage;
};
