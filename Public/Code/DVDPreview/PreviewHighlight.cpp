#include "BrennowCode/PreviewHighlight.h"

#include <Trennic/ShellServices.h>

#include <cmath>

int PreviewHighlight::changeVerticalFource(const QList<QRectF>& items, int current, int d)
{
    return choose(items, current, Axis::Sideways, d);
}

int PreviewHighlight::changeHorizontalFource(const QList<QRectF>& items, int current, int d)
{
    return choose(items, current, Axis::UpDown, d);
}

QList<QRectF> PreviewHighlight::viewRects(const QList<QRectF>& pageRects, const QSizeF& bgMediaSize,
                                          const QSizeF& viewSize)
{
    QList<QRectF> rects;
    rects.reserve(pageRects.size());
    for (const QRectF& rect : pageRects)
        rects.append(Trennic::MenuPreviewGeometry::rectExchangeWithSrcRect(rect, bgMediaSize, viewSize));
    return rects;
}

int PreviewHighlight::choose(const QList<QRectF>& items, int current, Axis axis, int d)
{
    const bool hasCurrent = current >= 0 && current < items.size();
    const QRectF c = hasCurrent ? items[current] : QRectF();
    const bool forward = d >= 1;
    // Nothing at this distance or beyond is ever chosen.
    double best = 10'000'000.0;
    int winner = hasCurrent ? current : -1;
    for (int i = 0; i < items.size(); ++i) {
        const QRectF& r = items[i];
        bool passes = false;
        if (axis == Axis::Sideways)
            passes = forward ? r.x() > c.x() + c.width() : r.x() < c.x();
        else
            passes = forward ? r.y() > c.y() + c.height() : r.y() < c.y();
        if (!passes)
            continue;
        // Single-precision differences and sum, as the menu preview always
        // measured, so that near ties fall the same way.
        const float dx = static_cast<float>(r.center().x() - c.center().x());
        const float dy = static_cast<float>(r.center().y() - c.center().y());
        const float sum = dx * dx + dy * dy;
        const double distance = std::sqrt(static_cast<double>(sum));
        // Strictly nearer only: at a tie the item added first keeps it.
        if (distance < best) {
            best = distance;
            winner = i;
        }
    }
    return winner;
}
