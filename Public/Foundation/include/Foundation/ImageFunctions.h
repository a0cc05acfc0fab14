#pragma once

// Pictures from files and from the application's resources.

#include <QImage>
#include <QPixmap>
#include <QString>

// The picture file as a thumbnail of the size (NSImageExtend::prepareThumbnail:
// black ground, aspect-fitted, centred; 108 x 72 when the size is not
// positive). None when the file cannot be read or is too large to decode.
// Any thread.
QImage getImageWithPicPath(const QString& path, int width, int height);

// The first picture of the resource "name.ext"; none when it is missing or
// unreadable. Any thread.
QImage createImageWithName(const QString& fileNameWithExtension);

// The resource picture <name> (as imageNamed finds it) at 1x; none when
// missing or unreadable. Any thread.
QImage bundlePicture(const QString& name);

// The resource picture <name>.png (or .tif, .tiff, .jpg, .jpeg, .gif, or the
// name as given when it has its extension); its "@2x" file, with device pixel
// ratio 2, when the application's ratio is 1.5 or more and there is one.
// Cached; none when missing. Main thread.
QPixmap imageNamed(const QString& name);
