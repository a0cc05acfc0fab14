#pragma once

// A button drawn from two pictures rendered from three parts each at the
// button's size when the parts are given (normal, and pressed: the
// alternate), with its title in its own font, alignment and colours; it can
// resize itself to fit a title. The pictures keep the size the button had
// when they were made. Main thread.

#include "Foundation/NSAttributedString.h"

#include <QPixmap>
#include <QPushButton>

class MTThreePartButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MTThreePartButton(QWidget* parent = nullptr);

    Qt::Alignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(Qt::Alignment alignment) { m_textAlignment = alignment; }
    QFont textFont() const { return m_textFont; }
    void setTextFont(const QFont& font) { m_textFont = font; }
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color) { m_foreColor = color; }
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor& color) { m_backColor = color; }

    // The title (and alternate title) in the stored font, alignment and colours.
    void setTitle(const QString& title);
    QString title() const { return text(); }
    const NSAttributedString& attributedTitle() const { return m_attributedTitle; }

    // Renders the parts into the normal or the pressed picture at the
    // button's current size.
    void setHeadImg(const QPixmap& head, const QPixmap& body, const QPixmap& tail);
    void setAlterHead(const QPixmap& head, const QPixmap& body, const QPixmap& tail);
    QPixmap normalImage() const { return m_normalImg; }
    QPixmap alternateImage() const { return m_alternateImg; }

    // Nothing while the current title is empty. Otherwise the button becomes
    // as wide as the text plus twice the gap (a gap of 0 counts as 3),
    // keeping its left edge (orientation 0), centre (1) or right edge (2);
    // another orientation keeps the frame. Then the text becomes the title.
    void scaleToFitTitle(const QString& title, int orientation, int gap);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NSAttributedString titleWithAttributes(const QString& title) const;
    QPixmap render(const QPixmap& head, const QPixmap& body, const QPixmap& tail) const;

    bool m_bVertical = false;
    Qt::Alignment m_textAlignment = Qt::AlignHCenter;
    QFont m_textFont;
    QColor m_foreColor = Qt::white;
    QColor m_backColor = Qt::transparent;
    QPixmap m_normalImg;
    QPixmap m_alternateImg;
    NSAttributedString m_attributedTitle;
};
