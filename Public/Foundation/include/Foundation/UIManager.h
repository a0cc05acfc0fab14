#pragma once

// The slice registry's facade: slice lookups by image, crops of pictures into
// parts, and what applying a UIStyle gives a hover button. The first use of
// any operation registers the application's slice configuration files with
// Brindle's shared registry, once per process (thread-safe).
//
// Lookups run on the main thread. Pictures are in picture coordinates: y
// grows upwards from the bottom row. Null pixmaps and images are "none".

#include "Foundation/UIStyle.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

// What a hover button receives from a style, in the order it applies them:
// the four slice names, the image name, the draw mode, then the title, the
// tool tip and the normal title colour when the style has them; then the
// button redraws.
class MGHoverButton;

struct HoverButtonTheme
{
    QString normalSliceName;
    QString hoverSliceName;
    QString downSliceName;
    QString disableSliceName;
    QString imageName;
    qint64 drawMode = 0;
    std::optional<QString> title;
    std::optional<QString> toolTip;
    std::optional<QColor> normalColor;
};

class UIManager
{
public:
    // Registers the slice configuration files when that has not happened yet;
    // every other operation does this first. For controls that draw through
    // Brindle directly.
    static void initialize();
    // The slice configuration files' base names, in registration order.
    static QStringList sliceConfigurationNames();

    // The slice at the application's device pixel ratio; none (logged once
    // per name) for an unknown image or slice.
    static QPixmap sliceNamed(const QString& sliceName, const QString& imageName);
    static QPixmap sliceNamedInMain(const QString& sliceName);
    static QPixmap sliceNamedInCDBurn(const QString& sliceName);
    static QPixmap sliceNamedInDataBurn(const QString& sliceName);
    static QPixmap sliceNamedInUISlice1(const QString& sliceName);
    static QPixmap sliceNamedInWindow(const QString& sliceName); // always none

    // What setupHoverButtonTheme applies; none when there is no style.
    static std::optional<HoverButtonTheme> hoverButtonTheme(const QString& imageName,
                                                            const std::optional<UIStyle>& style);
    static std::optional<HoverButtonTheme> hoverButtonThemeInMain(const std::optional<UIStyle>& style);
    // A style of the slice text with an empty tool tip, in "MainSlice".
    static std::optional<HoverButtonTheme> hoverButtonThemeInMain(const QString& sliceString);

    // Apply those to the button (nothing without a button or a style).
    static void setupHoverButtonTheme(MGHoverButton* button, const QString& imageName,
                                      const std::optional<UIStyle>& style);
    static void setupHoverButtonThemeInMain(MGHoverButton* button, const std::optional<UIStyle>& style);
    static void setupHoverButtonThemeInMain(MGHoverButton* button, const QString& sliceString);

    // The rectangle's part of the picture as a new picture of the rectangle's
    // size (parts outside the picture transparent); none for no picture.
    static QImage cropImageFromRect(const QImage& image, const QRectF& rect);
    // Three parts at full height: left cap, centre, and the last rightCapWidth
    // columns (with 0: all after the centre). Empty for no picture and for
    // caps wider than the picture.
    static QList<QImage> cropThreePartImages(const QImage& image, uint leftCapWidth, uint centerCapWidth,
                                             uint rightCapWidth = 0);
    // Nine parts around a 1-pixel centre column at leftCapWidth and middle
    // row topCapHeight below the top: top row left to right, middle row,
    // bottom row. Empty for no picture and for caps that leave no centre.
    static QList<QImage> cropNinePartImages(const QImage& image, uint leftCapWidth, uint topCapHeight);
};
