#include "Foundation/UrlLabel.h"

#include "Foundation/CommonFunUI.h"

#include "Foundation/CellDrawing.h"

#include "ControlSupport.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

UrlLabel::UrlLabel(QWidget* parent) : QLabel(parent)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11); // the small control size
    setFont(font);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    awakeFromNib();
}

void UrlLabel::awakeFromNib()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(Qt::blue));
    setPalette(palette);
}

bool UrlLabel::openLink() const
{
    return CommonFunUI::openURL(m_url.isEmpty() ? text() : m_url);
}

void UrlLabel::mousePressEvent(QMouseEvent* event)
{
    // Taken, so that the release comes here.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (rect().contains(event->position().toPoint()))
        openLink();
}

void UrlLabel::keyPressEvent(QKeyEvent* event)
{
    if (!ControlSupport::isPressKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    openLink();
}

void UrlLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = contentsRect();
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, int(alignment()),
                     painter.fontMetrics().elidedText(text(), Qt::ElideMiddle, int(area.width())));
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, rect());
}
