#pragma once

// Applying a UIStyle to a hover button: slice names, image, draw mode, then
// the style's title, tool tip and normal title colour when it has them; the
// button redraws. Nothing happens without a button or a style.

#include "Foundation/UIStyle.h"

#include <optional>

class MGHoverButton;

namespace UIManagerHoverButton {

void setupHoverButtonTheme(MGHoverButton* button, const QString& imageName, const std::optional<UIStyle>& style);
// In "MainSlice".
void setupHoverButtonThemeInMain(MGHoverButton* button, const std::optional<UIStyle>& style);
// A style of the slice text with an empty tool tip, in "MainSlice".
void setupHoverButtonThemeInMain(MGHoverButton* button, const QString& sliceString);

} // namespace UIManagerHoverButton
