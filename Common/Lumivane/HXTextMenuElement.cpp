/*
 * Keeps a text rendered as a picture and paints it over menu frames. setTitle() does the layout
 * once, for the frame rectangle of that moment, and drawInBackgroundImage() reuses the stored
 * picture for each output frame. A frame set later changes where the text is placed and clipped,
 * but the text is laid out for it only by another setTitle().
 */
#include "HXTextMenuElement.h"

#include "Lumivane/MenuTextPicture.h"

#include "Host/Geometry.h"
#include "Quillon/OY_Logger.h"

#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Lumivane {

HXTextMenuElement::HXTextMenuElement(const QString& title, const TextAttributes& attributes)
    : HXMenuElementBase(Text)
{
    setOpcatiy(1);
    setTitle(title, attributes, 1, 1);
}

void HXTextMenuElement::setTitle(const QString& title, const TextAttributes& attributes, float xRatio,
                                 float yRatio)
{
    m_title = title;
    m_attributes = attributes;
    // Dropped first, so the early return below leaves no picture of the old text.
    m_imgText = QImage();
    if (!TextAttributes::canRenderText()) {
        static std::atomic_bool logged{false};
        if (!logged.exchange(true))
            OY_Logger::share().logError(QStringLiteral("Menu text: no font support in this process"));
        return;
    }
    const QRectF frameRect = frame();
    m_imgText = menuTextPicture(m_title, m_attributes, frameRect.size(), xRatio, yRatio);
}

void HXTextMenuElement::drawInBackgroundImage(QImage* frame, float fraction)
{
    if (!frame || frame->isNull() || m_imgText.isNull())
        return;
    const double strength = std::isfinite(fraction) ? std::clamp(double(fraction), 0.0, 1.0) : 0.0;
    const QRectF frameRect = this->frame();
    // Clips and does not scale: a picture 50 rows tall in a frame 40 high gives h = 40 and a
    // source starting at row 10, which drops the top rows.
    const double w = std::min(double(m_imgText.width()), frameRect.width());
    const double h = std::min(double(m_imgText.height()), frameRect.height());
    if (!(w > 0) || !(h > 0) || strength <= 0 || !std::isfinite(frameRect.x()) ||
        !std::isfinite(frameRect.y()))
        return;
    // The bottom-left part of the text picture, in its top-down rows.
    const QRectF source(0, m_imgText.height() - h, w, h);
    const QRectF target = Host::flipRect(QRectF(frameRect.x(), frameRect.y(), w, h), frame->height());
    QPainter painter(frame);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(strength);
    painter.drawImage(target, m_imgText, source);
}

Host::Result<void> HXTextMenuElement::saveImage(const QImage& image, const QString& pngPath)
{
    if (image.isNull())
        return Host::makeError(QStringLiteral("Lumivane"), 1, QStringLiteral("No picture to save"));
    QSaveFile file(pngPath);
    if (!file.open(QIODevice::WriteOnly))
        return Host::makeError(QStringLiteral("Lumivane"), 2,
                               QStringLiteral("Cannot write %1: %2").arg(pngPath, file.errorString()));
    // commit() is what puts the file in place, so a failed encode must skip it; a file already at
    // the path then stays as it was.
    if (!image.save(&file, "PNG") || !file.commit())
        return Host::makeError(QStringLiteral("Lumivane"), 2,
                               QStringLiteral("Cannot write %1: %2").arg(pngPath, file.errorString()));
    return {};
}

} // namespace Lumivane
