#pragma once

// The painter of a table's column header in the house style: a flat fill with
// a white divider between columns, or a plain fill with thin dark top and
// bottom lines; its own title (font, colour, alignment, left margin); an
// optional centred picture; and sort arrows from "MainSlice". Not a QObject:
// HXTableHeaderView keeps one per column and paints through it. The header is
// a flipped view, so frames are in the painter's coordinates (y down). Main
// thread only.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

// A two-colour linear fill, drawn from start to end at an angle in degrees
// (90: from the top edge down, in a flipped view).
struct NSGradient
{
    QColor startingColor;
    QColor endingColor;

    void drawInRect(QPainter& painter, const QRectF& rect, qreal angle) const;
};

class HXTableViewHeaderCell
{
public:
    // A text cell: tail truncation, light-grey background, dark-grey title.
    explicit HXTableViewHeaderCell(const QString& title = {});
    // An image cell: the text cell's look with the picture as its head image.
    static HXTableViewHeaderCell initImageCell(const QPixmap& image);

    // Paints the header into frame; highlighted while the user presses it.
    void drawWithFrame(const QRectF& frame, QPainter& painter, bool highlighted = false) const;
    // The ascending or descending arrow at the origin of the indicator's rectangle.
    void drawSortIndicatorWithFrame(const QRectF& frame, QPainter& painter, bool ascending) const;
    // Where the sort arrow goes: 9 x 6 points, 5 from the right edge, centred upright.
    static QRectF sortIndicatorRectForBounds(const QRectF& frame);
    static QString sortIndicatorSliceName(bool ascending);

    // The rectangle the title is drawn in, for a title textHeight high.
    QRectF titleRectForFrame(const QRectF& frame, qreal textHeight) const;

    QString stringValue() const { return m_title; }
    void setStringValue(const QString& title) { m_title = title; }

    // Stored only (the header view redraws when it changes).
    int sortType() const { return m_sortType; }
    void setSortType(int type) { m_sortType = type; }
    QColor headTextColor() const { return m_headTextColor; }
    void setHeadTextColor(const QColor& color) { m_headTextColor = color; }
    QFont headTextFont() const { return m_headTextFont; }
    void setHeadTextFont(const QFont& font) { m_headTextFont = font; }
    Qt::Alignment headTextAlignment() const { return m_headTextAlignment; }
    void setHeadTextAlignment(Qt::Alignment alignment) { m_headTextAlignment = alignment; }
    quint64 headTextMarginLeft() const { return m_headTextMarginLeft; }
    void setHeadTextMarginLeft(quint64 margin) { m_headTextMarginLeft = margin; }
    NSGradient backgroundGradient() const { return m_backgroundGradient; }
    void setBackgroundGradient(const NSGradient& gradient) { m_backgroundGradient = gradient; }
    QPixmap headImage() const { return m_headImage; }
    void setHeadImage(const QPixmap& image) { m_headImage = image; }
    bool drawDivider() const { return m_drawDivider; }
    void setDrawDivider(bool draw) { m_drawDivider = draw; }
    bool drawTopLine() const { return m_drawTopLine; }
    void setDrawTopLine(bool draw) { m_drawTopLine = draw; }
    bool drawBottomLine() const { return m_drawBottomLine; }
    void setDrawBottomLine(bool draw) { m_drawBottomLine = draw; }
    // The line style's fill; none fills white.
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor>& color) { m_backgroundColor = color; }

private:
    QString m_title;
    int m_sortType = 2;
    QColor m_headTextColor;
    QFont m_headTextFont;
    Qt::Alignment m_headTextAlignment = Qt::AlignLeft;
    quint64 m_headTextMarginLeft = 0;
    NSGradient m_backgroundGradient;
    QPixmap m_headImage;
    bool m_drawDivider = true;
    bool m_drawTopLine = true;
    bool m_drawBottomLine = false;
    std::optional<QColor> m_backgroundColor;
};
