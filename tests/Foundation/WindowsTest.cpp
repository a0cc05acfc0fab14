/*
 * Exercises the view-frame, window, title-bar, main-window and menu-styling helpers on real Qt
 * widgets: a case builds its widgets, calls a helper, then reads back geometry, flags, ownership
 * or text attributes. Expected positions are worked out in whole pixels, so the rounding direction
 * is part of what is checked. Many cases finish with a null argument, which the helpers have to
 * accept. The main-window provider outlives a single call, so the case that sets one clears it
 * again before its window goes away.
 */
#include "Foundation/HXCommon.h"
#include "Foundation/NSApplication+AppMainWindow.h"
#include "Foundation/NSView+Frame.h"
#include "Foundation/NSWindow+AccessoryView.h"
#include "Foundation/NSWindow+Common.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

// The window has no parent and is not shown yet; the caller owns it, and widgets later parented to
// it are destroyed with it.
std::unique_ptr<QWidget> makeWindow(const QRect& geometry)
{
    auto window = std::make_unique<QWidget>();
    window->setGeometry(geometry);
    return window;
}

// ---- NSView(Frame) -------------------------------------------------------------

TEST(ViewFrame, ValuesComeFromTheFrame)
{
    QWidget parent;
    parent.resize(400, 300);
    auto* view = new QWidget(&parent);
    view->setGeometry(10, 20, 30, 40);
    auto* other = new QWidget(&parent);
    other->setGeometry(5, 5, 50, 51);

    using namespace NSViewFrame;
    EXPECT_EQ(width(view), 30);
    EXPECT_EQ(height(view), 40);
    EXPECT_EQ(minX(view), 10);
    EXPECT_EQ(minY(view), 20);
    // The far edges are origin plus size, 10 + 30 = 40 and 20 + 40 = 60, one more than
    // QRect::right() and QRect::bottom() would give.
    EXPECT_EQ(maxX(view), 40);
    EXPECT_EQ(maxY(view), 60);
    EXPECT_EQ(midX(view), 25);
    EXPECT_EQ(midY(view), 40);
    // Half the spare room plus the view's own origin: (100 - 30) / 2 + 10 = 45 and (41 - 40) / 2 +
    // 20 = 20.5. The fraction is kept here.
    EXPECT_EQ(frameCenterPoint(view, QRectF(0, 0, 100, 41)), QPointF(45, 20.5));
    // Here the other view's origin is added instead: (50 - 30) / 2 + 5 = 15 and (51 - 40) / 2 + 5
    // = 10.5.
    EXPECT_EQ(viewCenterPoint(view, other), QPointF(15, 10.5));
    // Without another view the answer is the middle of the view itself, the same numbers as midX
    // and midY.
    EXPECT_EQ(viewCenterPoint(view, nullptr), QPointF(25, 40));
    EXPECT_EQ(width(nullptr), 0);
    EXPECT_EQ(maxY(nullptr), 0);
    EXPECT_EQ(viewCenterX(nullptr, nullptr), 0);
}

// The origin is half the size difference in each direction, with a negative result raised to 0:
// 300 - 500 gives 0, while 200 - 100 in the same case still gives 50.
TEST(ViewFrame, MoveToViewCenterNeverGoesNegative)
{
    const struct
    {
        QSize view;
        QSize other;
        QPoint origin;
    } cases[] = {
        {{100, 50}, {300, 200}, {100, 75}},
        {{101, 51}, {300, 200}, {99, 74}}, // halves of odd differences drop their fraction
        {{500, 400}, {300, 200}, {0, 0}},  // larger than the other view: at the origin
        {{500, 100}, {300, 200}, {0, 50}}, // larger in one direction only
    };
    for (const auto& c : cases) {
        QWidget other;
        other.resize(c.other);
        auto* view = new QWidget(&other);
        // Starting at (7, 7) makes sure an expected origin of (0, 0) comes from the move and not
        // from the default position.
        view->setGeometry(QRect(QPoint(7, 7), c.view));
        NSViewFrame::moveToViewCenter(view, &other);
        EXPECT_EQ(view->pos(), c.origin) << c.view.width() << "x" << c.view.height();
    }
}

TEST(ViewFrame, RemoveAllSubViewsTakesOutEveryChildView)
{
    QWidget container;
    // QPointer turns null when its object is destroyed, which lets the case tell a view that was
    // only detached from one that was deleted.
    QPointer<QWidget> first = new QLabel(QStringLiteral("a"), &container);
    QPointer<QWidget> second = new QWidget(&container);
    auto* clearing = new QPushButton(QStringLiteral("Clear"), &container);
    QObject::connect(clearing, &QPushButton::clicked, &container,
                     [&container] { NSViewFrame::removeAllSubViews(&container); });
    QPointer<QDialog> dialog = new QDialog(&container); // a window, not a subview

    // The sender of the signal is among the views being removed. Deleting it at once would destroy
    // the button while its click is still being handled, so the views are detached and hidden now
    // and deleted later.
    clearing->click(); // the button clears its own parent from its handler
    EXPECT_EQ(container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{dialog.data()});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_TRUE(first->isHidden());

    // No event loop runs here, so the pending deletions have to be delivered by hand; until then
    // the detached views still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(dialog);
    NSViewFrame::removeAllSubViews(nullptr);
}

TEST(ViewFrame, FrameToFitSizesButtonsToTheirTitle)
{
    QWidget parent;
    auto* button = new QPushButton(QStringLiteral("Burn now"), &parent);
    button->setGeometry(100, 10, 200, 30);
    NSViewFrame::frameToFit(button);
    // The width is the title's advance rounded up, plus 10. An advance of 57.3 would give 58 + 10
    // = 68 and move x to 232, since the right edge stays at 100 + 200 = 300.
    const int expected = static_cast<int>(std::ceil(
                             QFontMetricsF(button->font()).horizontalAdvance(QStringLiteral("Burn now")))) +
                         10;
    EXPECT_EQ(button->width(), expected);
    EXPECT_EQ(button->x() + button->width(), 300) << "the right edge stays";
    EXPECT_EQ(button->y(), 10);
    EXPECT_EQ(button->height(), 30);

    // A button without a title keeps its whole frame instead of shrinking to the bare 10 pixels of
    // padding.
    auto* untitled = new QPushButton(&parent);
    untitled->setGeometry(100, 10, 200, 30);
    NSViewFrame::frameToFit(untitled);
    EXPECT_EQ(untitled->geometry(), QRect(100, 10, 200, 30));

    auto* label = new QLabel(QStringLiteral("not a button"), &parent);
    label->setGeometry(5, 5, 50, 20);
    NSViewFrame::frameToFit(label);
    EXPECT_EQ(label->geometry(), QRect(5, 5, 50, 20));
    NSViewFrame::frameToFit(nullptr);
}

// ---- NSWindow(Common) ----------------------------------------------------------

TEST(WindowCommon, StandardButtonsHideThroughWindowFlags)
{
    auto window = makeWindow({100, 100, 300, 200});
    // Qt hides a visible widget when its window flags are changed, so the helpers have to show it
    // again. The window is shown first to make that observable.
    window->show();
    NSWindowCommon::zoomButtonHidden(window.get(), true);
    NSWindowCommon::miniButtonHidden(window.get(), true);
    Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(window->isVisible()) << "a shown window stays shown";

    // The buttons are switched independently: bringing zoom back and hiding close must leave the
    // minimize button hidden from the earlier call.
    NSWindowCommon::zoomButtonHidden(window.get(), false);
    NSWindowCommon::closeButtonHidden(window.get(), true);
    flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));

    // The reverse of the shown window: changing the flags must not make a window appear that was
    // never shown.
    auto hidden = makeWindow({0, 0, 100, 100});
    NSWindowCommon::closeButtonHidden(hidden.get(), true);
    EXPECT_FALSE(hidden->isVisible());
    NSWindowCommon::closeButtonHidden(nullptr, true);
}

// The offset is half the size difference added to the other window's origin, and it may be
// negative, unlike in moveToViewCenter. In the second case 1000 + (301 - 400) / 2 is 1000 - 49 =
// 951; rounding down would give 950.
TEST(WindowCommon, CentringOverAWindowHalvesTowardsZero)
{
    const struct
    {
        QRect window;
        QRect over;
        QPoint origin;
    } cases[] = {
        {{0, 0, 301, 200}, {1000, 500, 400, 301}, {1049, 550}}, // 99 / 2 and 101 / 2
        {{0, 0, 400, 301}, {1000, 500, 301, 200}, {951, 450}},  // -99 / 2 = -49
        {{0, 0, 200, 100}, {0, 0, 200, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        auto window = makeWindow(c.window);
        auto over = makeWindow(c.over);
        NSWindowCommon::moveToWindowCenter(window.get(), over.get());
        EXPECT_EQ(window->pos(), c.origin);
        EXPECT_EQ(NSWindowCommon::width(window.get()), c.window.width());
        EXPECT_EQ(NSWindowCommon::height(window.get()), c.window.height());
    }
    EXPECT_EQ(NSWindowCommon::width(nullptr), 0);
    EXPECT_EQ(NSWindowCommon::height(nullptr), 0);
}

// The same halving against a plain rectangle. A zero-size one at (100, 100) still counts as a
// place: 100 - 300 / 2 = -50 and 100 - 200 / 2 = 0.
TEST(WindowCommon, CentringOverARectangle)
{
    const struct
    {
        QRect rect;
        QPoint origin;
    } cases[] = {
        {{100, 100, 0, 0}, {-50, 0}}, // a zero-size rectangle: centred on its point
        {{0, 0, 1000, 800}, {350, 300}},
        {{10, 20, 301, 201}, {10, 20}}, // 1 / 2 drops to 0
    };
    for (const auto& c : cases) {
        auto window = makeWindow({5, 5, 300, 200});
        NSWindowCommon::moveWindowToCenter(window.get(), c.rect);
        EXPECT_EQ(window->pos(), c.origin);
    }

    auto window = makeWindow({5, 5, 300, 200});
    // A rectangle that is zero in origin and size alike stands for no rectangle, and the window
    // goes to the middle of the screen's available area. Taken literally it would land at (-150,
    // -100).
    NSWindowCommon::moveWindowToCenter(window.get(), QRect(0, 0, 0, 0));
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_EQ(window->pos(),
              QPoint(screen.x() + (screen.width() - 300) / 2, screen.y() + (screen.height() - 200) / 2));
}

TEST(WindowCommon, ShakeEndsWhereItStarted)
{
    auto window = makeWindow({200, 100, 300, 200});
    window->show();
    const QPoint start = window->pos();
    NSWindowCommon::shakeWindow(window.get());
    // The second shake must not take a displaced position as its starting point, or the window
    // would end up away from where it was.
    NSWindowCommon::shakeWindow(window.get()); // a second shake while the first runs
    int left = start.x();
    int right = start.x();
    // The extremes are sampled on each poll while the animation runs. The shake counts as over
    // once the window has no QPropertyAnimation child left, so a finished animation must not stay
    // attached to it.
    const bool ended = TestEnvironment::processEventsUntil([&] {
        left = std::min(left, window->x());
        right = std::max(right, window->x());
        return window->findChildren<QPropertyAnimation*>().isEmpty();
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(window->pos(), start);
    // The window has to swing to both sides of its start, by at most 300 * 0.02 = 6 pixels each
    // way, even with two shakes requested.
    EXPECT_LT(left, start.x());
    EXPECT_GT(right, start.x());
    EXPECT_GE(left, start.x() - 6) << "2 % of 300";
    EXPECT_LE(right, start.x() + 6);
    NSWindowCommon::shakeWindow(nullptr);
}

// ---- title-bar views -----------------------------------------------------------

TEST(WindowAccessoryView, AddingAHeaderMakesRoomAtTheTop)
{
    auto window = makeWindow({0, 0, 400, 300});
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QLabel(QStringLiteral("content"));
    layout->addWidget(content);
    EXPECT_EQ(NSWindowAccessoryView::heightOfTitleBar(window.get()), 0);

    auto* header = new QWidget; // made without a parent, as a header view is
    // The bar starts at height 0 and needs 22, so the window grows from 300 to 322. The header is
    // also parented to the window, which then owns it.
    NSWindowAccessoryView::addViewToTitleBar(window.get(), header, 40);
    EXPECT_EQ(window->size(), QSize(400, 322)) << "the window grows so the content keeps its size";
    EXPECT_EQ(NSWindowAccessoryView::heightOfTitleBar(window.get()), 22);
    EXPECT_EQ(header->parentWidget(), window.get());
    EXPECT_EQ(header->geometry(), QRect(0, 0, 400, 22)) << "x is not used";
    // The layout places the content when the window is shown, so its geometry is read only
    // afterwards: it starts below the 22-pixel header and keeps its 300 pixels of height.
    window->show();
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(content->geometry(), QRect(0, 22, 400, 300));

    window->resize(500, 322);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 500, 22)) << "the header follows the window's width";
}

TEST(WindowAccessoryView, ATallEnoughTitleBarKeepsTheWindowSize)
{
    auto window = makeWindow({0, 0, 400, 300});
    auto* strip = new QWidget;
    // This variant takes the bar height from the caller and leaves the window size alone, so the
    // strip covers the top 24 pixels of the existing 300.
    NSWindowAccessoryView::addViewToTitleBarEX(window.get(), strip, 10, 24);
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_EQ(NSWindowAccessoryView::heightOfTitleBar(window.get()), 24);
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 400, 24));

    auto* header = new QWidget;
    // Made before the header is added, so the header would normally come after it in the child
    // list. Finding the header first shows that it was put at the bottom of the stacking order.
    auto* sibling = new QWidget(window.get());
    // The bar is already 24 high, more than the 22 a header needs, so nothing grows and the header
    // takes the full 24.
    NSWindowAccessoryView::addViewToTitleBar(window.get(), header, 0);
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_EQ(header->geometry(), QRect(0, 0, 400, 24));
    const QObjectList children = window->children();
    EXPECT_LT(children.indexOf(header), children.indexOf(sibling)) << "the header lies behind";

    NSWindowAccessoryView::addViewToTitleBar(nullptr, header, 0);
    NSWindowAccessoryView::addViewToTitleBarEX(window.get(), nullptr, 0, 30);
    EXPECT_EQ(NSWindowAccessoryView::heightOfTitleBar(nullptr), 0);
}

TEST(WindowAccessoryView, AHeaderMovedToAnotherWindowFollowsThatOne)
{
    auto first = makeWindow({0, 0, 400, 300});
    auto second = makeWindow({0, 0, 200, 100});
    auto* header = new QWidget;
    NSWindowAccessoryView::addViewToTitleBarEX(first.get(), header, 0, 24);
    // Adding the header to a second window reparents it and must also end its tie to the first;
    // otherwise the resize below would stretch it to 600.
    NSWindowAccessoryView::addViewToTitleBarEX(second.get(), header, 0, 30);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 200, 30));
    first->resize(600, 300);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 200, 30));
}

// ---- NSApplication(AppMainWindow) -------------------------------------------

TEST(AppMainWindow, TheProviderAnswersWhenSet)
{
    auto window = makeWindow({0, 0, 300, 200});
    window->show();
    window->activateWindow();
    // Compared with Qt's own answer rather than with this window, because whether activation
    // succeeds is up to the platform.
    EXPECT_EQ(NSApplicationAppMainWindow::applicationMainWindow(), QApplication::activeWindow())
        << "without a provider: the active window";

    NSApplicationAppMainWindow::setMainWindowProvider([&window] { return window.get(); });
    EXPECT_EQ(NSApplicationAppMainWindow::applicationMainWindow(), window.get());
    // A provider that returns null is taken at its word; there is no fallback to the active window
    // while one is set.
    NSApplicationAppMainWindow::setMainWindowProvider([] { return static_cast<QWidget*>(nullptr); });
    EXPECT_EQ(NSApplicationAppMainWindow::applicationMainWindow(), nullptr) << "the provider's none holds";
    // An empty provider restores the default. It also drops the lambda that refers to the local
    // window, which must not be called after this case ends.
    NSApplicationAppMainWindow::setMainWindowProvider({});
    EXPECT_EQ(NSApplicationAppMainWindow::applicationMainWindow(), QApplication::activeWindow());
}

// ---- HXCommon styling --------------------------------------------------------

TEST(HXCommonStyling, MenuItemsCarryTheirStyledTitles)
{
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    QAction* save = menu.addAction(QStringLiteral("Save as..."));
    const QColor grey(218, 218, 218);
    HXCommon& common = HXCommon::share();

    // Each item's styled title is stored in a property of the action, next to its plain text, and
    // both must hold the same string. This overload takes no font, so the font attribute stays
    // unset.
    common.setMenu(&menu, grey, Qt::AlignRight);
    for (QAction* item : {open, save}) {
        const auto title = item->property(HXCommon::attributedTitleProperty).value<NSAttributedString>();
        EXPECT_EQ(title.string(), item->text());
        const TextAttributes attributes = title.attributesAt(0);
        EXPECT_EQ(attributes.foregroundColor, grey);
        EXPECT_EQ(attributes.alignment, Qt::AlignRight);
        EXPECT_TRUE(attributes.truncateTail);
        EXPECT_FALSE(attributes.font);
    }
    EXPECT_EQ(menu.palette().color(QPalette::Text), grey);

    QFont bold(QStringLiteral("DejaVu Sans"), 13);
    bold.setBold(true);
    // Styling the same menu again replaces the earlier titles. The attributes are read at index 3,
    // inside the word, to show they reach beyond the first character; the font is set on the
    // action as well.
    common.setMenu(&menu, Qt::black, bold, Qt::AlignCenter);
    const auto title = save->property(HXCommon::attributedTitleProperty).value<NSAttributedString>();
    EXPECT_EQ(title.attributesAt(3).font, bold);
    EXPECT_EQ(title.attributesAt(3).foregroundColor, QColor(Qt::black));
    EXPECT_EQ(title.attributesAt(3).alignment, Qt::AlignCenter);
    EXPECT_EQ(save->font(), bold);
    common.setMenu(nullptr, grey, Qt::AlignLeft);
}

TEST(HXCommonStyling, AttributedStringsLeaveOutWhatIsNotGiven)
{
    HXCommon& common = HXCommon::share();
    // An invalid colour and a missing paragraph style add no attributes, so the result equals a
    // default TextAttributes.
    const NSAttributedString plain =
        common.attributedStringWithText(QStringLiteral("Title"), QColor(), std::nullopt);
    EXPECT_EQ(plain.attributesAt(0), TextAttributes{});

    const NSAttributedString styled =
        common.attributedStringWithText(QStringLiteral("Title"), QFont(QStringLiteral("DejaVu Sans"), 11),
                                        Qt::red, HXCommon::ParagraphStyle{Qt::AlignCenter, false});
    // The attributes cover the whole text as one run; the check stops the case before the first
    // run is read from an empty list.
    ASSERT_EQ(styled.runs().size(), 1);
    const TextAttributes attributes = styled.runs().constFirst().attributes;
    EXPECT_EQ(attributes.font, QFont(QStringLiteral("DejaVu Sans"), 11));
    EXPECT_EQ(attributes.foregroundColor, QColor(Qt::red));
    EXPECT_EQ(attributes.alignment, Qt::AlignCenter);
    EXPECT_FALSE(attributes.truncateTail);
    EXPECT_TRUE(common.attributedStringWithText(QString(), Qt::red, std::nullopt).isEmpty());

    // The conversion changes the colour model but not the colour: channels and the 0.25 alpha must
    // agree at 16 bits each.
    const QColor hsv = QColor::fromHsvF(0.3f, 0.5f, 0.8f, 0.25f);
    const QColor rgb = common.CGColorCreateDeviceRGBFromNSColor(hsv);
    EXPECT_EQ(rgb.spec(), QColor::Rgb);
    EXPECT_EQ(rgb.rgba64(), hsv.rgba64());
}

} // namespace
