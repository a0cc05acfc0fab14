#pragma once

// The disc capacity bar: the used size against the capacity on a dark
// ground, the part beyond the capacity in a second colour, and a label
// "used GB/capacity GB" at the bottom right. Sizes in bytes. Geometry in the
// bar's y-up points. GUI thread only.

#include <QColor>
#include <QRectF>
#include <QWidget>

class DVDCapacityBar : public QWidget
{
    Q_OBJECT
public:
    explicit DVDCapacityBar(QWidget* parent = nullptr);

    float value() const { return m_value; }
    void setValue(float bytes);
    float overValue() const { return m_overValue; }
    void setOverValue(float bytes);
    // The setters do not redraw.
    QColor getCapacityColor() const { return m_capacityColor; }
    void setCapacityColor(const QColor& color) { m_capacityColor = color; }
    QColor getOverColor() const { return m_overColor; }
    void setOverColor(const QColor& color) { m_overColor = color; }

    // The capacity colour's and the over colour's rectangles (empty when not
    // drawn). Nothing when neither size is above 0 or a size is no number.
    QRectF capacityRect() const;
    QRectF overRect() const;
    // "%.2fGB/%.2fGB" of the used size and the capacity.
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_value = 0;
    float m_overValue = 100;
    QColor m_capacityColor;
    QColor m_overColor;
};
