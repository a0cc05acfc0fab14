#pragma once

// A box drawn as a panel: fill colour, rounded corners with edges squared
// again (the bits of BackgroundView; only 15 squares nothing here) and a line
// along the top. y-up geometry, flipped when drawing. Setting a property does
// not redraw. GUI thread only.

#include <QColor>
#include <QFrame>

#include <cstdint>

class CustomBox : public QFrame
{
    Q_OBJECT
public:
    explicit CustomBox(QWidget* parent = nullptr);

    // Invalid colours stand for none; an empty fill draws opaque white.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QColor topLineColor() const { return m_topLineColor; }
    void setTopLineColor(const QColor& color) { m_topLineColor = color; }
    uint64_t boundsToMask() const { return m_boundsToMask; }
    void setBoundsToMask(uint64_t mask) { m_boundsToMask = mask; }
    // 0 or less becomes 4 at the next drawing of a rounded mask.
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

    QColor m_backgroundColor;
    QColor m_topLineColor;
    uint64_t m_boundsToMask = 0;
    double m_cornerRadius = 0;
};

// A plain dark box.
class GradientBackgroundBox : public CustomBox
{
    Q_OBJECT
public:
    using CustomBox::CustomBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
