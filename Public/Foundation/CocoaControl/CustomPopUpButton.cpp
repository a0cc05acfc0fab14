#include "Foundation/CustomPopUpButton.h"

#include "Foundation/ImageFunctions.h"

#include <QPainter>

void CustomPopUpButtonCell::drawWithFrame(QPainter& painter, const QRectF& frame, const QString& title,
                                          const QFont& font) const
{
    const bool own = !m_leftImage.isNull() && !m_middleImage.isNull() && !m_rightImage.isNull();
    const QPixmap left = own ? m_leftImage : imageNamed(QStringLiteral("Big_PopUpLeft"));
    const QPixmap middle = own ? m_middleImage : imageNamed(QStringLiteral("Big_PopUpMiddle"));
    const QPixmap right = own ? m_rightImage : imageNamed(QStringLiteral("Big_PopUpRight"));
    if (!left.isNull() && !middle.isNull() && !right.isNull()) {
        const QSizeF leftSize = left.deviceIndependentSize();
        const double rightWidth = right.deviceIndependentSize().width();
        const double height = leftSize.height();
        painter.drawPixmap(QRectF(frame.x(), frame.y(), leftSize.width(), height), left, QRectF(left.rect()));
        painter.drawPixmap(QRectF(frame.x() + leftSize.width(), frame.y(),
                                  frame.width() - leftSize.width() - rightWidth, height),
                           middle, QRectF(middle.rect()));
        painter.drawPixmap(QRectF(frame.right() - rightWidth, frame.y(), rightWidth, height), right,
                           QRectF(right.rect()));
    }
    double titleX = frame.x() + 8;
    if (!m_titleImage.isNull()) {
        const QSizeF size = m_titleImage.deviceIndependentSize();
        painter.drawPixmap(QRectF(frame.topLeft() + QPointF(5, 0), size), m_titleImage, QRectF(m_titleImage.rect()));
        titleX = frame.x() + 5 + size.width() + 3;
    }
    painter.setFont(font);
    painter.setPen(CellDrawing::controlTextColor());
    painter.drawText(QRectF(titleX, frame.y(), frame.right() - titleX - 20, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
}

CustomPopUpButton::CustomPopUpButton(QWidget* parent)
    : QComboBox(parent)
{
}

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
    if (m_cell.useSystemDraw()) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    m_cell.drawWithFrame(painter, QRectF(rect()), currentText(), font());
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}
