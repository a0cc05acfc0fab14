#pragma once

// The slideshow maker's tool functions on slide records.
//
// A slide is a mutable Host::Dictionary: "ImgPath", "Image" (QImage),
// "Rotation", "Duration", "Transitions", "TransitionsDuration", "Random",
// "Text", "Location", "LocationChooseCurrent", "Font" (QFont), "FontColor"
// (QColor) and the caption keys the renderer adds.
//
// Any thread that may make pictures; fonts need the GUI application. The
// renderer draws with QPainter into QImage only, so worker threads may call it
// on a slide that no other thread uses at the same time.

#include "Host/Value.h"

#include <QImage>
#include <QSize>
#include <QString>

class QWidget;

class ToolFunction
{
public:
    ToolFunction() = delete;

    // Longest side of a slide's picture; larger pictures are scaled down when
    // read, so a slideshow of camera pictures stays within memory.
    static constexpr int kMaxSlideImageSide = 2048;

    // A new slide for the picture at path with the default settings; "Image"
    // is the picture turned upright by its EXIF orientation and scaled to at
    // most kMaxSlideImageSide, absent when the file cannot be read.
    static Host::Dictionary imgDicByImgPath(const QString& path);
    // Running time in whole seconds: each slide's "Duration" plus its
    // "TransitionsDuration" when its "Transitions" is non-zero, except the
    // last slide's transition. 0 for an empty or null list.
    static qint32 slideLength(const Host::Array& slides);

    // Whole seconds as "HH:MM:SS", each part with at least two digits (the
    // shell's function, Trennic::ToolFunction::timeFormat).
    static QString timeFormat(qint32 seconds);

    // The picture at path, upright and at most maxSide long; null when it
    // cannot be read or its decoded size would pass the allocation limit.
    static QImage loadLimitedImage(const QString& path, int maxSide = kMaxSlideImageSide);

    // The slide rendered at size: the picture turned by "Rotation" and fitted
    // into the canvas, then the caption. Caption geometry is counted with the
    // y axis up (cell row 0 is the bottom third), as the stored
    // "TextLocationRect" and rates are. A drawn caption is placed in its cell
    // the first time and by its rates relative to the picture afterwards;
    // those keys and "Location" are written back into slide. With
    // drawBackground the canvas is black, otherwise transparent. A slide
    // without a picture stays black (or transparent) with its caption in its
    // cell and writes nothing back. Null for an empty size.
    static QImage drawImage(const QSize& size, const Host::Dictionary& slide, bool drawBackground);
    // The same rendering, aspect-fitted into a fresh image of size.
    static QImage drawImageWithSize(const QSize& size, const Host::Dictionary& slide, bool drawBackground);

    // ---- windows and links (ToolFunction+Windows.cpp; GUI thread) ----------
    // Centres the window on its screen, then shows it, raised and active.
    static void openWnd(QWidget* window);
    // Opens the address in the desktop's default application; false for an
    // empty or invalid address or when the desktop refused.
    static bool openWebLink(const QString& url);
};
