/*
 * Draws the picture of a pop-up button: a bezel cut into left, middle and right parts, then an
 * optional entry image and the title over it. The bezel's three pictures are either the cell's own
 * or the named defaults, and the left one sets the height for both bezel and interior. Drawing the
 * interior passes what is left of the title rectangle on to drawTitle.
 */
#include "Foundation/PopUpPictureCell.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/ImageFunctions.h"
#include "TitleText.h"

#include <QPainter>

std::array<QPixmap, 3> PopUpPictureCell::bezelPictures() const
{
    // The cell's own pictures count as a full set only. One missing part switches to the defaults,
    // and one missing default gives three null pictures, so callers need to test just the left
    // one.
    if (!m_leftImage.isNull() && !m_middleImage.isNull() && !m_rightImage.isNull())
        return {m_leftImage, m_middleImage, m_rightImage};
    std::array<QPixmap, 3> defaults;
    for (size_t i = 0; i < defaults.size(); ++i) {
        defaults[i] = imageNamed(m_defaultNames[i]);
        if (defaults[i].isNull())
            return {};
    }
    return defaults;
}

void PopUpPictureCell::drawBezelWithFrame(QPainter& painter, const QRectF& frame) const
{
    const auto [left, middle, right] = bezelPictures();
    if (left.isNull())
        return;
    const QRectF bezel(frame.topLeft(), QSizeF(frame.width(), left.deviceIndependentSize().height()));
    CellDrawing::drawThreePartImage(painter, bezel, left, middle, right);
}

QRectF PopUpPictureCell::interiorFrame(const QRectF& frame) const
{
    const QPixmap left = bezelPictures()[0];
    if (left.isNull())
        return frame;
    return QRectF(frame.topLeft(), QSizeF(frame.width(), left.deviceIndependentSize().height()));
}

QRectF PopUpPictureCell::systemTitleRect(const QRectF& bounds)
{
    // Keeps 8 points free on the left and 20 on the right: bounds 100 wide leave a title 72 wide.
    return QRectF(bounds.x() + 8, bounds.y(), bounds.width() - 8 - 20, bounds.height());
}

void PopUpPictureCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame, const QRectF& titleRect,
                                             const NSAttributedString& title, const QPixmap& entryImage,
                                             const QFont& font) const
{
    const QRectF interior = interiorFrame(frame);
    QRectF textRect(titleRect.x(), interior.y(), titleRect.width(), interior.height());
    if (!entryImage.isNull()) {
        const QSizeF size = entryImage.deviceIndependentSize();
        const QRectF target(QPointF(textRect.x(), interior.center().y() - size.height() / 2), size);
        painter.drawPixmap(target, entryImage, QRectF(entryImage.rect()));
        // Moving the left edge keeps the right one, so a wide image can leave a zero or negative
        // width, which drawTitle turns away.
        textRect.setLeft(target.right() + 4);
    }
    drawTitle(painter, title, textRect, font);
}

void PopUpPictureCell::drawTitle(QPainter& painter, const NSAttributedString& title, const QRectF& rect,
                                 const QFont& font)
{
    if (title.isEmpty() || rect.width() <= 0)
        return;
    const QSizeF size = TitleText::size(title, font);
    painter.save();
    // Intersecting keeps a clip the caller has already set; restore() then brings that clip back.
    painter.setClipRect(rect, Qt::IntersectClip);
    TitleText::draw(painter, title,
                    QRectF(rect.x(), rect.center().y() - size.height() / 2, rect.width(), size.height()),
                    font, CellDrawing::controlTextColor(), false);
    painter.restore();
}
