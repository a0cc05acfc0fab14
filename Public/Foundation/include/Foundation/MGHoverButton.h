#pragma once

// The application's skinned push button. Its look is all the cell's (an
// MGHoverButtonCell); the button tracks the mouse into the cell's hovered and
// pressed marks, and with button type 1 latches its pressed look after a
// press until its owner unlocks it. A QPushButton, so dialogs give it Return
// and Escape; Space presses it as the mouse does.

#include "Foundation/MGHoverButtonCell.h"

#include <QPushButton>

#include <memory>

class MGHoverButton : public QPushButton
{
    Q_OBJECT

public:
    // Buttons made in code draw three-part slices; those that stand for an
    // interface file's buttons start with one slice, type 0 and unlocked.
    enum class Origin { Code, InterfaceFile };

    explicit MGHoverButton(QWidget* parent = nullptr, Origin origin = Origin::Code);
    // With a cell of a subclass (MGHoverButtonCellEx).
    MGHoverButton(std::unique_ptr<MGHoverButtonCell> cell, QWidget* parent = nullptr,
                  Origin origin = Origin::Code);
    ~MGHoverButton() override;

    MGHoverButtonCell& cell() { return *m_cell; }
    const MGHoverButtonCell& cell() const { return *m_cell; }

    qint64 drawMode() const { return m_cell->drawMode(); }
    void setDrawMode(qint64 value);
    QString imageName() const { return m_cell->imageName(); }
    void setImageName(const QString& value);
    QString normalSliceName() const { return m_cell->normalSliceName(); }
    void setNormalSliceName(const QString& value);
    QString hoverSliceName() const { return m_cell->hoverSliceName(); }
    void setHoverSliceName(const QString& value);
    QString downSliceName() const { return m_cell->downSliceName(); }
    void setDownSliceName(const QString& value);
    QString disableSliceName() const { return m_cell->disableSliceName(); }
    void setDisableSliceName(const QString& value);
    QString iconImageName() const { return m_cell->iconImageName(); }
    void setIconImageName(const QString& value);
    QString iconSliceName() const { return m_cell->iconSliceName(); }
    void setIconSliceName(const QString& value);
    QString hoverIconSliceName() const { return m_cell->hoverIconSliceName(); }
    void setHoverIconSliceName(const QString& value);
    QString downIconSliceName() const { return m_cell->downIconSliceName(); }
    void setDownIconSliceName(const QString& value);
    std::optional<QColor> bgColor() const { return m_cell->bgColor(); }
    void setBgColor(const std::optional<QColor>& value);
    QPointF iconOffset() const { return m_cell->iconOffset(); }
    void setIconOffset(const QPointF& value);

    // The foreground colour of the title's first character; the control text
    // colour for an empty or colourless title.
    QColor textColor() const;
    // The normal title colour; recolours the current title with it.
    void setTextColor(const QColor& color);

    // Records the number only (0 momentary, 1 latching).
    qint64 buttonType() const { return m_cell->buttonType(); }
    void setButtonType(qint64 value) { m_cell->setButtonType(value); }
    bool lockButtonState() const { return m_cell->lockButtonState(); }
    // Unlocking clears the pressed and hovered marks first; no redraw.
    void setLockButtonState(bool value);
    bool drawRedOval() const { return m_cell->drawRedOval(); }
    // Shows or hides the dot at once.
    void setDrawRedOval(bool value);
    // Accepted and ignored.
    void setButtonDisplayType(qint64) {}

    QString title() const { return text(); }
    void setTitle(const QString& title);
    const NSAttributedString& attributedTitle() const;
    void setAttributedTitle(const NSAttributedString& title);

    // MGHoverButton(Disable): reaches an MGHoverButtonCellEx; otherwise
    // nothing happens and the name is none.
    void setDisabledIconSliceName(const QString& name);
    QString disabledIconSliceName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void beginPress();
    void endPress();
    void syncCell();
    void updateAccessibleName();

    std::unique_ptr<MGHoverButtonCell> m_cell;
    bool m_keyPress = false;
    bool m_pressing = false; // entry and exit wait for the release
};
