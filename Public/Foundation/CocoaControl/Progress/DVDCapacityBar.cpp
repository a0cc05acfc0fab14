/*
 * Draws a disc's fill level as a bar with a text such as "1.00GB/4.00GB". m_value is the used size
 * and m_overValue the capacity, both in bytes. While the used size fits, one part grows with it;
 * beyond that the bar stands for the used size and a second colour marks the excess. Both parts
 * are worked out in y-up points inside a one-point border.
 */
#include "Foundation/DVDCapacityBar.h"

#include "TitleText.h"

#include "Foundation/CellDrawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

QFont capacityLabelFont()
{
    QFont font = TitleText::defaultFont();
    font.setPixelSize(10);
    return font;
}

float gigabytes(float bytes)
{
    // Counts in steps of 1024, so 4.7 billion bytes read as 4.38GB.
    return bytes / 1024.0f / 1024.0f / 1024.0f;
}

} // namespace

DVDCapacityBar::DVDCapacityBar(QWidget* parent)
    : QWidget(parent), m_capacityColor(175, 82, 222), m_overColor(255, 59, 48)
{}

void DVDCapacityBar::setValue(float bytes)
{
    m_value = bytes;
    update();
}

void DVDCapacityBar::setOverValue(float bytes)
{
    m_overValue = bytes;
    update();
}

QRectF DVDCapacityBar::capacityRect() const
{
    const float wi = float(width()) - 2;
    const float hi = float(height()) - 2;
    const float used = m_value;
    const float capacity = m_overValue;
    // In a view 202 wide, 200 are usable: 4 used of 8 fills 100.
    if (capacity > used)
        return {1, 1, wi * used / capacity, hi};
    // Both 0 (or a size that is no number) has no share to show.
    const float x = capacity * wi / used;
    if (!std::isfinite(x))
        return {};
    // With 10 used of 8, the capacity takes 160 of the 200 points and overRect the remaining 40,
    // from x 161.
    return {1, 1, x, hi};
}

QRectF DVDCapacityBar::overRect() const
{
    if (m_overValue > m_value)
        return {};
    const QRectF capacity = capacityRect();
    // Tests for no width and no height together: a capacity of 0 has no width but keeps its
    // height, so the excess then fills the whole bar.
    if (capacity.isNull())
        return {};
    const float wi = float(width()) - 2;
    const float x = float(capacity.width());
    return {x + 1, 1, wi - x, float(height()) - 2.0f};
}

QString DVDCapacityBar::labelText() const
{
    return QString::asprintf("%.2fGB/%.2fGB", double(gigabytes(m_value)), double(gigabytes(m_overValue)));
}

void DVDCapacityBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CellView view{false, double(height())};
    painter.fillRect(rect(), QColor(42, 38, 39));
    const QRectF capacity = capacityRect();
    if (capacity.width() > 0)
        painter.fillRect(view.toPainter(capacity), m_capacityColor);
    const QRectF over = overRect();
    if (over.width() > 0)
        painter.fillRect(view.toPainter(over), m_overColor);

    const QFont font = capacityLabelFont();
    const QFontMetricsF metrics(font);
    const QString text = labelText();
    const double textWidth = metrics.horizontalAdvance(text);
    // Ends 6 points from the right edge; y 0 is the bottom of the view here.
    const QRectF label(width() - 1 - 5 - textWidth, 0, textWidth, metrics.height());
    painter.setFont(font);
    painter.setPen(QColor(177, 177, 177));
    painter.drawText(view.toPainter(label), Qt::AlignLeft | Qt::AlignBottom, text);
}
