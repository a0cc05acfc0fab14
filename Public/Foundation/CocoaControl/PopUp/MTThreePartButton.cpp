/*
 * Draws a button from pictures put together in advance: setHeadImg and setAlterHead render three
 * parts into one pixmap for the normal and the pressed look. Painting then just centres the right
 * pixmap and draws the title over it. The title is kept twice, as plain button text and as an
 * attributed string for drawing, and setTitle updates both.
 */
#include "Foundation/MTThreePartButton.h"

#include "Foundation/CellDrawing.h"
#include "TitleText.h"

#include <QPainter>

#include <cmath>

MTThreePartButton::MTThreePartButton(QWidget* parent)
    : QPushButton(parent), m_textFont(QStringLiteral("DejaVu Sans"))
{
    m_textFont.setPixelSize(13);
}

NSAttributedString MTThreePartButton::titleWithAttributes(const QString& title) const
{
    TextAttributes attributes;
    attributes.font = m_textFont;
    attributes.foregroundColor = m_foreColor;
    // Drops the vertical flags, as this attribute is given only the horizontal part; paintEvent
    // centres the title vertically.
    attributes.alignment = m_textAlignment & Qt::AlignHorizontal_Mask;
    return NSAttributedString(title, attributes);
}

void MTThreePartButton::setTitle(const QString& title)
{
    m_attributedTitle = titleWithAttributes(title);
    setText(title);
    update();
}

// The result has the button's size at the time of the call, so a later resize does not stretch it
// until the pictures are set again.
QPixmap MTThreePartButton::render(const QPixmap& head, const QPixmap& body, const QPixmap& tail) const
{
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels: a 100 by 30 button at ratio 2 gets 200 by 60, while drawing
    // still uses 100 by 30.
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, which would show through transparent parts.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    CellDrawing::drawThreePartImage(painter, QRectF(QPointF(), QSizeF(size())), head, body, tail,
                                    m_bVertical);
    return picture;
}

void MTThreePartButton::setHeadImg(const QPixmap& head, const QPixmap& body, const QPixmap& tail)
{
    m_normalImg = render(head, body, tail);
    update();
}

void MTThreePartButton::setAlterHead(const QPixmap& head, const QPixmap& body, const QPixmap& tail)
{
    m_alternateImg = render(head, body, tail);
    update();
}

void MTThreePartButton::scaleToFitTitle(const QString& title, int orientation, int gap)
{
    if (text().isEmpty())
        return;
    const double textWidth = TitleText::size(titleWithAttributes(title), m_textFont).width();
    // A gap of 0 means 3 on each side, so a text width of 40.3 gives 41 + 6 = 47.
    const int newWidth = static_cast<int>(std::ceil(textWidth)) + 2 * (gap == 0 ? 3 : gap);
    QRect frame = geometry();
    // Picks what stays fixed: 0 the left edge, 1 the centre, 2 the right edge. Other values leave
    // the frame alone, but the title is still set.
    switch (orientation) {
    case 0:
        frame.setWidth(newWidth);
        break;
    case 1:
        // Moves before resizing because it needs the old width: x 10 and width 80 shrinking to 60
        // gives x 20, and the centre stays at 50.
        frame.moveLeft(frame.x() - (newWidth - frame.width()) / 2);
        frame.setWidth(newWidth);
        break;
    case 2:
        // QRect::right() is x + width - 1, hence the 1: x 10 and width 80 shrinking to 60 gives x
        // 30, with the edge still at 90.
        frame.moveLeft(frame.right() + 1 - newWidth);
        frame.setWidth(newWidth);
        break;
    default:
        break;
    }
    setGeometry(frame);
    setTitle(title);
}

void MTThreePartButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    // Without an alternate picture the pressed button keeps its normal one.
    const QPixmap& picture = isDown() && !m_alternateImg.isNull() ? m_alternateImg : m_normalImg;
    if (!picture.isNull()) {
        const QSizeF size = picture.deviceIndependentSize();
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    }
    if (!m_attributedTitle.isEmpty()) {
        const QSizeF size = TitleText::size(m_attributedTitle, m_textFont);
        // For a 40 wide title in a 100 wide button, x is 30 when centred, 0 on the left and 60 on
        // the right.
        double x = (width() - size.width()) / 2;
        if (m_textAlignment & Qt::AlignLeft)
            x = 0;
        else if (m_textAlignment & Qt::AlignRight)
            x = width() - size.width();
        const QRectF box(x, (height() - size.height()) / 2, size.width(), size.height());
        // The back colour fills just the box behind the title, not the whole button.
        painter.fillRect(box, m_backColor);
        TitleText::draw(painter, m_attributedTitle, box, m_textFont, m_foreColor, false);
    }
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}
