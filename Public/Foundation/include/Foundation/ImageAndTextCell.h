#pragma once

// A table cell showing a picture, an optional side view (an animation, for
// instance) and a vertically centred text cut at its end. Two layouts: a
// category (picture at the left, view near the right) and an item (picture
// and view 24 points from the right). Not a QObject: ImageAndTextCellDelegate
// paints through it. Frames are in the table's coordinates (y down). Main
// thread only.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

class ImageAndTextCell
{
public:
    ImageAndTextCell();

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image) { m_image = image; }
    // Not owned; moved onto the control view beside the text while drawn.
    QWidget* animateView() const { return m_animateView; }
    void setAnimateView(QWidget* view) { m_animateView = view; }
    bool isCategory() const { return m_isCategory; }
    void setIsCategory(bool category) { m_isCategory = category; }
    QFont font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }

    QRectF ImageCellFrame(const QRectF& frame) const;
    QRectF AnimateCellFrame(const QRectF& frame) const;
    QRectF textFieldCellFrame(const QRectF& frame) const;

    // Without a picture the text fills the frame; with one the picture, the
    // side view (into controlView's coordinates) and the text take their frames.
    void drawInteriorWithFrame(const QRectF& frame, QPainter& painter, const QString& text,
                               QWidget* controlView = nullptr) const;

private:
    void drawText(const QRectF& frame, QPainter& painter, const QString& text) const;

    QPixmap m_image;
    QPointer<QWidget> m_animateView;
    bool m_isCategory = false;
    QFont m_font;
    QColor m_textColor = Qt::black;
};
