/*
 * Draws a combo box as a background picture, an optional icon and a title, and can replace Qt's
 * popup list with a menu of its own. While the cell's showsMenuWhenArrowClicked is off, presses go
 * to QComboBox. While it is on, a left press on the arrow opens a QMenu built from the items, and
 * a left press elsewhere sets m_tracking, so that a release inside the button emits activated for
 * item 0.
 */
#include "Foundation/ImagePopUpButton.h"

#include "Host/Geometry.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

QRectF ImagePopUpButtonCell::arrowRect(const QRectF& frame) const
{
    // With no arrow size set, the right third counts as the arrow: a frame 90 wide at x 0 gives 60
    // to 90. A set size is anchored to the top right corner instead.
    if (m_arrowSize.isEmpty())
        return QRectF(frame.right() - frame.width() / 3, frame.y(), frame.width() / 3, frame.height());
    return QRectF(frame.right() - m_arrowSize.width(), frame.y(), m_arrowSize.width(), m_arrowSize.height());
}

QRectF ImagePopUpButtonCell::titleRect(const QRectF& frame) const
{
    // The 10 matches the icon's offset in drawWithFrame, so the title starts where the icon ends.
    // Without an icon the title keeps 2 clear of the arrow: a frame of 100 and an arrow of 20
    // leave 78.
    if (!m_iconImage.isNull()) {
        const double iconWidth = m_iconImage.deviceIndependentSize().width();
        return QRectF(frame.x() + 10 + iconWidth, frame.y(), frame.width() - m_arrowSize.width() - iconWidth,
                      frame.height());
    }
    return QRectF(frame.x(), frame.y(), frame.width() - m_arrowSize.width() - 2, frame.height());
}

QPointF ImagePopUpButtonCell::menuLocationForControlFrame(const QRectF& upFrame)
{
    // The first call fixes the place, and later calls return it even if the button has moved. A
    // point of exactly (0, 0) counts as unset. An upFrame with y 50 gives y 45.
    if (m_menuShowLocation.isNull())
        m_menuShowLocation = QPointF(upFrame.x(), upFrame.y() - 5);
    return m_menuShowLocation;
}

void ImagePopUpButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const QString& title,
                                         const QFont& font, bool enabled) const
{
    painter.save();
    painter.setOpacity(enabled ? 1.0 : 0.5);
    if (!m_arrowAndBgImage.isNull())
        painter.drawPixmap(frame, m_arrowAndBgImage, QRectF(m_arrowAndBgImage.rect()));
    if (!m_iconImage.isNull())
        painter.drawPixmap(QRectF(frame.topLeft() + QPointF(10, 0), m_iconImage.deviceIndependentSize()), m_iconImage,
                           QRectF(m_iconImage.rect()));
    // Half opacity applies to the pictures only; the title of a disabled button is drawn at full
    // strength.
    painter.setOpacity(1.0);
    painter.setFont(font);
    painter.setPen(CellDrawing::controlTextColor());
    painter.drawText(titleRect(frame), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
}

ImagePopUpButton::ImagePopUpButton(QWidget* parent)
    : QComboBox(parent)
{
}

void ImagePopUpButton::setIconImage(const QPixmap& image)
{
    m_cell.setIconImage(image);
    update();
}

void ImagePopUpButton::setArrowAndBgImage(const QPixmap& image)
{
    m_cell.setArrowAndBgImage(image);
    update();
}

void ImagePopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_cell.drawWithFrame(painter, QRectF(rect()), currentText(), font(), isEnabled());
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void ImagePopUpButton::mousePressEvent(QMouseEvent* event)
{
    if (!m_cell.showsMenuWhenArrowClicked()) {
        QComboBox::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_cell.arrowRect(QRectF(rect())).contains(event->position())) {
        // The press is only noted, since the action waits for the release. QComboBox does not see
        // it, so its own list stays closed.
        m_tracking = true;
        return;
    }
    // The menu opens at the fixed place, no item under the mouse.
    const double parentHeight = parentWidget() ? parentWidget()->height() : height();
    // geometry() is in the parent's coordinates, so both flips use the parent's height and the
    // result is mapped to the screen through the parent.
    const QRectF upFrame = Host::flipRect(QRectF(geometry()), parentHeight);
    const QPoint position = Host::flipPoint(m_cell.menuLocationForControlFrame(upFrame), parentHeight).toPoint();
    m_lastMenuPosition = position;
    // popup() returns at once, so the menu must outlive this call; it deletes itself on closing,
    // as each press builds a new one.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < count(); ++i)
        menu->addAction(itemText(i), this, [this, i] {
            // setCurrentIndex does not emit activated, so it is emitted by hand, also when the
            // current item is picked again.
            setCurrentIndex(i);
            emit activated(i);
        });
    menu->popup(parentWidget() ? parentWidget()->mapToGlobal(position) : position);
}

void ImagePopUpButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QComboBox::mouseReleaseEvent(event);
        return;
    }
    // Cleared whichever button is released, so a release outside or with another button ends the
    // click without an action.
    m_tracking = false;
    // A click outside the arrow runs the first item's action.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && count() > 0)
        emit activated(0);
}
