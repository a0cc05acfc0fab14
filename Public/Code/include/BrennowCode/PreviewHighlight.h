#pragma once

// Where the disc preview's remote moves the menu highlight: a pure choice
// over the page's item rectangles, in y-up coordinates (page or view space,
// as long as all rectangles share it). The preview's widgets and the disc's
// button neighbours both ask it, so the two cannot drift apart.

#include <QList>
#include <QRectF>
#include <QSizeF>

class PreviewHighlight
{
public:
    PreviewHighlight() = delete;

    // The item the highlight moves to from `current` (an index into items,
    // -1 for none: the zero rectangle stands for it), or `current` when no
    // item lies that way. The names are the menu preview's own, although
    // swapped: this one moves sideways, right for d >= 1, left otherwise.
    static int changeVerticalFource(const QList<QRectF>& items, int current, int d);
    // Up (towards larger y) for d >= 1, down otherwise.
    static int changeHorizontalFource(const QList<QRectF>& items, int current, int d);

    // The page's item rectangles (template coordinates, bgMediaSize space)
    // as the preview shows them at viewSize.
    static QList<QRectF> viewRects(const QList<QRectF>& pageRects, const QSizeF& bgMediaSize,
                                   const QSizeF& viewSize);

private:
    enum class Axis { Sideways, UpDown };
    static int choose(const QList<QRectF>& items, int current, Axis axis, int d);
};
