/*
 * Draws one sheet that stacks sliders and position bars in different states. The sample list pairs
 * a caption and a size with a function that builds the widget, and sampleColumn turns the list
 * into the picture. Skinned sliders come from one helper that sets skin, range and value and then
 * lets the sample change the result.
 */
#include "SliderSheets.h"

#include "WidgetPictures.h"

#include "Foundation/CustomSliderBar.h"
#include "Foundation/CustomSliderCell.h"
#include "Foundation/HXCustomSliderCell.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

// A negative style leaves the cell as its constructor made it. The tweak runs last, so it finds
// range and value already set; without one the empty function is skipped.
CellSlider* skinned(int style, int value, const std::function<void(CellSlider&, HXCustomSliderCell&)>& tweak = {})
{
    auto cell = std::make_unique<HXCustomSliderCell>();
    // Keeps a pointer to the cell, since the move below empties the unique_ptr while the object
    // itself stays where it is.
    HXCustomSliderCell* raw = cell.get();
    if (style >= 0)
        raw->setPJSliderStyle(style);
    auto* slider = new CellSlider(std::move(cell));
    slider->setRange(0, 100);
    slider->setValue(value);
    if (tweak)
        tweak(*slider, *raw);
    return slider;
}

CustomSliderBar* positionBar(qint64 pos)
{
    auto* bar = new CustomSliderBar;
    // The length comes first, so that the position has a scale: 400 of 1000 is two fifths of the
    // way, 1000 the end.
    bar->setLength(1000);
    bar->setPos(pos);
    return bar;
}

QImage slidersSheet()
{
    const QSize wide(240, 21);
    const QList<WidgetSample> samples = {
        {QStringLiteral("skinned, default slices, 40"), [] { return skinned(-1, 40); }, wide},
        {QStringLiteral("style 0, 60"), [] { return skinned(0, 60); }, wide},
        {QStringLiteral("style 1, 25"), [] { return skinned(1, 25); }, wide},
        {QStringLiteral("style 1, pressed"),
         [] { return skinned(1, 70, [](CellSlider&, HXCustomSliderCell& cell) { cell.startTracking(); }); }, wide},
        {QStringLiteral("style 1, disabled"),
         [] { return skinned(1, 50, [](CellSlider& slider, HXCustomSliderCell&) { slider.setEnabled(false); }); },
         wide},
        {QStringLiteral("style 1, ticks every 20"),
         [] {
             return skinned(1, 40, [](CellSlider& slider, HXCustomSliderCell&) {
                 slider.setTickPosition(QSlider::TicksBelow);
                 // Over the range 0 to 100 this gives ticks at 0, 20, 40, 60, 80 and 100; the
                 // sample is 26 pixels high instead of 21 to make room below.
                 slider.setTickInterval(20);
             });
         },
         QSize(240, 26)},
        {QStringLiteral("plain slider, 50"),
         [] {
             auto* slider = new CellSlider(std::make_unique<CustomSliderCell>());
             slider->setRange(0, 100);
             slider->setValue(50);
             return static_cast<QWidget*>(slider);
         },
         QSize(112, 21)},
        {QStringLiteral("position bar at 0"), [] { return positionBar(0); }, QSize(300, 20)},
        {QStringLiteral("position bar at 400"), [] { return positionBar(400); }, QSize(300, 20)},
        {QStringLiteral("position bar at the end"), [] { return positionBar(1000); }, QSize(300, 20)},
    };
    return sampleColumn(QStringLiteral("Sliders"), samples);
}

} // namespace

QList<Sheet> sliderSheets()
{
    return {{QStringLiteral("sliders"), slidersSheet}};
}

} // namespace Gallery
