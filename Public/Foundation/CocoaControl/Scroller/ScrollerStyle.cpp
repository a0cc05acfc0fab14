/*
 * Routes scroll bar painting back to the widget: drawComplexControl() lends the paint option to
 * the scroller, calls its drawRect() and takes the option back. Other controls and plain scroll
 * bars go to the base style, as does the width of a scroller that sets none.
 */
#include "Scroller/ScrollerStyle.h"

#include "Foundation/SkinnedScroller.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionSlider>

ScrollerStyle::ScrollerStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

ScrollerStyle* ScrollerStyle::shared()
{
    // The application deletes the style as its child; the guarded pointer then reads null, so a
    // later application object gets a fresh one.
    static QPointer<ScrollerStyle> style;
    if (!style) {
        style = new ScrollerStyle;
        style->setParent(qApp);
    }
    return style;
}

void ScrollerStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const
{
    const auto* scroller = qobject_cast<const SkinnedScroller*>(widget);
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !scroller || !slider || !painter) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The paint event draws through here; the scroller is ours to draw.
    auto* drawn = const_cast<SkinnedScroller*>(scroller);
    drawn->m_drawingOption = slider;
    painter->save();
    drawn->drawRect(*painter);
    painter->restore();
    // The option belongs to the caller and may not outlive this call, so the pointer is cleared
    // before returning.
    drawn->m_drawingOption = nullptr;
}

int ScrollerStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ScrollBarExtent) {
        if (const auto* scroller = qobject_cast<const SkinnedScroller*>(widget);
            scroller && scroller->scrollerExtent() > 0)
            return scroller->scrollerExtent();
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}
