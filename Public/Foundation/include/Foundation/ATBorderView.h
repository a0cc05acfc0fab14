#pragma once

// A transparent view drawing a rounded balloon whose 20 x 10 pointer hangs at
// the bottom centre; scroll-wheel events stop here. GUI thread only.

#include <QPainterPath>
#include <QWidget>

class ATBorderView : public QWidget
{
    Q_OBJECT
public:
    explicit ATBorderView(QWidget* parent = nullptr);

    // The balloon in the view's y-up coordinates.
    static QPainterPath balloonPath(const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
