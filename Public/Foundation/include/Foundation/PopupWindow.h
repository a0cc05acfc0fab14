#pragma once

// A borderless, shadowed, transparent window that behaves like a menu: once
// opened with beginFakeMenu it closes on a click outside it, on Escape, or
// when the application loses the keyboard. It is a Qt::Popup, so it grabs
// the pointer while open. The click that closes it is swallowed, never
// delivered to the window under it; scroll-wheel events are dropped wherever
// they happen while it is open. Clicks inside reach its controls. Children
// are the content; the window draws nothing itself. GUI thread only.

#include <QRect>
#include <QWidget>

class PopupWindow : public QWidget
{
    Q_OBJECT

public:
    // The window at contentRect (screen coordinates, as Qt gives them).
    explicit PopupWindow(const QRect& contentRect = QRect(), QWidget* parent = nullptr);
    ~PopupWindow() override;

    bool canBecomeKeyWindow() const { return true; }

    // Installs the monitor, shows the window in front and gives it the keyboard.
    void beginFakeMenu();
    // Removes the monitor (when there is one) and closes the window.
    void endFakeMenu();
    // Whether the monitor is installed (between beginFakeMenu and endFakeMenu).
    bool isFakeMenuOpen() const { return m_localMonitor; }

signals:
    // After endFakeMenu closed the window, whatever closed it.
    void fakeMenuEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Removes the monitor and tells fakeMenuEnded, once per opening.
    void finish();
    bool isInside(const QPointF& globalPoint) const;

    bool m_localMonitor = false; // the application-wide event filter is installed
};
