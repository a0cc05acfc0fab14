/*
 * Paints a scroll bar from pictures, and hands the groove or the knob to the system drawing when
 * the picture for it is missing. A paint enters at drawRect(), which makes sure the pictures are
 * loaded and then lays the groove, both arrows and the knob over one another in that order.
 * Pictures are read once per orientation and scale into a static cache shared by the scrollers,
 * and each scroller copies its set into m_images. The distance between the two arrows decides
 * which arrow pictures are used.
 */
#include "Foundation/MGCustomScroller.h"

#include "Foundation/ImageFunctions.h"
#include "Host/Geometry.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

using Set = std::array<QPixmap, MGCustomScroller::PictureCount>;

QPixmap resourcePixmap(const QString& name, int scale)
{
    if (scale == 2) {
        QString twice = name;
        twice.insert(twice.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        QPixmap pixmap = QPixmap::fromImage(bundlePicture(twice));
        if (!pixmap.isNull()) {
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    return QPixmap::fromImage(bundlePicture(name));
}

// The class-wide pictures, read once per orientation and scale.
const Set& resourceSet(bool horizontal, int scale)
{
    static std::array<std::optional<Set>, 4> sets;
    // Four slots: vertical takes 0 and 1, horizontal 2 and 3, and the odd one of each pair is
    // scale 2.
    std::optional<Set>& set = sets[(horizontal ? 2 : 0) + (scale == 2 ? 1 : 0)];
    if (!set) {
        // The slot is filled before any picture is read, so a picture that fails to load stays
        // null in the cache and is not looked for again.
        set.emplace();
        for (int i = 0; i < MGCustomScroller::PictureCount; ++i)
            (*set)[i] = resourcePixmap(
                MGCustomScroller::resourceName(MGCustomScroller::Picture(i), horizontal), scale);
    }
    return *set;
}

} // namespace

MGCustomScroller::MGCustomScroller(QWidget* parent) : SkinnedScroller(parent)
{}

MGCustomScroller::~MGCustomScroller() = default;

QString MGCustomScroller::resourceName(Picture picture, bool horizontal)
{
    // The index is the Picture value, so this list must keep the order of that enumeration.
    static const char* const names[PictureCount] = {"ScrollBarVTogetherIncrement.png",
                                                    "ScrollBarVTogetherIncrementHighlight.png",
                                                    "ScrollBarVTogetherDecrement.png",
                                                    "ScrollBarVTogetherDecrementHighlight.png",
                                                    "ScrollBarVKnobMiddle.png",
                                                    "ScrollBarVKnobLeft.png",
                                                    "ScrollBarVKnobRight.png",
                                                    "ScrollBarVBackground.png",
                                                    "ScrollBarVNotTogetherIncrement.png",
                                                    "ScrollBarVNotTogetherIncrementHighlight.png",
                                                    "ScrollBarVNotTogetherDecrement.png",
                                                    "ScrollBarVNotTogetherDecrementHighlight.png",
                                                    "ScrollBarVArrowOtherSideEndPart.png"};
    if (picture < 0 || picture >= PictureCount)
        return {};
    const QString name = QString::fromLatin1(names[picture]);
    return horizontal ? QLatin1Char('H') + name : name;
}

void MGCustomScroller::initImage()
{
    initImage(devicePixelRatioF() >= 1.5 ? 2 : 1);
}

void MGCustomScroller::initImage(int scale)
{
    // A non-null increase picture counts as loaded, which lets drawRect() call this on every paint
    // at little cost.
    if (!increaseImage().isNull())
        return;
    const Set& set = resourceSet(isHorizontal(), scale);
    std::copy(set.begin(), set.end(), std::begin(m_images));
}

// Tells arrows that sit side by side from arrows at opposite ends: the distance between their
// origins may be the decrement arrow's length plus 5. With arrows 15 high at y 170 and 185 the
// distance is 15, within 20, so they are together; at y 0 and 185 they are not.
bool MGCustomScroller::_isArrowTogether(const QRectF& decrement, const QRectF& increment) const
{
    if (isHorizontal())
        return std::abs(increment.x() - decrement.x()) <= decrement.width() + 5;
    return std::abs(decrement.y() - increment.y()) <= decrement.height() + 5;
}

void MGCustomScroller::drawRect(QPainter& painter)
{
    initImage(pictureScale(painter));
    drawKnobSlotInRect(painter, rectForPart(QStyle::SC_ScrollBarGroove), false);
    drawArrow(painter, QStyle::SC_ScrollBarSubLine, hitPart() == QStyle::SC_ScrollBarSubLine);
    drawArrow(painter, QStyle::SC_ScrollBarAddLine, hitPart() == QStyle::SC_ScrollBarAddLine);
    drawKnob(painter);
}

void MGCustomScroller::drawKnobSlotInRect(QPainter& painter, const QRectF& rect, bool)
{
    if (background().isNull()) {
        drawSystemParts(painter, QStyle::SC_ScrollBarGroove);
        return;
    }
    drawPicture(painter, rect, background());
}

void MGCustomScroller::drawArrow(QPainter& painter, QStyle::SubControl arrow, bool highlight)
{
    if (isHorizontal())
        drawHorizonArrow(painter, arrow, highlight);
    else
        drawVerticalArrow(painter, arrow, highlight);
}

QPixmap MGCustomScroller::arrowPicture(QStyle::SubControl arrow, bool together) const
{
    const bool pressed = hitPart() == arrow;
    if (arrow == QStyle::SC_ScrollBarSubLine) {
        if (together)
            return pressed ? decreaseHightlightImage() : decreaseImage();
        return pressed ? ndecreaseHightlightImage() : ndecreaseImage();
    }
    if (together)
        return pressed ? increaseHightlightImage() : increaseImage();
    return pressed ? nincreaseHightlightImage() : nincreaseImage();
}

void MGCustomScroller::drawVerticalArrow(QPainter& painter, QStyle::SubControl arrow, bool)
{
    const QRectF d = rectForPart(QStyle::SC_ScrollBarSubLine);
    const QRectF i = rectForPart(QStyle::SC_ScrollBarAddLine);
    const bool together = _isArrowTogether(d, i);
    const QPixmap picture = arrowPicture(arrow, together);
    if (picture.isNull())
        return;
    const double h = pointSize(picture).height();
    if (arrow == QStyle::SC_ScrollBarSubLine) {
        if (together) {
            // The end picture belongs to the decrement arrow's turn, so it is painted once
            // although drawRect() draws two arrows.
            const QPixmap end = arrowOtherSiderEndPartImage();
            drawPicture(painter, QRectF(0, 0, d.width(), pointSize(end).height()), end);
            // A picture taller than its part grows upwards and keeps the bottom edge: with h 20
            // and a part 15 high at y 170, it starts at 165 and still ends at 185.
            drawPicture(painter, QRectF(d.x(), d.y() - Host::roundThroughFloat(h - d.height()), d.width(), h),
                        picture);
        } else {
            drawPicture(painter, QRectF(d.x(), d.y(), d.width(), h), picture);
        }
    } else if (together) {
        drawPicture(painter, i, picture);
    } else {
        // The bottom edge is kept here too, but max() holds the shift at 0 when the picture is
        // shorter, so it then starts at the part's top.
        const double shift = std::max(0.0, Host::roundThroughFloat(h - i.height()));
        drawPicture(painter, QRectF(i.x(), i.y() - shift, i.width(), h), picture);
    }
}

void MGCustomScroller::drawHorizonArrow(QPainter& painter, QStyle::SubControl arrow, bool)
{
    const QRectF d = rectForPart(QStyle::SC_ScrollBarSubLine);
    const QRectF i = rectForPart(QStyle::SC_ScrollBarAddLine);
    const bool together = _isArrowTogether(d, i);
    const QPixmap picture = arrowPicture(arrow, together);
    if (picture.isNull())
        return;
    const QSizeF size = pointSize(picture);
    if (arrow == QStyle::SC_ScrollBarSubLine) {
        if (together) {
            const QPixmap end = arrowOtherSiderEndPartImage();
            drawPicture(painter, QRectF(0, 0, pointSize(end).width(), d.height()), end);
            drawPicture(painter,
                        QRectF(d.x() - Host::roundThroughFloat(size.width() - d.width()), d.y(), size.width(),
                               d.height()),
                        picture);
        } else {
            drawPicture(painter, QRectF(d.x(), d.y(), d.width(), size.height()), picture);
        }
    } else if (together) {
        drawPicture(painter, i, picture);
    } else {
        const double shift = std::max(0.0, Host::roundThroughFloat(size.width() - i.width()));
        drawPicture(painter, QRectF(i.x() - shift, i.y(), size.width(), i.height()), picture);
    }
}

void MGCustomScroller::drawKnob(QPainter& painter)
{
    QRectF k = rectForPart(QStyle::SC_ScrollBarSlider);
    if (knobLeftImage().isNull() || (isHorizontal() && k.width() < 1)) {
        drawSystemParts(painter, QStyle::SC_ScrollBarSlider);
        return;
    }
    const QSizeF left = pointSize(knobLeftImage());
    const QSizeF right = pointSize(knobRightImage());
    const QSizeF middle = pointSize(knobMidImage());
    if (isHorizontal()) {
        drawPicture(painter, QRectF(k.x(), k.y(), left.width(), left.height()), knobLeftImage());
        // The middle piece takes what the two ends leave: a knob 100 wide with ends of 6 gets 88.
        // If the ends are wider than the knob, the width turns negative and drawPicture() draws no
        // middle.
        drawPicture(
            painter,
            QRectF(k.x() + left.width(), k.y(), k.width() - left.width() - right.width(), middle.height()),
            knobMidImage());
        drawPicture(painter, QRectF(k.x() + k.width() - right.width(), k.y(), right.width(), right.height()),
                    knobRightImage());
        return;
    }
    const bool together =
        _isArrowTogether(rectForPart(QStyle::SC_ScrollBarSubLine), rectForPart(QStyle::SC_ScrollBarAddLine));
    // The vertical knob is inset from its part, more at the bottom when the arrows are together: a
    // part from 20 to 80 gives 21 to 76 then, and 22 to 78 otherwise.
    k = together ? k.adjusted(0, 1, 0, -4) : k.adjusted(0, 2, 0, -2);
    drawPicture(painter, QRectF(k.x(), k.y(), k.width(), left.height()), knobLeftImage());
    drawPicture(painter,
                QRectF(k.x(), k.y() + left.height(), k.width(), k.height() - left.height() - right.height()),
                knobMidImage());
    drawPicture(painter, QRectF(k.x(), k.y() + k.height() - right.height(), k.width(), right.height()),
                knobRightImage());
}
