/*
 * Cuts the track and fill pictures of a progress bar into pieces and paints them. trackPieces and
 * fillPieces only work out pairs of target and source rectangles; drawPieces scales the sources to
 * pixels, flips the targets and draws in list order. drawBar joins these for both pictures.
 */
#include "ProgressDrawing.h"

#include "Foundation/CellDrawing.h"

#include <QPainter>
#include <QWidget>

namespace ProgressDrawing {

namespace {

float barBottom(const QSizeF& imageSize, const QSizeF& bounds)
{
    // Centres the bar: a picture 10 high in a view 30 high starts at 10.
    return (float(bounds.height()) - float(imageSize.height())) * 0.5f;
}

void drawPieces(QPainter& painter, const QSizeF& bounds, const QPixmap& picture, const QList<Piece>& pieces)
{
    if (picture.isNull())
        return;
    const CellView view{false, bounds.height()};
    // Source rectangles are in points of a picture whose rows grow upwards;
    // the pieces span its whole height, so only the scale differs.
    const qreal ratio = picture.devicePixelRatio();
    for (const Piece& piece : pieces) {
        // Written as negations so that a width that is no number is skipped too, along with zero
        // and negative ones, such as the middle of a track narrower than its two caps.
        if (!(piece.target.width() > 0) || !(piece.source.width() > 0))
            continue;
        // Pixmap sources are in device pixels: at a ratio of 2, a cap of 4 points reads 8 pixels.
        const QRectF source(piece.source.x() * ratio, 0, piece.source.width() * ratio,
                            piece.source.height() * ratio);
        painter.drawPixmap(view.toPainter(piece.target), picture, source);
    }
}

} // namespace

QList<Piece> trackPieces(const QSizeF& imageSize, const QSizeF& bounds, float cap)
{
    const float iw = float(imageSize.width());
    const float ih = float(imageSize.height());
    const float w = float(bounds.width());
    const float y0 = barBottom(imageSize, bounds);
    // With a view 100 wide, caps of 10 and a picture 30 wide, the middle spans 10 to 90 and
    // stretches the 10 points between the caps.
    return {{QRectF(0, y0, cap, ih), QRectF(0, 0, cap, ih)},
            {QRectF(w - cap, y0, cap, ih), QRectF(iw - cap, 0, cap, ih)},
            {QRectF(cap, y0, w - 2 * cap, ih), QRectF(cap, 0, iw - 2 * cap, ih)}};
}

QList<Piece> fillPieces(const QSizeF& imageSize, const QSizeF& bounds, float cap, float fillWidth)
{
    const float iw = float(imageSize.width());
    const float ih = float(imageSize.height());
    const float y0 = barBottom(imageSize, bounds);
    const float f = fillWidth;
    // For a fill of 50 and caps of 10, the right cap spans 39.5 to 49.5 and the middle 9.5 to
    // 40.5. The middle overlaps both caps and is drawn last, which covers the seams.
    if (f > 2 * cap)
        return {{QRectF(0, y0, cap, ih), QRectF(0, 0, cap, ih)},
                {QRectF(f - cap - 0.5f, y0, cap, ih), QRectF(iw - cap, 0, cap, ih)},
                {QRectF(cap - 0.5f, y0, f - 2 * cap + 1, ih), QRectF(cap, 0, iw - 2 * cap, ih)}};
    // A fill of 12 gives halves of 6, at 0 to 6 and 5 to 11, cut from the two ends of the picture.
    const float h = f * 0.5f;
    return {{QRectF(0, y0, h, ih), QRectF(0, 0, h, ih)},
            {QRectF(h - 1, y0, h, ih), QRectF(iw - h - 0.5f, 0, h, ih)}};
}

void drawBar(QPainter& painter, const QSizeF& bounds, const QPixmap& track, const QPixmap& fill, float cap,
             float fillWidth)
{
    // Without a track there is no size to lay out by, so the fill is not drawn either.
    if (track.isNull())
        return;
    const QSizeF imageSize = track.deviceIndependentSize();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    drawPieces(painter, bounds, track, trackPieces(imageSize, bounds, cap));
    drawPieces(painter, bounds, fill, fillPieces(imageSize, bounds, cap, fillWidth));
    painter.restore();
}

void drawFrame(QPainter& painter, const QWidget& view, const QImage& frame)
{
    if (!frame.isNull())
        painter.drawImage(QRectF(view.rect()), frame);
}

} // namespace ProgressDrawing
