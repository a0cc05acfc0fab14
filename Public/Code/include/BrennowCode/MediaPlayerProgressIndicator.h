#pragma once

// The players' progress bar: a sliced slider whose value is a time in
// seconds. A press tells the delegate that a drag starts, the knob follows
// the pointer while the slider sends its action (with the event type: 1 the
// press, 6 a drag, 10 a key) and the release tells the delegate that the
// drag ended. Range and value belong to the player that shows it.
//
// Main thread only.

#include "Foundation/SliderCell.h"

class QKeyEvent;
class QMouseEvent;

// The bar's painter: a 3-point track with the played part in coral and the
// knob slice "Player_Knob".
class MediaPlayerProgressIndicatorCell : public SliderCell
{
public:
    static constexpr double kKnobWidth = 12;
    static constexpr double kMinimumBarHeight = 21;

    QSizeF knobSize(const SliderCellFrame& frame) const override;
    // knobRectFlipped: at (value - min) x (track width - 12) / (max - min).
    QRectF knobRect(const SliderCellFrame& frame) const override;
    // The bar, raised to 21 points when lower, and its 3-point track.
    static QRectF barRect(const SliderCellFrame& frame);
    static QRectF trackRect(const SliderCellFrame& frame);
    // drawSliceNamed:centerInRect: where a slice of the size goes.
    static QRectF sliceRectCenteredIn(const QSizeF& slice, const QRectF& rect);

    void drawBarInside(QPainter& painter, const SliderCellFrame& frame) const override;
    void drawKnob(QPainter& painter, const SliderCellFrame& frame, const QRectF& knob) const override;
};

// The volume sliders' painter: a stretched track slice and a 15-point knob.
class MediaPlayerVolumeSliderCell : public SliderCell
{
public:
    QSizeF knobSize(const SliderCellFrame& frame) const override;
    // knobRectFlipped: at (value - min) x (track width - 3) / (max - min) - 6.
    QRectF knobRect(const SliderCellFrame& frame) const override;

    void drawBarInside(QPainter& painter, const SliderCellFrame& frame) const override;
    void drawKnob(QPainter& painter, const SliderCellFrame& frame, const QRectF& knob) const override;
    void startTracking() override { m_highlighted = true; }
    void stopTracking() override { m_highlighted = false; }

private:
    bool m_highlighted = false;
};

// Both calls optional; main thread.
class MediaPlayerProgressIndicatorDelegate
{
public:
    virtual ~MediaPlayerProgressIndicatorDelegate() = default;
    virtual void progressIndicatorWillStartToDrag() {}
    virtual void progressIndicatorDidEndToDrag() {}
};

class MediaPlayerProgressIndicator : public CellSlider
{
    Q_OBJECT

public:
    // The event types the action carries.
    enum EventType { EventPress = 1, EventDrag = 6, EventKey = 10 };

    explicit MediaPlayerProgressIndicator(QWidget* parent = nullptr);
    // With another cell (a volume slider).
    MediaPlayerProgressIndicator(std::unique_ptr<SliderCell> cell, QWidget* parent = nullptr);

    // Not owned; the owner clears it before it goes.
    void setDelegate(MediaPlayerProgressIndicatorDelegate* delegate) { m_delegate = delegate; }
    MediaPlayerProgressIndicatorDelegate* delegate() const { return m_delegate; }

    // Seconds, kept to the millisecond.
    void setMinValue(double seconds);
    double minValue() const;
    void setMaxValue(double seconds);
    double maxValue() const;
    void setDoubleValue(double seconds);
    double doubleValue() const;

signals:
    // The user moved the knob; doubleValue() is where to.
    void action(int eventType);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    MediaPlayerProgressIndicatorDelegate* m_delegate = nullptr;
    bool m_dragging = false;
};
