#pragma once

// The slideshow maker's tool functions on slide records.
//
// A slide is a mutable Host::Dictionary: "ImgPath", "Image" (QImage),
// "Rotation", "Duration", "Transitions", "TransitionsDuration", "Random",
// "Text", "Location", "LocationChooseCurrent", "Font" (QFont), "FontColor"
// (QColor) and the caption keys the renderer adds.
//
// Any thread that may make pictures; fonts need the GUI application.

#include "Host/Value.h"

#include <QImage>
#include <QString>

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

    // The picture at path, upright and at most maxSide long; null when it
    // cannot be read or its decoded size would pass the allocation limit.
    static QImage loadLimitedImage(const QString& path, int maxSide = kMaxSlideImageSide);
};
