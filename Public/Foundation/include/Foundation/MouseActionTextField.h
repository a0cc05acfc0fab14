#pragma once

// A text field that hands its mouse-downs to its delegate instead of
// handling them: it never takes focus, selects or moves the caret by the
// mouse. GUI thread.

#include <QLineEdit>

class MouseActionTextField;

class MouseActionTextFieldDelegate
{
public:
    virtual ~MouseActionTextFieldDelegate() = default;
    // Optional; called on every mouse-down of the field (each press of a
    // double click too). The default does nothing.
    virtual void mouseDownAction(MouseActionTextField* field) { (void)field; }
};

class MouseActionTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit MouseActionTextField(QWidget* parent = nullptr);

    // Not owned; clear it before the delegate dies.
    MouseActionTextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(MouseActionTextFieldDelegate* delegate) { m_delegate = delegate; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MouseActionTextFieldDelegate* m_delegate = nullptr;
};
