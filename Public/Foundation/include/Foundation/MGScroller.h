#pragma once

// A 12-point scroller with a flat blue rounded knob, on an optional flat track
// colour (without one the system draws the slot and arrows). GUI thread only.

#include "Foundation/SkinnedScroller.h"

#include <QColor>
#include <QPointer>

#include <optional>

class QWindow;

class MGScroller : public SkinnedScroller
{
    Q_OBJECT
public:
    enum ControlSize { RegularControlSize, SmallControlSize, MiniControlSize };

    explicit MGScroller(QWidget* parent = nullptr);
    ~MGScroller() override;

    // 12 for every control size.
    static int scrollerWidth() { return 12; }
    static int scrollerWidthForControlSize(ControlSize) { return 12; }
    int scrollerExtent() const override { return scrollerWidth(); }

    // The track colour; invalid (the default) for none.
    QColor currentColor() const { return m_currentColor; }
    void setCurrentColor(const QColor& color);

    void drawRect(QPainter& painter) override;
    void drawKnob(QPainter& painter);
    // The knob's rounded rectangle inside the system knob rectangle.
    QRectF knobFillRect() const;

    // trackKnob: a press on the knob starts tracking it until the release.
    void trackKnob(QMouseEvent* event);
    // Ends a knob drag in progress here in the application, as if the button
    // were released where the pointer is; nothing when no knob tracking was
    // ever recorded or none is in progress.
    void dropTrackable();
    bool isTrackingKnob() const { return m_isTrackingKnob; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What trackKnob recorded of its starting press.
    struct TrackingContext
    {
        QPointer<QWindow> window;
        quint64 timestamp = 0;
    };

    QColor m_currentColor;
    std::optional<TrackingContext> m_trackingContext;
    bool m_isTrackingKnob = false;
};
