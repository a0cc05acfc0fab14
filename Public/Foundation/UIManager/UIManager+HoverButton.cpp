#include "Foundation/UIManager+HoverButton.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/UIManager.h"

namespace UIManagerHoverButton {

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
    if (theme->title)
        button->setTitle(*theme->title);
    if (theme->toolTip)
        button->setToolTip(*theme->toolTip);
    if (theme->normalColor)
        button->cell().setNormalColor(*theme->normalColor);
    button->update();
}

} // namespace

void setupHoverButtonTheme(MGHoverButton* button, const QString& imageName, const std::optional<UIStyle>& style)
{
    applyTheme(button, UIManager::hoverButtonTheme(imageName, style));
}

void setupHoverButtonThemeInMain(MGHoverButton* button, const std::optional<UIStyle>& style)
{
    applyTheme(button, UIManager::hoverButtonThemeInMain(style));
}

void setupHoverButtonThemeInMain(MGHoverButton* button, const QString& sliceString)
{
    applyTheme(button, UIManager::hoverButtonThemeInMain(sliceString));
}

} // namespace UIManagerHoverButton
