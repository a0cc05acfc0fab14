/*
 * Turns a text into a picture in two passes: the lines are painted at font size into a layout box,
 * and that box is stretched by the ratios into the final picture. With a frame, the box is the
 * frame divided by the ratios, so the result has the frame's size, rounded up to whole pixels;
 * without one, the box is the text's own extent. drawMenuText() uses this to paint into a target
 * rectangle at the device's resolution.
 */
#include "Lumivane/MenuTextPicture.h"

#include "Quillon/OY_Logger.h"

#include <QPaintDevice>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace Lumivane {

namespace {

double usableMenuTextRatio(double ratio)
{
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

bool menuTextFitsPictureLimit(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width <= kMaxMenuTextPictureSide &&
           height <= kMaxMenuTextPictureSide;
}

} // namespace

QImage menuTextPicture(const QString& text, const TextAttributes& attributes, const QSizeF& frameSize,
                       double xRatio, double yRatio)
{
    if (!TextAttributes::canRenderText())
        return {};
    const double rx = usableMenuTextRatio(xRatio);
    const double ry = usableMenuTextRatio(yRatio);

    const QFont font = attributes.font();
    const QFontMetricsF metrics = attributes.fontMetrics();
    const QStringList lines = text.split(QLatin1Char('\n'));
    double sw = 0;
    for (const QString& line : lines)
        sw = std::max(sw, metrics.horizontalAdvance(line));
    const double lineHeight = metrics.lineSpacing();
    const double sh = lineHeight * double(lines.size());

    const bool hasFrame = frameSize.width() > 0 && frameSize.height() > 0;
    // A frame 200 wide with ratio 2 is laid out in a box 100 wide and stretched back to 200, which
    // doubles the glyph width.
    const double bw = hasFrame ? frameSize.width() / rx : sw;
    const double bh = hasFrame ? frameSize.height() / ry : sh;
    const double textW = bw * rx;
    const double textH = bh * ry;
    // Tested before the casts below, since NaN or a huge value does not fit an int. The box needs
    // its own test: a frame 200 wide at ratio 0.01 makes it 20000 wide.
    if (!menuTextFitsPictureLimit(bw, bh) || !menuTextFitsPictureLimit(textW, textH)) {
        OY_Logger::share().logError(QStringLiteral("Menu text: picture too large for \"%@\""), text);
        return {};
    }
    const int layoutWidth = int(std::ceil(bw));
    const int layoutHeight = int(std::ceil(bh));
    const int textWidth = int(std::ceil(textW));
    const int textHeight = int(std::ceil(textH));
    if (layoutWidth <= 0 || layoutHeight <= 0 || textWidth <= 0 || textHeight <= 0)
        return {};

    // The line box's bottom edge, in the picture's bottom-up coordinates: 0
    // without a frame; with one, the line centred vertically on the glyphs'
    // ascender-to-descender height (e is the line's extra leading).
    double bottom = 0;
    if (hasFrame) {
        // One line with sh = 24, ascent 16 and descent 4 in a box of bh = 60 has e = 4, bottom =
        // 30 - 12 + 2 = 20, top = 60 - 44 = 16 and its baseline 32 rows down.
        const double e = sh - (metrics.ascent() + std::abs(metrics.descent()));
        bottom = bh * 0.5 - sh * 0.5 + e * 0.5;
    }
    QImage layout = TextAttributes::textPaintDevice(layoutWidth, layoutHeight);
    if (layout.isNull())
        return {};
    {
        // The braces end this painter before layout is read as a source.
        QPainter painter(&layout);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(attributes.foregroundColor());
        // The picture is layoutHeight tall; measure from its top edge.
        const double top = double(layoutHeight) - (bottom + sh);
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QPointF(0, top + lineHeight * double(i) + metrics.ascent()), lines.at(i));
    }

    QImage picture = TextAttributes::textPaintDevice(textWidth, textHeight);
    if (picture.isNull())
        return {};
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, textWidth, textHeight), layout);
    }
    return picture;
}

void drawMenuText(QPainter& painter, const QRectF& target, const QString& text,
                  const TextAttributes& attributes, double xRatio, double yRatio)
{
    if (text.isEmpty() || !(target.width() > 0) || !(target.height() > 0))
        return;
    const double dpr = painter.device() ? std::max(1.0, painter.device()->devicePixelRatioF()) : 1.0;
    // Multiplying both size and ratio by dpr leaves the layout box unchanged: 100 wide at dpr 2
    // asks for 200 at ratio 2, so bw stays 100. An unusable ratio is made 1 first, because 0 * 2
    // would fall back to 1 later and lose dpr.
    QImage picture = menuTextPicture(text, attributes, target.size() * dpr, usableMenuTextRatio(xRatio) * dpr,
                                     usableMenuTextRatio(yRatio) * dpr);
    if (picture.isNull())
        return;
    const double w = std::min(double(picture.width()), target.width() * dpr);
    const double h = std::min(double(picture.height()), target.height() * dpr);
    const QRectF source(0, picture.height() - h, w, h);
    const QRectF drawn(target.x(), target.bottom() - h / dpr, w / dpr, h / dpr);
    painter.drawImage(drawn, picture, source);
}

} // namespace Lumivane
