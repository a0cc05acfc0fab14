#pragma once

// The slice registry: named rectangles ("slices") of a few large interface
// pictures (atlases), each described by a slice configuration file, and the
// three- and nine-part drawing of a slice.
//
// Configuration file (XML, UTF-8), paths relative to the file's folder:
//
//   <sliceImage name="MainSlice" file="MainSlice.png" file2x="MainSlice@2x.png">
//     <slice name="id2-473_" x="0" y="0" width="80" height="24"
//            left="6" top="0" right="6" bottom="0"/>
//   </sliceImage>
//
// Slice rectangles and caps are in 1x pixels, y counted from the atlas' top
// row; the 2x atlas has the same layout at twice the size. Caps give the
// three-part (left, right) and nine-part (left, top, right, bottom) drawing
// its fixed borders. An image may have no file and no slices (an empty
// registration). Adding a file that is already registered does nothing.
//
// Thread-safe; pictures are made once per slice and scale and cached.

#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

namespace Brindle {

struct SliceCaps
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

} // namespace Brindle

class SlicesManager
{
public:
    static SlicesManager& defaultManager();

    // Registers the file's image and its slices; false (with a log line) for a
    // missing or malformed file, false without one for an empty path. A file
    // already added is not read again.
    bool addConfigFile(const QString& path);

    // The slice as a picture of the slice's size in device-independent pixels;
    // with devicePixelRatio >= 1.5 the 2x art (the pixmap's devicePixelRatio
    // is then 2). A null pixmap for an unknown image or slice. Pictures are
    // made on the GUI thread; other threads get only those already made.
    QPixmap sliceNamed(const QString& sliceName, const QString& imageName,
                       qreal devicePixelRatio) const;
    // The same at the application's device pixel ratio.
    QPixmap sliceNamed(const QString& sliceName, const QString& imageName) const;

    // The slice's caps; none for an unknown image or slice.
    std::optional<Brindle::SliceCaps> capsOf(const QString& sliceName,
                                             const QString& imageName) const;

    bool hasImage(const QString& imageName) const;
    QStringList sliceNames(const QString& imageName) const; // in file order
    QStringList imageNames() const;                         // in registration order

private:
    SlicesManager();
    struct Impl;
    Impl* d; // lives for the process
};

class SliceAssistant
{
public:
    // Draws the slice into rect: both end caps at their own size, the middle
    // stretched. The painter's device pixel ratio picks the 1x or 2x art.
    // flip mirrors the drawing vertically inside rect (for callers that draw
    // into a y-up coordinate system). Nothing is drawn for an unknown slice.
    static void draw3PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                               const QString& imageName,
                               QPainter::CompositionMode compositing = QPainter::CompositionMode_SourceOver,
                               qreal alpha = 1.0, bool flip = false);
    // Corners at their own size, edges and centre stretched.
    static void draw9PartImage(QPainter* painter, const QRectF& rect, const QString& sliceName,
                               const QString& imageName,
                               QPainter::CompositionMode compositing = QPainter::CompositionMode_SourceOver,
                               qreal alpha = 1.0, bool flip = false);
};

class MacOSXManager
{
public:
    // The system test of the callers; every version is met here.
    static bool isOsGreaterthanOrEqual(const QString& version) { return true; }
};
