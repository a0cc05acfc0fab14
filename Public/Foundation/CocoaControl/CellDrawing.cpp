#include "Foundation/CellDrawing.h"

#include "Brindle/Brindle.h"
#include "Host/Geometry.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

QRectF CellView::toPainter(const QRectF& rect) const
{
    return flipped ? rect : Host::flipRect(rect, height);
}

QPointF CellView::toPainter(const QPointF& point) const
{
    return flipped ? point : Host::flipPoint(point, height);
}

namespace CellDrawing {

QColor controlTextColor()
{
    return QColor(218, 218, 218);
}

QColor accentColor()
{
    return QColor(51, 213, 87);
}

QPixmap sliceNamed(const QPainter& painter, const QString& sliceName, const QString& imageName)
{
    if (sliceName.isEmpty() || imageName.isEmpty())
        return {};
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return SlicesManager::defaultManager().sliceNamed(sliceName, imageName, ratio);
}

bool showsFocusRing(const QWidget& widget)
{
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void drawFocusRing(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accentColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.restore();
}

} // namespace CellDrawing
