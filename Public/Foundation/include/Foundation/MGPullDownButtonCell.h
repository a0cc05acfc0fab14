#pragma once

// The painter of the pull-down button: a background slice, an icon slice, an
// arrow slice and the title, each chosen by the cell's state (disabled,
// pressed, hovered, normal). Icon styles 1 to 5 replace some of the stored
// slice names, the image name and the draw mode with fixed ones; the getters
// answer by the icon style. Geometry is in the control view's coordinates
// (CellDrawing.h). Not a QObject; GUI thread.

#include "Foundation/CellDrawing.h"
#include "Foundation/NSAttributedString.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

class MGPullDownButtonCell
{
public:
    enum class State { Normal, Hovered, Pressed, Disabled };
    enum Component : qint64 { IconComponent = 0, ArrowComponent = 1, TitleComponent = 2 };

    // Draw mode 1, the arrow shown, icon style 4.
    MGPullDownButtonCell();

    // 0 one slice scaled over the frame, 1 three-part, other values nine-part.
    qint64 drawMode() const;
    void setDrawMode(qint64 value) { m_drawMode = value; }
    QString imageName() const;
    void setImageName(const QString& value) { m_imageName = value; }

    QString normalIconSliceName() const;
    void setNormalIconSliceName(const QString& value) { m_normalIconSliceName = value; }
    QString hoveredIconSliceName() const;
    void setHoveredIconSliceName(const QString& value) { m_hoveredIconSliceName = value; }
    QString highlightIconSliceName() const;
    void setHighlightIconSliceName(const QString& value) { m_highlightIconSliceName = value; }
    QString disabledIconSliceName() const { return m_disabledIconSliceName; }
    void setDisabledIconSliceName(const QString& value) { m_disabledIconSliceName = value; }

    QString normalArrowSliceName() const;
    void setNormalArrowSliceName(const QString& value) { m_normalArrowSliceName = value; }
    QString hoveredArrowSliceName() const;
    void setHoveredArrowSliceName(const QString& value) { m_hoveredArrowSliceName = value; }
    QString highlightArrowSliceName() const;
    void setHighlightArrowSliceName(const QString& value) { m_highlightArrowSliceName = value; }
    QString disabledArrowSliceName() const;
    void setDisabledArrowSliceName(const QString& value) { m_disabledArrowSliceName = value; }

    QString normalBGImageSliceName() const;
    void setNormalBGImageSliceName(const QString& value) { m_normalBGImageSliceName = value; }
    QString hoveredBGImageSliceName() const;
    void setHoveredBGImageSliceName(const QString& value) { m_hoveredBGImageSliceName = value; }
    QString highlightBGImageSliceName() const;
    void setHighlightBGImageSliceName(const QString& value) { m_highlightBGImageSliceName = value; }
    QString disabledBGImageSliceName() const;
    void setDisabledBGImageSliceName(const QString& value) { m_disabledBGImageSliceName = value; }

    // 0 to 5; 0 draws only the stored names.
    qint64 iconStyle() const { return m_iconStyle; }
    void setIconStyle(qint64 value) { m_iconStyle = value; }
    void setIconStyleLink(qint64 value) { setIconStyle(value); }

    // Title colours: normal and hovered, pressed, disabled; none falls back to
    // the default theme's text field colour.
    std::optional<QColor> titleColor() const { return m_titleColor; }
    void setTitleColor(const std::optional<QColor>& value) { m_titleColor = value; }
    std::optional<QColor> highlightTitleColor() const { return m_highlightTitleColor; }
    void setHighlightTitleColor(const std::optional<QColor>& value) { m_highlightTitleColor = value; }
    std::optional<QColor> disabledTitleColor() const { return m_disabledTitleColor; }
    void setDisabledTitleColor(const std::optional<QColor>& value) { m_disabledTitleColor = value; }

    bool isHovered() const { return m_hovered; }
    void setHovered(bool value) { m_hovered = value; }
    bool showArrow() const { return m_showArrow; }
    void setShowArrow(bool value) { m_showArrow = value; }
    bool isIconOnly() const { return m_iconOnly; }
    void setIconOnly(bool value) { m_iconOnly = value; }

    // The cell's share of its control: enabled, pressed (highlighted while the
    // press lasts), title and font. An absent title is a null string.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value) { m_enabled = value; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool value) { m_highlighted = value; }
    QString title() const { return m_attributedTitle.string(); }
    // A new title in the cell's font.
    void setTitle(const QString& title);
    const NSAttributedString& attributedTitle() const { return m_attributedTitle; }
    void setAttributedTitle(const NSAttributedString& value) { m_attributedTitle = value; }
    QFont font() const { return m_font; }
    void setFont(const QFont& value) { m_font = value; }

    // MGPullDownButtonCell(PJ): the numbered three-part looks of "MainSlice"
    // (0 and 1); other numbers change nothing.
    void setPJButtonCellStyle(qint64 style);

    State state() const;
    // The background and arrow slice names of the current state.
    QString currentBackgroundSliceName() const;
    QString currentArrowSliceName() const;
    // The slices of the current state in the cell's image, at the device
    // pixel ratio; null when a name does not resolve.
    QPixmap currentIconImage(qreal devicePixelRatio = 1.0) const;
    QPixmap currentArrowImage(qreal devicePixelRatio = 1.0) const;
    QColor currentTitleColor() const;

    // Icon (0), arrow (1) or title (2) rectangle for a cell frame; the empty
    // rectangle for any other component.
    QRectF frameForComponents(qint64 component, const QRectF& cellFrame) const;
    // Where the title is drawn: 6 points narrower than the title component.
    QRectF titleDrawRect(const QRectF& cellFrame) const;

    void drawWithFrame(QPainter& painter, const QRectF& frame, const CellView& view) const;
    void drawBackgroundWithFrame(QPainter& painter, const QRectF& frame, const CellView& view) const;
    // Draw mode 1 three-part, 0 the slice scaled, others nine-part; nothing
    // for an empty or unknown slice.
    void drawBackgroundWithSliceName(QPainter& painter, const QString& sliceName, const QString& imageName,
                                     const QRectF& frame, const CellView& view) const;
    void drawIconWithFrame(QPainter& painter, const QRectF& frame, const CellView& view) const;
    void drawArrowWithFrame(QPainter& painter, const QRectF& frame, const CellView& view) const;

private:
    QString currentIconSliceName() const;
    QSizeF sliceSize(const QString& sliceName) const;

    qint64 m_drawMode = 1;
    QString m_imageName;
    QString m_normalIconSliceName;
    QString m_hoveredIconSliceName;
    QString m_highlightIconSliceName;
    QString m_disabledIconSliceName;
    QString m_normalArrowSliceName;
    QString m_hoveredArrowSliceName;
    QString m_highlightArrowSliceName;
    QString m_disabledArrowSliceName;
    QString m_normalBGImageSliceName;
    QString m_hoveredBGImageSliceName;
    QString m_highlightBGImageSliceName;
    QString m_disabledBGImageSliceName;
    qint64 m_iconStyle = 4;
    std::optional<QColor> m_titleColor;
    std::optional<QColor> m_highlightTitleColor;
    std::optional<QColor> m_disabledTitleColor;
    bool m_hovered = false;
    bool m_showArrow = true;
    bool m_iconOnly = false;
    bool m_enabled = true;
    bool m_highlighted = false;
    NSAttributedString m_attributedTitle;
    QFont m_font;
};
