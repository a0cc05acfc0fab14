#pragma once

// The application's colour set. Holds no state; every colour is opaque
// device RGB and never changes. Reached through ThemeManager::share().
// Thread-safe.

#include <QColor>

class Theme
{
public:
    QColor headerBackgroundColor() const;
    QColor toolBarSelectedColor() const;
    QColor hoverButtonStrokeNormalTextColor() const;
    QColor hoverButtonStrokeOverTextColor() const;
    QColor hoverButtonStrokeDownTextColor() const;
    QColor hoverButtonStrokeDisableTextColor() const;
    QColor hoverButtonFillNormalTextColor() const;
    QColor hoverButtonFillOverTextColor() const;
    QColor hoverButtonFillDownTextColor() const;
    QColor hoverButtonFillDisableTextColor() const;
    QColor textFieldColor() const;
    QColor textFieldHighlightColor() const;
};
