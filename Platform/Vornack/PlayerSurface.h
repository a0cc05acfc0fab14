#pragma once

// Where a player's picture shows: a child widget painting the current
// picture fitted into itself with its shape kept, black around it.

#include <QImage>
#include <QRect>
#include <QWidget>

namespace Vornack {

class PlayerSurface : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerSurface(QWidget* parent);

    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }
    // Where the picture shows, in the widget's coordinates.
    QRect displayRect() const;
    // Device pixels the picture may fill.
    QSize pixelBox() const;

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
};

} // namespace Vornack
