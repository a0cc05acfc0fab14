#include "Foundation/MouseActionTextField.h"

#include <QMouseEvent>

MouseActionTextField::MouseActionTextField(QWidget* parent) : QLineEdit(parent)
{
    // Taking the focus is part of the mouse-down handling the field gives up.
    setFocusPolicy(Qt::TabFocus);
}

void MouseActionTextField::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_delegate)
        m_delegate->mouseDownAction(this);
}

// The second press of a double click has been reported already; the double
// click event that follows it is not a mouse-down of its own.
void MouseActionTextField::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// Without the press the line edit must not drag a selection or paste on release.
void MouseActionTextField::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void MouseActionTextField::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
