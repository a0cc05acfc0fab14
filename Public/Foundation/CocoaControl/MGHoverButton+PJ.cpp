/*
 * Copies a ready-made style record onto the hover button through its public setters.
 */
#include "Foundation/MGHoverButton.h"

#include "Foundation/PJStyles.h"

namespace {

void applyStyle(MGHoverButton& button, const PJHoverButtonStyle& style)
{
    button.setDrawMode(style.drawMode);
    button.setImageName(style.imageName);
    button.setNormalSliceName(style.normal);
    button.setHoverSliceName(style.hover);
    button.setDownSliceName(style.down);
    button.setDisableSliceName(style.disabled);
    // A style without a title colour keeps the button's current one.
    if (style.titleColor)
        button.setTextColor(*style.titleColor);
}

} // namespace

void MGHoverButton::setPJButtonStyle(qint64 style)
{
    // A number with no style yields no record and leaves the button as it is.
    if (const std::optional<PJHoverButtonStyle> look = pjHoverButtonStyle(style))
        applyStyle(*this, *look);
}

void MGHoverButton::setPJPathSeleteButton()
{
    applyStyle(*this, pjPathSeleteButtonStyle());
}
