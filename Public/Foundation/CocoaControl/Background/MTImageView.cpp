/*
 * Shows a thumbnail at the lower left, with a badge when m_isChildrenNode is set, and tells an
 * optional delegate where the mouse is. The thumbnail is made once in setImage, so painting only
 * draws it. A separate helper adds a rounded rectangle to a path.
 */
#include "Foundation/MTImageView.h"

#include "Foundation/NSImage+FrameDrawer.h"
#include "Foundation/UIManager.h"

#include "Host/Geometry.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QSize kThumbnailSize(126, 70);
}

void MTImageViewDelegate::mtImageViewMouseEntered() {}

void MTImageViewDelegate::mtImageViewMouseExited() {}

MTImageView::MTImageView(QWidget* parent)
    : QWidget(parent)
{
    addTrackingArea();
}

void MTImageView::addTrackingArea()
{
    // Without tracking, mouseMoveEvent would come only while a button is held.
    setMouseTracking(true);
}

void MTImageView::setImage(const QImage& picture)
{
    // A null picture is stored as null, which clears the view, badge included, at the next paint.
    m_image = picture.isNull() ? QImage() : NSImageFrameDrawer::imageWithRoundRectSize(picture, kThumbnailSize, 0);
    update();
}

QColor MTImageView::CGColorWithNSColor(const QColor& color)
{
    return color.toRgb();
}

void MTImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const double height = this->height();
    const QSizeF size = m_image.deviceIndependentSize();
    painter.drawImage(Host::flipRect(QRectF(QPointF(0, 0), size), height), m_image);
    if (!m_isChildrenNode)
        return;
    const QPixmap badge = UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-840_"));
    if (badge.isNull())
        return;
    const QSizeF badgeSize = badge.deviceIndependentSize();
    // The badge ends 2 points short of the right edge: 20 wide in a 126-wide view, it starts at x
    // 104.
    painter.drawPixmap(Host::flipRect(QRectF(QPointF(width() - badgeSize.width() - 2, 0), badgeSize), height), badge,
                       badge.rect());
}

void MTImageView::enterEvent(QEnterEvent* event)
{
    if (m_delegate)
        m_delegate->mtImageViewMouseEntered();
    QWidget::enterEvent(event);
}

void MTImageView::leaveEvent(QEvent* event)
{
    if (m_delegate)
        m_delegate->mtImageViewMouseExited();
    QWidget::leaveEvent(event);
}

void MTImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_delegate) {
        // While a button is held Qt sends moves from outside the view too, hence the test. The
        // delegate is told on each move, not only on a crossing, so it must bear repeats.
        if (rect().contains(event->position().toPoint()))
            m_delegate->mtImageViewMouseEntered();
        else
            m_delegate->mtImageViewMouseExited();
    }
    QWidget::mouseMoveEvent(event);
}

void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, double ovalWidth, double ovalHeight)
{
    // Either radius at 0 gives square corners. The two values are radii, not diameters: 8 curves
    // the corner over 8 points.
    if (ovalWidth == 0 || ovalHeight == 0) {
        path.addRect(rect);
        return;
    }
    path.addRoundedRect(rect, ovalWidth, ovalHeight);
}
