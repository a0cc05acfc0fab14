#pragma once

// Property animations for windows and views (the guide's fade-out). Qt only,
// so the start library has them without the picture code of
// FashionAnimation, which forwards its own window animations here. Animations
// run on the event loop's timers; nothing here waits. GUI thread.

#include <QByteArray>

class QObject;
class QPropertyAnimation;
class QWidget;

class WindowFade
{
public:
    // A stopped animation of the window's property key over seconds, owned by
    // the window; "alphaValue" names the window opacity. Start it to change
    // the property; its finished() signal is the end. Null for no window.
    static QPropertyAnimation* createAnimationForWindow(QWidget* window, double seconds, const QByteArray& key);
    // The same for any object; finished() is also connected to the delegate's
    // animationDidStop() slot when it has one.
    static QPropertyAnimation* createAnimationForView(QObject* view, double seconds, const QByteArray& key,
                                                      QObject* delegate);
};
