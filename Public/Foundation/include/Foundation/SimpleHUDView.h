#pragma once

// A translucent busy overlay: a light spinner centred in the view, an
// optional dark rounded 128-point square behind it and a one-line title
// under it while busy. The overlay takes the clicks and keys of what it
// covers. Geometry in the view's y-up points. GUI thread only.

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class BusyIndicator;
class QLabel;

class SimpleHUDView : public QWidget
{
    Q_OBJECT
public:
    explicit SimpleHUDView(QWidget* parent = nullptr);
    ~SimpleHUDView() override;

    // Created on first use; every call centres it (32 points) and makes it light.
    BusyIndicator* progressIndicator();
    void setProgressIndicator(BusyIndicator* indicator);
    // The title label, created on first use; a child only while busy.
    QLabel* lable();
    void setTitle(const QString& title);
    void setTitleColor(const QColor& color);
    bool drawRoundRect() const { return m_drawRoundRect; }
    void setDrawRoundRect(bool draw);

    // The centred 128 x 128 square; empty when the view is narrower than 256.
    QRectF roundRectFrame() const;
    void startAnimation();
    void stopAnimation();

protected:
    void drawBackground(QPainter& painter) const;
    void drawBezel(QPainter& painter) const;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<BusyIndicator> m_progressIndicator;
    QLabel* m_label = nullptr; // owned here while not a child
    bool m_drawRoundRect = false;
};
