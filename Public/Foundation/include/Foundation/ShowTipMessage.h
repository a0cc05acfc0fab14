#pragma once

// The one tip balloon of the process: a short text, or any widget, in a small
// borderless window whose arrow points up at a spot of another window. The
// balloon is a tool-tip window shown without activation, so the window the
// user types in keeps the keyboard. GUI thread only.

#include <QPointF>
#include <QSizeF>
#include <QString>

class QLabel;
class QWidget;
class ShowTipMessageWindow;

class ShowTipMessage
{
public:
    // Made on first use; lives for the process.
    static ShowTipMessage& share();

    // Shows text below point, given in window's coordinates with y growing
    // upwards from its bottom edge. From the first such show on, the balloon
    // keeps a border and corner radius of 8.
    void showTipWithString(const QString& text, const QPointF& point, QWidget* window);
    // Shows text below the middle of the control's top edge.
    void showTipWithString(const QString& text, QWidget* control);
    // Shows view (the caller keeps owning it) in place of the text, below the
    // middle of the control's top edge.
    void showTipWithView(QWidget* view, QWidget* control);
    // Hides the balloon; nothing when it was never made.
    void closeTipWindow();
    // The balloon window, made on first use, hidden.
    QWidget* getTipWindow();

    // The text field that shows the text.
    QLabel* tipTextField() const { return m_tipTextField; }

    ShowTipMessage(const ShowTipMessage&) = delete;
    ShowTipMessage& operator=(const ShowTipMessage&) = delete;

private:
    ShowTipMessage();
    void showText(const QString& text, const QSizeF& measureBounds);
    void placeBelow(const QPointF& windowPoint, QWidget* window);

    QLabel* m_tipTextField;                      // lives for the process
    ShowTipMessageWindow* m_tipWindow = nullptr; // made on first use; lives for the process
};
