/*
 * Paints a panel in one fill colour, with corners chosen by a mask and an optional line along the
 * top edge, plus a variant with a plain dark fill. Strips are worked out in y-up numbers and
 * mirrored by Host::flipRect.
 */
#include "Foundation/CustomBox.h"

#include "PanelGeometry.h"

#include "Host/Geometry.h"

#include <QPainter>
#include <QPainterPath>

CustomBox::CustomBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void CustomBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor fill = m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::white);
    const double height = this->height();
    const QRectF bounds(0, 0, width(), height);
    if (m_boundsToMask == 0) {
        painter.fillRect(bounds, fill);
    } else {
        m_cornerRadius = PanelGeometry::effectiveCornerRadius(m_cornerRadius);
        QPainterPath rounded;
        rounded.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(rounded, fill);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Mask 15 leaves all corners round. Mask 4 on a 200-wide box with radius 4 refills x 196
        // to 200, squaring the right-hand corners.
        if (m_boundsToMask != 15)
            painter.fillRect(Host::flipRect(PanelGeometry::squaringRect(bounds, m_boundsToMask, m_cornerRadius), height),
                             fill);
    }
    // Drawn last, over the fill. At height 40 it spans 39.5 to 40.5 in y-up numbers, straddling
    // the top edge.
    if (m_topLineColor.isValid())
        painter.fillRect(Host::flipRect(QRectF(bounds.x() + 0.5, bounds.y() + height - 0.5, bounds.width(), 1), height),
                         m_topLineColor);
}

void GradientBackgroundBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor.isValid() ? m_backgroundColor : QColor(70, 66, 67));
}
