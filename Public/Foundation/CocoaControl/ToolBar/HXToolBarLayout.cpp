/*
 * Works out tool bar geometry as plain values and paints nothing itself. Label and picture
 * measures feed a natural size for each arrangement number, a bar-wide item size may replace that,
 * and placeItems stacks the results along the bar. drawingForItem then takes one rectangle and
 * decides what goes inside it from the same measures, so an arrangement changed in one of the two
 * switches has to be changed in the other as well. No state is kept between calls: a changed
 * label, font, selection or bar size calls for computing again.
 */
#include "HXToolBarLayout.h"

#include "Foundation/NSAttributedString+CenteredDrawing.h"

#include <QFontMetricsF>

#include <algorithm>

namespace HXToolBarLayout {

namespace {

// QPixmap sizes are device pixels; the layout works in points.
QSizeF pictureSize(const QPixmap& picture)
{
    // A 64 by 64 pixel picture with a device pixel ratio of 2 counts as 32 by 32 here.
    return picture.isNull() ? QSizeF(0, 0) : picture.deviceIndependentSize();
}

QSizeF oneLineSize(const QString& text, const QFont& font)
{
    // Without this, an empty label would still take the height of a line, since the font's height
    // does not depend on the text.
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace

float heightForStringDrawing(const QString& text, const QFont& font, float width)
{
    TextAttributes attributes;
    attributes.font = font;
    // The clamp matters for a vertical bar narrower than 4 points, where labelSizeForItem passes a
    // negative width.
    return NSAttributedStringCenteredDrawing::heightForWidth(NSAttributedString(text, attributes),
                                                             std::max(width, 0.0f));
}

TextAttributes labelAttributesForItem(const HXToolBarItem& item, const Bar& bar)
{
    TextAttributes attributes;
    attributes.alignment = Qt::AlignHCenter;
    // Natural sizes are measured from the label, but a size fixed by the bar may be too short for
    // it, so only then is the tail cut.
    attributes.truncateTail = bar.hasItemSize();
    attributes.font = item.isSelected() ? item.selectedFont() : item.labelFont();
    attributes.foregroundColor = item.isSelected() ? item.selectedLabelColor() : item.labelColor();
    return attributes;
}

QSizeF labelSizeForItem(const HXToolBarItem& item, const Bar& bar)
{
    if (bar.isLeftToRight()) {
        // The dereference relies on labelAttributesForItem setting the font in every case. The
        // selected font may be wider, so selecting an item can change its natural width.
        return oneLineSize(item.label(), *labelAttributesForItem(item, bar).font);
    }
    // The 4 points are the 2 left free on either side of the label box in arrangements 3 and 5 of
    // drawingForItem. A bar 100 wide wraps its labels at 96.
    const float width = float(bar.frameSize.width()) - 4;
    return {width, heightForStringDrawing(item.label(), item.labelFont(), width)};
}

QSizeF itemSizeForToolBarItem(const HXToolBarItem& item, const Bar& bar)
{
    const qreal m = item.imageHorMargin();
    const QSizeF label = labelSizeForItem(item, bar);
    const QSizeF plain = pictureSize(item.image());
    // Whether there is a picture is asked of the current selection state, while the size comes
    // from the plain picture, so an item does not change width when its selected picture has other
    // dimensions.
    const bool hasShownImage = !(item.isSelected() ? item.selectedImage() : item.image()).isNull();
    const qreal barHeight = bar.frameSize.height();
    switch (item.imagePosition()) {
    case 0:
        return {label.width() + 2 * m, barHeight};
    case 1:
        return hasShownImage ? QSizeF(plain.width() + 2 * m, barHeight) : QSizeF(25, 25);
    case 2:
        // With a label 30 wide, a picture 16 wide and a margin of 4 this gives 30 + 16 + 16 = 62.
        // Drawing uses up three of the margins: before the picture, between the two, and one is
        // left after the label along with the fourth.
        return {label.width() + plain.width() + 4 * m, barHeight};
    case 3:
        return {bar.directionMode == 0 ? bar.frameSize.width() - 4 : plain.width(),
                label.height() + plain.height() + 4 * m};
    case 4:
        return {(hasShownImage ? plain.width() : label.width()) + 2 * m, barHeight};
    case 5:
        return {std::max(plain.width(), label.width()) + 2 * m, barHeight};
    default:
        return {0, 0};
    }
}

QSizeF shownItemSize(const HXToolBarItem& item, const Bar& bar)
{
    // An item size counts as set unless both its width and height are zero, so a size with one
    // zero side is used as it is.
    return bar.hasItemSize() ? bar.itemSize : itemSizeForToolBarItem(item, bar);
}

QList<Placement> placeItems(const Items& items, int showCount, const Bar& bar)
{
    QList<Placement> placements;
    qreal x = 0;
    // With y growing upwards, a top to bottom bar starts at its upper edge and each item's height
    // is taken off before it is placed. In a bar 200 high, items 40 high get y = 160, then 120.
    qreal y = bar.directionMode == 0 ? bar.frameSize.height() : bar.itemMoveUpPix;
    for (int i = 0; i < showCount && i < items.size(); ++i) {
        const HXToolBarItem& item = *items.at(i);
        if (!item.isVisabled()) {
            // A hidden item still gets an entry, which keeps the placement index equal to the item
            // index. It moves neither x nor y.
            placements.append({QRectF(x, y, 0, 0), QRectF()});
            continue;
        }
        const QSizeF size = shownItemSize(item, bar);
        if (!bar.isLeftToRight())
            y -= size.height();
        // Taken before x may jump to the far end, so the band of the last item still begins at the
        // running origin.
        const QRectF band(x, y, bar.frameSize.width(), size.height());
        // The last item keeps to the far end, whatever the items before it take.
        if (i == items.size() - 1)
            x = bar.frameSize.width() - size.width() - 10;
        // In a left to right bar 300 wide with a spacing of 2, three items 50 wide land at x = 0,
        // 52 and 300 - 50 - 10 = 240. The test above is against the whole list, so when showCount
        // leaves out the last item, nothing is moved to the far end.
        placements.append({QRectF(QPointF(x, y), size), band});
        if (bar.isLeftToRight())
            x += size.width() + bar.itemSpace;
    }
    return placements;
}

ItemDrawing drawingForItem(const HXToolBarItem& item, const QRectF& rect, const Bar& bar)
{
    ItemDrawing drawing;
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const qreal m = item.imageHorMargin();
    const QSizeF label = labelSizeForItem(item, bar);
    const qreal lw = label.width(), lh = label.height();
    const QPixmap& current = item.currentImage();
    const QSizeF c = pictureSize(current);
    const QSizeF plain = pictureSize(item.image());
    const bool hasImage = !current.isNull();
    std::optional<QRectF> imageFrame; // the image's place, for the dot

    const auto drawImage = [&](const QRectF& where) {
        drawing.image = current;
        drawing.imageRect = where;
    };
    const TextAttributes attributes = labelAttributesForItem(item, bar);
    const auto labelInBox = [&](const QRectF& box) {
        drawing.label = item.label();
        drawing.labelRect = box;
    };
    // Text drawn at a point lies on one line above it, as long as it is.
    const auto labelAtPoint = [&](const QPointF& point) {
        drawing.label = item.label();
        // Measured afresh because labelSizeForItem gives the wrapped box in a vertical bar, not
        // the length of a single line.
        drawing.labelRect = QRectF(point, oneLineSize(item.label(), *attributes.font));
        drawing.labelAtPoint = true;
    };

    switch (item.imagePosition()) {
    case 0:
        // Centres the label within the margins, and starts it at the left margin when it is too
        // long. For w = 100, lw = 30 and m = 5 it starts at x + 5 + 30, leaving 35 on either side.
        labelAtPoint({x + m + std::max<qreal>(0, (w - lw - 2 * m) / 2), y + (h - lh) / 2});
        break;
    case 1:
        if (hasImage) {
            // A picture lower than the item keeps its own size and is centred in height: 24 in 40
            // leaves 8 below. One as high or higher is given the item's width and height, whatever
            // its proportions.
            const QSizeF d = h > c.height() ? c : QSizeF(w, h);
            drawImage(QRectF(QPointF(x + m, y + (h - d.height()) / 2), d));
            imageFrame = drawing.imageRect;
        }
        break;
    case 2:
        if (hasImage) {
            drawImage(QRectF(QPointF(x + m, y + (h - c.height()) / 2), c));
            imageFrame = drawing.imageRect;
        }
        labelAtPoint({x + m + plain.width() + (hasImage ? m : 0), y + (h - lh) / 2});
        break;
    case 3:
        if (hasImage) {
            // As y grows upwards, this puts the picture at the top of the item, one margin below
            // the edge, and leaves the label the space beneath it.
            drawImage(QRectF(QPointF(x + (w - c.width()) / 2, y + h - m - c.height()), c));
            imageFrame = drawing.imageRect;
        }
        labelInBox(QRectF(x + 2, y, w - 4, h - c.height() - m));
        break;
    case 4: {
        qreal y0 = y, dw = w, dh = h;
        if (hasImage) {
            const QSizeF d = h > c.height() ? c : QSizeF(w, h);
            const QSizeF s = w > c.width() ? c : d;
            dw = d.width();
            dh = d.height();
            y0 = y + (h - dh) / 2;
            drawImage(QRectF(QPointF(x + (w - s.width()) / 2, y0), s));
        } else if (!item.imageName().isEmpty()) {
            drawing.slice = ItemDrawing::Slice{item.currentSliceName(), item.drawMode(), rect};
        }
        // Set even without a picture, when it is the whole item, so the label and the dot below
        // have a frame to go by.
        imageFrame = QRectF(x, y0, dw, dh);
        labelInBox(QRectF(x + m, y0 + 15, dw - 2 * m, lh));
        break;
    }
    case 5: {
        const QString& background = item.isSelected()    ? item.downSliceName()
                                    : item.isMouseOver() ? item.hoverSliceName()
                                                         : QString();
        if (!background.isEmpty() && !item.imageName().isEmpty())
            drawing.slice = ItemDrawing::Slice{background, 1, rect};
        qreal v = 5;
        if (hasImage) {
            drawing.icoFrame = rect;
            // Shares the free height equally above and below the stack of label, 5 point gap and
            // picture. For h = 80, a picture 32 high and lh = 15, v is 14: the label covers 14 to
            // 29, the picture 34 to 66.
            v = (h - c.height() - 5 - lh) / 2;
            // The plain picture is drawn in every state; selection and hovering show in the
            // background slice instead.
            drawImage(QRectF(QPointF(x + (w - plain.width()) / 2, y + lh + v + 5), plain));
        }
        labelInBox(QRectF(x + 2, y + v, w - 4, lh));
        break;
    }
    default:
        break;
    }
    drawing.labelAttributes = attributes;

    if (item.isNewOrHot()) {
        // The radius is a tenth of the width, at most 5: an item 30 wide gets 3, one 60 wide gets
        // 5.
        const float r = std::min(float(w) / 10, 5.0f);
        qreal left = x + w - 3 * r + 2;
        // If the room beside a centred picture exceeds the radius, the dot sits across the
        // picture's right edge, else it goes by the item's edge. For w = 60 and a picture from 14
        // to 46, the room is 14 and the dot spans 39 to 49.
        if (imageFrame)
            left = (w - imageFrame->width()) / 2 > r ? imageFrame->right() - r - 2 : x + w - r - 2;
        drawing.dot = QRectF(left, y + h - 4 * r, 2 * r, 2 * r);
    }
    return drawing;
}

int indexAtPoint(const QList<QRectF>& frames, int showCount, const QPointF& point)
{
    // The search ends at the first frame hit, even if its index is past showCount. The zero-sized
    // frames of hidden items can hold no point, because left and right coincide.
    for (int i = 0; i < frames.size(); ++i) {
        const QRectF& frame = frames.at(i);
        // Half-open, as the system's point-in-rectangle test.
        if (point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
            point.y() < frame.bottom())
            return i < showCount ? i : -1;
    }
    return -1;
}

Extents extentsOfItems(const Items& items, int showCount, const Bar& bar)
{
    Extents extents;
    if (bar.directionMode == 0) {
        extents.maxWitdh = int(bar.frameSize.width());
        // The stacked height of the shown items: what a scroller around a
        // vertical bar needs.
        qreal height = 0;
        for (int i = 0; i < showCount && i < items.size(); ++i)
            if (items.at(i)->isVisabled())
                height += shownItemSize(*items.at(i), bar).height();
        extents.maxHeight = int(height);
        return extents;
    }
    if (bar.isLeftToRight()) {
        qreal width = 0;
        // Each visible item adds its spacing, the last one too: three items 50 wide with a spacing
        // of 2 give 156. Vertical bars count no spacing, just as placeItems leaves none.
        for (int i = 0; i < showCount && i < items.size(); ++i)
            if (items.at(i)->isVisabled())
                width += shownItemSize(*items.at(i), bar).width() + bar.itemSpace;
        extents.maxWitdh = int(width);
    }
    extents.maxHeight = int(bar.frameSize.height());
    return extents;
}

QRectF itemFrameAtIndex(const Items& items, qsizetype index, const Bar& bar)
{
    if (index < 0 || index >= items.size())
        return {};
    qreal before = 0;
    // Adds up natural sizes only: hidden items count, while the spacing and the bar's item size do
    // not, so the result can differ from the frame placeItems gives. In a vertical bar y goes down
    // from 0, so after two items 40 high it is -80.
    for (qsizetype i = 0; i < index; ++i) {
        const QSizeF size = itemSizeForToolBarItem(*items.at(i), bar);
        before += bar.isLeftToRight() ? size.width() : size.height();
    }
    const QSizeF size = itemSizeForToolBarItem(*items.at(index), bar);
    return bar.isLeftToRight() ? QRectF(QPointF(before, 0), size) : QRectF(QPointF(0, -before), size);
}

} // namespace HXToolBarLayout
