/*
 * Swaps the face of a push button by pointer state: the hover picture while the pointer is over it
 * and not pressed, the disabled picture when disabled, and the style's own button when the chosen
 * picture is null. The mouse handlers only keep two flags, m_shouldDrawHoverImage and
 * m_isMouseDown, which paintEvent reads.
 */
#include "Foundation/HXHoverButton.h"

#include "TitleText.h"

#include "Foundation/CellDrawing.h"

#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

// A button made in code starts at opacity 0.8 with tracking off, so enterEvent never arms its
// hover picture; one from an interface file starts opaque and tracks.
HXHoverButton::HXHoverButton(QWidget* parent, Origin origin)
    : QPushButton(parent)
    , m_tracking(origin == Origin::InterfaceFile)
    , m_alphaValue(origin == Origin::Code ? 0.8 : 1.0)
{
}

void HXHoverButton::setAlphaValue(double value)
{
    m_alphaValue = value;
    update();
}

void HXHoverButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setOpacity(m_alphaValue);
    // The enabled branch yields a temporary pixmap, which the const reference keeps alive to the
    // end of the function.
    const QPixmap& picture = isEnabled()
        ? (m_shouldDrawHoverImage && !m_isMouseDown ? m_hoverImage : QPixmap())
        : m_disabledImage;
    if (!picture.isNull()) {
        painter.drawPixmap(QRectF(rect()), picture, QRectF(picture.rect()));
    } else {
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButton, option);
    }
    if (m_needDrawTitle && !text().isEmpty()) {
        NSAttributedString title(text());
        TitleText::draw(painter, title, QRectF(rect()), font(), CellDrawing::controlTextColor(), true);
    }
}

void HXHoverButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (m_tracking && isEnabled() && !m_hoverImage.isNull()) {
        m_shouldDrawHoverImage = true;
        update();
    }
}

void HXHoverButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    if (m_tracking && isEnabled()) {
        m_shouldDrawHoverImage = false;
        m_isMouseDown = false;
        update();
    }
}

void HXHoverButton::mousePressEvent(QMouseEvent* event)
{
    if (isEnabled() && event->button() == Qt::LeftButton)
        m_isMouseDown = true;
    QPushButton::mousePressEvent(event);
}

void HXHoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the base handler, which emits clicked. Afterwards the hover flag is dropped too,
    // so the hover picture stays away after a click until the pointer enters again.
    const bool pressed = m_isMouseDown && event->button() == Qt::LeftButton;
    QPushButton::mouseReleaseEvent(event);
    if (pressed) {
        m_isMouseDown = false;
        m_shouldDrawHoverImage = false;
        update();
    }
}
