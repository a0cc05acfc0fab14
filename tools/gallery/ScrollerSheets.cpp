/*
 * Draws the skinned scrollers, upright and across, at 1x and 2x, one row for each sample. A sample
 * holds a Make, which constructs the scroller and sets up its own class, and a State, which acts
 * on the finished scroller through the base class. drawnScroller() calls them in that order, with
 * orientation, range, value and size set in between. sampleRow() joins four such pictures, and
 * scrollersSheet() stacks the rows under their captions.
 */
#include "ScrollerSheets.h"

#include "WidgetPictures.h"

#include "Foundation/CustomizeScroller.h"
#include "Foundation/KnobOnlyScroller.h"
#include "Foundation/MGCustomScroller.h"
#include "Foundation/MGScroller.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <memory>

namespace Gallery {

namespace {

const QColor panel(46, 46, 50);
// Used twice: around a scroller it grows with the scale, between the pictures of a row it stays at
// 8 pixels.
constexpr int margin = 8;
constexpr int length = 120;

using Make = std::function<std::unique_ptr<SkinnedScroller>()>;
using State = std::function<void(SkinnedScroller&)>;

// Sends a press to the middle of a part and no release, so the scroller is still pressed when it
// is drawn. The part's rectangle depends on size, range and value, which must be set before this
// is called.
void press(SkinnedScroller& scroller, QStyle::SubControl part)
{
    const QPointF at = scroller.rectForPart(part).center();
    QMouseEvent event(QEvent::MouseButtonPress, at, scroller.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&scroller, &event);
}

void hover(SkinnedScroller& scroller)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), scroller.mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(&scroller, &event);
}

// One scroller drawn in an orientation at a scale, on the panel colour.
QImage drawnScroller(const Make& make, const State& state, Qt::Orientation orientation, int scale)
{
    // A new scroller for each picture, so a press or hover does not carry over to the next
    // orientation or scale.
    std::unique_ptr<SkinnedScroller> scroller = make();
    scroller->setOrientation(orientation);
    scroller->setRange(0, 100);
    scroller->setPageStep(30);
    scroller->setValue(35);
    const QSize hint = scroller->sizeHint();
    // The thickness is the scroller's own, taken from its hint once the orientation is known; only
    // the length of 120 is fixed here.
    const int extent = orientation == Qt::Vertical ? hint.width() : hint.height();
    scroller->resize(orientation == Qt::Vertical ? QSize(extent, length) : QSize(length, extent));
    // Comes last because a press needs the final part rectangles, and because an empty range has
    // to replace the 0 to 100 set above.
    if (state)
        state(*scroller);
    const QImage picture = rendered(*scroller, scale);
    // The margin is scaled along with the picture: at 2x it is 16 pixels on each side, so the
    // ground is 32 pixels wider and higher than the scroller.
    QImage ground(picture.size() + QSize(2, 2) * margin * scale, QImage::Format_ARGB32_Premultiplied);
    ground.fill(panel);
    QPainter painter(&ground);
    painter.drawImage(QPoint(margin, margin) * scale, picture);
    return ground;
}

// Upright and across, each at 1x and 2x, side by side.
QImage sampleRow(const Make& make, const State& state)
{
    QList<QImage> pictures;
    for (auto orientation : {Qt::Vertical, Qt::Horizontal})
        for (int scale : {1, 2})
            pictures.append(drawnScroller(make, state, orientation, scale));
    // The row is as high as its tallest picture. Shorter ones sit at the top with transparent
    // pixels below them, and the width includes a margin after the last picture too.
    int width = 0, height = 0;
    for (const QImage& picture : std::as_const(pictures)) {
        width += picture.width() + margin;
        height = std::max(height, picture.height());
    }
    QImage row(width, height, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    QPainter painter(&row);
    int x = 0;
    for (const QImage& picture : std::as_const(pictures)) {
        painter.drawImage(x, 0, picture);
        x += picture.width() + margin;
    }
    return row;
}

// Returns a factory and not a scroller, since each sample needs four of them. The set-up is
// captured by value because the factory runs after this call has returned. Anything it does to
// range, value or orientation is overwritten by drawnScroller(), so such changes belong in a
// State.
template <typename Scroller> Make make(const std::function<void(Scroller&)>& setUp = {})
{
    return [setUp] {
        auto scroller = std::make_unique<Scroller>();
        if (setUp)
            setUp(*scroller);
        return std::unique_ptr<SkinnedScroller>(std::move(scroller));
    };
}

QImage scrollersSheet()
{
    const State nothingToScroll = [](SkinnedScroller& s) { s.setRange(0, 0); };
    const State knobPressed = [](SkinnedScroller& s) { press(s, QStyle::SC_ScrollBarSlider); };
    const State decrementPressed = [](SkinnedScroller& s) { press(s, QStyle::SC_ScrollBarSubLine); };
    const State incrementPressed = [](SkinnedScroller& s) { press(s, QStyle::SC_ScrollBarAddLine); };
    // An empty State leaves the scroller at rest. Each of the twelve samples becomes one row of
    // four pictures.
    const QList<std::tuple<QString, Make, State>> samples = {
        {QStringLiteral("MyScroller (picture parts)"), make<MyScroller>(), {}},
        {QStringLiteral("MyScroller, decrement arrow pressed"), make<MyScroller>(), decrementPressed},
        {QStringLiteral("MGCustomScroller, increment arrow pressed"), make<MGCustomScroller>(),
         incrementPressed},
        {QStringLiteral("MGCustomScroller, knob pressed"), make<MGCustomScroller>(), knobPressed},
        {QStringLiteral("CustomizeScroller"), make<CustomizeScroller>(), {}},
        {QStringLiteral("CustomizeScroller, pointer over it"), make<CustomizeScroller>(),
         [](SkinnedScroller& s) { hover(s); }},
        {QStringLiteral("CustomizeScroller, system knob"),
         make<CustomizeScroller>([](CustomizeScroller& s) { s.setDrawSystemKnob(true); }),
         {}},
        {QStringLiteral("CustomizeScroller, nothing to scroll"), make<CustomizeScroller>(), nothingToScroll},
        {QStringLiteral("MGScroller"), make<MGScroller>(), {}},
        {QStringLiteral("MGScroller, track colour"),
         make<MGScroller>([](MGScroller& s) { s.setCurrentColor(QColor(58, 58, 63)); }),
         {}},
        {QStringLiteral("MGScroller, knob pressed"), make<MGScroller>(), knobPressed},
        {QStringLiteral("KnobOnlyScroller on (70, 66, 67)"),
         make<KnobOnlyScroller>([](KnobOnlyScroller& s) { s.setBackgroundColor(QColor(70, 66, 67)); }),
         {}},
    };
    QList<std::pair<QString, QImage>> rows;
    // The caption names the pictures in the order in which sampleRow() draws them; the two have to
    // change together.
    for (const auto& [caption, maker, state] : samples)
        rows.append({caption + QStringLiteral(" (upright 1x, 2x; across 1x, 2x)"), sampleRow(maker, state)});
    return column(QStringLiteral("Scrollers"), rows);
}

} // namespace

QList<Sheet> scrollerSheets()
{
    return {{QStringLiteral("scrollers"), scrollersSheet}};
}

} // namespace Gallery
