/*
 * Measures and paints styled text through a QTextLayout. Both entry points turn the text's runs
 * into format ranges and share one line-stacking loop, so measured and drawn text break alike when
 * wrapping is off.
 */
#include "TitleText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace TitleText {

namespace {

QList<QTextLayout::FormatRange> formatsOf(const NSAttributedString& text, const QFont& font, const QColor& color)
{
    QList<QTextLayout::FormatRange> formats;
    for (const NSAttributedString::Run& run : text.runs()) {
        QTextCharFormat format;
        format.setFont(run.attributes.font.value_or(font));
        format.setForeground(run.attributes.foregroundColor.value_or(color));
        format.setFontUnderline(run.attributes.underline);
        formats.append({run.start, run.length, format});
    }
    return formats;
}

// Lays out the text; a width below zero gives one unbounded line.
double layOut(QTextLayout& layout, double width)
{
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width >= 0 ? width : 1e6);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

QFont defaultFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QSizeF size(const NSAttributedString& text, const QFont& font)
{
    if (text.isEmpty())
        return {};
    QTextLayout layout(text.string(), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formatsOf(text, font, Qt::black));
    const double height = layOut(layout, -1);
    double width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return {width, height};
}

void draw(QPainter& painter, const NSAttributedString& text, const QRectF& rect, const QFont& font,
          const QColor& color, bool wrap)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(text.string(), font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(wrap ? text.runs().constFirst().attributes.alignment.value_or(Qt::AlignHCenter)
                              : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setFormats(formatsOf(text, font, color));
    layOut(layout, wrap ? rect.width() : -1);
    painter.save();
    if (wrap)
        painter.setClipRect(rect, Qt::IntersectClip);
    layout.draw(&painter, rect.topLeft());
    painter.restore();
}

} // namespace TitleText
