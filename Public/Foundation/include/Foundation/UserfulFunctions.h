#pragma once

// File tests and free names, time codes, and stretchable images drawn by
// parts inside the visible area of a view. Main thread for the drawing
// functions (call them while the view paints); the rest on any thread.

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// An existing folder.
bool FolderExist(const QString& path);
// An existing item that is not a folder.
bool FileExist(const QString& path);
bool ItemWritable(const QString& path);
bool ItemReadable(const QString& path);

// The path made standard ("~" and dot parts resolved) after making sure its
// parent folder exists; that path when nothing is there, else
// AutoRenameItemWithNo(path without extension, extension, 1). A dangling
// symbolic link counts as taken. None when no free name is left.
QString AutoRenameItem(const QString& path);
// The first free "base-n.extension" ("base-n" without an extension) for n
// counting up from firstNumber; none once n passes 99,999.
QString AutoRenameItemWithNo(const QString& basePath, const QString& extension, int firstNumber);

// "HH:MM:SS:FF" of a time in milliseconds at a whole frame rate (0 means 25).
QString timeFormatEx(qint64 milliseconds, int frameRate);

// Draws image cut into nine parts (corners of (size - 1) / 2) over bounds;
// the centre only where it meets the visible rectangle. Rectangles are in
// the painter's coordinates; the image's size is taken in points.
void drawImage9PartInVisibleRectOfViewBounds(QPainter* painter, const QImage& image,
                                             const QRectF& visibleRect, const QRectF& bounds);
// The same with three parts: left cap, middle, right cap (horizontal), or
// bottom cap, middle, top cap.
void drawImage3PartInVisibleRectOfViewBounds(QPainter* painter, const QImage& image, bool horizontal,
                                             const QRectF& visibleRect, const QRectF& bounds);
