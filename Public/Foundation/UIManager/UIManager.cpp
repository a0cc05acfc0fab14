/*
 * Gives out named picture slices, button themes and cropped image parts for the interface. These
 * calls first make sure that the slice configuration files are registered once, then hand the work
 * to the slice manager, a style or the crop helper. Crop rectangles count y upwards from the
 * picture's bottom edge, and the part lists come back in a fixed order that callers can index.
 */
#include "Foundation/UIManager.h"

#include "Foundation/NSImage+Crop.h"

#include "Brindle/Brindle.h"
#include "Host/Bundle.h"

namespace {

const QString kMainSlice = QStringLiteral("MainSlice");

// Crop rectangles in picture coordinates; all cut by one helper.
QList<QImage> cropAll(const QImage& image, const QList<QRectF>& rects)
{
    QList<QImage> parts;
    parts.reserve(rects.size());
    for (const QRectF& rect : rects)
        parts.append(NSImageCrop::imageFromRect(image, rect));
    return parts;
}

// The picture's size in device-independent pixels, truncated.
QSize pictureSize(const QImage& image)
{
    // Halves are dropped: 201 x 100 pixels at a device pixel ratio of 2 are 100.5 x 50, returned
    // as 100 x 50.
    const QSizeF size = image.deviceIndependentSize();
    return QSize(int(size.width()), int(size.height()));
}

} // namespace

QStringList UIManager::sliceConfigurationNames()
{
    // Each name is looked up as an xml resource of the main bundle during registration, so a name
    // added here needs a matching file there.
    return {QStringLiteral("MainSlice"),   QStringLiteral("Slice1"),     QStringLiteral("Slice2"),
            QStringLiteral("Project"),     QStringLiteral("burning"),    QStringLiteral("brennow"),
            QStringLiteral("Premium"),     QStringLiteral("CDBurn"),     QStringLiteral("DataBurn"),
            QStringLiteral("ProjectIcon"), QStringLiteral("GuideSlice"), QStringLiteral("DataBurner")};
}

void UIManager::initialize()
{
    // A function-local static runs once, also when threads race to it.
    static const bool registered = [] {
        SlicesManager& manager = SlicesManager::defaultManager();
        for (const QString& name : sliceConfigurationNames())
            manager.addConfigFile(Host::Bundle::mainBundle().pathForResource(name, QStringLiteral("xml")));
        return true;
    }();
    Q_UNUSED(registered);
}

QPixmap UIManager::sliceNamed(const QString& sliceName, const QString& imageName)
{
    initialize();
    return SlicesManager::defaultManager().sliceNamed(sliceName, imageName);
}

QPixmap UIManager::sliceNamedInMain(const QString& sliceName)
{
    return sliceNamed(sliceName, kMainSlice);
}

QPixmap UIManager::sliceNamedInCDBurn(const QString& sliceName)
{
    return sliceNamed(sliceName, QStringLiteral("CDBurn"));
}

QPixmap UIManager::sliceNamedInDataBurn(const QString& sliceName)
{
    return sliceNamed(sliceName, QStringLiteral("DataBurn"));
}

QPixmap UIManager::sliceNamedInUISlice1(const QString& sliceName)
{
    return sliceNamed(sliceName, QStringLiteral("Slice1"));
}

QPixmap UIManager::sliceNamedInWindow(const QString&)
{
    initialize();
    return {};
}

std::optional<HoverButtonTheme> UIManager::hoverButtonTheme(const QString& imageName,
                                                            const std::optional<UIStyle>& style)
{
    initialize();
    // Without a style there is no theme, and the button setup then leaves its button untouched.
    if (!style)
        return std::nullopt;
    HoverButtonTheme theme;
    theme.normalSliceName = style->normalSlice();
    theme.hoverSliceName = style->hoverSlice();
    theme.downSliceName = style->downSlice();
    theme.disableSliceName = style->disableSlice();
    theme.imageName = imageName;
    theme.drawMode = style->drawMode();
    // Null, not emptiness, marks a text as missing, so an empty title or tool tip is still passed
    // on to the button.
    if (!style->stringValue().isNull())
        theme.title = style->stringValue();
    if (!style->toolTip().isNull())
        theme.toolTip = style->toolTip();
    theme.normalColor = style->textColor();
    return theme;
}

std::optional<HoverButtonTheme> UIManager::hoverButtonThemeInMain(const std::optional<UIStyle>& style)
{
    return hoverButtonTheme(kMainSlice, style);
}

std::optional<HoverButtonTheme> UIManager::hoverButtonThemeInMain(const QString& sliceString)
{
    return hoverButtonTheme(kMainSlice, UIStyle::styleWithSliceToolTip(sliceString, QStringLiteral("")));
}

QImage UIManager::cropImageFromRect(const QImage& image, const QRectF& rect)
{
    initialize();
    return NSImageCrop::imageFromRect(image, rect);
}

QList<QImage> UIManager::cropThreePartImages(const QImage& image, uint leftCapWidth, uint centerCapWidth,
                                             uint rightCapWidth)
{
    initialize();
    if (image.isNull())
        return {};
    const QSize size = pictureSize(image);
    const qint64 w = size.width(), h = size.height();
    // Widened to signed 64 bits before the arithmetic: as uint, left + centre could wrap to a
    // small number and pass the width check.
    const qint64 left = leftCapWidth, centre = centerCapWidth, right = rightCapWidth;
    // The third part's width W - R or W - L - C would wrap below zero.
    if ((right != 0 && right > w) || (right == 0 && left + centre > w))
        return {};
    // A right cap of 0 means all the remaining width: with W 100, left 10 and centre 5, the third
    // part starts at 15 and is 85 wide. A nonzero cap is measured from the right edge instead; 20
    // covers 80 to 100, and columns 15 to 80 fall in no part.
    const QRectF third =
        right != 0 ? QRectF(w - right, 0, right, h) : QRectF(left + centre, 0, w - left - centre, h);
    return cropAll(image, {QRectF(0, 0, left, h), QRectF(left, 0, centre, h), third});
}

QList<QImage> UIManager::cropNinePartImages(const QImage& image, uint leftCapWidth, uint topCapHeight)
{
    initialize();
    if (image.isNull())
        return {};
    const QSize size = pictureSize(image);
    const qint64 w = size.width(), h = size.height();
    const qint64 l = leftCapWidth, t = topCapHeight;
    // W - L - 1 and H - T - 1 would wrap below zero.
    if (l + 1 > w || t + 1 > h)
        return {};
    const qint64 midY = h - t - 1; // the 1-pixel middle row, counted from the bottom
    // The centre column is one pixel wide and the right column takes the rest: W 40 and L 12 leave
    // 27. When L + 1 equals W this is 0 and the right-hand rectangles have no width.
    const qint64 rightW = w - l - 1;
    QList<QRectF> rects;
    // Rows go from the top of the picture down, so y falls from row to row. With H 30 and T 10
    // they are y 20 height 10, y 19 height 1 and y 0 height 19, together the full 30.
    for (const auto& [y, height] :
         {std::pair{h - t, t}, std::pair{midY, qint64(1)}, std::pair{qint64(0), midY}}) {
        rects.append(QRectF(0, y, l, height));
        rects.append(QRectF(l, y, 1, height));
        rects.append(QRectF(l + 1, y, rightW, height));
    }
    // Nine parts in reading order, left to right within each row; index 4 is the 1 x 1 centre.
    return cropAll(image, rects);
}
