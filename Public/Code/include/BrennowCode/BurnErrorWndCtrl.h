#pragma once

// The window shown when burning an authored disc failed: why, a guide
// picture, and "Locate volume", which asks the delegate to mount and show the
// image that was kept so the user can burn it another way. Main thread only.

#include <QObject>
#include <QPointer>

#include <memory>

class MGHoverButton;
class QDialog;
class QLabel;
class QWidget;

class BurnErrorWndCtrl : public QObject
{
    Q_OBJECT

public:
    explicit BurnErrorWndCtrl(QObject* parent = nullptr);
    ~BurnErrorWndCtrl() override;

    QDialog* window() const { return m_window.get(); }
    // Receives locateFileWithCtrl(QObject*) (through a queued-free direct call).
    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    // Centred over parent (the screen without one); returns 0 when closed.
    int runModal(QWidget* parent);
    void locateVolume();

    QLabel* lblMessage() const { return m_lblMessage; }
    MGHoverButton* btnLocate() const { return m_btnLocate; }

private:
    std::unique_ptr<QDialog> m_window;
    QPointer<QObject> m_delegate;
    QLabel* m_imgIcon = nullptr;
    QLabel* m_lblMessage = nullptr;
    MGHoverButton* m_btnLocate = nullptr;
    QLabel* m_imgGuide = nullptr;
};
