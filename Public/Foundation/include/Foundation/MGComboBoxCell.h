#pragma once

// The skinned combo box: an inner pull-down cell's built-in look (background
// and arrow slices of "MainSlice" by state) around the platform's editing,
// no focus ring, and a dark drop-down list whose scroller shows only its
// knob. The cell paints; MGComboBox is the editable QComboBox that draws with
// it. Flipped (y down). Main thread.

#include "Foundation/MGPullDownButtonCell.h"

#include <QColor>
#include <QComboBox>
#include <QString>

class MGComboBoxCell
{
public:
    enum class State { Normal, Hovered, Pressed, Disabled };

    // The built-in pull-down look in a state: its background and arrow slices.
    static QString backgroundSliceName(State state);
    static QString arrowSliceName(State state);

    // The inner cell's arrow rectangle: the arrow slice at its own size, 5
    // points in from the frame's right edge, centred vertically (empty when
    // the slice is unknown).
    QRectF arrowRect(const QRectF& frame, State state) const;
    // Where the combo box's own text and editing go: (x, y + 2, a, h), a the
    // arrow rectangle's x.
    QRectF interiorRect(const QRectF& frame, State state) const;
    // The inner cell's background of the state over the frame, then its arrow.
    void drawWithFrame(QPainter& painter, const QRectF& frame, State state) const;

    // The drop-down list's background; (70, 66, 67) when created.
    QColor dropDownMenuBGColor() const { return m_dropDownMenuBGColor; }
    void setDropDownMenuBGColor(const QColor& color) { m_dropDownMenuBGColor = color; }

private:
    // The inner cell put in the state; the combo box owns the state, the
    // inner cell only draws it.
    const MGPullDownButtonCell& pullDownIn(State state) const;

    mutable MGPullDownButtonCell m_pullDown;
    QColor m_dropDownMenuBGColor{70, 66, 67};
};

class MGComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit MGComboBox(QWidget* parent = nullptr);

    MGComboBoxCell& cell() { return m_cell; }
    QColor dropDownMenuBGColor() const { return m_cell.dropDownMenuBGColor(); }
    // Colours the drop-down list's table.
    void setDropDownMenuBGColor(const QColor& color);
    MGComboBoxCell::State state() const;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The editor sits in the cell's interior over the skin; the combo box
    // resets both when its palette, style or parent change.
    void placeEditor();

    MGComboBoxCell m_cell;
    bool m_hovered = false;
    bool m_pressed = false;
};
