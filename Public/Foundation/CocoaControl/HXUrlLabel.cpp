/*
 * Makes a label act as a link: a left press on its text, or Space when it has focus, sends the
 * stored action and then opens m_url if there is one. The active area is m_textFrame, kept in
 * vertically flipped coordinates, so mouse points are flipped before the hit test and the frame is
 * flipped back for painting. Mouse moves are compared with m_isInside, so the enter and exit steps
 * run once per crossing. The three reset methods compute the frame from the text, font and size at
 * the time of the call.
 */
#include "Foundation/HXUrlLabel.h"

#include "ControlSupport.h"
#include "Foundation/CellDrawing.h"
#include "Foundation/CommonFunUI.h"

#include "Host/Geometry.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

HXUrlLabel::HXUrlLabel(QWidget* parent) : QLabel(parent)
{
    ControlSupport::installAccessibility();
    // Markup in the text is shown as typed, not rendered.
    setTextFormat(Qt::PlainText);
    m_enableClick = true;
    resetTrackingArea();
    setNormalForegroundColor(QColor(216, 0, 27));
    m_moveOverForegroundColor.reset();
    // Tab can reach the label, but a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

HXUrlLabel::~HXUrlLabel() = default;

void HXUrlLabel::setNormalForegroundColor(const QColor& color)
{
    m_normalForegroundColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void HXUrlLabel::setEnableClick(bool enable)
{
    m_enableClick = enable;
    updateCursor(m_isInside);
}

void HXUrlLabel::setClickURLAction(QObject* target, const char* member)
{
    m_clickTager = target;
    m_clickSelector = member;
}

void HXUrlLabel::setStringValue(const QString& text)
{
    // Only the text changes here; m_textFrame keeps its value until one of the reset methods runs.
    setText(text.isNull() ? QStringLiteral("") : text);
}

qreal HXUrlLabel::textWidth() const
{
    return QFontMetricsF(font()).horizontalAdvance(text());
}

// The text gets a margin of 10. With bounds 200 wide and text 50 wide the frame is 60 wide, at x 0
// for left alignment and at x 140 for right. Too long a text is held to the bounds, and other
// alignments keep the full bounds. The right-hand x comes from the width alone, so bounds are
// expected to start at 0, as resetAttributedString passes them.
QRectF HXUrlLabel::textFrameFor(const QRectF& bounds, qreal textWidth, Qt::Alignment alignment)
{
    QRectF frame = bounds;
    const qreal width = textWidth + 10;
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal == Qt::AlignLeft) {
        frame.setWidth(std::min(width, bounds.width()));
    } else if (horizontal == Qt::AlignRight) {
        if (width <= bounds.width()) {
            frame.setX(bounds.width() - width);
            frame.setWidth(width);
        }
    }
    return frame;
}

void HXUrlLabel::applyLook(const std::optional<QColor>& color)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    // Without a colour only the underline is applied and the palette stays as it is.
    if (color) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, *color);
        setPalette(palette);
    }
}

void HXUrlLabel::resetAttributedString()
{
    applyLook(m_normalForegroundColor);
    setTextFrame(textFrameFor(QRectF(0, 0, width(), height()), textWidth(), alignment()));
}

void HXUrlLabel::resetAttributedStringEx()
{
    // Keeps the present colour and makes the whole contents rect active instead of the measured
    // text.
    applyLook(std::nullopt);
    setTextFrame(Host::flipRect(QRectF(contentsRect()), height()));
}

void HXUrlLabel::resetMoveOverAttributedString()
{
    applyLook(m_moveOverForegroundColor);
    setTextFrame(QRectF(0, 0, textWidth() + 10, height()));
}

void HXUrlLabel::resetTrackingArea()
{
    m_isTracking = true;
    m_isInside = false;
    // Without this Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

bool HXUrlLabel::isOverText(const QPointF& widgetPoint) const
{
    return Host::pointInRect(Host::flipPoint(widgetPoint, height()), m_textFrame);
}

void HXUrlLabel::updateCursor(bool overText)
{
    if (m_enableClick && overText)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void HXUrlLabel::mouseEntered()
{
    // With no hover colour, which is how the constructor leaves it, entering and leaving change
    // neither palette nor frame.
    if (!m_moveOverForegroundColor)
        return;
    resetMoveOverAttributedString();
}

void HXUrlLabel::mouseExited()
{
    if (!m_moveOverForegroundColor)
        return;
    resetAttributedString();
}

void HXUrlLabel::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = isOverText(event->position());
    updateCursor(inside);
    if (m_isTracking && inside != m_isInside) {
        m_isInside = inside;
        inside ? mouseEntered() : mouseExited();
    }
    QLabel::mouseMoveEvent(event);
}

void HXUrlLabel::leaveEvent(QEvent* event)
{
    // The pointer can leave the widget straight from the text, with no move event outside the text
    // to end the hover.
    if (m_isInside) {
        m_isInside = false;
        mouseExited();
    }
    QLabel::leaveEvent(event);
}

void HXUrlLabel::mousePressEvent(QMouseEvent* event)
{
    // A press beside the text, or with another button, is left to QLabel; a press on the text
    // stops here.
    if (!m_enableClick || event->button() != Qt::LeftButton || !isOverText(event->position())) {
        QLabel::mousePressEvent(event);
        return;
    }
    activate();
}

// The second press of a double click opens nothing (QWidget would pass it on
// to mousePressEvent).
void HXUrlLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
}

// Space on the focused label clicks it; Return stays with the window's
// default button.
void HXUrlLabel::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is skipped so that holding Space activates the link once.
    if (m_enableClick && event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void HXUrlLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (CellDrawing::showsFocusRing(*this)) {
        QPainter painter(this);
        CellDrawing::drawFocusRing(painter, Host::flipRect(m_textFrame, height()));
    }
}

void HXUrlLabel::activate()
{
    // The action goes out before the address is opened, and does so even when m_url is empty.
    ControlSupport::sendAction(m_clickTager, m_clickSelector, this);
    if (!m_url.isEmpty()) {
        qInfo("mouse click to open url: %s", qPrintable(m_url));
        CommonFunUI::openURL(m_url); // web and mail addresses only
    }
}
