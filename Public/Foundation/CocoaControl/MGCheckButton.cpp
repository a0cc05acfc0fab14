/*
 * Runs a check button whose state lives in two places, Qt's checked flag and the three-valued
 * state in m_cell, which also does the drawing. setState writes both in silence, nextCheckState
 * uses it for clicks and then emits toggled, and checkStateSet follows changes made through
 * setChecked. Pointer events become two marks, over and down, from which the cell picks its
 * picture. The title and the enabled flag are handed to the cell at paint time.
 */
#include "Foundation/MGCheckButton.h"

#include "CheckBoxSlices.h"
#include "ControlSupport.h"
#include "Foundation/CellDrawing.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

MGCheckButton::MGCheckButton(QWidget* parent) : QAbstractButton(parent)
{
    ControlSupport::installAccessibility();
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(m_cell.font());
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

MGCheckButton::~MGCheckButton() = default;

void MGCheckButton::setState(int state)
{
    // The cell gets the state before setChecked, which can call checkStateSet. Going from on to
    // mixed, the unchecking then finds a mixed cell and leaves it alone.
    m_cell.setState(state);
    // Silences toggled, so a state set from code sends no signal.
    const QSignalBlocker blocker(this);
    setChecked(state == MGCheckBoxCell::NSOnState);
    update();
}

void MGCheckButton::nextCheckState()
{
    // On goes to off, while off and mixed both go to on, so a click never produces mixed. The
    // signal is emitted by hand because setState blocks it.
    setState(state() == MGCheckBoxCell::NSOnState ? MGCheckBoxCell::NSOffState : MGCheckBoxCell::NSOnState);
    emit toggled(isChecked());
}

// setChecked from outside (and Qt's own toggling) lands here; unchecking
// keeps a mixed state.
void MGCheckButton::checkStateSet()
{
    if (isChecked())
        m_cell.setState(MGCheckBoxCell::NSOnState);
    else if (m_cell.state() == MGCheckBoxCell::NSOnState)
        m_cell.setState(MGCheckBoxCell::NSOffState);
    update();
}

void MGCheckButton::setTextColor(const std::optional<QColor>& color)
{
    m_cell.setTextColor(color);
    update();
}

void MGCheckButton::setBgColor(const std::optional<QColor>& color)
{
    m_cell.setBackgroundColor(color);
    update();
}

// Each generated setter forwards to the cell's setter of the same name and repaints; the
// mixed-state pictures get none here.
#define MG_CHECK_BUTTON_IMAGE_SETTER(Name)                                                                   \
    void MGCheckButton::set##Name(const QPixmap& image)                                                      \
    {                                                                                                        \
        m_cell.set##Name(image);                                                                             \
        update();                                                                                            \
    }
MG_CHECK_BUTTON_IMAGE_SETTER(NormalImageOnState)
MG_CHECK_BUTTON_IMAGE_SETTER(NormalImageOffState)
MG_CHECK_BUTTON_IMAGE_SETTER(HoverImageOnState)
MG_CHECK_BUTTON_IMAGE_SETTER(HoverImageOffState)
MG_CHECK_BUTTON_IMAGE_SETTER(AlterImageOnState)
MG_CHECK_BUTTON_IMAGE_SETTER(AlterImageOffState)
MG_CHECK_BUTTON_IMAGE_SETTER(DisableImageOnState)
MG_CHECK_BUTTON_IMAGE_SETTER(DisableImageOffState)
#undef MG_CHECK_BUTTON_IMAGE_SETTER

void MGCheckButton::setCheckBoxStyle(int style)
{
    // An unknown style changes nothing.
    if (style != CheckBox && style != Radio)
        return;
    CheckBoxSlices::loadImageSet(m_cell, style == Radio ? CheckBoxSlices::radioImages
                                                        : CheckBoxSlices::checkBoxImages);
    m_isRadio = style == Radio;
    update();
}

QSize MGCheckButton::sizeHint() const
{
    // The normal off picture stands for the size of them all, or 16 by 16 if it is null. With a 15
    // by 15 picture and text 40 wide the hint is 15 + 1 + 48 = 64 wide and max(19, 20) = 20 high.
    // The extra 8 covers the cell's title insets.
    const QPixmap image = m_cell.normalImageOffState();
    const QSize imageSize = image.isNull() ? QSize(16, 16) : image.deviceIndependentSize().toSize();
    const int titleWidth = text().isEmpty() ? 0 : QFontMetrics(m_cell.font()).horizontalAdvance(text()) + 8;
    return QSize(imageSize.width() + 1 + titleWidth, std::max(imageSize.height() + 4, 20));
}

void MGCheckButton::paintEvent(QPaintEvent*)
{
    // Compared first because setTitle discards a styled title; equal text leaves it in place.
    if (m_cell.title() != text())
        m_cell.setTitle(text());
    m_cell.setEnabled(isEnabled());
    QPainter painter(this);
    m_cell.drawWithFrame(QRectF(0, 0, width(), height()), painter, height());
    if (CellDrawing::showsFocusRing(*this))
        CellDrawing::drawFocusRing(painter, QRectF(rect()));
}

void MGCheckButton::setMarks(bool mouseOver, bool mouseDown)
{
    m_cell.setMouseOver(mouseOver);
    m_cell.setMouseDown(mouseDown);
    update();
}

void MGCheckButton::enterEvent(QEnterEvent* event)
{
    // A disabled button tracks nothing.
    if (isEnabled())
        setMarks(true, false);
    QAbstractButton::enterEvent(event);
}

void MGCheckButton::leaveEvent(QEvent* event)
{
    setMarks(false, false);
    QAbstractButton::leaveEvent(event);
}

void MGCheckButton::mousePressEvent(QMouseEvent* event)
{
    // The over mark is dropped on press, or the cell would go on showing the hover picture instead
    // of the pressed one.
    if (isEnabled() && event->button() == Qt::LeftButton)
        setMarks(false, true);
    QAbstractButton::mousePressEvent(event);
}

void MGCheckButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base goes first, so click signals go out while the down mark is still set. Clearing both
    // marks then leaves the normal look until the pointer enters again.
    QAbstractButton::mouseReleaseEvent(event);
    setMarks(false, false);
}

void MGCheckButton::changeEvent(QEvent* event)
{
    // A button disabled under the pointer would otherwise keep its marks and show them when
    // enabled again.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setMarks(false, false);
    QAbstractButton::changeEvent(event);
}
