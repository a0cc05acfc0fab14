#pragma once

// Helpers of the application shell and the menu designer that the authoring
// engine needs too. They live here, in a library both link, so that each
// exists once; the application's classes of the same purpose call these.
//
// Pictures are QImages (the system's picture and Core Image image alike).
// Rectangles are in the model's coordinates (origin at the bottom left).
// Stateless; any thread may call them, each with its own pictures.

#include "Host/Value.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>

namespace Trennic {

// The shell's tool functions.
class ToolFunction
{
public:
    ToolFunction() = delete;

    // A new fully transparent picture of the size (whole pixels, rounded);
    // an empty size gives a null picture.
    static QImage createEmptyImg(const QSizeF& size);

    // Where a picture of w x h is drawn in a box of W x H: its natural size
    // centred when it fits; otherwise scaled to the box's width or height,
    // whichever keeps it inside, and centred on the other axis. A picture
    // with a zero side that does not fit gives the zero rectangle.
    static QRectF imageRectFromImgSize(double width, double height, double maxW, double maxH);

    // A picture of the given size showing the image (drawn scaled when the
    // sizes differ); a null image or an empty size gives a null picture.
    static QImage nsImageFromCIImage(const QImage& image, const QSizeF& size);
    // The picture as an image for filtering (32-bit premultiplied ARGB); a
    // null picture gives a null image.
    static QImage nsImageToCIImage(const QImage& picture);

    // Whole seconds as "HH:MM:SS" (hours not capped); each part below 10 gets
    // a leading 0.
    static QString timeFormat(int32_t seconds);
    // The three parts as "H:M:S", each below 10 with a leading "0" (so a
    // negative part reads "0-5").
    static QString timeFormat(int32_t hours, int32_t minutes, int32_t seconds);
};

// The shell's picture effects.
class FashionAnimation
{
public:
    FashionAnimation() = delete;

    // A picture of the mask's size: black, with the picture drawn at
    // ToolFunction::imageRectFromImgSize of its size in the mask's, shown
    // through the mask: each pixel keeps the strength of the mask's
    // premultiplied green there (a blend-with-mask over a transparent
    // background), so it is transparent where the mask is black or
    // transparent. A null mask gives a null picture; a null picture
    // gives the black canvas through the mask.
    static QImage imgByMaskFilter(const QImage& picture, const QImage& mask);
};

// The menu designer's preview geometry.
class MenuPreviewGeometry
{
public:
    MenuPreviewGeometry() = delete;

    // The rectangle scaled from srcSize into dstSize (x and width by the width
    // ratio, y and height by the height ratio), each value rounded through a
    // 32-bit float. A zero source side gives 0 on that axis.
    static QRectF rectExchangeWithSrcRect(const QRectF& rect, const QSizeF& srcSize, const QSizeF& dstSize);
};

// The mask of a menu frame's video area, as the menu composition draws it.
// The menu designer shows a frame's title picture through the same mask, so
// that the editor and the disc cut it alike.
class MenuFrameMask
{
public:
    MenuFrameMask() = delete;

    // The picture in the frame's menu_frameMaskFile made to areaSize (the
    // video area: menu_frameHotRect's size where it is drawn): its
    // menu_frameMaskArea part stretched to areaSize when the frame names one;
    // else the picture itself when it is exactly areaSize, else the whole
    // picture stretched to it. With maskFunction 0 the mask is then blended
    // with itself (FashionAnimation::imgByMaskFilter), which turns a grey
    // mask into an alpha one. Null when the file cannot be read or areaSize
    // is empty: the content is then drawn unmasked.
    static QImage videoAreaMask(const Host::Dictionary& frame, const QSizeF& areaSize, qint64 maskFunction);
};

// True when the folder at path, or its VIDEO_TS subfolder, holds a regular
// file VIDEO_TS.IFO; false for files, missing paths and an empty path.
bool IsDVDFolder(const QString& path);
// True when the folder at path itself holds a regular file VIDEO_TS.IFO.
bool IsVTSFolder(const QString& path);

} // namespace Trennic
