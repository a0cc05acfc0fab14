/*
 * Draws a combo box as a stretched picture with a centred title and splits it into two click
 * zones. The rightmost 30 pixels open the usual list, while the rest calls the delegate. Measuring
 * and painting share labelFont(), so the width test fits the text as drawn.
 */
#include "Foundation/ImagePopupButton.h"

#include "WholeCharacters.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/ImageFunctions.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr double kArrowWidth = 30;

QFont labelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    return font;
}

} // namespace

ImagePopupButton::ImagePopupButton(QWidget* parent)
    : QComboBox(parent)
{
    setFrame(false);
}

void ImagePopupButton::setBackgroundImage(const QString& imageName)
{
    m_bgImageNormal = imageName;
    update();
}

QString ImagePopupButton::displayedTitle() const
{
    const QString title = currentText();
    // A widget 150 wide allows 120 for the title. A wider title is cut to 15 characters plus dots,
    // by count and not by measured width.
    if (QFontMetricsF(labelFont()).horizontalAdvance(title) <= width() - kArrowWidth)
        return title;
    // Cut by whole characters, never inside a surrogate pair or a combined letter.
    return WholeCharacters::left(title, 15) + QStringLiteral("...");
}

void ImagePopupButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Looked up by name on each paint; if nothing is found only the text is drawn.
    const QPixmap background = imageNamed(m_bgImageNormal);
    if (!background.isNull())
        painter.drawPixmap(QRectF(rect()), background, QRectF(background.rect()));
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, displayedTitle());
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void ImagePopupButton::mousePressEvent(QMouseEvent* event)
{
    // At width 100, x 69 goes to the delegate and x 70 opens the list. Without a delegate the
    // press is swallowed.
    if (event->position().x() < width() - kArrowWidth) {
        if (m_delegate)
            m_delegate->clickPopupButton(this);
        return;
    }
    QComboBox::mousePressEvent(event);
}
