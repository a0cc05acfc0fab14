/*
 * Measures attributed text and draws it centred vertically in a rectangle. Both go through a text
 * box that splits the string into paragraphs, lays each out with QTextLayout and stacks the lines
 * downwards until one no longer fits the height. Measuring returns the size those lines used;
 * drawing first measures without a height limit, then paints the lines that fit the rectangle,
 * shifted by half the spare height.
 */
#include "Foundation/NSAttributedString+CenteredDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

namespace NSAttributedStringCenteredDrawing {

namespace {

// QTextLayout keeps positions in 26.6 fixed point: an "unbounded" width must
// stay far below its range.
constexpr qreal kWidestLine = 1e6;
// A box exactly as high as its text (a height measured here, passed on as a
// float) still takes its last line.
constexpr qreal kFitSlack = 0.01;

QFont defaultFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QTextCharFormat charFormat(const TextAttributes& attributes)
{
    QTextCharFormat format;
    format.setFont(attributes.font.value_or(defaultFont()));
    if (attributes.foregroundColor)
        format.setForeground(*attributes.foregroundColor);
    if (attributes.underline)
        format.setFontUnderline(true);
    return format;
}

struct Paragraph
{
    std::unique_ptr<QTextLayout> layout;
    int lineCount = 0; // the lines that fit the box
};

// The text laid out in a box: the lines that fit whole, top to bottom.
class TextBox
{
public:
    TextBox(const NSAttributedString& text, qreal width, qreal height)
    {
        // Callers pass FLT_MAX for "no width limit"; the clamp brings it into the range
        // QTextLayout can hold, and a negative width becomes 0.
        width = std::clamp(width, qreal(0), kWidestLine);
        const QString& string = text.string();
        qreal y = 0;
        qsizetype start = 0;
        while (start < string.size()) {
            qsizetype end = start;
            while (end < string.size() && !isParagraphEnd(string.at(end)))
                ++end;
            if (!addParagraph(text, start, end, width, height, &y))
                return;
            // "\r\n" is one break: stepping over the '\r' here keeps the '\n' from opening an
            // empty paragraph of its own.
            if (end < string.size() && string.at(end) == u'\r' && end + 1 < string.size() &&
                string.at(end + 1) == u'\n')
                ++end;
            start = end + 1; // a text ending in a break gets no empty last paragraph
        }
    }

    QSizeF usedSize() const { return m_used; }

    void draw(QPainter& painter, const QPointF& origin) const
    {
        for (const Paragraph& paragraph : m_paragraphs)
            for (int i = 0; i < paragraph.lineCount; ++i)
                paragraph.layout->lineAt(i).draw(&painter, origin);
    }

private:
    static bool isParagraphEnd(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

    // False once the box is full.
    bool addParagraph(const NSAttributedString& text, qsizetype start, qsizetype end, qreal width,
                      qreal height, qreal* y)
    {
        // The first character decides alignment and truncation for the whole paragraph. In an
        // empty paragraph that character is the break itself, so start is still a valid index.
        const TextAttributes first = text.attributesAt(int(start));
        QString string = text.string().mid(start, end - start);
        QList<QTextLayout::FormatRange> formats;
        // Runs are positioned in the whole text, format ranges in the paragraph. For a paragraph
        // from 5 to 9, a run at 4 of length 6 is cut to 5..9 and stored as start 0, length 4.
        for (const NSAttributedString::Run& run : text.runs()) {
            const int from = std::max<int>(run.start, int(start));
            const int to = std::min<int>(run.start + run.length, int(end));
            if (from < to)
                formats.append({from - int(start), to - from, charFormat(run.attributes)});
        }
        QTextOption option(first.alignment.value_or(Qt::AlignLeft) & Qt::AlignHorizontal_Mask);
        option.setWrapMode(first.truncateTail ? QTextOption::NoWrap
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
        if (first.truncateTail)
            elide(&string, &formats, first.font.value_or(defaultFont()), width);

        // An empty paragraph's line takes the font of its break.
        Paragraph paragraph{std::make_unique<QTextLayout>(string, first.font.value_or(defaultFont())), 0};
        paragraph.layout->setTextOption(option);
        paragraph.layout->setFormats(formats);
        paragraph.layout->beginLayout();
        bool fits = true;
        for (QTextLine line = paragraph.layout->createLine(); line.isValid();
             line = paragraph.layout->createLine()) {
            line.setLineWidth(width);
            line.setLeadingIncluded(true);
            // A line that does not fit whole ends the box. With a height of 40 and lines of 15,
            // the lines ending at 15 and 30 are kept; the third would end at 45, so lineCount
            // stays 2 and the used height 30.
            if (*y + line.height() > height + kFitSlack) {
                fits = false;
                break;
            }
            line.setPosition(QPointF(0, *y));
            *y += line.height();
            m_used.setWidth(std::max(m_used.width(), line.naturalTextWidth()));
            ++paragraph.lineCount;
        }
        // Needed after the early break too: the lines are drawn from this layout later.
        paragraph.layout->endLayout();
        m_used.setHeight(*y);
        m_paragraphs.push_back(std::move(paragraph));
        return fits;
    }

    // One line ending in an ellipsis when too wide; the ellipsis takes the
    // format of the character before it.
    static void elide(QString* string, QList<QTextLayout::FormatRange>* formats, const QFont& font,
                      qreal width)
    {
        const QString elided = QFontMetricsF(font).elidedText(*string, Qt::ElideRight, width);
        if (elided == *string)
            return;
        *string = elided;
        QList<QTextLayout::FormatRange> kept;
        for (QTextLayout::FormatRange range : *formats) {
            // Ranges starting at the ellipsis or beyond are dropped, and the last one left is
            // stretched over it. If 8 characters become 4 plus the ellipsis, ranges {0,4} and
            // {4,4} become the single range {0,5}. The loop may stop at the first such range
            // because the ranges come in text order.
            if (range.start >= elided.size() - 1)
                break;
            range.length = std::min(range.length, int(elided.size()) - range.start);
            kept.append(range);
        }
        if (!kept.isEmpty())
            kept.last().length = int(elided.size()) - kept.last().start;
        *formats = kept;
    }

    std::vector<Paragraph> m_paragraphs;
    QSizeF m_used{0, 0};
};

} // namespace

QSizeF sizeForWidth(const NSAttributedString& text, float width, float height)
{
    if (text.isEmpty())
        return {};
    return TextBox(text, width, height).usedSize();
}

float heightForWidth(const NSAttributedString& text, float width)
{
    return float(sizeForWidth(text, width, FLT_MAX).height());
}

float widthForHeight(const NSAttributedString& text, float height)
{
    // With the width practically unlimited, lines do not wrap at ordinary widths, so the result is
    // the natural width of the widest line that fits the height.
    return float(sizeForWidth(text, FLT_MAX, height).width());
}

void drawCenteredVerticallyInRect(const NSAttributedString& text, QPainter& painter, const QRectF& rect)
{
    if (text.isEmpty())
        return;
    const qreal height = heightForWidth(text, float(rect.width()));
    const TextBox box(text, rect.width(), rect.height());
    painter.save();
    // Black is the colour of text whose attributes set no foreground; save and restore keep the
    // caller's own pen.
    painter.setPen(Qt::black);
    // Line positions count from the box's top, so the origin carries the centring: a rectangle at
    // y 10, 40 high, with text 16 high starts drawing at 10 + 20 - 8 = 22.
    box.draw(painter, QPointF(rect.x(), rect.y() + rect.height() / 2 - height / 2));
    painter.restore();
}

} // namespace NSAttributedStringCenteredDrawing
