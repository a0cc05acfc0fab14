/*
 * Provides an editable combo box whose background and arrow are drawn by an inner pull-down cell.
 * The widget derives one of four states from its enabled, pressed and hovered flags and passes it
 * to the cell for both drawing and layout. The line edit is made transparent and laid over the
 * area left of the arrow, and is placed again whenever size, visibility or another widget property
 * changes.
 */
#include "Foundation/MGComboBoxCell.h"

#include "Foundation/KnobOnlyScroller.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Sets all three flags each time, because the same cell is reused and would otherwise keep flags
// from an earlier state.
void putInState(MGPullDownButtonCell& cell, MGComboBoxCell::State state)
{
    cell.setEnabled(state != MGComboBoxCell::State::Disabled);
    cell.setHighlighted(state == MGComboBoxCell::State::Pressed);
    cell.setHovered(state == MGComboBoxCell::State::Hovered);
}

MGPullDownButtonCell builtInIn(MGComboBoxCell::State state)
{
    // A fresh cell gives the built-in slice names, whatever has been set on m_pullDown.
    MGPullDownButtonCell cell;
    putInState(cell, state);
    return cell;
}

} // namespace

QString MGComboBoxCell::backgroundSliceName(State state)
{
    return builtInIn(state).currentBackgroundSliceName();
}

QString MGComboBoxCell::arrowSliceName(State state)
{
    return builtInIn(state).currentArrowSliceName();
}

// Changes the shared inner cell although const, and returns a reference to it: a later call with
// another state alters what the earlier reference shows.
const MGPullDownButtonCell& MGComboBoxCell::pullDownIn(State state) const
{
    putInState(m_pullDown, state);
    return m_pullDown;
}

QRectF MGComboBoxCell::arrowRect(const QRectF& frame, State state) const
{
    return pullDownIn(state).frameForComponents(MGPullDownButtonCell::ArrowComponent, frame);
}

QRectF MGComboBoxCell::interiorRect(const QRectF& frame, State state) const
{
    // The arrow's x serves as the width, so the text ends where the arrow begins: in a frame at x
    // 0 with the arrow at 100, it spans 0 to 100.
    return QRectF(frame.x(), frame.y() + 2, arrowRect(frame, state).x(), frame.height());
}

void MGComboBoxCell::drawWithFrame(QPainter& painter, const QRectF& frame, State state) const
{
    // Background and arrow only: the inner cell's whole drawing would add a
    // title and half opacity when disabled.
    const MGPullDownButtonCell& cell = pullDownIn(state);
    const CellView flipped;
    cell.drawBackgroundWithFrame(painter, frame, flipped);
    cell.drawArrowWithFrame(painter, frame, flipped);
}

MGComboBox::MGComboBox(QWidget* parent) : QComboBox(parent)
{
    // Creates the line edit, so it must come before the first use of lineEdit().
    setEditable(true);
    lineEdit()->setFrame(false);
    placeEditor();
    // The list's scroller keeps the list's first colour.
    auto* scroller = new KnobOnlyScroller;
    scroller->setBackgroundColor(m_cell.dropDownMenuBGColor());
    // The view takes ownership of the scroller.
    view()->setVerticalScrollBar(scroller);
    // Sets the cell's colour again so that it also reaches the list's palette.
    setDropDownMenuBGColor(m_cell.dropDownMenuBGColor());
}

void MGComboBox::setDropDownMenuBGColor(const QColor& color)
{
    m_cell.setDropDownMenuBGColor(color);
    QPalette listPalette = view()->palette();
    listPalette.setColor(QPalette::Base, color);
    listPalette.setColor(QPalette::Window, color);
    listPalette.setColor(QPalette::Text, CellDrawing::controlTextColor());
    view()->setPalette(listPalette);
    view()->setAutoFillBackground(true);
}

// Disabled outranks pressed, and pressed outranks hovered.
MGComboBoxCell::State MGComboBox::state() const
{
    if (!isEnabled())
        return MGComboBoxCell::State::Disabled;
    if (m_pressed)
        return MGComboBoxCell::State::Pressed;
    return m_hovered ? MGComboBoxCell::State::Hovered : MGComboBoxCell::State::Normal;
}

void MGComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_pressed = false; // the press that opened the list ends with it
    update();
}

void MGComboBox::placeEditor()
{
    QLineEdit* editor = lineEdit();
    // There is no line edit when the box has been made non-editable.
    if (!editor)
        return;
    QPalette editPalette = editor->palette();
    // A transparent base marks an editor that is already styled, so repeated calls only move it.
    if (editPalette.color(QPalette::Base) != Qt::transparent) {
        editPalette.setColor(QPalette::Base, Qt::transparent);
        editPalette.setColor(QPalette::Text, CellDrawing::controlTextColor());
        editPalette.setColor(QPalette::Disabled, QPalette::Text, QColor(169, 169, 169));
        editor->setPalette(editPalette);
        editor->setTextMargins(4, 0, 0, 0);
    }
    editor->setGeometry(m_cell.interiorRect(QRectF(rect()), state()).toRect());
}

void MGComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    placeEditor();
}

void MGComboBox::paintEvent(QPaintEvent*)
{
    // No focus ring: the field shows focus by its caret.
    QPainter painter(this);
    m_cell.drawWithFrame(painter, QRectF(rect()), state());
}

void MGComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    // Runs after the base handler, which lays out the line edit by the style and would override
    // this placement.
    placeEditor();
}

void MGComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    placeEditor();
}

void MGComboBox::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QComboBox::enterEvent(event);
}

void MGComboBox::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QComboBox::leaveEvent(event);
}

void MGComboBox::mousePressEvent(QMouseEvent* event)
{
    // Set before the base handler, which may open the list; hidePopup clears it again.
    m_pressed = event->button() == Qt::LeftButton;
    update();
    QComboBox::mousePressEvent(event);
}

void MGComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    update();
    QComboBox::mouseReleaseEvent(event);
}
