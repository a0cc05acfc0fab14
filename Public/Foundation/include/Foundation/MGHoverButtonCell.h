#pragma once

// The painter of the skinned push button: a background slice chosen by the
// button's state (disabled, hovered, pressed, normal), an optional icon
// slice, an optional red dot and the title, whose colour follows the state.
// The button sets the hovered and pressed marks; the cell decides from them
// what to draw. Not a QObject; main thread.

#include "Foundation/CellDrawing.h"
#include "Foundation/NSAttributedString.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

class MGHoverButtonCell
{
public:
    MGHoverButtonCell();
    virtual ~MGHoverButtonCell();

    // 0 one slice stretched over the frame, 1 three-part, 2 nine-part; other
    // values draw as 0.
    qint64 drawMode() const { return m_drawMode; }
    void setDrawMode(qint64 value) { m_drawMode = value; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& value) { m_imageName = value; }
    QString normalSliceName() const { return m_normalSliceName; }
    void setNormalSliceName(const QString& value) { m_normalSliceName = value; }
    QString hoverSliceName() const { return m_hoverSliceName; }
    void setHoverSliceName(const QString& value) { m_hoverSliceName = value; }
    QString downSliceName() const { return m_downSliceName; }
    void setDownSliceName(const QString& value) { m_downSliceName = value; }
    // Empty or none: the normal slice.
    QString disableSliceName() const { return m_disableSliceName; }
    void setDisableSliceName(const QString& value) { m_disableSliceName = value; }

    std::optional<QColor> overTextColor() const { return m_overTextColor; }
    void setOverTextColor(const std::optional<QColor>& value) { m_overTextColor = value; }
    std::optional<QColor> downTextColor() const { return m_downTextColor; }
    void setDownTextColor(const std::optional<QColor>& value) { m_downTextColor = value; }
    // The control text colour when none is set.
    QColor normalColor() const { return m_normalColor.value_or(CellDrawing::controlTextColor()); }
    std::optional<QColor> storedNormalColor() const { return m_normalColor; }
    void setNormalColor(const std::optional<QColor>& value) { m_normalColor = value; }
    std::optional<QColor> disableColor() const { return m_disableColor; }
    void setDisableColor(const std::optional<QColor>& value) { m_disableColor = value; }
    // Fills the whole frame before the slice; none draws no fill.
    std::optional<QColor> bgColor() const { return m_bgColor; }
    void setBgColor(const std::optional<QColor>& value) { m_bgColor = value; }

    bool mouseOver() const { return m_mouseOver; }
    void setMouseOver(bool value) { m_mouseOver = value; }
    bool mouseDown() const { return m_mouseDown; }
    void setMouseDown(bool value) { m_mouseDown = value; }
    // 0 ordinary; 1 the button latches its pressed look when pressed.
    qint64 buttonType() const { return m_buttonType; }
    void setButtonType(qint64 value) { m_buttonType = value; }
    // While set, entry, exit and release leave the marks as they are.
    bool lockButtonState() const { return m_lockButtonState; }
    void setLockButtonState(bool value) { m_lockButtonState = value; }
    bool drawRedOval() const { return m_drawRedOval; }
    void setDrawRedOval(bool value) { m_drawRedOval = value; }
    // When present the title is laid out here instead of in the frame.
    std::optional<QRectF> textDrawRect() const { return m_textDrawRect; }
    void setTextDrawRect(const std::optional<QRectF>& value) { m_textDrawRect = value; }

    QString iconImageName() const { return m_iconImageName; }
    void setIconImageName(const QString& value) { m_iconImageName = value; }
    QString iconSliceName() const { return m_iconSliceName; }
    void setIconSliceName(const QString& value) { m_iconSliceName = value; }
    QString hoverIconSliceName() const { return m_hoverIconSliceName; }
    void setHoverIconSliceName(const QString& value) { m_hoverIconSliceName = value; }
    QString downIconSliceName() const { return m_downIconSliceName; }
    void setDownIconSliceName(const QString& value) { m_downIconSliceName = value; }
    // Origin of the icon's rectangle in the control view's coordinates.
    QPointF iconOffset() const { return m_iconOffset; }
    void setIconOffset(const QPointF& value) { m_iconOffset = value; }

    // The cell's share of its control: enabled flag, title and font.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value) { m_enabled = value; }
    // A new title in the cell's font, centred, with no colour of its own.
    void setTitle(const QString& title);
    QString title() const { return m_attributedTitle.string(); }
    const NSAttributedString& attributedTitle() const { return m_attributedTitle; }
    void setAttributedTitle(const NSAttributedString& value) { m_attributedTitle = value; }
    QFont font() const { return m_font; }
    void setFont(const QFont& value) { m_font = value; }

    // The background slice of the current state; recolours the title to the
    // state's colour as a side effect.
    QString currentSliceNameWithSetTextColor();
    // The icon slice of the current state; none when there is none.
    virtual QString curIconImageName() const;
    // Gives the whole title that foreground colour.
    void changeTextColor(const QColor& color);

    // Paints the cell into frame (the view's coordinates) with painter in
    // Qt's coordinates of the view.
    void drawWithFrame(QPainter& painter, const QRectF& frame, const CellView& view);
    // Draws the icon and the title; returns the rectangle the title was laid
    // out in, its origin the drawing point when the title was centred.
    QRectF drawTitle(QPainter& painter, const NSAttributedString& title, const QRectF& frame,
                     const CellView& view);

private:
    qint64 m_drawMode = 0;
    QString m_imageName;
    QString m_normalSliceName;
    QString m_hoverSliceName;
    QString m_downSliceName;
    QString m_disableSliceName;
    std::optional<QColor> m_overTextColor;
    std::optional<QColor> m_downTextColor;
    std::optional<QColor> m_normalColor;
    std::optional<QColor> m_disableColor;
    std::optional<QColor> m_bgColor;
    bool m_mouseOver = false;
    bool m_mouseDown = false;
    qint64 m_buttonType = 0;
    bool m_lockButtonState = false;
    bool m_drawRedOval = false;
    std::optional<QRectF> m_textDrawRect;
    QString m_iconImageName;
    QString m_iconSliceName;
    QString m_hoverIconSliceName;
    QString m_downIconSliceName;
    QPointF m_iconOffset;
    bool m_enabled = true;
    NSAttributedString m_attributedTitle;
    QFont m_font;
};

// Adds the icon of the disabled state.
class MGHoverButtonCellEx : public MGHoverButtonCell
{
public:
    QString disabledIconSliceName() const { return m_disabledIconSliceName; }
    void setDisabledIconSliceName(const QString& value) { m_disabledIconSliceName = value; }

    QString curIconImageName() const override;

private:
    QString m_disabledIconSliceName;
};
