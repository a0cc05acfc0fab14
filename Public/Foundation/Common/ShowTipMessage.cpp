/*
 * Shows one shared tip balloon for the process, holding either text or a caller's widget. A show
 * call first runs getTipWindow, which creates or hides the window, then sets the content, then
 * calls placeBelow to position and show it. That order matters because showText and placeBelow use
 * m_tipWindow without creating it. Points arrive in window coordinates with y growing upwards and
 * are flipped before they are mapped to the screen.
 */
#include "Foundation/ShowTipMessage.h"

#include "ShowTipMessageWindow.h"

#include "Foundation/ThemeManager.h"

#include "Host/Geometry.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

// The constructor builds a QLabel, so the QApplication must exist before the first call.
ShowTipMessage& ShowTipMessage::share()
{
    static ShowTipMessage* tip = new ShowTipMessage; // lives for the process
    return *tip;
}

ShowTipMessage::ShowTipMessage() : m_tipTextField(new QLabel)
{
    m_tipTextField->setObjectName(QStringLiteral("tipTextField"));
    m_tipTextField->setGeometry(0, 0, 50, 20);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    m_tipTextField->setFont(font);
    m_tipTextField->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_tipTextField->setWordWrap(true);
    m_tipTextField->setTextFormat(Qt::PlainText);
    m_tipTextField->setFrameShape(QFrame::NoFrame);
    m_tipTextField->setAutoFillBackground(true);
    QPalette palette = m_tipTextField->palette();
    // The label is disabled below and so paints with the Disabled group; if that group were left
    // out, the text would take its greyed colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::WindowText, Qt::black);
    }
    m_tipTextField->setPalette(palette);
    m_tipTextField->setEnabled(false);
}

QWidget* ShowTipMessage::getTipWindow()
{
    if (!m_tipWindow) {
        m_tipWindow = new ShowTipMessageWindow;
        m_tipWindow->setView(m_tipTextField);
    }
    // Stays hidden while content and size change; placeBelow shows it again.
    m_tipWindow->hide();
    return m_tipWindow;
}

void ShowTipMessage::closeTipWindow()
{
    if (m_tipWindow)
        m_tipWindow->hide();
}

// Text wraps at the width of measureBounds, while the height given there does not limit the
// result. A measured 80.3 by 14.1 becomes a field of 92.3 by 20.1, rounded up to 93 by 21 so that
// no text is cut.
void ShowTipMessage::showText(const QString& text, const QSizeF& measureBounds)
{
    m_tipTextField->setText(text);
    const QFontMetricsF metrics(m_tipTextField->font());
    const QRectF bounds(QPointF(), measureBounds);
    const QSizeF measured = metrics.boundingRect(bounds, Qt::TextWordWrap, text).size();
    m_tipTextField->setAlignment(Qt::AlignVCenter | Qt::AlignHCenter);
    QPalette palette = m_tipTextField->palette();
    const QColor colour = ThemeManager::share().defaultTheme()->textFieldColor();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    m_tipTextField->setPalette(palette);
    const QSizeF field = ShowTipMessageGeometry::fieldSizeForTextSize(measured);
    m_tipTextField->resize(int(std::ceil(field.width())), int(std::ceil(field.height())));
    // If the label is already the view, this only makes the window take in its new size; after
    // showTipWithView it also puts the label back.
    m_tipWindow->setView(m_tipTextField);
}

void ShowTipMessage::placeBelow(const QPointF& windowPoint, QWidget* window)
{
    if (!window)
        return;
    const QPointF local = Host::flipPoint(windowPoint, window->height());
    m_tipWindow->placeBelow(window->mapToGlobal(local).toPoint());
    m_tipWindow->show();
}

void ShowTipMessage::showTipWithString(const QString& text, const QPointF& point, QWidget* window)
{
    getTipWindow();
    m_tipWindow->setBorderWidth(8);
    m_tipWindow->setCornerRadius(8);
    showText(text, QSizeF(1000, 20));
    placeBelow(point, window);
}

namespace {

// The middle of the control's top edge, in its window with y growing upwards.
QPointF topMiddleInWindow(QWidget* control)
{
    QWidget* window = control->window();
    const QPointF inWindow = control->mapTo(window, QPointF(control->width() / 2.0, 0));
    return Host::flipPoint(inWindow, window->height());
}

} // namespace

void ShowTipMessage::showTipWithString(const QString& text, QWidget* control)
{
    if (!control)
        return;
    getTipWindow();
    showText(text, QSizeF(50, 20));
    placeBelow(topMiddleInWindow(control), control->window());
}

// The view's current size decides the window's size, so set it before the call. The view becomes a
// child of the tip window and is left hidden and without a parent once another view replaces it.
void ShowTipMessage::showTipWithView(QWidget* view, QWidget* control)
{
    if (!control || !view)
        return;
    getTipWindow();
    m_tipWindow->setView(view);
    placeBelow(topMiddleInWindow(control), control->window());
}
