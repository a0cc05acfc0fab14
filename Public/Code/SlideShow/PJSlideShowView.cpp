/*
 * Paints a picture stretched over the widget or, while a transition runs, the output of its
 * filter. setCoreFilter animates a value from 0 to 1; each change asks for a repaint, and
 * paintEvent passes the value to the filter as its time. Once the animation ends, the picture from
 * setImage shows again.
 */
#include "BrennowCode/PJSlideShowView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

PJSlideShowView::PJSlideShowView(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so each path through paintEvent must cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PJSlideShowView::~PJSlideShowView() = default;

void PJSlideShowView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

bool PJSlideShowView::isTransitionRunning() const
{
    return m_animation != nullptr;
}

void PJSlideShowView::setCoreFilter(const std::shared_ptr<SlideTransitionFilter>& filter, float seconds)
{
    delete m_animation;
    m_animation = nullptr;
    m_transitionFilter = filter;
    if (!filter)
        return;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // 1.5 s become 1500 ms; a negative time counts as 0.
    animation->setDuration(std::max(0, int(seconds * 1000)));
    animation->setEasingCurve(QEasingCurve::Linear);
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
        // Deletion is deferred because this runs inside the animation's own signal.
        if (m_animation == animation)
            m_animation = nullptr;
        animation->deleteLater();
        update();
    });
    // Must be set before start(): an animation of zero duration finishes inside that call, and its
    // handler has to find the pointer to clear it.
    m_animation = animation;
    animation->start();
}

void PJSlideShowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    if (m_animation && m_transitionFilter) {
        m_transitionFilter->setTime(m_animation->currentValue().toFloat());
        const QImage output = m_transitionFilter->outputImage();
        painter.fillRect(area, Qt::black);
        painter.drawImage(
            area, output,
            QRect(0, 0, std::max(area.width(), output.width()), std::max(area.height(), output.height())));
        return;
    }
    if (m_image.isNull()) {
        painter.fillRect(area, Qt::black);
        return;
    }
    // Overwrites the old pixels instead of blending with them where the picture is transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}
