/*
 * Draws the Foundation background panels, boxes and picture views on one captioned board, at 1x
 * and 2x. board creates the views as children of a stage widget that is never shown, records them
 * through place, then lays them out in a single loop and renders the stage into an image. The
 * order of the place calls is therefore the order on the sheet. The stage owns the views and
 * labels, so they go when board returns. samplePicture paints the pictures they need, so no image
 * file is read.
 */
#include "BackgroundSheets.h"

#include "Foundation/ATBorderView.h"
#include "Foundation/BackgroundView.h"
#include "Foundation/CustomBox.h"
#include "Foundation/EditBackgroundView.h"
#include "Foundation/ImageBackgroundView.h"
#include "Foundation/MTImageView.h"
#include "Foundation/PopupBackgroundView.h"
#include "Foundation/RoundBackgroundView.h"
#include "Foundation/UIManager.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace Gallery {

namespace {

// Side of a square cell in logical pixels. It has to hold the margin, the view and the caption
// line, whose sizes the layout loop derives from it.
constexpr int cell = 150;
constexpr int columns = 5;

// The diagonal gradient and the outline make scaling and repeats visible. At 60 by 40 the outline
// is a 24 by 24 circle at (18, 8), so uneven stretching turns it into an oval.
QPixmap samplePicture(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(51, 213, 87));
    ground.setColorAt(1, QColor(40, 90, 160));
    painter.fillRect(image.rect(), ground);
    painter.setPen(QPen(QColor(249, 116, 95), 2));
    painter.drawEllipse(QRectF(size.width() * 0.3, size.height() * 0.2, size.width() * 0.4, size.height() * 0.6));
    return QPixmap::fromImage(image);
}

// Every view on one board, each in a cell with its caption under it.
QImage board(int scale)
{
    QWidget stage;
    // Four rows of five columns give 20 cells for the 19 views placed below. A 21st view would
    // land under the stage's lower edge and be missing from the picture, so rows must grow with
    // the list.
    const int rows = 4;
    stage.resize(columns * cell, rows * cell);
    QList<std::pair<QWidget*, QString>> views;
    // Only records the view and its caption; the geometry is set in the loop at the end.
    const auto place = [&](QWidget* view, const QString& caption) { views.append({view, caption}); };

    const std::pair<uint64_t, const char*> masks[] = {{0, "mask 0, bottom line"}, {1, "mask 1"}, {2, "mask 2"},
                                                      {9, "mask 1 + 8"},          {3, "mask 3, border"}};
    // These cells share fill, radius and line colours, so they differ by the mask alone.
    for (const auto& [mask, caption] : masks) {
        auto* view = new BackgroundView(&stage);
        view->setBackgroundColor(QColor(58, 58, 63));
        view->setBoundsToMask(mask);
        view->setCornerRadius(8);
        view->setBoundsLineColor(QColor(51, 213, 87), false);
        view->setBottomLineColor(QColor(249, 116, 95), false);
        place(view, QString::fromLatin1(caption));
    }
    auto* margin = new BackgroundView(&stage);
    margin->setBackgroundColor(QColor(58, 58, 63));
    margin->setMarginHeight(30);
    place(margin, QStringLiteral("margin 30"));
    auto* flipped = new FlipBackgroundView(&stage);
    flipped->setBackgroundColor(QColor(58, 58, 63));
    // Same fill, mask and radius as the "mask 1" cell, for comparison with it.
    flipped->setBoundsToMask(1);
    flipped->setCornerRadius(8);
    place(flipped, QStringLiteral("flipped, mask 1"));
    place(new GradientBackgroundView(&stage), QStringLiteral("gradient"));
    auto* round = new RoundBackgroundView(&stage);
    round->setBgColor(QColor(46, 46, 50));
    round->setBordColor(QColor(80, 80, 86));
    round->setCornerRadius(8);
    place(round, QStringLiteral("round"));
    auto* box = new CustomBox(&stage);
    box->setBackgroundColor(QColor(58, 58, 63));
    box->setBoundsToMask(3);
    box->setCornerRadius(8);
    box->setTopLineColor(QColor(51, 213, 87));
    place(box, QStringLiteral("box, mask 3, top line"));
    place(new GradientBackgroundBox(&stage), QStringLiteral("gradient box"));
    place(new EditBackgroundView(&stage), QStringLiteral("edit background"));
    place(new ATBorderView(&stage), QStringLiteral("balloon"));
    auto* stretched = new ImageBackgroundView(&stage);
    stretched->setBackgroundImage(samplePicture(QSize(60, 40)));
    place(stretched, QStringLiteral("picture stretched"));
    auto* centred = new ImageBackgroundView(&stage);
    centred->setBackgroundColor(QColor(46, 46, 50));
    centred->setBackgroundImage(samplePicture(QSize(60, 40)));
    // The picture has the same size as in the stretched cell; this mode is what should set the two
    // apart.
    centred->setIsSourceOverMode(false);
    place(centred, QStringLiteral("picture centred"));
    auto* threePart = new ImageBackgroundView(&stage);
    threePart->setIsThreePartMode(true);
    // The parts are 28 pixels wide together in a view 134 wide, so the sheet shows how the
    // remaining width is filled.
    threePart->setLeftPartImg(samplePicture(QSize(12, 30)));
    threePart->setMiddlePartImg(samplePicture(QSize(4, 30)));
    threePart->setRightPartImg(samplePicture(QSize(12, 30)));
    place(threePart, QStringLiteral("three parts"));
    auto* tiled = new PopupBackgroundView(&stage);
    tiled->setBgImage(samplePicture(QSize(36, 36)));
    place(tiled, QStringLiteral("tiled"));
    auto* inserted = new PopupBackgroundView(&stage);
    inserted->setBgColor(QColor(46, 46, 50));
    inserted->setInSertImage(samplePicture(QSize(40, 30)));
    place(inserted, QStringLiteral("inserted picture"));
    auto* thumbnail = new MTImageView(&stage);
    thumbnail->setImage(samplePicture(QSize(252, 140)).toImage());
    thumbnail->setIsChildrenNode(true);
    place(thumbnail, QStringLiteral("thumbnail, child badge"));

    for (int i = 0; i < views.size(); ++i) {
        auto* label = new QLabel(views.at(i).second, &stage);
        label->setStyleSheet(QStringLiteral("color: rgb(218,218,218); font: 11px 'DejaVu Sans';"));
        // For i = 7 the column is 2 and the row 1, so the origin is (308, 158). The view is 134 by
        // 114 and ends at y 272; the caption starts at 276 and ends at 294, inside the cell's end
        // at 300.
        const QPoint origin((i % columns) * cell + 8, (i / columns) * cell + 8);
        views.at(i).first->setGeometry(QRect(origin, QSize(cell - 16, cell - 36)));
        label->setGeometry(QRect(origin + QPoint(0, cell - 32), QSize(cell - 16, 18)));
    }
    // Sized in device pixels: 750 by 600 at 1x, 1500 by 1200 at 2x. With the ratio set, the views
    // paint at the higher resolution instead of being enlarged afterwards.
    QImage image(stage.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(36, 36, 39));
    // DrawChildren alone leaves out the stage's own background, so the fill above shows between
    // the views.
    stage.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Back to 1, so that the returned image measures its full pixel size wherever it is drawn
    // next.
    image.setDevicePixelRatio(1);
    return image;
}

} // namespace

// The board is drawn when a sheet's function is called, not when this list is made.
QList<Sheet> backgroundSheets()
{
    return {{QStringLiteral("backgrounds"), [] { return board(1); }},
            {QStringLiteral("backgrounds@2x"), [] { return board(2); }}};
}

} // namespace Gallery
