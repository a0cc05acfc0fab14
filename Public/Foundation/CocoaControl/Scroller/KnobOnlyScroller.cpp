/*
 * Draws just the system-style knob of a scroll bar, over a background that is filled only when a
 * valid colour is set.
 */
#include "Foundation/KnobOnlyScroller.h"

#include <QPainter>

KnobOnlyScroller::KnobOnlyScroller(QWidget* parent) : SkinnedScroller(parent)
{}

KnobOnlyScroller::~KnobOnlyScroller() = default;

void KnobOnlyScroller::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void KnobOnlyScroller::drawRect(QPainter& painter)
{
    if (m_backgroundColor.isValid())
        painter.fillRect(rect(), m_backgroundColor);
    drawSystemParts(painter, QStyle::SC_ScrollBarSlider);
}
