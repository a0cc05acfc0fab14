#pragma once

// The tool bar's geometry without a widget: item sizes, where each shown item
// goes, what one item draws where, hit testing and extents. All rectangles are
// in the bar's own coordinates with y growing upwards; the widget flips them
// once when it paints. GUI thread (fonts).

#include "Foundation/HXToolBarItem.h"
#include "Foundation/NSAttributedString.h"

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

namespace HXToolBarLayout {

// What the layout needs of the bar.
struct Bar
{
    QSizeF frameSize;
    int64_t directionMode = 0; // 0 top to bottom, 1 left to right
    QSizeF itemSize{0, 0};     // every shown item's size unless zero
    int itemSpace = 2;
    int itemMoveUpPix = 0;

    bool isLeftToRight() const { return directionMode == 1; }
    bool hasItemSize() const { return !itemSize.isNull(); }
};

using Items = QList<std::shared_ptr<HXToolBarItem>>;

// The height of text wrapped at width in font.
float heightForStringDrawing(const QString& text, const QFont& font, float width);

TextAttributes labelAttributesForItem(const HXToolBarItem& item, const Bar& bar);
QSizeF labelSizeForItem(const HXToolBarItem& item, const Bar& bar);
// The item's natural size for its arrangement.
QSizeF itemSizeForToolBarItem(const HXToolBarItem& item, const Bar& bar);

// The size an item takes when shown: the bar's item size, else its natural one.
QSizeF shownItemSize(const HXToolBarItem& item, const Bar& bar);

struct Placement
{
    QRectF frame; // zero-sized at the running origin for a hidden item
    QRectF band;  // behind the item when it is selected: from the running
                  // origin, the bar's width wide
};
// Where each of the first showCount items goes (showCount <= items.size()).
QList<Placement> placeItems(const Items& items, int showCount, const Bar& bar);

// What drawing an item in its rectangle paints, in order: a background
// slice, the image, the label, the dot.
struct ItemDrawing
{
    struct Slice
    {
        QString sliceName;
        int64_t drawMode = 0; // 1 three-part, 2 nine-part, else one slice
        QRectF rect;
    };
    std::optional<Slice> slice;
    QPixmap image;    // none when nothing is drawn
    QRectF imageRect; // where image goes, at this size
    QString label;    // empty when no label is drawn
    TextAttributes labelAttributes;
    QRectF labelRect;               // the line box, or the box the label wraps in
    bool labelAtPoint = false;      // one line from the box's top left, unclipped
    std::optional<QRectF> dot;      // the red new-or-hot circle
    std::optional<QRectF> icoFrame; // recorded on the item (arrangement 5)
};
ItemDrawing drawingForItem(const HXToolBarItem& item, const QRectF& rect, const Bar& bar);

// The index of the first of the shown frames that holds point; -1 for none.
int indexAtPoint(const QList<QRectF>& frames, int showCount, const QPointF& point);

struct Extents
{
    int maxWitdh = 0;
    int maxHeight = 0;
};
Extents extentsOfItems(const Items& items, int showCount, const Bar& bar);

// The natural size of the item at index, stacked after the natural sizes of
// those before it; the zero rectangle beyond the items.
QRectF itemFrameAtIndex(const Items& items, qsizetype index, const Bar& bar);

} // namespace HXToolBarLayout
