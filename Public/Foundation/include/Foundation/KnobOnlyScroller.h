#pragma once

// A scroller that fills itself with its background colour and shows only the
// system knob: no slot, no arrows (they still take their place and react).
// GUI thread only.

#include "Foundation/SkinnedScroller.h"

#include <QColor>

class KnobOnlyScroller : public SkinnedScroller
{
    Q_OBJECT
public:
    explicit KnobOnlyScroller(QWidget* parent = nullptr);
    ~KnobOnlyScroller() override;

    // Invalid (the default) for no fill.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);

    void drawRect(QPainter& painter) override;

private:
    QColor m_backgroundColor;
};
