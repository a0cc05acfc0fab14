// The skinned scrollers: the three-part stretch and the arrow layout rule in
// the scroller's own numbers, their drawing into pictures, and real scroll
// areas moved by knob drags and the wheel.

#include "Foundation/CustomizeScroller.h"
#include "Foundation/ImageFunctions.h"
#include "Foundation/KnobOnlyScroller.h"
#include "Foundation/MGCustomScroller.h"
#include "Foundation/MGScroller.h"
#include "Foundation/UIManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

// Grabbing runs the widget's painting even when it is not on screen, and some tests call this only
// for that effect. The fixed format matters because QImage treats images of different formats as
// unequal.
QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage pixels(const QPixmap& picture)
{
    return picture.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The counterpart for images, so that both sides of a comparison end in the same format whichever
// type they start from.
QImage pixels(const QImage& picture)
{
    return picture.convertToFormat(QImage::Format_ARGB32);
}

// A standalone scroller with something to scroll.
template <typename Scroller>
std::unique_ptr<Scroller> standalone(Qt::Orientation orientation, const QSize& size)
{
    auto scroller = std::make_unique<Scroller>();
    scroller->setOrientation(orientation);
    // A range that is not empty gives the knob somewhere to go. With 0 to 0 the scrollers draw
    // differently, as the slot test shows.
    scroller->setRange(0, 100);
    scroller->setPageStep(20);
    scroller->resize(size);
    return scroller;
}

// Rounds to the nearest whole pixel, so a centre at 7.5 reads pixel 8. The point has to lie inside
// the image.
QColor pixelAt(const QImage& image, const QPointF& point)
{
    return image.pixelColor(point.toPoint());
}

// Log lines written while a test runs.
QStringList g_logged;
// A message handler is a plain function pointer and can carry no state, which is why the lines go
// to a global list. They are not passed on to the earlier handler.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_logged << message;
}

// Redirects logging for the length of a scope. The list is emptied on entry and not on exit, so a
// new capture discards the lines of the one before. Captures must end in the reverse order of
// their creation, since each puts back the handler it found.
struct LogCapture
{
    LogCapture()
    {
        g_logged.clear();
        previous = qInstallMessageHandler(keepMessage);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

TEST(ScrollerStretch, CapsAreHalfTheLengthLessOneAndTheMiddleTheRest)
{
    struct Case
    {
        double length, cap, middle;
    };
    // The cap is (length - 1) / 2 rounded down: 24 gives 11 and leaves 2 for the middle, while 9
    // gives 4 and leaves 1. Lengths 1 and 2 have no caps, and the whole picture is the middle.
    for (const Case c : {Case{9, 4, 1}, Case{10, 4, 2}, Case{24, 11, 2}, Case{1, 0, 1}, Case{2, 0, 2}}) {
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "length " << c.length << (horizontal ? " across" : " upright"));
            const QSizeF picture = horizontal ? QSizeF(c.length, 6) : QSizeF(6, c.length);
            const QRectF target = horizontal ? QRectF(10, 3, 100, 6) : QRectF(3, 10, 6, 100);
            const auto parts = CustomizeScroller::threePartStretch(picture, target, horizontal);
            ASSERT_EQ(parts.size(), 3);
            // Reduces a rectangle to its start and extent along the stretch, so one set of
            // expectations serves both directions. In each part the first rectangle is the target
            // and the second is the piece of the picture.
            const auto along = [horizontal](const QRectF& r) {
                return horizontal ? std::pair(r.x(), r.width()) : std::pair(r.y(), r.height());
            };
            // For length 24 the pieces are 0 to 11, 11 to 13 and 13 to 24. On a target from 10 to
            // 110 they land on 10 to 21, 21 to 99 and 99 to 110.
            EXPECT_EQ(along(parts[0].second), std::pair(0.0, c.cap));
            EXPECT_EQ(along(parts[1].second), std::pair(c.cap, c.middle));
            EXPECT_EQ(along(parts[2].second), std::pair(c.length - c.cap, c.cap));
            // Caps at their own length at the ends, the middle over the rest.
            EXPECT_EQ(along(parts[0].first), std::pair(10.0, c.cap));
            EXPECT_EQ(along(parts[1].first), std::pair(10 + c.cap, 100 - 2 * c.cap));
            EXPECT_EQ(along(parts[2].first), std::pair(110 - c.cap, c.cap));
        }
    }
    // A target shorter than both caps splits between them; no picture, no parts.
    const auto tight = CustomizeScroller::threePartStretch(QSizeF(6, 24), QRectF(0, 0, 6, 10), false);
    // A picture 24 long asks for two caps of 11, but the target has only 10. Each cap gets 5 and
    // the middle keeps an entry of height 0, so the list still has three parts.
    EXPECT_EQ(tight[0].first, QRectF(0, 0, 6, 5));
    EXPECT_EQ(tight[1].first.height(), 0);
    EXPECT_EQ(tight[2].first, QRectF(0, 5, 6, 5));
    EXPECT_TRUE(CustomizeScroller::threePartStretch(QSizeF(0, 0), QRectF(0, 0, 6, 10), false).isEmpty());
}

TEST(ScrollerArrows, TogetherWhenTheOriginsAreAtMostTheDecrementLengthPlusFiveApart)
{
    struct Case
    {
        Qt::Orientation orientation;
        double apart;
        bool together;
    };
    // The decrement arrow is 15 long, so the limit is 15 + 5 = 20: 20 counts as together and 21
    // does not. The sign is ignored, so the order of the two arrows makes no difference.
    for (const Case c : {Case{Qt::Vertical, 20, true}, Case{Qt::Vertical, 21, false},
                         Case{Qt::Vertical, -20, true}, Case{Qt::Horizontal, 20, true},
                         Case{Qt::Horizontal, 21, false}, Case{Qt::Horizontal, -21, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "apart " << c.apart << " horizontal " << (c.orientation == Qt::Horizontal));
        MGCustomScroller scroller;
        scroller.setOrientation(c.orientation);
        const bool across = c.orientation == Qt::Horizontal;
        // The sides differ on purpose. Measuring the thickness of 12 instead of the length would
        // put the limit at 17, and the case of 20 would fail.
        const QRectF decrement = across ? QRectF(30, 0, 15, 12) : QRectF(0, 30, 12, 15);
        const QRectF increment = decrement.translated(across ? c.apart : 0, across ? 0 : c.apart);
        EXPECT_EQ(scroller._isArrowTogether(decrement, increment), c.together);
    }
}

TEST(MGScroller, IsTwelveWideForEveryControlSizeAndInAScrollArea)
{
    for (auto size :
         {MGScroller::RegularControlSize, MGScroller::SmallControlSize, MGScroller::MiniControlSize})
        EXPECT_EQ(MGScroller::scrollerWidthForControlSize(size), 12);
    EXPECT_EQ(MGScroller::scrollerWidth(), 12);

    QScrollArea area;
    // The area takes ownership of both bars, so nothing deletes them here.
    area.setVerticalScrollBar(new MGScroller);
    area.setHorizontalScrollBar(new MGScroller);
    // The area has no content to scroll, so the bars would stay hidden and get no useful size
    // unless they were forced on.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.resize(200, 150);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    EXPECT_EQ(area.verticalScrollBar()->width(), 12);
    EXPECT_EQ(area.horizontalScrollBar()->height(), 12);
}

TEST(MGScroller, FlatBlueKnobInsideTheSystemKnob)
{
    struct Case
    {
        Qt::Orientation orientation;
        QColor track;
        QMarginsF inset; // left, top, right, bottom taken off the system knob
    };
    // Both vertical insets take 8 off the width, so the fill stays equally wide. A valid track
    // colour only moves it 3 to the right, from 4 and 4 to 7 and 1.
    for (const Case& c : {Case{Qt::Vertical, QColor(), QMarginsF(4, 0, 4, 0)},
                          Case{Qt::Vertical, QColor(Qt::red), QMarginsF(7, 0, 1, 0)},
                          Case{Qt::Horizontal, QColor(), QMarginsF(0, 4, 0, 4)}}) {
        SCOPED_TRACE(testing::Message()
                     << "horizontal " << (c.orientation == Qt::Horizontal) << " track " << c.track.isValid());
        const bool across = c.orientation == Qt::Horizontal;
        auto scroller = standalone<MGScroller>(c.orientation, across ? QSize(300, 12) : QSize(12, 300));
        // An invalid colour stands for having no track of its own, so it is passed on as it is.
        scroller->setCurrentColor(c.track);
        const QRectF knob = scroller->rectForPart(QStyle::SC_ScrollBarSlider);
        const QRectF fill = scroller->knobFillRect();
        EXPECT_EQ(fill, knob.marginsRemoved(c.inset));
        const QImage image = grabbed(*scroller);
        EXPECT_EQ(pixelAt(image, fill.center()), QColor(63, 179, 244));
        if (c.track.isValid()) {
            // The corner lies outside the fill, which starts 7 in from the left in this case, so
            // it shows the track.
            EXPECT_EQ(pixelAt(image, QPointF(1, 1)), c.track);
        }
    }
}

TEST(CustomizeScroller, TakesTheSlotSliceOfItsOrientationAtEachDrawing)
{
    CustomizeScroller scroller;
    scroller.setRange(0, 100);
    // Returning to horizontal in the third round shows that the slot picture is looked up anew,
    // not kept from an earlier drawing.
    for (auto orientation : {Qt::Horizontal, Qt::Vertical, Qt::Horizontal}) {
        const bool across = orientation == Qt::Horizontal;
        scroller.setOrientation(orientation);
        scroller.resize(across ? QSize(200, 14) : QSize(14, 200));
        // The image is thrown away. The call is there to make the scroller paint, which is when it
        // takes its pictures.
        grabbed(scroller);
        const QString slot = across ? QStringLiteral("h_background_") : QStringLiteral("v_background_");
        EXPECT_EQ(scroller.bkImage().toImage(), UIManager::sliceNamedInMain(slot).toImage())
            << slot.toStdString();
        EXPECT_EQ(scroller.knobImage().toImage(),
                  UIManager::sliceNamedInMain(QStringLiteral("scroller_knob_")).toImage());
    }
}

TEST(CustomizeScroller, KnobUnderEightPointsIsNotDrawn)
{
    // The knob drawn or not shows as the difference a knob picture makes.
    for (const auto& [thickness, drawn] : {std::pair(7, false), std::pair(8, true), std::pair(14, true)}) {
        SCOPED_TRACE(testing::Message() << "thickness " << thickness);
        auto scroller = standalone<CustomizeScroller>(Qt::Vertical, QSize(thickness, 200));
        // Ties the widget's thickness to the knob's width, so the limit of 8 tested here really
        // concerns the knob.
        ASSERT_EQ(scroller->rectForPart(QStyle::SC_ScrollBarSlider).width(), thickness);
        const QImage withKnob = grabbed(*scroller);
        scroller->setKnobImage(QPixmap());
        // Taking the picture away changes nothing at 7, where no knob was drawn, but it does
        // change the result at 8 and 14.
        EXPECT_EQ(grabbed(*scroller) != withKnob, drawn);
    }
}

TEST(CustomizeScroller, SlotColourUnderTheSlotAndOnlyTheMiddleWhenNothingScrolls)
{
    auto scroller = standalone<CustomizeScroller>(Qt::Horizontal, QSize(200, 14));
    scroller->setBkImage(QPixmap());
    scroller->setKnobImage(QPixmap());
    scroller->setDrawSlot(true);
    scroller->setSlotColor(QColor(10, 200, 30));
    // Without a slot picture the system slot covers the colour; with a clear
    // one the colour shows.
    QPixmap clear(48, 12);
    // A new pixmap's contents are undefined until filled, so the transparency has to be set
    // explicitly.
    clear.fill(Qt::transparent);
    scroller->setBkImage(clear);
    const QRectF slot = scroller->rectForPart(QStyle::SC_ScrollBarGroove);
    EXPECT_EQ(pixelAt(grabbed(*scroller), slot.center()), QColor(10, 200, 30));

    // A slot picture whose caps are red and middle green: nothing to scroll
    // shows green from end to end.
    QImage ends(48, 12, QImage::Format_ARGB32);
    ends.fill(Qt::red);
    // A length of 48 gives caps of 23 and a middle of 2, which is exactly columns 23 and 24.
    // Painting one column more or less would put the wrong colour in a cap or in the middle.
    for (int x = 23; x < 25; ++x)
        for (int y = 0; y < 12; ++y)
            ends.setPixelColor(x, y, Qt::green);
    scroller->setDrawSlot(false);
    scroller->setBkImage(QPixmap::fromImage(ends));
    const QImage scrolling = grabbed(*scroller);
    // Two pixels in is well inside the first cap of 23, so red shows while there is something to
    // scroll.
    EXPECT_EQ(pixelAt(scrolling, slot.topLeft() + QPointF(2, 7)), QColor(Qt::red));
    // With an empty range the caps are left out and the green middle covers both ends.
    scroller->setRange(0, 0);
    const QImage still = grabbed(*scroller);
    EXPECT_EQ(pixelAt(still, slot.topLeft() + QPointF(2, 7)), QColor(Qt::green));
    EXPECT_EQ(pixelAt(still, slot.topRight() + QPointF(-2, 7)), QColor(Qt::green));
}

TEST(MGCustomScroller, DrawsItsPicturesAndThePressedArrowsHighlight)
{
    for (auto orientation : {Qt::Vertical, Qt::Horizontal}) {
        const bool across = orientation == Qt::Horizontal;
        SCOPED_TRACE(across ? "horizontal" : "vertical");
        auto scroller = standalone<MGCustomScroller>(orientation, across ? QSize(200, 14) : QSize(14, 200));
        scroller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scroller.get()));
        const QImage normal = grabbed(*scroller);
        // The apart set, from the resources of the orientation.
        EXPECT_EQ(
            pixels(scroller->ndecreaseImage()),
            pixels(bundlePicture(MGCustomScroller::resourceName(MGCustomScroller::NDecreaseImage, across))));
        EXPECT_FALSE(scroller->knobLeftImage().isNull());

        const QRectF decrement = scroller->rectForPart(QStyle::SC_ScrollBarSubLine);
        const QRectF increment = scroller->rectForPart(QStyle::SC_ScrollBarAddLine);
        // The arrows must look the same at value 0 and at value 50, so this second picture
        // separates a change made by the press from one made by moving the knob.
        scroller->setValue(50);
        const QImage middle = grabbed(*scroller);
        QTest::mousePress(scroller.get(), Qt::LeftButton, {}, increment.center().toPoint());
        EXPECT_EQ(scroller->hitPart(), QStyle::SC_ScrollBarAddLine);
        // Taken before the release, because the highlight lasts only while the arrow is held.
        const QImage pressed = grabbed(*scroller);
        QTest::mouseRelease(scroller.get(), Qt::LeftButton, {}, increment.center().toPoint());
        const QImage released = grabbed(*scroller);
        // Only the arrow areas are cut out and compared. Pressing an arrow can also step the value
        // and move the knob, which would make the whole pictures differ anyway. The other arrow
        // has to stay the same.
        EXPECT_NE(pressed.copy(increment.toRect()), released.copy(increment.toRect()));
        EXPECT_EQ(pressed.copy(decrement.toRect()), released.copy(decrement.toRect()));
        EXPECT_EQ(normal.copy(increment.toRect()), middle.copy(increment.toRect()));
    }
}

TEST(MGCustomScroller, KeepsThePicturesOfItsFirstDrawing)
{
    MyScroller scroller;
    scroller.setOrientation(Qt::Horizontal);
    scroller.resize(200, 14);
    grabbed(scroller);
    // Turned after its first drawing, the scroller still holds the horizontal picture, which is
    // why the expected resource is asked for with true. CustomizeScroller behaves differently and
    // changes its slot with the orientation.
    scroller.setOrientation(Qt::Vertical);
    scroller.resize(14, 200);
    grabbed(scroller);
    EXPECT_EQ(pixels(scroller.increaseImage()),
              pixels(bundlePicture(MGCustomScroller::resourceName(MGCustomScroller::IncreaseImage, true))));

    // Pictures set before the first drawing stay only with an increaseImage.
    MGCustomScroller own;
    QPixmap red(12, 14);
    red.fill(Qt::red);
    // Set without an increaseImage, this picture is replaced by the drawing that follows. Set
    // together with one further down, it is still there afterwards.
    own.setKnobMidImage(red);
    grabbed(own);
    EXPECT_NE(own.knobMidImage().toImage(), red.toImage());
    own.setIncreaseImage(red);
    own.setKnobMidImage(red);
    grabbed(own);
    EXPECT_EQ(own.knobMidImage().toImage(), red.toImage());
}

TEST(KnobOnlyScroller, FillsWithItsColourAndShowsOnlyTheKnob)
{
    const QColor ground(70, 66, 67);
    auto scroller = standalone<KnobOnlyScroller>(Qt::Vertical, QSize(14, 200));
    scroller->setBackgroundColor(ground);
    const QImage image = grabbed(*scroller);
    // The arrow areas still have rectangles but show plain background, so the scroller reserves
    // their space without drawing them.
    for (auto part : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine})
        EXPECT_EQ(pixelAt(image, scroller->rectForPart(part).center()), ground);
    const QRectF knob = scroller->rectForPart(QStyle::SC_ScrollBarSlider);
    // At value 0 the knob is at the top, so a point 10 below it lies in the empty part of the
    // groove.
    EXPECT_EQ(pixelAt(image, QPointF(knob.center().x(), knob.bottom() + 10)), ground); // no slot
    EXPECT_NE(pixelAt(image, knob.center()), ground);
}

namespace {

struct ScrollerKind
{
    const char* name;
    // Returns a new scroller that nobody owns yet; the caller has to give it an owner.
    std::function<QScrollBar*()> make;
};

// The order matters: the test of dropTrackable takes its MGScroller by position, as entry 3.
// Inserting a kind before it would break that test's cast.
const QList<ScrollerKind>& kinds()
{
    static const QList<ScrollerKind> list = {
        {"MyScroller", [] { return new MyScroller; }},
        {"MGCustomScroller", [] { return new MGCustomScroller; }},
        {"CustomizeScroller", [] { return new CustomizeScroller; }},
        {"MGScroller", [] { return new MGScroller; }},
        {"KnobOnlyScroller", [] { return new KnobOnlyScroller; }},
    };
    return list;
}

// A scroll area over a tall page, its vertical scroller made by the kind.
struct TallPage
{
    explicit TallPage(const ScrollerKind& kind)
    {
        // Sized before it is handed over, since a scroll area gives a widget without an explicit
        // size its size hint. A height of 2000 in an area of 200 leaves plenty to scroll.
        page->resize(180, 2000);
        area.setWidget(page);
        area.setVerticalScrollBar(kind.make());
        area.resize(200, 200);
        area.show();
    }
    QScrollArea area;
    // Created before the constructor body runs and then owned by the area through setWidget, so
    // there is no delete here.
    QWidget* page = new QWidget;
};

} // namespace

TEST(ScrollersInAScrollArea, KnobDragAndWheelScrollTheView)
{
    for (const ScrollerKind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        TallPage tall(kind);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tall.area));
        // Works for the whole list only as long as each kind derives from SkinnedScroller.
        auto* scroller = qobject_cast<SkinnedScroller*>(tall.area.verticalScrollBar());
        ASSERT_TRUE(scroller);
        const QPoint knob = scroller->rectForPart(QStyle::SC_ScrollBarSlider).center().toPoint();
        QTest::mousePress(scroller, Qt::LeftButton, {}, knob);
        EXPECT_TRUE(scroller->isSliderDown());
        QTest::mouseMove(scroller, knob + QPoint(0, 40));
        QTest::mouseRelease(scroller, Qt::LeftButton, {}, knob + QPoint(0, 40));
        EXPECT_FALSE(scroller->isSliderDown());
        const int dragged = scroller->value();
        EXPECT_GT(dragged, 0);
        // The page moves up by as much as the value grows, so its position is the negative of the
        // value.
        EXPECT_EQ(tall.page->y(), -dragged);

        const QPoint inside(90, 100);
        // An angle of -120 is one wheel notch towards the user and scrolls down. The event is sent
        // to the viewport and not to the scroller, so it also tests that the area forwards it.
        QWheelEvent wheel(inside, tall.area.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tall.area.viewport(), &wheel);
        // Needs room left below, so the drag of 40 must not already have reached the end of the
        // range.
        EXPECT_GT(scroller->value(), dragged);
        EXPECT_EQ(tall.page->y(), -scroller->value());
    }
}

TEST(MGScroller, DropTrackableEndsTheKnobDragHereAndKeepsPendingEvents)
{
    TallPage tall(kinds().at(3));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tall.area));
    auto* scroller = qobject_cast<MGScroller*>(tall.area.verticalScrollBar());
    ASSERT_TRUE(scroller);
    {
        // Never tracked: nothing at all.
        LogCapture log;
        // Without a knob drag in progress the call must leave early, before it writes either of
        // the lines looked for below.
        scroller->dropTrackable();
        EXPECT_TRUE(g_logged.isEmpty());
    }
    const QPoint knob = scroller->rectForPart(QStyle::SC_ScrollBarSlider).center().toPoint();
    QTest::mousePress(scroller, Qt::LeftButton, {}, knob);
    QTest::mouseMove(scroller, knob + QPoint(0, 30));
    // The drop has an effect only during a drag, so the test stops here if the press and move did
    // not start one.
    ASSERT_TRUE(scroller->isTrackingKnob());
    const int atDrop = scroller->value();

    // An event already queued for the application survives the drop.
    bool delivered = false;
    QObject receiver;
    // A queued call is an event waiting for its receiver. If the drop emptied the application's
    // queue to end the gesture, this call would be lost.
    QMetaObject::invokeMethod(
        &receiver, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    {
        LogCapture log;
        scroller->dropTrackable();
        EXPECT_FALSE(scroller->isSliderDown());
        EXPECT_FALSE(scroller->isTrackingKnob());
        // The list is searched for whole lines, so the spelling and the number of trailing signs
        // have to match the logged text exactly.
        EXPECT_TRUE(g_logged.contains(QStringLiteral("Event Posed!+++++++++++++++++++++++++++++++")));
        EXPECT_TRUE(g_logged.contains(QStringLiteral("trackKnob out!|||||||||||||||||||||||||||||")));
    }
    // Only here does the queued call run, after the drop, which proves that it was still waiting.
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered);
    // The rest of the gesture no longer moves the knob.
    QTest::mouseMove(scroller, knob + QPoint(0, 90));
    // The button is still down as far as the test's mouse is concerned, so the gesture is finished
    // properly. With the drag still active, the longer move of 90 would have changed the value.
    QTest::mouseRelease(scroller, Qt::LeftButton, {}, knob + QPoint(0, 90));
    EXPECT_EQ(scroller->value(), atDrop);
    // Shows that the first move really scrolled. With a value of 0 the comparison above could hold
    // without a drag having taken place.
    EXPECT_GT(atDrop, 0);
}
