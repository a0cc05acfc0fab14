/*
 * Builds property animations for a window or any other object, translating one key name to Qt's;
 * the caller sets the values and starts the animation.
 */
#include "BrennowStart/WindowFade.h"

#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>

namespace {

QByteArray windowFadeProperty(const QByteArray& key)
{
    return key == "alphaValue" ? QByteArray("windowOpacity") : key;
}

} // namespace

QPropertyAnimation* WindowFade::createAnimationForWindow(QWidget* window, double seconds, const QByteArray& key)
{
    return createAnimationForView(window, seconds, key, nullptr);
}

QPropertyAnimation* WindowFade::createAnimationForView(QObject* view, double seconds, const QByteArray& key,
                                                      QObject* delegate)
{
    if (!view)
        return nullptr;
    // The view is parent as well as target, so the animation is deleted with it.
    auto* animation = new QPropertyAnimation(view, windowFadeProperty(key), view);
    // Negative durations become 0; 0.25 s gives 250 ms.
    animation->setDuration(std::max(0, int(seconds * 1000)));
    // The delegate is also the connection's context, so its destruction ends the connection.
    if (delegate && delegate->metaObject()->indexOfMethod("animationDidStop()") >= 0)
        QObject::connect(animation, &QAbstractAnimation::finished, delegate,
                         [delegate] { QMetaObject::invokeMethod(delegate, "animationDidStop"); });
    return animation;
}
