// The slider cells' geometry in the slider's own numbers, their drawing into
// pictures, mouse tracking on real sliders, and the position bar's
// conversions, drawing and click and drag reports.

#include "Foundation/CustomSliderBar.h"
#include "Foundation/CustomSliderCell.h"
#include "Foundation/HXCustomSliderCell.h"
#include "Foundation/UIManager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// One solid colour, so a single sampled pixel tells which picture was painted there.
QPixmap picture(int width, int height, const QColor& colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// The range is fixed at 0 to 100, so the value reads as a percentage of the knob's travel. Enabled
// state and tick marks keep the defaults of the struct until a test changes them.
SliderCellFrame frameOf(double width, double height, double value, bool vertical = false)
{
    SliderCellFrame frame;
    frame.bounds = QRectF(0, 0, width, height);
    frame.vertical = vertical;
    frame.value = value;
    frame.minValue = 0;
    frame.maxValue = 100;
    return frame;
}

// A cell with plain pictures: track and filled part 100 x 6 (6 x 100 upright),
// knobs 14 x 14 red, pressed knob blue.
std::unique_ptr<HXCustomSliderCell> plainCell(bool vertical = false)
{
    // The setters replace the pictures the cell starts with, so the expected geometry depends on
    // these sizes and not on the slice files.
    auto cell = std::make_unique<HXCustomSliderCell>();
    cell->setSliderTrackImage(vertical ? picture(6, 100, Qt::gray) : picture(100, 6, Qt::gray));
    cell->setSliderTrackPosImage(vertical ? picture(6, 100, Qt::green) : picture(100, 6, Qt::green));
    cell->setKnobNormalImage(picture(14, 14, Qt::red));
    cell->setKnobFocusImage(picture(14, 14, Qt::blue));
    return cell;
}

QImage drawn(const SliderCell& cell, const SliderCellFrame& frame)
{
    // One image pixel stands for one unit of the frame, so a rectangle from the geometry methods
    // can be sampled directly. The transparent start lets a test read the opacity of what was
    // drawn.
    QImage image(frame.bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    cell.draw(painter, frame);
    return image;
}

QImage grabbed(QWidget& widget)
{
    // A widget of zero width would give a null image that cannot be painted on, hence the minimum
    // of 1 x 1. The render flags leave out the window background, so pixels the widget does not
    // paint stay transparent.
    QImage image(widget.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool isFinite(const QRectF& rect)
{
    // An empty value range divided by itself would give NaN, and a plain comparison with NaN does
    // not say which number went wrong.
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

} // namespace

TEST(HXCustomSliderCell, DefaultsAndStylesComeFromMainSlice)
{
    // Both sides of these comparisons come from the same lookup, so they also agree, as null
    // images, where a slice is not found.
    HXCustomSliderCell cell;
    EXPECT_FALSE(cell.isPressed());
    EXPECT_EQ(cell.sliderTrackImage().toImage(),
              UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-313_")).toImage());
    EXPECT_EQ(cell.knobNormalImage().toImage(),
              UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-308_")).toImage());
    // A new cell has no separate pressed knob: pressing it changes the state but not the picture
    // until a style or a setter supplies one.
    EXPECT_EQ(cell.knobFocusImage().toImage(), cell.knobNormalImage().toImage());
    EXPECT_EQ(cell.sliderTrackPosImage().toImage(),
              UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-310_")).toImage());

    cell.setPJSliderStyle(1);
    EXPECT_EQ(cell.sliderTrackImage().toImage(), UIManager::sliceNamedInMain(QStringLiteral("id2-629_")).toImage());
    EXPECT_EQ(cell.sliderTrackPosImage().toImage(),
              UIManager::sliceNamedInMain(QStringLiteral("id2-643_")).toImage());
    EXPECT_EQ(cell.knobNormalImage().toImage(), UIManager::sliceNamedInMain(QStringLiteral("id2-665_")).toImage());
    EXPECT_EQ(cell.knobFocusImage().toImage(), UIManager::sliceNamedInMain(QStringLiteral("id2-667_")).toImage());

    // The cache key identifies the pixmap's contents by handle, not by pixels, so an equal key
    // shows that the knob was not even set again.
    const qint64 knobKey = cell.knobNormalImage().cacheKey();
    cell.setPJSliderStyle(2); // not a style: nothing changes
    EXPECT_EQ(cell.knobNormalImage().cacheKey(), knobKey);
    // Style 0 has its own knob slice, different from the one a new cell starts with, so a new cell
    // is not the same as one set to style 0.
    cell.setPJSliderStyle(0);
    EXPECT_EQ(cell.knobNormalImage().toImage(), UIManager::sliceNamedInMain(QStringLiteral("id2-660_")).toImage());
}

TEST(HXCustomSliderCell, HorizontalGeometry)
{
    const auto cell = plainCell();
    const SliderCellFrame frame = frameOf(200, 21, 50);
    // The knob travels 200 - 14 = 186, and half of that is 93. Its rectangle takes the full height
    // of the cell; the picture is placed inside it separately.
    const QRectF knob = cell->knobRect(frame);
    EXPECT_EQ(knob, QRectF(93, 0, 14, 21));
    // Caps of 49 around a stretched column, centred across at round(7.5).
    EXPECT_EQ(cell->trackParts(frame),
              (QList<QRectF>{QRectF(0, 8, 49, 6), QRectF(49, 8, 102, 6), QRectF(151, 8, 49, 6)}));
    // Filled up to the knob's centre at 100.
    EXPECT_EQ(cell->filledParts(frame, knob), (QList<QRectF>{QRectF(0, 8, 49, 6), QRectF(49, 8, 51, 6)}));
    // The picture is centred across the knob's rectangle: (21 - 14) / 2 = 3.5, which becomes 3
    // here but 4 in the upright cell.
    EXPECT_EQ(cell->knobImageRect(frame, knob), QRectF(93, 3, 14, 14));
    // At the minimum the knob's centre is 7 in: a cap no longer than the fill.
    const SliderCellFrame start = frameOf(200, 21, 0);
    // The fill is 7 long, and one unit of it is kept for the stretched column, which leaves 6 for
    // the cap.
    EXPECT_EQ(cell->filledParts(start, cell->knobRect(start)),
              (QList<QRectF>{QRectF(0, 8, 6, 6), QRectF(6, 8, 1, 6)}));
}

TEST(HXCustomSliderCell, VerticalGeometry)
{
    const auto cell = plainCell(true);
    const SliderCellFrame frame = frameOf(21, 200, 50, true);
    const QRectF knob = cell->knobRect(frame);
    EXPECT_EQ(knob, QRectF(0, 93, 21, 14));
    // Upright, the track is shortened by half a knob at both ends, to 7 .. 193. The caps of 49
    // leave 186 - 98 = 88 for the middle, and the offset across stays at 7.5, without the rounding
    // of the horizontal cell.
    EXPECT_EQ(cell->trackParts(frame),
              (QList<QRectF>{QRectF(7.5, 7, 6, 49), QRectF(7.5, 56, 6, 88), QRectF(7.5, 144, 6, 49)}));
    // From the shortened track's bottom (193) up to the knob's centre (100).
    EXPECT_EQ(cell->filledParts(frame, knob), (QList<QRectF>{QRectF(7.5, 144, 6, 49), QRectF(7.5, 100, 6, 44)}));
    EXPECT_EQ(cell->knobImageRect(frame, knob), QRectF(4, 93, 14, 14));
    // A track no longer than the knob has no filled part.
    const SliderCellFrame tiny = frameOf(21, 14, 50, true);
    // With a height of 14 the shortened track is 14 - 14 = 0 long.
    EXPECT_TRUE(cell->filledParts(tiny, cell->knobRect(tiny)).isEmpty());
}

TEST(HXCustomSliderCell, DisabledTicksAndPressedDrawing)
{
    const auto cell = plainCell();
    SliderCellFrame frame = frameOf(200, 21, 50);

    QImage image = drawn(*cell, frame);
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::green)); // filled part
    EXPECT_EQ(image.pixelColor(180, 10), QColor(Qt::gray)); // track past the knob
    // Row 5 lies above the track, which starts at row 8, so only the knob can colour this pixel.
    EXPECT_EQ(image.pixelColor(100, 5), QColor(Qt::red));   // knob

    frame.enabled = false;
    image = drawn(*cell, frame);
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::gray)); // no filled part
    // 60 % of 255 is 153. The sample is taken above the track, where nothing lies under the knob
    // to raise the alpha, and the tolerance allows for rounding in the premultiplied format.
    EXPECT_NEAR(image.pixelColor(100, 4).alpha(), 153, 2); // knob at 60 %
    EXPECT_EQ(image.pixelColor(100, 4).red(), 255);

    frame.enabled = true;
    frame.numberOfTickMarks = 3;
    const QRectF knob = cell->knobRect(frame);
    EXPECT_EQ(knob, QRectF(93, 2, 14, 23)); // 2 taller, 2 nearer the marks below
    // Tick marks suppress the filled part even though the cell is enabled again.
    EXPECT_TRUE(cell->filledParts(frame, knob).isEmpty());
    image = drawn(*cell, frame);
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::gray));
    // The marks stand where the knob's centre would be: the last of three is at 186 + 7 = 193.
    // Indexes start at 0, so 3 is out of range and gives an empty rectangle.
    const QRectF tick = cell->rectOfTickMarkAtIndex(frame, 2);
    EXPECT_EQ(tick, QRectF(193, 17, 1, 4));
    EXPECT_EQ(image.pixelColor(193, 19), QColor(Qt::white));
    EXPECT_EQ(cell->rectOfTickMarkAtIndex(frame, 3), QRectF());

    frame.numberOfTickMarks = 0;
    // The pressed state lives in the cell and not in the frame, so the same frame draws a
    // different knob.
    cell->startTracking();
    EXPECT_EQ(drawn(*cell, frame).pixelColor(100, 5), QColor(Qt::blue));
    cell->stopTracking();
    EXPECT_EQ(drawn(*cell, frame).pixelColor(100, 5), QColor(Qt::red));
}

TEST(CustomSliderCell, Geometry)
{
    CustomSliderCell cell;
    // The knob's left edge travels 112 - 12 = 100, so in this width it equals the percentage. Its
    // y stays 5 at all these heights, while the 2 high track is centred: (21 - 2) / 2 = 9.5 and
    // (30 - 2) / 2 = 14.
    struct Case
    {
        double width, height, value, min, max;
        QRectF knob;
        QRectF track;
    } cases[] = {
        {112, 21, 50, 0, 100, QRectF(50, 5, 10, 10), QRectF(0, 9.5, 112, 2)},
        {112, 10, 50, 0, 100, QRectF(50, 5, 10, 10), QRectF(0, 9.5, 112, 2)}, // as if 21 high
        {112, 30, 100, 0, 100, QRectF(100, 5, 10, 10), QRectF(0, 14, 112, 2)},
        {112, 21, 7, 7, 7, QRectF(0, 5, 10, 10), QRectF(0, 9.5, 112, 2)}, // empty range: the start
    };
    for (const Case& c : cases) {
        SliderCellFrame frame = frameOf(c.width, c.height, c.value);
        frame.minValue = c.min;
        frame.maxValue = c.max;
        const QRectF knob = cell.knobRect(frame);
        EXPECT_TRUE(isFinite(knob));
        EXPECT_EQ(knob, c.knob) << c.width << " " << c.height << " " << c.value;
        EXPECT_EQ(cell.trackRect(frame), c.track);
        // The fill ends at the knob's left edge here, not at its centre as in HXCustomSliderCell.
        EXPECT_EQ(cell.filledRect(frame, knob).width(), c.knob.x());
    }

    const QImage image = drawn(cell, frameOf(112, 21, 50));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(247, 117, 99)); // filled
    EXPECT_EQ(image.pixelColor(55, 10), QColor(Qt::white));    // knob
    // rgb() leaves the alpha out, so only the colour of the track is checked.
    EXPECT_EQ(image.pixelColor(90, 10).rgb(), QColor(Qt::white).rgb()); // track in the header colour
}

TEST(CellSlider, MouseMovesTheKnobAndPressesTheCell)
{
    auto owned = plainCell();
    // The slider takes ownership of the cell; this plain pointer is kept to watch the pressed
    // state and is valid only while the slider lives.
    HXCustomSliderCell* cell = owned.get();
    CellSlider slider(std::move(owned));
    slider.setRange(0, 100);
    slider.resize(214, 21); // the knob's centre travels 7 ... 207
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));

    // The click puts the knob's centre under the mouse: (107 - 7) / 200 of the range is 50.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(107, 10));
    EXPECT_EQ(slider.value(), 50);
    EXPECT_TRUE(cell->isPressed());
    QTest::mouseMove(&slider, QPoint(300, 10));
    // The mouse is beyond the right end, so the position is held at the maximum. While the button
    // is down a slider may hold its value back, so the position is checked now and the value after
    // release.
    EXPECT_EQ(slider.sliderPosition(), 100);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_FALSE(cell->isPressed());
    EXPECT_EQ(slider.value(), 100);
    // Left of the centre's first position at 7, the value is held at the minimum.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(0, 10));
    EXPECT_EQ(slider.value(), 0);

    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 1);

    // An empty range keeps the knob at the start.
    CellSlider empty(std::make_unique<CustomSliderCell>());
    empty.setRange(5, 5);
    empty.resize(112, 21);
    EXPECT_EQ(empty.cell().knobRect(empty.cellFrame()).x(), 0);
    // With minimum and maximum equal there is no range to divide the travel by, so a point
    // anywhere gives 5.
    EXPECT_EQ(empty.valueAtPoint(QPointF(80, 10)), 5);
    EXPECT_FALSE(grabbed(empty).isNull());
}

namespace {

// Both kinds of report go into one list, so a test can check their order too. The recorder never
// moves the bar, which shows what the bar does by itself.
struct Recorder : CustomSliderBarDelegate
{
    QStringList reports;
    // The method has the same name as the class and hides it in this scope, so the parameter type
    // needs the word "class" in front.
    void CustomSliderBar(class CustomSliderBar*, qint64 pos) override
    {
        reports << QStringLiteral("pos %1").arg(pos);
    }
    void CustomSliderBar(class CustomSliderBar*, bool dragging, qint64 pos) override
    {
        reports << QStringLiteral("drag %1 %2").arg(dragging ? "YES" : "NO").arg(pos);
    }
};

} // namespace

TEST(CustomSliderBar, ConversionsAndPosition)
{
    CustomSliderBar bar;
    bar.resize(228, 20); // a track 200 long
    bar.setLength(100);
    // A margin of 14 on both sides leaves 228 - 28 = 200, and the 3 high track is centred: (20 -
    // 3) / 2 = 8.5. One unit of a length of 100 is therefore 2 wide.
    EXPECT_EQ(bar.getSliderBarRect(), QRectF(14, 8.5, 200, 3));
    EXPECT_FLOAT_EQ(bar.pointXFromTime(0), 14);
    EXPECT_FLOAT_EQ(bar.pointXFromTime(50), 114);
    EXPECT_EQ(bar.timeFromPointX(114), 50);
    // (115.9 - 14) / 2 is 50.95, which rounding would turn into 51.
    EXPECT_EQ(bar.timeFromPointX(115.9f), 50); // truncated

    bar.setPos(80);
    EXPECT_FLOAT_EQ(bar.curPointX(), 174);
    bar.setLength(60); // the position follows the length down
    EXPECT_EQ(bar.pos(), 60);
    EXPECT_FLOAT_EQ(bar.curPointX(), 14 + 200);
    // A position past the length is cut to it, whichever of the two is set last.
    bar.setPos(90);
    EXPECT_EQ(bar.pos(), 60);

    // No length or no track: the track's start, no division.
    struct Guard
    {
        int width;
        qint64 length;
    } guards[] = {{228, 0}, {28, 100}, {20, 100}, {0, 100}};
    for (const Guard& g : guards) {
        CustomSliderBar b;
        b.resize(g.width, 20);
        b.setLength(g.length);
        b.setPos(g.length / 2);
        EXPECT_FLOAT_EQ(b.pointXFromTime(g.length / 2), 14) << g.width << " " << g.length;
        EXPECT_EQ(b.timeFromPointX(100), 0) << g.width << " " << g.length;
        EXPECT_TRUE(std::isfinite(b.curPointX()));
        EXPECT_FALSE(grabbed(b).isNull());
    }
}

TEST(CustomSliderBar, PicturesAndThreeParts)
{
    CustomSliderBar bar;
    const QPixmap defaultPoint = bar.pointPicture();
    EXPECT_EQ(defaultPoint.toImage(), UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-308_")).toImage());
    bar.setProgressPointImage(picture(10, 10, Qt::red));
    EXPECT_EQ(bar.pointPicture().toImage(), picture(10, 10, Qt::red).toImage());
    // A null pixmap does not blank the point but brings the default picture back.
    bar.setProgressPointImage(QPixmap());
    EXPECT_EQ(bar.pointPicture().toImage(), defaultPoint.toImage());

    // Caps of 4 (a third of a narrow picture), ends of at most 4 or half the width.
    using Layout = QList<std::pair<QRectF, QRectF>>;
    // The pairs are target and source. The middle target reaches half a unit under both ends, 17.5
    // to 110.5, and its source is only the 4 columns after the left cap, not all 22 between the
    // caps.
    EXPECT_EQ(CustomSliderBar::threePartLayout(QSizeF(30, 3), QRectF(14, 0, 100, 3)),
              (Layout{{QRectF(14, 0, 4, 3), QRectF(0, 0, 4, 3)},
                      {QRectF(17.5, 0, 93, 3), QRectF(4, 0, 4, 3)},
                      {QRectF(110, 0, 4, 3), QRectF(26, 0, 4, 3)}}));
    // Here a third of the picture is 3, less than 4, so the three sources cover its 9 columns
    // exactly. In a target 7 wide the ends leave one unit, which the overlap widens to 2.
    EXPECT_EQ(CustomSliderBar::threePartLayout(QSizeF(9, 3), QRectF(0, 0, 7, 3)),
              (Layout{{QRectF(0, 0, 3, 3), QRectF(0, 0, 3, 3)},
                      {QRectF(2.5, 0, 2, 3), QRectF(3, 0, 3, 3)},
                      {QRectF(4, 0, 3, 3), QRectF(6, 0, 3, 3)}}));

    bar.resize(228, 20);
    bar.setLength(100);
    bar.setPos(50);
    bar.setProgressBackImage(picture(30, 3, Qt::gray));
    bar.setProgressImage(picture(30, 3, Qt::green));
    bar.setProgressPointImage(picture(10, 10, Qt::red));
    const QImage image = grabbed(bar);
    EXPECT_EQ(image.pixelColor(40, 9), QColor(Qt::green)); // filled up to the point
    // The point spans rows 5 to 14, so row 6 shows it clear of the track, which begins at 8.5.
    EXPECT_EQ(image.pixelColor(114, 6), QColor(Qt::red));  // the point, centred at 114
    EXPECT_EQ(image.pixelColor(200, 9), QColor(Qt::gray)); // the rest of the track
    EXPECT_EQ(image.pixelColor(5, 9).alpha(), 0);          // the margin
}

TEST(CustomSliderBar, ClickAndDragReports)
{
    CustomSliderBar bar;
    Recorder recorder;
    bar.setDelegate(&recorder);
    bar.resize(228, 20);
    bar.setLength(100);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    // The last two clicks lie in the margins, outside the track from 14 to 214, and are reported
    // as its nearest end.
    struct Click
    {
        int x;
        QString report;
    } clicks[] = {{114, "pos 50"}, {2, "pos 0"}, {226, "pos 100"}};
    for (const Click& c : clicks) {
        recorder.reports.clear();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(c.x, 10));
        EXPECT_EQ(recorder.reports, QStringList{c.report}) << c.x;
    }
    EXPECT_EQ(bar.pos(), 0); // the delegate moves the bar, not the bar itself

    recorder.reports.clear();
    // x 34 is position (34 - 14) / 2 = 10. Pressing alone starts no drag, as the plain clicks
    // above show: the first move reports the start with the pressed position and then its own, 20.
    // Moves past the end are held at 100.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(34, 10));
    QTest::mouseMove(&bar, QPoint(54, 10));
    EXPECT_TRUE(bar.isDraged());
    QTest::mouseMove(&bar, QPoint(300, 10));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_FALSE(bar.isDraged());
    EXPECT_EQ(recorder.reports,
              (QStringList{"drag YES 10", "pos 20", "pos 100", "drag NO 100"}));
    // The point stays where the drag left it, although the recorder never set a position.
    EXPECT_FLOAT_EQ(bar.curPointX(), 214);

    // Disabled, the bar reports nothing.
    recorder.reports.clear();
    bar.setEnabled(false);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(114, 10));
    EXPECT_TRUE(recorder.reports.isEmpty());
    // A disabled bar would ignore the next click as well. The list is still empty here, so it
    // needs no clearing before that click.
    bar.setEnabled(true);

    // With no length every click reports the start.
    bar.setLength(0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(recorder.reports, QStringList{"pos 0"});
    // The recorder is declared after the bar and so is destroyed first; clearing the delegate
    // keeps the bar from holding a pointer to it.
    bar.setDelegate(nullptr);
}
