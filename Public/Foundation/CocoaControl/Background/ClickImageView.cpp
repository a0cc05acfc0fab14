/*
 * A label that works as a link: a mouse release or an activating key calls openLink, which opens
 * the stored address.
 */
#include "Foundation/ClickImageView.h"

#include "Foundation/CommonFunUI.h"

#include "ControlSupport.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>

ClickImageView::ClickImageView(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the label, so the keys work, while a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

void ClickImageView::setUrl(const QString& url)
{
    m_url = url;
    setAccessibleName(url);
}

// Any release delivered here opens the address, wherever the press began.
void ClickImageView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    openLink();
}

void ClickImageView::keyPressEvent(QKeyEvent* event)
{
    if (ControlSupport::isPressKey(*event)) {
        openLink();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickImageView::openLink()
{
    // Logged before the check, so a click with no address still leaves a trace.
    qInfo().noquote() << QStringLiteral("mouseUp:%1").arg(m_url);
    if (m_url.isEmpty())
        return;
    CommonFunUI::openURL(m_url);
    qInfo().noquote() << QStringLiteral("mouse click to open url: %1").arg(m_url);
}
