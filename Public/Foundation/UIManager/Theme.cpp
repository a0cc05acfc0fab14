/*
 * Supplies the fixed colours of the look as opaque RGB values, with nothing stored or computed.
 * The fill button colours forward to the stroke ones state by state, so changing a stroke colour
 * changes the matching fill colour too.
 */
#include "Foundation/Theme.h"

QColor Theme::headerBackgroundColor() const
{
    return QColor(255, 255, 255);
}

QColor Theme::toolBarSelectedColor() const
{
    return QColor(51, 213, 87);
}

QColor Theme::hoverButtonStrokeNormalTextColor() const
{
    return QColor(218, 218, 218);
}

QColor Theme::hoverButtonStrokeOverTextColor() const
{
    // The same grey as the normal state, so hovering does not recolour the text; the pressed and
    // disabled states do.
    return QColor(218, 218, 218);
}

QColor Theme::hoverButtonStrokeDownTextColor() const
{
    return QColor(47, 43, 44);
}

QColor Theme::hoverButtonStrokeDisableTextColor() const
{
    return QColor(169, 168, 168);
}

QColor Theme::hoverButtonFillNormalTextColor() const
{
    return hoverButtonStrokeNormalTextColor();
}

QColor Theme::hoverButtonFillOverTextColor() const
{
    return hoverButtonStrokeOverTextColor();
}

QColor Theme::hoverButtonFillDownTextColor() const
{
    return hoverButtonStrokeDownTextColor();
}

QColor Theme::hoverButtonFillDisableTextColor() const
{
    return hoverButtonStrokeDisableTextColor();
}

QColor Theme::textFieldColor() const
{
    return QColor(177, 177, 177);
}

QColor Theme::textFieldHighlightColor() const
{
    return QColor(249, 116, 95);
}
