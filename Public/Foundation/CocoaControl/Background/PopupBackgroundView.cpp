/*
 * Paints a popup's ground as a flat colour or as a repeated tile, and can hold one picture in a
 * child label above it. The label is made by the first setInSertImage call, and placeInsertImage
 * sets its place then and on each resize. A valid colour takes precedence over the tile.
 */
#include "Foundation/PopupBackgroundView.h"

#include "Host/Geometry.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

PopupBackgroundView::PopupBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void PopupBackgroundView::setInSertImage(const QPixmap& image)
{
    m_insertImage = image;
    if (!m_insertView) {
        m_insertView = new QLabel(this);
        m_insertView->setAcceptDrops(false);
        m_insertView->setTextInteractionFlags(Qt::NoTextInteraction);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_insertView->show();
    }
    m_insertView->setPixmap(image);
    placeInsertImage();
}

// Centred across, (height - picture height) / 2 + 25 above the bottom, on whole points.
void PopupBackgroundView::placeInsertImage()
{
    if (!m_insertView)
        return;
    const QSizeF size = m_insertImage.deviceIndependentSize();
    // In a view 200 high, a picture 100 high gets (200 - 100) / 2 + 25 = 75, which is 25 above the
    // middle.
    const QRectF frame(std::round((width() - size.width()) / 2), std::round((height() - size.height()) / 2 + 25),
                       std::round(size.width()), std::round(size.height()));
    m_insertView->setGeometry(Host::flipRect(frame, height()).toRect());
}

void PopupBackgroundView::resizeEvent(QResizeEvent* event)
{
    placeInsertImage();
    QWidget::resizeEvent(event);
}

void PopupBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(0, 0, width(), height());
    if (m_bgColor.isValid()) {
        painter.fillRect(bounds, m_bgColor);
        return;
    }
    const QSizeF tile = m_bgImage.deviceIndependentSize();
    // The size test also protects the loops below, which would not end with a step of 0.
    if (m_bgImage.isNull() || tile.width() <= 0 || tile.height() <= 0)
        return;
    // Rows from the bottom up, tiles from the left, while a tile starts inside.
    for (float y = 0; y < bounds.height(); y += float(tile.height())) {
        for (float x = 0; x < bounds.width(); x += float(tile.width())) {
            // Rounding leaves no gaps between tiles: one 10.5 wide is drawn 11 wide at 0, 11 and
            // 21.
            const QRectF rect(std::round(x), std::round(y), std::round(tile.width()), std::round(tile.height()));
            painter.drawPixmap(Host::flipRect(rect, bounds.height()), m_bgImage, m_bgImage.rect());
        }
    }
}
