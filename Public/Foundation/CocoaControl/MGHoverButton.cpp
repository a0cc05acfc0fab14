/*
 * Presents a push button that is drawn entirely by an owned cell, while QPushButton keeps the
 * text, font, enabled state and click handling. Mouse, key and enter or leave events become over,
 * down and lock flags in the cell, followed by a repaint. Text and enabled state reach the cell
 * through syncCell, which runs before painting and before the title is read. Mouse and Space
 * presses share beginPress and endPress, and hover changes are ignored while a press is under way
 * or the button is locked.
 */
#include "Foundation/MGHoverButton.h"

#include "ControlSupport.h"
#include "TitleText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

MGHoverButton::MGHoverButton(QWidget* parent, Origin origin)
    : MGHoverButton(std::make_unique<MGHoverButtonCell>(), parent, origin)
{
}

// A null cell is replaced by a default one, so m_cell can be used without a check everywhere else.
MGHoverButton::MGHoverButton(std::unique_ptr<MGHoverButtonCell> cell, QWidget* parent, Origin origin)
    : QPushButton(parent)
    , m_cell(cell ? std::move(cell) : std::make_unique<MGHoverButtonCell>())
{
    ControlSupport::installAccessibility();
    if (origin == Origin::Code) {
        m_cell->setDrawMode(1);
    } else {
        m_cell->setButtonType(0);
        m_cell->setLockButtonState(false);
    }
    QPushButton::setFont(m_cell->font());
    // Keeps Return in a dialog from pressing this button just because it has focus.
    setAutoDefault(false);
}

MGHoverButton::~MGHoverButton() = default;

// Each generated setter stores the value in the cell first and then queues a repaint, since the
// cell has no widget of its own to update.
#define MG_FORWARD(Setter, Type)                                                                             \
    void MGHoverButton::Setter(Type value)                                                                  \
    {                                                                                                        \
        m_cell->Setter(value);                                                                               \
        update();                                                                                            \
    }
MG_FORWARD(setDrawMode, qint64)
MG_FORWARD(setImageName, const QString&)
MG_FORWARD(setNormalSliceName, const QString&)
MG_FORWARD(setHoverSliceName, const QString&)
MG_FORWARD(setDownSliceName, const QString&)
MG_FORWARD(setDisableSliceName, const QString&)
MG_FORWARD(setIconImageName, const QString&)
MG_FORWARD(setIconSliceName, const QString&)
MG_FORWARD(setHoverIconSliceName, const QString&)
MG_FORWARD(setDownIconSliceName, const QString&)
MG_FORWARD(setBgColor, const std::optional<QColor>&)
MG_FORWARD(setIconOffset, const QPointF&)
#undef MG_FORWARD

QColor MGHoverButton::textColor() const
{
    const NSAttributedString& title = attributedTitle();
    // An empty title has no character 0 to read attributes from, so the default colour is
    // returned.
    if (title.isEmpty())
        return CellDrawing::controlTextColor();
    return title.attributesAt(0).foregroundColor.value_or(CellDrawing::controlTextColor());
}

void MGHoverButton::setTextColor(const QColor& color)
{
    // Must come before the colour is applied: a pending text change rebuilds the title with font
    // and alignment only, which would drop the colour.
    syncCell();
    // The normal colour is what later paints reapply; changeTextColor makes the current title show
    // it at once, so textColor() is right before the next paint.
    m_cell->setNormalColor(color);
    m_cell->changeTextColor(color);
    update();
}

void MGHoverButton::setLockButtonState(bool value)
{
    // Enter and leave events were ignored while locked, so the old flags are dropped rather than
    // carried over.
    if (!value) {
        m_cell->setMouseDown(false);
        m_cell->setMouseOver(false);
    }
    m_cell->setLockButtonState(value);
}

void MGHoverButton::setDrawRedOval(bool value)
{
    m_cell->setDrawRedOval(value);
    repaint();
}

void MGHoverButton::setTitle(const QString& title)
{
    setText(title);
    syncCell();
    update();
}

const NSAttributedString& MGHoverButton::attributedTitle() const
{
    // Reading the title may first have to rebuild it from the button's text, hence the cast in a
    // const method.
    const_cast<MGHoverButton*>(this)->syncCell();
    return m_cell->attributedTitle();
}

void MGHoverButton::setAttributedTitle(const NSAttributedString& title)
{
    // The plain text is set first so that the next syncCell finds equal strings and keeps the
    // attributes given here.
    setText(title.string());
    m_cell->setAttributedTitle(title);
    update();
}

QSize MGHoverButton::sizeHint() const
{
    const QSizeF title = TitleText::size(attributedTitle(), m_cell->font());
    // Adds 24 to the width and 8 to the height, with a minimum height of 24: a title of 50.2 by 15
    // gives 75 by 24.
    return QSize(qCeil(title.width()) + 24, std::max(24, qCeil(title.height()) + 8));
}

void MGHoverButton::paintEvent(QPaintEvent*)
{
    syncCell();
    QPainter painter(this);
    m_cell->drawWithFrame(painter, QRectF(rect()), CellView{true, double(height())});
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void MGHoverButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // During a press the down look stays, even if the pointer leaves and comes back.
    if (isEnabled() && !m_cell->lockButtonState() && !m_pressing) {
        m_cell->setMouseOver(true);
        m_cell->setMouseDown(false);
        update();
    }
}

void MGHoverButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    if (isEnabled() && !m_cell->lockButtonState() && !m_pressing) {
        m_cell->setMouseOver(false);
        update();
    }
}

void MGHoverButton::beginPress()
{
    m_pressing = true;
    m_cell->setMouseDown(true);
    // The cell tests over before down when it picks a slice, so a set over flag would hide the
    // down look.
    m_cell->setMouseOver(false);
    update();
    // A type 1 button stays down after release: the lock makes endPress return before it clears
    // the flags, until setLockButtonState(false).
    if (m_cell->buttonType() == 1)
        setLockButtonState(true);
}

void MGHoverButton::endPress()
{
    m_pressing = false;
    if (m_cell->lockButtonState())
        return;
    m_cell->setMouseDown(false);
    m_cell->setMouseOver(false);
    update();
}

void MGHoverButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    beginPress();
    QPushButton::mousePressEvent(event);
}

void MGHoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the base handler, because that may run a clicked slot. endPress follows it, so a
    // slot that locks the button keeps it in the down look.
    const bool pressed = event->button() == Qt::LeftButton && m_pressing;
    QPushButton::mouseReleaseEvent(event); // sends the action when released inside
    if (pressed)
        endPress();
}

void MGHoverButton::keyPressEvent(QKeyEvent* event)
{
    // m_keyPress makes a held Space count as one press; auto-repeat events start nothing.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isEnabled() && !m_keyPress) {
        m_keyPress = true;
        beginPress();
    }
    QPushButton::keyPressEvent(event);
}

void MGHoverButton::keyReleaseEvent(QKeyEvent* event)
{
    const bool ending = event->key() == Qt::Key_Space && !event->isAutoRepeat() && m_keyPress;
    QPushButton::keyReleaseEvent(event);
    if (ending) {
        m_keyPress = false;
        endPress();
    }
}

void MGHoverButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_cell->setFont(font());
        // The title carries its font as an attribute, so it is rebuilt to take the new one. Other
        // attributes of the old title are lost.
        m_cell->setTitle(text());
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

bool MGHoverButton::event(QEvent* event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::ToolTipChange)
        updateAccessibleName();
    return handled;
}

void MGHoverButton::syncCell()
{
    m_cell->setEnabled(isEnabled());
    // Rebuilding only on a real text change lets custom attributes survive repaints.
    if (m_cell->title() != text()) {
        m_cell->setTitle(text());
        updateAccessibleName();
    }
}

void MGHoverButton::updateAccessibleName()
{
    // A button without text, such as one with just an icon, is announced by its tooltip.
    setAccessibleName(text().isEmpty() ? toolTip() : text());
}
