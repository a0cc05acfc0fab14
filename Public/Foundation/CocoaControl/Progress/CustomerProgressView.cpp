/*
 * A progress bar made of a track and a fill picture, which ProgressDrawing cuts and draws.
 * setValue turns the value into a share of the maximum, and paintEvent multiplies that share by
 * the view's width.
 */
#include "Foundation/CustomerProgressView.h"

#include "ProgressDrawing.h"

#include <QPainter>

#include <cmath>

CustomerProgressView::CustomerProgressView(QWidget* parent) : QWidget(parent)
{}

void CustomerProgressView::setBgImage(const QPixmap& image)
{
    m_bgImage = image;
    update();
}

void CustomerProgressView::setFillImage(const QPixmap& image)
{
    m_fillImage = image;
    update();
}

void CustomerProgressView::setRedianLength(float length)
{
    m_redianLength = length;
    update();
}

void CustomerProgressView::setValue(float value)
{
    m_value = value;
    const float rate = value / m_maxValue;
    // A maximum of 0 gives infinity or no number, shown as an empty bar.
    m_progressRate = std::isfinite(rate) ? rate : 0.0f;
    update();
}

void CustomerProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ProgressDrawing::drawBar(painter, QSizeF(size()), m_bgImage, m_fillImage, m_redianLength,
                             m_progressRate * float(width()));
}
