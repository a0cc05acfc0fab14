#pragma once

// Two decoration cells of table columns: a filled line and a dark token
// around a short text. Not QObjects: their delegates paint through them.
// Frames are in the table's coordinates (y down). Main thread only.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Fills its frame, grown by 1 point above and below, with its colour; no text.
class HXTableViewLineCell
{
public:
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }

    void drawWithFrame(const QRectF& frame, QPainter& painter) const;

private:
    QColor m_backgroundColor = QColor(221, 225, 228);
};

// A rounded dark token, 18 points high and at least 50 wide, with the text
// on it; nothing for an empty text.
class HXTableViewTokenCell
{
public:
    HXTableViewTokenCell();

    QFont font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    // The title rectangle: 2 points in at each side.
    static QRectF titleRectForBounds(const QRectF& frame);
    // The token for a text of that size in the title rectangle.
    static QRectF tokenRect(const QRectF& titleRect, const QSizeF& textSize);
    // Where the text goes on the token: centred across the title rectangle
    // when it fits there and the cell is centred, else across the token.
    static QRectF textRect(const QRectF& titleRect, const QSizeF& textSize, bool centred);

    void drawWithFrame(const QRectF& frame, QPainter& painter, const QString& text) const;

private:
    QFont m_font;
    QColor m_textColor;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
