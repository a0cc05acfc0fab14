#pragma once

// The one style of the skinned scrollers: it hands their drawing to the
// scroller itself and answers their width; all else is Fusion's, so that the
// parts sit and hit-test the same on every desktop. GUI thread only.

#include <QProxyStyle>

class ScrollerStyle : public QProxyStyle
{
public:
    // Made on first use, owned by the application.
    static ScrollerStyle* shared();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    ScrollerStyle();
};
