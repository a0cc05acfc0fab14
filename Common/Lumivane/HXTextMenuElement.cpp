#include "HXTextMenuElement.h"

#include "Host/Geometry.h"
#include "Quillon/OY_Logger.h"

#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Lumivane {

namespace {

float usableRatio(float ratio)
{
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0f;
}

bool fitsPictureLimit(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width <= HXTextMenuElement::kMaxTextPictureSide &&
           height <= HXTextMenuElement::kMaxTextPictureSide;
}

} // namespace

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
    m_imgText = QImage();
    if (!TextAttributes::canRenderText()) {
        static std::atomic_bool logged{false};
        if (!logged.exchange(true))
            OY_Logger::share().logError(QStringLiteral("Menu text: no font support in this process"));
        return;
    }
    const double rx = usableRatio(xRatio);
    const double ry = usableRatio(yRatio);

    const QFont font = m_attributes.font();
    const QFontMetricsF metrics = m_attributes.fontMetrics();
    const QStringList lines = m_title.split(QLatin1Char('\n'));
    double sw = 0;
    for (const QString& line : lines)
        sw = std::max(sw, metrics.horizontalAdvance(line));
    const double lineHeight = metrics.lineSpacing();
    const double sh = lineHeight * double(lines.size());

    const QRectF frameRect = frame();
    const bool hasFrame = frameRect.width() > 0 && frameRect.height() > 0;
    const double bw = hasFrame ? frameRect.width() / rx : sw;
    const double bh = hasFrame ? frameRect.height() / ry : sh;
    const double textW = bw * rx;
    const double textH = bh * ry;
    if (!fitsPictureLimit(bw, bh) || !fitsPictureLimit(textW, textH)) {
        OY_Logger::share().logError(QStringLiteral("Menu text: picture too large for \"%@\""), m_title);
        return;
    }
    const int layoutWidth = int(std::ceil(bw));
    const int layoutHeight = int(std::ceil(bh));
    const int textWidth = int(std::ceil(textW));
    const int textHeight = int(std::ceil(textH));
    if (layoutWidth <= 0 || layoutHeight <= 0 || textWidth <= 0 || textHeight <= 0)
        return;

    // The line box's bottom edge, in the picture's bottom-up coordinates: 0
    // without a frame; with one, the line centred vertically on the glyphs'
    // ascender-to-descender height (e is the line's extra leading).
    double bottom = 0;
    if (hasFrame) {
        const double e = sh - (metrics.ascent() + std::abs(metrics.descent()));
        bottom = bh * 0.5 - sh * 0.5 + e * 0.5;
    }
    QImage layout = TextAttributes::textPaintDevice(layoutWidth, layoutHeight);
    if (layout.isNull())
        return;
    {
        QPainter painter(&layout);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(m_attributes.foregroundColor());
        // The picture is layoutHeight tall; measure from its top edge.
        const double top = double(layoutHeight) - (bottom + sh);
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QPointF(0, top + lineHeight * double(i) + metrics.ascent()), lines.at(i));
    }

    QImage text = TextAttributes::textPaintDevice(textWidth, textHeight);
    if (text.isNull())
        return;
    {
        QPainter painter(&text);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, textWidth, textHeight), layout);
    }
    m_imgText = text;
}

void HXTextMenuElement::drawInBackgroundImage(QImage* frame, float fraction)
{
    if (!frame || frame->isNull() || m_imgText.isNull())
        return;
    const double strength = std::isfinite(fraction) ? std::clamp(double(fraction), 0.0, 1.0) : 0.0;
    const QRectF frameRect = this->frame();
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
    if (!image.save(&file, "PNG") || !file.commit())
        return Host::makeError(QStringLiteral("Lumivane"), 2,
                               QStringLiteral("Cannot write %1: %2").arg(pngPath, file.errorString()));
    return {};
}

} // namespace Lumivane
