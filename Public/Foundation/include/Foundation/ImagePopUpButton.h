#pragma once

// An icon pop-up: an icon over an arrow-and-background picture, the selected
// title after the icon. With showsMenuWhenArrowClicked its menu opens only
// from the arrow area, at a fixed place (5 points below the control's frame
// origin unless set); a click elsewhere activates the first item.

#include "Foundation/CellDrawing.h"

#include <QComboBox>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>

#include <optional>

class ImagePopUpButtonCell
{
public:
    QSizeF iconSize() const { return m_iconSize; } // kept for callers
    void setIconSize(const QSizeF& size) { m_iconSize = size; }
    bool showsMenuWhenArrowClicked() const { return m_showsMenuWhenArrowClicked; }
    void setShowsMenuWhenArrowClicked(bool value) { m_showsMenuWhenArrowClicked = value; }
    QPixmap iconImage() const { return m_iconImage; }
    void setIconImage(const QPixmap& image) { m_iconImage = image; }
    QPixmap arrowAndBgImage() const { return m_arrowAndBgImage; }
    void setArrowAndBgImage(const QPixmap& image) { m_arrowAndBgImage = image; }
    QSizeF arrowSize() const { return m_arrowSize; }
    void setArrowSize(const QSizeF& size) { m_arrowSize = size; }
    // In the superview's y-up coordinates; the zero point until first used.
    QPointF menuShowLocation() const { return m_menuShowLocation; }
    void setMenuShowLocation(const QPointF& point) { m_menuShowLocation = point; }

    // The right arrowSize of the frame, or its right third at full height
    // when arrowSize is zero (the frame's coordinates).
    QRectF arrowRect(const QRectF& frame) const;
    // The title's rectangle: after the icon, short of the arrow.
    QRectF titleRect(const QRectF& frame) const;
    // menuShowLocation, first set to the control's frame origin 5 points lower.
    QPointF menuLocationForControlFrame(const QRectF& upFrame);

    void drawWithFrame(QPainter& painter, const QRectF& frame, const QString& title, const QFont& font,
                       bool enabled) const;

private:
    QSizeF m_iconSize{0, 0};
    bool m_showsMenuWhenArrowClicked = false;
    QPixmap m_iconImage;
    QPixmap m_arrowAndBgImage;
    QSizeF m_arrowSize{0, 0};
    QPointF m_menuShowLocation;
};

class ImagePopUpButton : public QComboBox
{
    Q_OBJECT

public:
    explicit ImagePopUpButton(QWidget* parent = nullptr);

    ImagePopUpButtonCell& cell() { return m_cell; }
    QSizeF iconSize() const { return m_cell.iconSize(); }
    void setIconSize(const QSizeF& size) { m_cell.setIconSize(size); }
    bool showsMenuWhenArrowClicked() const { return m_cell.showsMenuWhenArrowClicked(); }
    void setShowsMenuWhenArrowClicked(bool value) { m_cell.setShowsMenuWhenArrowClicked(value); }
    QPixmap iconImage() const { return m_cell.iconImage(); }
    void setIconImage(const QPixmap& image);
    QPixmap arrowAndBgImage() const { return m_cell.arrowAndBgImage(); }
    void setArrowAndBgImage(const QPixmap& image);
    QSizeF arrowSize() const { return m_cell.arrowSize(); }
    void setArrowSize(const QSizeF& size) { m_cell.setArrowSize(size); }
    QPointF menuShowLocation() const { return m_cell.menuShowLocation(); }
    void setMenuShowLocation(const QPointF& point) { m_cell.setMenuShowLocation(point); }

    // Where the menu last opened (superview, y down); none before.
    std::optional<QPoint> lastMenuPosition() const { return m_lastMenuPosition; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ImagePopUpButtonCell m_cell;
    bool m_tracking = false;
    std::optional<QPoint> m_lastMenuPosition;
};
