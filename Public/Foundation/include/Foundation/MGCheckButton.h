#pragma once

// The skinned check box and radio button. The button keeps the cell's hovered
// and pressed marks from enter, leave, press and release (never from Qt's
// hover state: after a click it shows its normal look until the pointer
// leaves and comes back) and paints all through its MGCheckBoxCell. A click
// toggles between on and off (mixed goes to on) and emits clicked(); radio
// exclusivity is the caller's. Accessible as a check box, or a radio button
// once given the radio look; name from the title, else the tool tip; its
// Press and Toggle actions click it while it is enabled.
// Main thread only.

#include "Foundation/MGCheckBoxCell.h"

#include <QAbstractButton>

class MGCheckButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum CheckBoxStyle { CheckBox = 0, Radio = 1 };

    explicit MGCheckButton(QWidget* parent = nullptr);
    ~MGCheckButton() override;

    MGCheckBoxCell& cell() { return m_cell; }
    const MGCheckBoxCell& cell() const { return m_cell; }

    // On (1), off (0) or mixed (-1); keeps isChecked() in step.
    int state() const { return m_cell.state(); }
    void setState(int state);

    std::optional<QColor> textColor() const { return m_cell.textColor(); }
    void setTextColor(const std::optional<QColor>& color);
    std::optional<QColor> bgColor() const { return m_cell.backgroundColor(); }
    void setBgColor(const std::optional<QColor>& color);

    QPixmap normalImageOnState() const { return m_cell.normalImageOnState(); }
    void setNormalImageOnState(const QPixmap& image);
    QPixmap normalImageOffState() const { return m_cell.normalImageOffState(); }
    void setNormalImageOffState(const QPixmap& image);
    QPixmap hoverImageOnState() const { return m_cell.hoverImageOnState(); }
    void setHoverImageOnState(const QPixmap& image);
    QPixmap hoverImageOffState() const { return m_cell.hoverImageOffState(); }
    void setHoverImageOffState(const QPixmap& image);
    QPixmap alterImageOnState() const { return m_cell.alterImageOnState(); }
    void setAlterImageOnState(const QPixmap& image);
    QPixmap alterImageOffState() const { return m_cell.alterImageOffState(); }
    void setAlterImageOffState(const QPixmap& image);
    QPixmap disableImageOnState() const { return m_cell.disableImageOnState(); }
    void setDisableImageOnState(const QPixmap& image);
    QPixmap disableImageOffState() const { return m_cell.disableImageOffState(); }
    void setDisableImageOffState(const QPixmap& image);

    // The built-in check box (0) or radio button (1) pictures; other numbers
    // change nothing.
    void setCheckBoxStyle(int style);
    bool isRadio() const { return m_isRadio; }

    // The application's numbered looks: style 3 one picture set, any other
    // number another; black titles (MGCheckButton+PJ.cpp).
    void setPJButtonStyle(qint64 style);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void nextCheckState() override;
    void checkStateSet() override;

private:
    void setMarks(bool mouseOver, bool mouseDown);

    MGCheckBoxCell m_cell;
    bool m_isRadio = false;
};
