/*
 * The window and picture side of FashionAnimation: it makes animations, resizes windows, and draws
 * the progress icon, view snapshots and drag pictures. The window and view animations come from
 * WindowFade, and the mask filter from Trennic. The drawing methods return new pictures;
 * updateDockTile is the one that puts its result on show, as the application's window icon.
 */
#include "BrennowCode/FashionAnimation.h"

#include "BrennowStart/WindowFade.h"

#include "Trennic/ShellServices.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kDockTileSide = 128;

} // namespace

QPropertyAnimation* FashionAnimation::createAnimationForWindow(QWidget* window, double seconds,
                                                              const QByteArray& key)
{
    return WindowFade::createAnimationForWindow(window, seconds, key);
}

QPropertyAnimation* FashionAnimation::createAnimationForView(QObject* view, double seconds, const QByteArray& key,
                                                            QObject* delegate)
{
    return WindowFade::createAnimationForView(view, seconds, key, delegate);
}

// Runs a factor from 1 to multiple. The animation is returned unstarted and with nothing
// connected, so the caller links valueChanged and starts it. The delegate becomes its parent and
// deletes it with itself; with a null delegate the caller owns it.
QVariantAnimation* FashionAnimation::sizeAnimation(double seconds, int multiple, QObject* delegate)
{
    auto* animation = new QVariantAnimation(delegate);
    animation->setStartValue(1.0);
    animation->setEndValue(double(multiple));
    // Fractions of a millisecond are cut off and a negative length becomes 0, as a
    // QVariantAnimation takes no negative duration.
    animation->setDuration(std::max(0, int(seconds * 1000)));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setLoopCount(1);
    return animation;
}

QRect FashionAnimation::slipFrame(const QRect& frame, int height)
{
    // Screen y grows downwards: keeping the top edge keeps y.
    return QRect(frame.x(), frame.y(), frame.width(), height);
}

void FashionAnimation::slipWindow(QWidget* window, int height)
{
    // A height of 0 is let through; only negative ones leave the window as it is.
    if (!window || height < 0)
        return;
    window->setGeometry(slipFrame(window->geometry(), height));
}

QImage FashionAnimation::dockTileImage(const QImage& icon, int percent)
{
    QImage tile(kDockTileSide, kDockTileSide, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon is stretched to the full tile whatever its proportions, and drawn first so that the
    // pie lies on top. Without an icon the pie stands on a transparent tile.
    if (!icon.isNull())
        painter.drawImage(QRectF(0, 0, kDockTileSide, kDockTileSide), icon);
    const int clamped = std::clamp(percent, 0, 100);
    // Centre (90, 80) counted from the bottom left.
    const QRectF circle(90 - 20, kDockTileSide - 80 - 20, 40, 40);
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(QColor::fromRgbF(0, 0.6f, 0.9f, 0.8f));
    // Qt's angles run anticlockwise in sixteenths of a degree.
    painter.drawPie(circle, 90 * 16, -qRound(3.6 * clamped * 16));
    // The painter has to let go of the picture before it is returned.
    painter.end();
    return tile;
}

void FashionAnimation::updateDockTile(int percent)
{
    const QIcon icon = QApplication::windowIcon();
    const QImage picture = icon.isNull() ? QImage() : icon.pixmap(kDockTileSide, kDockTileSide).toImage();
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(dockTileImage(picture, percent))));
}

QImage FashionAnimation::imgByMaskFilter(const QImage& picture, const QImage& mask)
{
    return Trennic::FashionAnimation::imgByMaskFilter(picture, mask);
}

QImage FashionAnimation::imgFromView(QWidget* view)
{
    if (!view || view->size().isEmpty())
        return {};
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds whatever was in memory. The render call below leaves out the window
    // background, so without clearing, that content would show wherever the view paints nothing.
    clearBitmapImageRep(image);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void FashionAnimation::clearBitmapImageRep(QImage& bitmap)
{
    if (!bitmap.isNull())
        bitmap.fill(0);
}

QImage FashionAnimation::drawDragRemoveImage(const QImage& picture, int count)
{
    if (picture.isNull())
        return {};
    QImage image(picture.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source mode copies the picture with its own transparency. The text below needs SourceOver
    // again, so that its smooth edges blend with the picture instead of replacing it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QSizeF half = QSizeF(picture.size()) / 2;
    // Half size in the bottom left corner: a 200 x 100 picture is drawn 100 x 50 at (0, 50), and
    // the rest stays transparent.
    painter.drawImage(QRectF(QPointF(0, image.height() - half.height()), half), picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // (26, 3) is the text's baseline origin, counted from the bottom left.
    painter.drawText(QPointF(26, image.height() - 3), QString::number(count));
    painter.end();
    return image;
}
