/*
 * Paints a combo box through a cell: the widget keeps pictures and flags in m_cell, and its
 * setters forward a value and then ask for a repaint. On paint the cell draws the bezel, then the
 * picture, then the title, so later parts lie on top. With the system-draw flag set, the cell is
 * bypassed and QComboBox paints itself.
 */
#include "Foundation/CustomPopUpButton.h"

#include "Foundation/CellDrawing.h"

#include <QIcon>
#include <QPainter>

CustomPopUpButtonCell::CustomPopUpButtonCell()
    : PopUpPictureCell({QStringLiteral("Big_PopUpLeft"), QStringLiteral("Big_PopUpMiddle"),
                        QStringLiteral("Big_PopUpRight")})
{}

QRectF CustomPopUpButtonCell::titleRectForBounds(const QRectF& bounds) const
{
    // The inherited rect is the base for all three cases. With a title image the text starts 7
    // past the picture, so bounds at x 0 and an image 20 wide give x = 27.
    const QRectF system = systemTitleRect(bounds);
    if (m_useSystemDraw)
        return system;
    if (m_titleImage.isNull())
        return system.translated(0, 1);
    const double x = bounds.x() + m_titleImage.deviceIndependentSize().width() + 7;
    return QRectF(x, system.y(), system.width() - 10, system.height());
}

void CustomPopUpButtonCell::drawImageWithFrame(QPainter& painter, const QRectF& frame,
                                               const QPixmap& entryImage) const
{
    // The title image wins over the current item's icon; with both null nothing is drawn.
    const QPixmap& image = m_titleImage.isNull() ? entryImage : m_titleImage;
    if (image.isNull())
        return;
    // A title image sits 5 from the left at the top edge. An item icon sits 10 in, and 2 down in a
    // frame 24 high but 3 down at 25.
    const QPointF at = !m_titleImage.isNull() ? QPointF(5, 0) : QPointF(10, frame.height() > 24 ? 3 : 2);
    painter.drawPixmap(QRectF(frame.topLeft() + at, image.deviceIndependentSize()), image,
                       QRectF(image.rect()));
}

void CustomPopUpButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const QString& title,
                                          const QPixmap& entryImage, const QFont& font) const
{
    drawBezelWithFrame(painter, frame);
    drawImageWithFrame(painter, frame, entryImage);
    NSAttributedString text(title);
    text.addAttributes(m_titleAttribute);
    drawTitle(painter, text, titleRectForBounds(frame), font);
}

CustomPopUpButton::CustomPopUpButton(QWidget* parent) : QComboBox(parent)
{}

void CustomPopUpButton::setLeftImage(const QPixmap& image)
{
    m_cell.setLeftImage(image);
    update();
}

void CustomPopUpButton::setMiddleImage(const QPixmap& image)
{
    m_cell.setMiddleImage(image);
    update();
}

void CustomPopUpButton::setRightImage(const QPixmap& image)
{
    m_cell.setRightImage(image);
    update();
}

void CustomPopUpButton::setTitleImage(const QPixmap& image)
{
    m_cell.setTitleImage(image);
    update();
}

void CustomPopUpButton::setUseSystemDraw(bool value)
{
    m_cell.setUseSystemDraw(value);
    update();
}

void CustomPopUpButton::paintEvent(QPaintEvent* event)
{
    // Tested before a painter is opened: QComboBox::paintEvent opens its own, and a widget can't
    // have two active painters.
    if (m_cell.useSystemDraw()) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QIcon icon = itemIcon(currentIndex());
    // Asked for at the screen's pixel ratio to stay sharp; the cell draws it by its
    // device-independent size, so it does not grow on dense screens.
    const QPixmap entryImage = icon.isNull() ? QPixmap() : icon.pixmap(iconSize(), devicePixelRatioF());
    m_cell.drawWithFrame(painter, QRectF(rect()), currentText(), entryImage, font());
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}
