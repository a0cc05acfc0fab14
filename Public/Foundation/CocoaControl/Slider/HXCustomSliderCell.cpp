/*
 * Draws a slider from pictures for the track, its filled part and the knob. The base class
 * supplies the raw knob and track rectangles; the methods here turn them into target pieces, and
 * drawBarInside() and drawKnob() pair these with pieces of the pictures. The filled part is
 * painted in drawKnob() because its length depends on where the knob is. Sizes are in points until
 * drawPart() turns the source into picture pixels.
 */
#include "Foundation/HXCustomSliderCell.h"

#include "Foundation/UIManager.h"

#include <QPainter>

#include <cmath>

namespace {

QSizeF pointSize(const QPixmap& image)
{
    return image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
}

// round() of a single-precision value, halves away from zero.
double roundf32(double value)
{
    return std::round(float(value));
}

// Draws the part of the picture given in points (top-down) into target.
void drawPart(QPainter& painter, const QPixmap& image, const QRectF& target, const QRectF& source)
{
    // Pieces worked out by the callers can have no size or a negative one; written as negations,
    // the tests drop a NaN size as well.
    if (image.isNull() || !(target.width() > 0) || !(target.height() > 0) || !(source.width() > 0)
        || !(source.height() > 0))
        return;
    const double ratio = image.devicePixelRatio();
    painter.drawPixmap(target, image,
                       QRectF(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                              source.height() * ratio));
}

} // namespace

// m_knobNormalImage copies m_knobFocusImage, so the class must declare the focus picture first:
// members are initialised in the order of declaration, not of this list.
HXCustomSliderCell::HXCustomSliderCell()
    : m_sliderTrackImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-313_"))),
      m_knobFocusImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-308_"))),
      m_knobNormalImage(m_knobFocusImage),
      m_sliderTrackPosImage(UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-310_")))
{
}

QSizeF HXCustomSliderCell::knobSize(const SliderCellFrame& frame) const
{
    const QSizeF image = pointSize(knobImage());
    if (image.isEmpty())
        return SliderCell::knobSize(frame);
    return frame.vertical ? QSizeF(frame.bounds.width(), image.height())
                          : QSizeF(image.width(), frame.bounds.height());
}

QRectF HXCustomSliderCell::knobRect(const SliderCellFrame& frame) const
{
    QRectF knob = systemKnobRect(frame);
    // With tick marks the knob rectangle is both enlarged and shifted by 2: one from 0 to 20
    // becomes 2 to 24.
    if (frame.numberOfTickMarks > 0) {
        if (frame.vertical)
            knob.adjust(0, 0, 2, 0), knob.translate(2, 0); // the marks are on the right
        else
            knob.adjust(0, 0, 0, 2), knob.translate(0, 2); // the marks are below
    }
    return knob;
}

double HXCustomSliderCell::trackInset(const SliderCellFrame& frame) const
{
    // Both steps cut to whole points: a knob 21.6 wide with a picture 16 wide gives 21 - 16 = 5,
    // which is halved to 2.
    const double knobWidth = std::trunc(systemKnobRect(frame).width());
    return std::trunc((knobWidth - pointSize(knobImage()).width()) / 2);
}

// Gives the two ends and the stretched middle of the track. An end is half of the picture less one
// point, rounded down, so the picture keeps at least one point for the middle: a picture 9 wide
// has ends of 4, and on a track from 0 to 100 the middle runs from 4 to 96. drawBarInside() works
// out the same end size again, so the two must change together.
QList<QRectF> HXCustomSliderCell::trackParts(const SliderCellFrame& frame) const
{
    const QSizeF image = pointSize(m_sliderTrackImage);
    const double tw = image.width(), th = image.height();
    QRectF t = systemTrackRect(frame);
    if (frame.vertical) {
        const double c = std::floor((th - 1) / 2);
        t.setX(t.x() + (t.width() - tw) / 2);
        t.setWidth(tw);
        const double k = std::trunc(pointSize(knobImage()).height() / 2);
        t.adjust(0, k, 0, -k);
        return {QRectF(t.x(), t.y(), tw, c), QRectF(t.x(), t.y() + c, tw, t.height() - 2 * c),
                QRectF(t.x(), t.y() + t.height() - c, tw, c)};
    }
    const double c = std::floor((tw - 1) / 2);
    const double k = trackInset(frame);
    t.adjust(k, 0, -k, 0);
    const double y = roundf32((frame.bounds.height() - th) / 2);
    return {QRectF(t.x(), y, c, th), QRectF(t.x() + c, y, t.width() - 2 * c, th),
            QRectF(t.x() + t.width() - c, y, c, th)};
}

// Gives an end piece and a stretched piece that reach from the start of the track to the middle of
// the knob. The list is empty with tick marks, when disabled or when there is no length to fill,
// and drawKnob() tests for exactly two pieces.
QList<QRectF> HXCustomSliderCell::filledParts(const SliderCellFrame& frame, const QRectF& knob) const
{
    if (frame.numberOfTickMarks > 0 || !frame.enabled)
        return {};
    const QSizeF image = pointSize(m_sliderTrackPosImage);
    const double pw = image.width(), ph = image.height();
    const QRectF t = systemTrackRect(frame);
    if (frame.vertical) {
        const double k = std::trunc(pointSize(knobImage()).height() / 2);
        const QRectF shortened = t.adjusted(0, k, 0, -k);
        if (!(shortened.height() > 0))
            return {};
        const double bottom = shortened.bottom();
        const double length = bottom - (knob.y() + knob.height() / 2);
        if (!(length > 0))
            return {};
        // The end gives way on a short fill so that one point is left to stretch: at length 3, a
        // picture 9 high gets an end of 2, not 4.
        const double e = std::min(length - 1, std::floor((ph - 1) / 2));
        const double x = t.x() + (t.width() - pw) / 2;
        return {QRectF(x, bottom - e, pw, e), QRectF(x, bottom - length, pw, length - e)};
    }
    const double x0 = t.x() + trackInset(frame);
    const double y = roundf32((frame.bounds.height() - ph) / 2);
    const double length = knob.x() + knob.width() / 2 - x0;
    if (!(length > 0))
        return {};
    const double e = std::min(length - 1, std::floor((pw - 1) / 2));
    return {QRectF(x0, y, e, ph), QRectF(x0 + e, y, length - e, ph)};
}

QRectF HXCustomSliderCell::knobImageRect(const SliderCellFrame& frame, const QRectF& knob) const
{
    const QSizeF image = pointSize(knobImage());
    const double kw = image.width(), kh = image.height();
    if (frame.vertical) {
        const QRectF t = systemTrackRect(frame);
        const double bottom = knob.y() + knob.height() - roundf32((knob.height() - kh) / 2);
        return {t.x() + roundf32((t.width() - kw) / 2), bottom - kh, kw, kh};
    }
    const double h = frame.bounds.height();
    // Rounding the gap below the picture decides where an odd point goes: at height 21 with a
    // picture 16 high, 2.5 becomes 3 and the picture runs from 2 to 18.
    const double bottom = h - roundf32((h - kh) / 2);
    return {knob.x() + roundf32((knob.width() - kw) / 2), bottom - kh, kw, kh};
}

void HXCustomSliderCell::drawBarInside(QPainter& painter, const SliderCellFrame& frame) const
{
    const QSizeF image = pointSize(m_sliderTrackImage);
    const double tw = image.width(), th = image.height();
    const QList<QRectF> parts = trackParts(frame);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    if (frame.vertical) {
        const double c = std::floor((th - 1) / 2);
        drawPart(painter, m_sliderTrackImage, parts[0], QRectF(0, 0, tw, c));
        drawPart(painter, m_sliderTrackImage, parts[1], QRectF(0, c, tw, 1));
        drawPart(painter, m_sliderTrackImage, parts[2], QRectF(0, c + 1, tw, th - c - 1));
    } else {
        const double c = std::floor((tw - 1) / 2);
        drawPart(painter, m_sliderTrackImage, parts[0], QRectF(0, 0, c, th));
        drawPart(painter, m_sliderTrackImage, parts[1], QRectF(c, 0, 1, th));
        drawPart(painter, m_sliderTrackImage, parts[2], QRectF(c + 1, 0, tw - c - 1, th));
    }
    for (int i = 0; i < frame.numberOfTickMarks; ++i)
        painter.fillRect(rectOfTickMarkAtIndex(frame, i), Qt::white);
    painter.restore();
}

void HXCustomSliderCell::drawKnob(QPainter& painter, const SliderCellFrame& frame, const QRectF& knob) const
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(frame.enabled ? 1.0 : 0.6);
    const QList<QRectF> filled = filledParts(frame, knob);
    if (filled.size() == 2) {
        const QSizeF image = pointSize(m_sliderTrackPosImage);
        if (frame.vertical) {
            // The picture's bottom rows cap the bottom end.
            const double e = filled[0].height();
            // For a picture 9 points high and an end of 4, rows 5 to 8 form the end and row 4
            // alone is stretched up to the knob's middle.
            drawPart(painter, m_sliderTrackPosImage, filled[0], QRectF(0, image.height() - e, image.width(), e));
            drawPart(painter, m_sliderTrackPosImage, filled[1],
                     QRectF(0, image.height() - e - 1, image.width(), 1));
        } else {
            // The source is cut to the same width as the target, so a shortened end is cropped and
            // not squeezed.
            const double e = filled[0].width();
            drawPart(painter, m_sliderTrackPosImage, filled[0], QRectF(0, 0, e, image.height()));
            drawPart(painter, m_sliderTrackPosImage, filled[1], QRectF(e, 0, 1, image.height()));
        }
    }
    const QPixmap& image = knobImage();
    drawPart(painter, image, knobImageRect(frame, knob), QRectF(QPointF(0, 0), pointSize(image)));
    painter.restore();
}
