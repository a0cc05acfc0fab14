/*
 * Draws a scroll bar from pictures: first the track, then the base class's line buttons, then the
 * knob. Track and knob are stretched along the bar in three parts, so that their ends keep their
 * shape. drawRect checks whether slice pictures still fit the orientation and the painter's scale
 * and reloads them before painting. Entering and leaving with the mouse switches between the two
 * knob pictures.
 */
#include "Foundation/CustomizeScroller.h"

#include "Brindle/Brindle.h"
#include "Foundation/UIManager.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString kScrollerSliceFile = QStringLiteral("MainSlice");

QPixmap scrollerSlice(const char* name, int scale)
{
    UIManager::initialize();
    return SlicesManager::defaultManager().sliceNamed(QString::fromLatin1(name), kScrollerSliceFile, scale);
}

} // namespace

CustomizeScroller::CustomizeScroller(QWidget* parent) : SkinnedScroller(parent)
{
    initImage();
}

CustomizeScroller::~CustomizeScroller() = default;

void CustomizeScroller::initImage()
{
    // A first guess from the widget's pixel ratio: 1.25 gives scale 1 and 1.5 gives 2. drawRect
    // corrects it if the painter's scale differs.
    initImage(devicePixelRatioF() >= 1.5 ? 2 : 1);
}

void CustomizeScroller::initImage(int scale)
{
    m_imageOrientation = orientation();
    m_imageScale = scale;
    // Once this picture is set, no slices are looked up and the present pictures stay.
    if (!m_increaseImage.isNull())
        return;
    m_knobImage = scrollerSlice("scroller_knob_", scale);
    m_knobHightlightImage = scrollerSlice("scroller_knob_hightlight_", scale);
    // The track picture depends on the orientation, so a turned bar has to load again.
    m_bkImage = scrollerSlice(isHorizontal() ? "h_background_" : "v_background_", scale);
    m_hasSlicePictures = true;
}

QList<std::pair<QRectF, QRectF>> CustomizeScroller::threePartStretch(const QSizeF& pictureSize,
                                                                     const QRectF& target, bool horizontal)
{
    // Worked along x; a vertical stretch is the same with the axes swapped.
    const auto swap = [horizontal](const QRectF& r) {
        return horizontal ? r : QRectF(r.y(), r.x(), r.height(), r.width());
    };
    const double length = horizontal ? pictureSize.width() : pictureSize.height();
    const double thickness = horizontal ? pictureSize.height() : pictureSize.width();
    // Written as negations so that NaN sizes are refused too; the caller gets an empty list.
    if (!(length >= 1) || !(thickness > 0))
        return {};
    // Leaves a middle of at least one unit: a length of 21 gives caps of 10 and a middle of 1, and
    // 20 gives 9 and 2. Stretched to 100, the 21 long picture fills 0 to 10, 10 to 90 and 90 to
    // 100.
    const double cap = std::trunc((length - 1) / 2);
    const QRectF t = swap(target);
    // A target shorter than both caps squeezes them to half each: for a length of 12 the ends are
    // 6 and the middle is empty.
    const double end = std::min(cap, t.width() / 2);
    return {
        {swap(QRectF(t.x(), t.y(), end, t.height())), swap(QRectF(0, 0, cap, thickness))},
        {swap(QRectF(t.x() + end, t.y(), t.width() - 2 * end, t.height())),
         swap(QRectF(cap, 0, length - 2 * cap, thickness))},
        {swap(QRectF(t.right() - end, t.y(), end, t.height())),
         swap(QRectF(length - cap, 0, cap, thickness))},
    };
}

void CustomizeScroller::drawThreeParts(QPainter& painter, const QPixmap& picture, const QRectF& target) const
{
    // The parts are in points but the source rectangle is in pixels: at ratio 2, a cap of 10 is
    // read as 20 pixels.
    const double ratio = picture.devicePixelRatio();
    for (const auto& [to, from] : threePartStretch(pointSize(picture), target, isHorizontal())) {
        // Empty parts must be skipped, since QPainter takes a zero source size as the rest of the
        // picture.
        if (!to.isEmpty() && !from.isEmpty())
            painter.drawPixmap(
                to, picture,
                QRectF(from.x() * ratio, from.y() * ratio, from.width() * ratio, from.height() * ratio));
    }
}

void CustomizeScroller::drawRect(QPainter& painter)
{
    const int scale = pictureScale(painter);
    if (m_hasSlicePictures && (m_imageOrientation != orientation() || m_imageScale != scale))
        initImage(scale);
    drawKnobSlotInRect(painter, rectForPart(QStyle::SC_ScrollBarGroove), false);
    drawSystemParts(painter, QStyle::SC_ScrollBarSubLine | QStyle::SC_ScrollBarAddLine);
    drawKnob(painter);
}

void CustomizeScroller::drawKnobSlotInRect(QPainter& painter, const QRectF& rect, bool)
{
    if (m_drawSlot && m_slotColor.isValid())
        painter.fillRect(rect, m_slotColor);
    // Without a track picture, or with an empty rectangle, the system groove is drawn over the
    // slot colour.
    if (m_bkImage.isNull() || rect.width() <= 0 || rect.height() <= 0) {
        drawSystemParts(painter, QStyle::SC_ScrollBarGroove);
        return;
    }
    if (isHorizontal() && rectForPart(QStyle::SC_ScrollBarSlider).width() <= 0) {
        // Nothing to scroll: the middle alone, without the ends' shading.
        const auto parts = threePartStretch(pointSize(m_bkImage), rect, true);
        // Uses only the source of the middle part and stretches it over the whole track; a 21 wide
        // picture supplies x 10 to 11.
        const QRectF middle = parts.at(1).second;
        const double ratio = m_bkImage.devicePixelRatio();
        painter.drawPixmap(
            rect, m_bkImage,
            QRectF(middle.x() * ratio, middle.y() * ratio, middle.width() * ratio, middle.height() * ratio));
        return;
    }
    drawThreeParts(painter, m_bkImage, rect);
}

void CustomizeScroller::drawKnob(QPainter& painter)
{
    if (m_drawSystemKnob) {
        drawSystemParts(painter, QStyle::SC_ScrollBarSlider);
        return;
    }
    const QRectF knob = rectForPart(QStyle::SC_ScrollBarSlider);
    // A knob under 8 in either direction is not drawn, nor is one without a picture.
    if (m_knobImage.isNull() || knob.width() < 8 || knob.height() < 8)
        return;
    const QPixmap picture = _bHightlight ? m_knobHightlightImage : m_knobImage;
    const QSizeF size = pointSize(picture);
    // The picture keeps its thickness, centred across the knob.
    const QRectF target =
        isHorizontal() ? QRectF(knob.x(), knob.center().y() - size.height() / 2, knob.width(), size.height())
                       : QRectF(knob.center().x() - size.width() / 2, knob.y(), size.width(), knob.height());
    drawThreeParts(painter, picture, target);
}

void CustomizeScroller::showRect(const QRectF& rect)
{
    qInfo("rect width:%f height:%f x:%f y:%f", rect.width(), rect.height(), rect.x(), rect.y());
}

void CustomizeScroller::enterEvent(QEnterEvent* event)
{
    // Set before the base handler, so a repaint it causes already picks the highlighted knob.
    _bHightlight = true;
    SkinnedScroller::enterEvent(event);
}

void CustomizeScroller::leaveEvent(QEvent* event)
{
    _bHightlight = false;
    SkinnedScroller::leaveEvent(event);
}
