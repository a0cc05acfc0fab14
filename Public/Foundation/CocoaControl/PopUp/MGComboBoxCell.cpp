#include "Foundation/MGComboBoxCell.h"

#include "Brindle/Brindle.h"
#include "Foundation/UIManager.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString kMainSlice = QStringLiteral("MainSlice");

} // namespace

QString MGComboBoxCell::backgroundSliceName(State state)
{
    return state == State::Pressed ? QStringLiteral("Slice-picture-615_")
                                   : QStringLiteral("Slice-picture-613_");
}

QString MGComboBoxCell::arrowSliceName(State state)
{
    switch (state) {
    case State::Pressed:
        return QStringLiteral("Slice-PullDownArrow02");
    case State::Disabled:
        return QStringLiteral("Slice-PullDownArrow03");
    default:
        return QStringLiteral("Slice-picture-296_");
    }
}

QRectF MGComboBoxCell::arrowRect(const QRectF& frame, State state) const
{
    UIManager::initialize();
    const QPixmap arrow = SlicesManager::defaultManager().sliceNamed(arrowSliceName(state), kMainSlice, 1.0);
    if (arrow.isNull())
        return QRectF(frame.right() - 5, frame.y(), 0, 0);
    const QSizeF size = arrow.deviceIndependentSize();
    return QRectF(frame.right() - 5 - size.width(), frame.y() + (frame.height() - size.height()) / 2,
                  size.width(), size.height());
}

QRectF MGComboBoxCell::interiorRect(const QRectF& frame, State state) const
{
    return QRectF(frame.x(), frame.y() + 2, arrowRect(frame, state).x(), frame.height());
}

void MGComboBoxCell::drawWithFrame(QPainter& painter, const QRectF& frame, State state) const
{
    CellDrawing::drawSlice(painter, frame, backgroundSliceName(state), kMainSlice, 1);
    CellDrawing::drawSlice(painter, arrowRect(frame, state), arrowSliceName(state), kMainSlice, 0);
}

MGComboBox::MGComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    lineEdit()->setFrame(false);
    placeEditor();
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
    if (!editor)
        return;
    QPalette editPalette = editor->palette();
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
