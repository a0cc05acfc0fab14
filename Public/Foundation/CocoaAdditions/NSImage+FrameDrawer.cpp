/*
 * Puts a picture into a white, grey-outlined rounded rectangle or ellipse. Both public functions
 * go through framedImage, which makes a transparent canvas, draws the frame and then calls the
 * given lambda to place the picture. The border width is the gap between the image's edge and the
 * picture, so a border that takes up all the room leaves the bare frame.
 */
#include "Foundation/NSImage+FrameDrawer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace NSImageFrameDrawer {

namespace {

constexpr qreal kCornerRadius = 5;
const QColor kOutline(128, 128, 128);

// White ground and a 1-pixel outline kept inside the image.
void drawFrame(QPainter& painter, const QSize& size, bool ellipse)
{
    // The saved state keeps the brush and pen of the frame from reaching the picture drawing that
    // follows.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(kOutline, 1));
    // A pen is centred on its path, so the half-pixel inset puts the line on whole pixels: in a
    // width of 40 the path runs from 0.5 to 39.5 and the line covers 0 to 40.
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    if (ellipse)
        painter.drawEllipse(box);
    else
        painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.restore();
}

// The framed image; drawPicture(painter, inner box) runs when there is a
// picture and room for it inside the border.
template <class DrawPicture>
QImage framedImage(const QImage& picture, const QSize& size, unsigned borderWidth, bool ellipse,
                   DrawPicture drawPicture)
{
    // Negative sides are raised to 0, and an image with a zero side is null, which ends the work
    // below.
    QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawFrame(painter, size, ellipse);
    const qreal border = borderWidth;
    const QRectF inner(border, border, size.width() - 2 * border, size.height() - 2 * border);
    if (!picture.isNull() && inner.width() > 0 && inner.height() > 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawPicture(painter, inner);
    }
    return image;
}

} // namespace

QImage imageWithRoundRectSize(const QImage& picture, const QSize& size, unsigned borderWidth)
{
    return framedImage(picture, size, borderWidth, false, [&](QPainter& painter, const QRectF& inner) {
        QRectF source(picture.rect());
        // Only a picture taller than it is wide is cropped: 100 x 200 for a square box uses the
        // 100 rows from row 50. Others are drawn whole and take on the proportions of the box.
        if (picture.height() > picture.width()) {
            const qreal bandHeight = picture.width() * (inner.height() / inner.width());
            source = QRectF(0, (picture.height() - bandHeight) / 2, picture.width(), bandHeight);
        }
        painter.drawImage(inner, picture, source);
    });
}

QImage imageWithRoundSize(const QImage& picture, const QSize& size, unsigned borderWidth)
{
    return framedImage(picture, size, borderWidth, true, [&](QPainter& painter, const QRectF& inner) {
        // The larger ratio makes the picture fill the size: 200 x 100 at 50 x 50 gives a scale of
        // 0.5, so the source is 100 x 100 starting at x = 50.
        const qreal scale =
            std::max(qreal(size.width()) / picture.width(), qreal(size.height()) / picture.height());
        const QSizeF part(size.width() / scale, size.height() / scale);
        const QRectF source(
            QPointF((picture.width() - part.width()) / 2, (picture.height() - part.height()) / 2), part);
        QPainterPath clip;
        clip.addEllipse(inner);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip);
        // The target is the full image and not the inner box, so a wider border hides more of the
        // picture without changing its scale.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), picture, source);
    });
}

} // namespace NSImageFrameDrawer
