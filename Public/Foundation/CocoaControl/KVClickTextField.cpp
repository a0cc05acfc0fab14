/*
 * Turns a plain-text label into a click source: while m_enableClick is set a left press sends the
 * stored action, otherwise events go to QLabel.
 */
#include "Foundation/KVClickTextField.h"

#include "ControlSupport.h"

#include <QMouseEvent>

KVClickTextField::KVClickTextField(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    m_enableClick = true;
}

KVClickTextField::~KVClickTextField() = default;

void KVClickTextField::setStringValue(const QString& text)
{
    setText(text.isNull() ? QStringLiteral("") : text);
}

void KVClickTextField::setClickTarget(QObject* target, const char* member)
{
    m_clickTager = target;
    m_clickSelector = member;
}

void KVClickTextField::mousePressEvent(QMouseEvent* event)
{
    if (!m_enableClick) {
        QLabel::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton)
        ControlSupport::sendAction(m_clickTager, m_clickSelector, this);
}

void KVClickTextField::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's default double-click handler calls mousePressEvent, so passing the event on while
    // enabled would send the action a second time.
    if (!m_enableClick)
        QLabel::mouseDoubleClickEvent(event);
}
