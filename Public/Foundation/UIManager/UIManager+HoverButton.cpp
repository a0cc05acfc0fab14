/*
 * Copies a theme built from a style onto a hover button. The setup methods differ only in how they
 * obtain the theme; one helper applies it, and a null button or an absent theme changes nothing.
 */
#include "Foundation/MGHoverButton.h"
#include "Foundation/UIManager.h"

namespace {

void applyTheme(MGHoverButton* button, const std::optional<HoverButtonTheme>& theme)
{
    if (!button || !theme)
        return;
    button->setNormalSliceName(theme->normalSliceName);
    button->setHoverSliceName(theme->hoverSliceName);
    button->setDownSliceName(theme->downSliceName);
    button->setDisableSliceName(theme->disableSliceName);
    button->setImageName(theme->imageName);
    button->setDrawMode(theme->drawMode);
    // An absent title, tool tip or colour keeps what the button already has, whereas the slice
    // names, image name and draw mode above are overwritten on each call.
    if (theme->title)
        button->setTitle(*theme->title);
    if (theme->toolTip)
        button->setToolTip(*theme->toolTip);
    if (theme->normalColor)
        button->cell().setNormalColor(*theme->normalColor);
    button->update();
}

} // namespace

void UIManager::setupHoverButtonTheme(MGHoverButton* button, const QString& imageName, const std::optional<UIStyle>& style)
{
    applyTheme(button, hoverButtonTheme(imageName, style));
}

void UIManager::setupHoverButtonThemeInMain(MGHoverButton* button, const std::optional<UIStyle>& style)
{
    applyTheme(button, hoverButtonThemeInMain(style));
}

void UIManager::setupHoverButtonThemeInMain(MGHoverButton* button, const QString& sliceString)
{
    applyTheme(button, hoverButtonThemeInMain(sliceString));
}
