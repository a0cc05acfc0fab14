#pragma once

// The notice that content taken from commercial DVDs is for personal use
// only, with a "Don't show again" box (unticked at first). The notice does
// not keep the box's state: the caller reads chkbDontShow() after runModal()
// and decides. The window stays built for a later run. Main thread only.

#include <QObject>

#include <memory>

class MGCheckButton;
class MGHoverButton;
class QDialog;
class QLabel;
class QWidget;

class ComDVDWarningWndCtrl : public QObject
{
public:
    explicit ComDVDWarningWndCtrl(QObject* parent = nullptr);
    ~ComDVDWarningWndCtrl() override;

    QDialog* window() const { return m_window.get(); }

    // Shows the notice modally, centred on parent's frame when there is one;
    // returns 1 when the user confirmed or closed it.
    int runModal(QWidget* parent);
    // Ends the modal run with 1 and orders the window out.
    void pressOK();
    // Whether the window may close now: after pressOK().
    bool windowShouldClose() const { return m_hasPressedOK; }

    QLabel* lblMsg() const { return m_lblMsg; }
    void setLblMsg(QLabel* label) { m_lblMsg = label; }
    MGHoverButton* btnOK() const { return m_btnOK; }
    void setBtnOK(MGHoverButton* button) { m_btnOK = button; }
    MGCheckButton* chkbDontShow() const { return m_chkbDontShow; }
    void setChkbDontShow(MGCheckButton* button) { m_chkbDontShow = button; }

private:
    void windowDidLoad();

    std::unique_ptr<QDialog> m_window;
    QLabel* m_lblMsg = nullptr;
    MGHoverButton* m_btnOK = nullptr;
    MGCheckButton* m_chkbDontShow = nullptr;
    bool m_hasPressedOK = false;
};
