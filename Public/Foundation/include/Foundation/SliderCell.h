#pragma once

// The painters that replace a slider's drawing, and the slider that uses one.
// Geometry is in the slider's own coordinates: sliders are flipped views, so
// y grows downwards from the top as in Qt. GUI thread only.

#include <QList>
#include <QRectF>
#include <QSlider>

#include <memory>

class QPainter;

// What a cell knows of its slider when it lays out or draws.
struct SliderCellFrame
{
    QRectF bounds;             // the slider's bounds, origin at 0, 0
    bool vertical = false;     // the minimum is at the bottom
    bool enabled = true;
    int numberOfTickMarks = 0; // drawn below (horizontal) or right of (vertical) the track
    double value = 0;
    double minValue = 0;
    double maxValue = 1;
};

class SliderCell
{
public:
    virtual ~SliderCell() = default;

    // Where the value sits along the range: 0 at the minimum, 1 at the
    // maximum; 0 for an empty range.
    static double fraction(const SliderCellFrame& frame);
    // The whole track, before a cell adjusts it.
    static QRectF systemTrackRect(const SliderCellFrame& frame);
    // The cell's knob thickness along the slider, and the knob at the value.
    virtual QSizeF knobSize(const SliderCellFrame& frame) const;
    QRectF systemKnobRect(const SliderCellFrame& frame) const;
    // rectOfTickMarkAtIndex: a 1-point mark under the knob's centre at the
    // tick's value; the zero rectangle for an index out of range.
    QRectF rectOfTickMarkAtIndex(const SliderCellFrame& frame, int index) const;

    virtual QRectF knobRect(const SliderCellFrame& frame) const { return systemKnobRect(frame); }
    virtual void drawBarInside(QPainter& painter, const SliderCellFrame& frame) const = 0;
    virtual void drawKnob(QPainter& painter, const SliderCellFrame& frame, const QRectF& knob) const = 0;
    // The bar, then the knob at knobRect.
    void draw(QPainter& painter, const SliderCellFrame& frame) const;

    // Mouse tracking: from the press to the release.
    virtual void startTracking() {}
    virtual void stopTracking() {}
};

// A QSlider drawn by a cell. A press jumps the knob to the pointer and a drag
// moves it, by the cell's own geometry; keys work as on any QSlider.
class CellSlider : public QSlider
{
    Q_OBJECT
public:
    explicit CellSlider(std::unique_ptr<SliderCell> cell, Qt::Orientation orientation = Qt::Horizontal,
                        QWidget* parent = nullptr);
    ~CellSlider() override;

    SliderCell& cell() const { return *m_cell; }
    // The slider's state as its cell sees it.
    SliderCellFrame cellFrame() const;
    // The value under a point of the slider, within the range.
    int valueAtPoint(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<SliderCell> m_cell;
    bool m_tracking = false;
};
