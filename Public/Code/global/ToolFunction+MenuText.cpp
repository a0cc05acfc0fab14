/*
 * Draws one text item of a menu page with the painter, scaled by rate, taking font, colour and
 * frame from the item's dictionary. The item's frame counts y from the bottom of the page, so it
 * is scaled first and then flipped against the device's logical height. The painter's state is
 * restored afterwards.
 */
#include "BrennowCode/ToolFunction.h"

#include "Host/PropertyList.h"
#include "Lumivane/TextAttributes.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// The device's height in the painter's own units: pictures made for a 2x
// screen count half their pixels.
double logicalHeight(const QPaintDevice& device)
{
    switch (device.devType()) {
    case QInternal::Image:
        return static_cast<const QImage&>(device).deviceIndependentSize().height();
    case QInternal::Pixmap:
        return static_cast<const QPixmap&>(device).deviceIndependentSize().height();
    default:
        return device.height();
    }
}

} // namespace

void ToolFunction::drawTextByRate(QPainter& painter, const Host::Dictionary& item, const QString& text,
                                  double rate, int amendment)
{
    // A null text falls back to the item's own name, while an empty one draws nothing.
    const QString string = text.isNull() ? item.string(kTextItemVideoName) : text;
    QPaintDevice* device = painter.device();
    if (string.isEmpty() || !isAvailable(string) || !device || !painter.isActive())
        return;

    Lumivane::TextAttributes attributes =
        Lumivane::TextAttributes::fromDictionary(item.dictionary(kTextItemAttribute));
    // If the font is not installed, the default attributes replace the whole set, and rate is not
    // applied to their size.
    if (Lumivane::TextAttributes::resolvedFont(attributes.fontName()).installed)
        attributes.setPointSize(attributes.pointSize() * rate);
    else
        attributes = Lumivane::TextAttributes();
    // For example, at 96 dpi a size of 24 becomes 18 points, which paints as 24 pixels.
    QFont font = attributes.font();
    // A model point is one pixel of the page, whatever the device's
    // resolution.
    if (device->logicalDpiY() > 0)
        font.setPointSizeF(font.pointSizeF() * 72.0 / device->logicalDpiY());

    const QRectF frame = modifyRectByRate(Host::rectFromString(item.string(kTextItemFrame)), rate, amendment);
    // On a page 480 high, a frame at y 100 with height 50 starts 330 below the top.
    const QRectF target(frame.x(), logicalHeight(*device) - frame.y() - frame.height(), frame.width(),
                        frame.height());
    if (target.isEmpty())
        return;

    painter.save();
    painter.setFont(font);
    painter.setPen(attributes.foregroundColor());
    painter.drawText(target, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, string);
    painter.restore();
}
