/*
 * Drawing helpers for cells: conversion to painter coordinates, shared colours, slice pictures and
 * the focus ring. drawSlice chooses a way of stretching by mode and, for a plain picture, takes
 * the pixmap from sliceNamed; both run UIManager::initialize before a slice is looked up.
 * drawThreePartImage stretches pixmaps that the caller already holds.
 */
#include "Foundation/CellDrawing.h"

#include "Brindle/Brindle.h"
#include "Foundation/UIManager.h"
#include "Host/Geometry.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

QRectF CellView::toPainter(const QRectF& rect) const
{
    // When flipped is set, y already counts down as the painter's does; otherwise the view's
    // height is needed to mirror it.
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
    UIManager::initialize();
    // The slice is requested at the pixel ratio of the device being painted, or at 1 when the
    // painter has no device.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return SlicesManager::defaultManager().sliceNamed(sliceName, imageName, ratio);
}

void drawSlice(QPainter& painter, const QRectF& rect, const QString& sliceName, const QString& imageName,
               qint64 drawMode)
{
    if (sliceName.isEmpty() || imageName.isEmpty())
        return;
    UIManager::initialize(); // the application's slice files
    if (drawMode == 1) {
        SliceAssistant::draw3PartImage(&painter, rect, sliceName, imageName);
    } else if (drawMode == 2) {
        SliceAssistant::draw9PartImage(&painter, rect, sliceName, imageName);
    } else {
        const QPixmap slice = sliceNamed(painter, sliceName, imageName);
        if (!slice.isNull())
            painter.drawPixmap(rect, slice, QRectF(slice.rect()));
    }
}

void drawThreePartImage(QPainter& painter, const QRectF& rect, const QPixmap& start, const QPixmap& middle,
                        const QPixmap& end, bool vertical)
{
    if (start.isNull() || middle.isNull() || end.isNull())
        return;
    // The source is measured in the pixmap's own pixels and the target in device-independent
    // units, so a high-density picture keeps its logical size.
    auto draw = [&](const QPixmap& part, const QRectF& target) {
        painter.drawPixmap(target, part, QRectF(part.rect()));
    };
    if (vertical) {
        const double head = start.deviceIndependentSize().height();
        const double tail = end.deviceIndependentSize().height();
        draw(start, QRectF(rect.x(), rect.y(), rect.width(), head));
        draw(middle, QRectF(rect.x(), rect.y() + head, rect.width(), rect.height() - head - tail));
        draw(end, QRectF(rect.x(), rect.bottom() - tail, rect.width(), tail));
        return;
    }
    const double head = start.deviceIndependentSize().width();
    const double tail = end.deviceIndependentSize().width();
    draw(start, QRectF(rect.x(), rect.y(), head, rect.height()));
    // The ends keep their own widths and the middle takes the rest: a width of 100 with ends of 8
    // and 12 leaves 80.
    draw(middle, QRectF(rect.x() + head, rect.y(), rect.width() - head - tail, rect.height()));
    draw(end, QRectF(rect.right() - tail, rect.y(), tail, rect.height()));
}

bool showsFocusRing(const QWidget& widget)
{
    // The window attribute is set once focus has been moved by keyboard, so focus from a click
    // alone does not bring up the ring.
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void drawFocusRing(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accentColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half a unit, the one-unit pen stays inside the rectangle instead of straddling
    // its edge.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // A light line inside the accent one, so the ring shows on an accent
    // (green) face too.
    painter.setPen(QPen(QColor(255, 255, 255, 210), 1.0));
    painter.drawRoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    painter.restore();
}

} // namespace CellDrawing
