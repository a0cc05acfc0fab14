// Pop-up and simple windows, menu items, the link label, the category list
// and the position bar's keyboard, on real widgets (offscreen).

#include "Foundation/ATPopupWindow.h"
#include "Foundation/CustomSliderBar.h"
#include "Foundation/ImageFunctions.h"
#include "Foundation/MenuItemView.h"
#include "Foundation/NSCategoryView.h"
#include "Foundation/NSWindow+AccessoryView.h"
#include "Foundation/PopupWindow.h"
#include "Foundation/QMSimpleWindow.h"
#include "Foundation/UrlLabel.h"

#include "ButtonsSupport.h"
#include "OpenedUrls.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// Draws a widget without its window background, so whatever the widget leaves unpainted stays
// transparent and corners can be checked by their alpha. The size is at least 1 x 1, since an
// empty image could not be painted on. It also forces a paint, which some tests need before they
// read a colour.
QImage grabbed(QWidget& widget)
{
    QImage image(widget.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QPixmap picture(int width, int height, const QColor& colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// Counts the events of one kind a widget receives.
class EventCounter : public QObject
{
public:
    // A filter on the widget itself runs after the filters of the application, so an event
    // swallowed there never gets counted.
    EventCounter(QWidget* widget, QEvent::Type type) : m_type(type) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        // Returning false lets the event go on to the widget; the counter only watches.
        return false;
    }

private:
    QEvent::Type m_type;
};

// Counts the pixels in an area that pass a test. QRect's bottom() and right() are the last row and
// column inside, hence the <=. The area must lie within the image.
int pixelsOf(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

} // namespace

// ---- PopupWindow: the monitor (the window system's part runs under X11) ----

TEST(PopupWindow, MonitorSwallowsOutsidePressesAndWheelsWhileOpen)
{
    QWidget other;
    // Well to the right of the pop-up, which ends at x 250, so no press on one can hit the other.
    other.setGeometry(600, 100, 200, 100);
    other.show();
    PopupWindow popup(QRect(100, 100, 150, 100));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popup.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(popup.geometry(), QRect(100, 100, 150, 100));
    EXPECT_TRUE(popup.canBecomeKeyWindow());

    // The counters are in place before the pop-up opens, so a single event that slips through is
    // noticed.
    EventCounter presses(&other, QEvent::MouseButtonPress);
    EventCounter wheels(&other, QEvent::Wheel);
    QSignalSpy ended(&popup, &PopupWindow::fakeMenuEnded);
    popup.beginFakeMenu();
    ASSERT_TRUE(popup.isVisible());

    // A wheel anywhere is dropped, the pop-up stays.
    QWheelEvent wheel(QPointF(10, 10), QPointF(610, 110), QPoint(), QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    // Sent through the application, so its event filters see it first. Local (10, 10) in a window
    // at (600, 100) is the global point (610, 110).
    QApplication::sendEvent(&other, &wheel);
    EXPECT_EQ(wheels.count, 0);
    EXPECT_TRUE(popup.isFakeMenuOpen());

    // A press inside passes; one outside closes the pop-up and goes nowhere.
    QTest::mousePress(&popup, Qt::LeftButton, {}, QPoint(20, 20));
    // Checked between press and release: the press alone must not close the pop-up.
    EXPECT_TRUE(popup.isVisible());
    QTest::mouseRelease(&popup, Qt::LeftButton, {}, QPoint(20, 20));
    // The press half of the click closes the pop-up, and the widget under it must not see that
    // press.
    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(presses.count, 0);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(popup.isFakeMenuOpen());
    // One signal for the whole closing, though both the press and the hiding could have raised it.
    EXPECT_EQ(ended.count(), 1);

    // Closed, nothing is swallowed any more.
    QApplication::sendEvent(&other, &wheel);
    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(wheels.count, 1);
    EXPECT_EQ(presses.count, 1);
}

TEST(PopupWindow, EscapeAndHidingEndTheMenuOnce)
{
    // Three ways to end the menu are tried on one window, and the signal count adds up over both
    // openings.
    PopupWindow popup(QRect(100, 100, 150, 100));
    QSignalSpy ended(&popup, &PopupWindow::fakeMenuEnded);
    popup.beginFakeMenu();
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(ended.count(), 1);

    // The window can be opened again after it was closed.
    popup.beginFakeMenu();
    popup.hide(); // by its owner
    EXPECT_FALSE(popup.isFakeMenuOpen());
    popup.endFakeMenu(); // twice is harmless
    // One for Escape and one for hide(); the extra endFakeMenu() adds none.
    EXPECT_EQ(ended.count(), 2);
}

// ---- ATPopupWindow ----

namespace {

// Claims a compositor so that the animated path runs on the offscreen platform as well.
class CompositedPopup : public ATPopupWindow
{
protected:
    bool hasCompositor() const override { return true; }
};

} // namespace

TEST(ATPopupWindow, OpensPlainlyWithoutACompositor)
{
    ATPopupWindow window;
    window.setGeometry(200, 200, 100, 80);
    window.popup();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isAnimating());
    EXPECT_EQ(window.animationView(), nullptr);
}

TEST(ATPopupWindow, PopsThroughItsStagesAndRestoresTheWindow)
{
    CompositedPopup window;
    window.setGeometry(200, 200, 100, 80);
    // Focus is given before the pop. The real window is hidden during the animation and has to get
    // the same focus widget back at the end.
    auto* field = new QWidget(&window);
    field->setFocusPolicy(Qt::StrongFocus);
    field->setFocus();
    window.popup();
    ASSERT_TRUE(window.isAnimating());
    EXPECT_TRUE(window.isGrowing());
    EXPECT_FALSE(window.isVisible()); // the stand-in draws meanwhile
    // Twice as large around the same centre; the snapshot in its middle.
    EXPECT_EQ(window.animationView()->geometry(), QRect(150, 160, 200, 160));
    EXPECT_EQ(window.originalLayerFrame(), QRectF(50, 40, 100, 80));

    // The stages run on timers, so the test waits for each one with a limit of five seconds
    // instead of counting on exact durations.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isShrinking(); }, 5000));
    EXPECT_FALSE(window.isGrowing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isAnimating(); }, 5000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(200, 200, 100, 80));
    EXPECT_EQ(window.focusWidget(), field);

    // A new pop while one runs restores first; an interrupted stage ends it.
    window.popup();
    window.popup();
    EXPECT_TRUE(window.isGrowing());
    EXPECT_EQ(window.animationView()->geometry(), QRect(150, 160, 200, 160));
    // Called directly to play an interrupted stage: false means it did not finish, and the window
    // must return without going through the shrinking stage.
    window.animationDidStop(false);
    EXPECT_FALSE(window.isAnimating());
    EXPECT_FALSE(window.isGrowing());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(200, 200, 100, 80));
}

TEST(ATPopupWindow, ScalesTowardsTheTopEdge)
{
    CompositedPopup window;
    window.setGeometry(0, 0, 100, 80);
    // Has to come before the transforms are asked for, because they use the height of the
    // snapshot.
    window.popup(); // sets the snapshot's frame, 80 high
    EXPECT_TRUE(window.transformForScale(1).isIdentity());
    // Scaling alone would pull both edges to the centre, so a shift of 40 x (1 - s) is added. At
    // 0.8 the top goes to 32 + 8 = 40 and the bottom to -32 + 8 = -24, which is 40 - 80 x 0.8.
    for (double s : {0.01, 0.8, 1.25}) {
        const QTransform t = window.transformForScale(s);
        // y-up about the centre: the top edge (y 40) stays, the bottom moves.
        EXPECT_NEAR(t.map(QPointF(0, 40)).y(), 40, 1e-9) << s;
        EXPECT_NEAR(t.map(QPointF(0, -40)).y(), 40 - 80 * s, 1e-9) << s;
        EXPECT_NEAR(t.map(QPointF(50, 0)).x(), 50 * s, 1e-9) << s;
    }
    // Ends the pop begun above, so no animation is left running when the window is destroyed.
    window.animationDidStop(false);
}

// ---- QMSimpleWindow ----

TEST(QMSimpleWindow, HeaderTakesTheTitleStripOnlyWithATitleBar)
{
    QMSimpleWindow titled(QRect(0, 0, 300, 200));
    QMSimpleHeaderView* header = titled.headerView();
    EXPECT_EQ(header->parentWidget(), &titled);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 300, 24));
    EXPECT_EQ(NSWindowAccessoryView::heightOfTitleBar(&titled), 24);
    titled.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&titled));
    // Widening the window must widen the header with it, while its height stays at 24.
    titled.resize(420, 200);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 420, 24));

    QMSimpleWindow plain(QRect(0, 0, 300, 200), QMSimpleWindow::NSBorderlessWindowMask);
    // isHidden() is asked because the window was never shown: isVisible() would be false for a
    // titled window too. The header exists in both styles, so callers need no null check.
    EXPECT_TRUE(plain.headerView()->isHidden());
    EXPECT_EQ(NSWindowAccessoryView::heightOfTitleBar(&plain), 0);
}

TEST(QMSimpleWindow, TitleRectCentresAndKeeps30FromTheSides)
{
    // In a header 200 wide, 140 remain between the margins. A title of 100 starts at (200 - 100) /
    // 2 = 50, and one of 300 is cut to 140. Vertically, (24 - 14) / 2 = 5.
    struct Case
    {
        double titleWidth;
        QRectF expected;
    } cases[] = {
        {100, QRectF(50, 5, 100, 14)}, // centred
        {140, QRectF(30, 5, 140, 14)}, // just fits
        {300, QRectF(30, 5, 140, 14)}, // cut to the header less 60
    };
    for (const Case& c : cases)
        EXPECT_EQ(QMSimpleHeaderView::titleRect(QRectF(0, 0, 200, 24), QSizeF(c.titleWidth, 14)), c.expected)
            << c.titleWidth;
}

TEST(QMSimpleWindow, HeaderDrawsGroundTitleAndSplitLineInItsColours)
{
    QMSimpleWindow window(QRect(0, 0, 200, 100));
    QMSimpleHeaderView* header = window.headerView();
    // The alpha test matters: a transparent pixel has lightness 0 and would otherwise count as
    // dark.
    const auto dark = [](QColor c) { return c.alpha() > 0 && c.lightness() < 150; };

    QImage image = grabbed(*header);
    EXPECT_EQ(image.pixelColor(100, 12), QColor(Qt::white)); // no title yet
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);            // rounded corner
    // Row 23 is the last of the 24 and holds the split line.
    EXPECT_EQ(image.pixelColor(100, 23).rgb(), QColor::fromRgbF(0.904f, 0.904f, 0.904f).rgb());

    // A long title stays 30 points clear of both sides.
    window.setTitle(QString(60, QLatin1Char('W')));
    image = grabbed(*header);
    // The areas stop at row 22 to leave the split line out. A few dark pixels are enough, since
    // the glyphs depend on the installed font.
    EXPECT_GT(pixelsOf(image, QRect(30, 0, 140, 23), dark), 20);
    EXPECT_EQ(pixelsOf(image, QRect(0, 0, 30, 23), dark), 0);
    EXPECT_EQ(pixelsOf(image, QRect(170, 0, 30, 23), dark), 0);

    window.setTitleBarColor(Qt::black);
    window.setTitleColor(Qt::white);
    window.setSplitLineColor(Qt::red);
    image = grabbed(*header);
    // Sampled at x 10, left of the title's margin, so no glyph can be in the way.
    EXPECT_EQ(image.pixelColor(10, 12), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(100, 23), QColor(Qt::red));
    EXPECT_GT(pixelsOf(image, QRect(30, 0, 140, 23), [](QColor c) { return c.lightness() > 200; }), 20);
}

// ---- MenuItemView ----

namespace {

// Receives the item's action. The slot is called by its name at run time, so the class needs
// Q_OBJECT, the slot section and the moc file included at the end.
class ActionRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QObject*> senders;
public slots:
    void itemChosen(QObject* sender) { senders.append(sender); }
};

} // namespace

TEST(MenuItemView, HoverSelectionAndActionFollowTheEnabledState)
{
    MenuItemView item;
    item.resize(160, 30);
    item.setTitle(QStringLiteral("Open"));
    ActionRecorder recorder;
    item.setTarget(&recorder);
    // The bare name of the slot, without brackets or argument types.
    item.setSelector("itemChosen");
    item.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));

    ButtonsSupport::sendLeave(item); // the pointer may rest where the item showed
    grabbed(item);
    // Read after a paint, for the background is taken as it was last drawn.
    EXPECT_EQ(item.bgColor(), QColor(68, 66, 67));
    ButtonsSupport::sendEnter(item);
    EXPECT_TRUE(item.isHover());
    EXPECT_EQ(grabbed(item).pixelColor(3, 3), QColor(Qt::white));
    ButtonsSupport::sendLeave(item);
    EXPECT_FALSE(item.isHover());

    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_TRUE(item.isSelected());
    // The item passes itself as the sender, so one slot can serve several items.
    EXPECT_EQ(recorder.senders, QList<QObject*>{&item});
    QTest::keyClick(&item, Qt::Key_Return); // the keyboard's press
    EXPECT_EQ(recorder.senders.size(), 2);

    // Disabled: no hover and no action, but a press still selects.
    item.setIsSelected(false);
    item.setIsEnable(false);
    ButtonsSupport::sendEnter(item);
    EXPECT_FALSE(item.isHover());
    QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_TRUE(item.isSelected());
    // Still two: the press on the disabled item selected it but called nothing.
    EXPECT_EQ(recorder.senders.size(), 2);
    grabbed(item);
    EXPECT_EQ(item.bgColor(), QColor(Qt::white));
}

TEST(MenuItemView, TitleStartsAfterTheIcon)
{
    MenuItemView item;
    item.resize(160, 30);
    // Without an icon the title starts at x 16 and is centred vertically: (30 - 14) / 2 = 8.
    EXPECT_EQ(item.titleRect(QSizeF(40, 14)), QRectF(16, 8, 40, 14));
    item.setIcon(picture(12, 12, Qt::red));
    item.setAlterIcon(picture(20, 20, Qt::blue)); // the plain icon's width counts
    // 16 + 12 = 28. The wider alternative icon does not move the title, so it stays in place when
    // the selection changes.
    EXPECT_EQ(item.titleRect(QSizeF(40, 14)), QRectF(28, 8, 40, 14));
    item.setIsSelected(true);
    EXPECT_EQ(grabbed(item).pixelColor(12, 15), QColor(Qt::blue)); // the alternative icon at x 10
}

// ---- UrlLabel ----

class UrlLabelTest : public OpenedUrlsTest
{
};

TEST_F(UrlLabelTest, OpensItsAddressOrItsTextThroughTheWebOnlyOpener)
{
    UrlLabel label;
    label.resize(200, 20);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    // No address is set yet, so the text itself is what a click opens.
    label.setText(QStringLiteral("https://example.org/text"));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/text"))});

    // A set address takes precedence over the text, which still shows the web address.
    label.setUrl(QStringLiteral("mailto:team@example.org"));
    QTest::keyClick(&label, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("mailto:team@example.org")));

    // A release outside opens nothing; nor does a local file or other scheme.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(10, 10));
    // x 250 is past the label's width of 200, so the press is taken back.
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(250, 10));
    // The last address has no scheme at all and must be refused as well, not read as a local path.
    for (const char* address : {"file:///etc/passwd", "ftp://example.org/x", "/usr/bin/true"}) {
        label.setUrl(QString::fromLatin1(address));
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    }
    EXPECT_EQ(opened.size(), 2);
}

// ---- NSCategoryView ----

namespace {

// Counts the calls about a changed selection, to show when the list keeps silent.
struct SelectionCounter : NSCategoryViewDelegate
{
    int changes = 0;
    void selectedItemDidChanged() override { ++changes; }
};

} // namespace

TEST(NSCategoryView, ItemsStackFromTheTopAndStayThereOnResize)
{
    NSCategoryView list;
    list.resize(200, 200);
    for (const char* name : {"One", "Two", "Three"})
        list.addCategoryItemWithName(QString::fromLatin1(name), QPixmap(), QPixmap());
    ASSERT_EQ(list.itemCount(), 3);
    const QList<NSCategoryItemView*> items = list.items();
    // Frames are measured from the bottom, as 200 - 42 = 158, then 42 less for each further item.
    // The widgets themselves use Qt's y from the top.
    const double yUp[] = {158, 116, 74};
    const int qtY[] = {0, 42, 84};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.frameOf(items[i]), QRectF(0, yUp[i], 200, 42)) << i;
        EXPECT_EQ(items[i]->y(), qtY[i]) << i;
    }
    list.resize(200, 300);
    // 300 - 42 = 258: the frame moves with the height so that the item stays at the top.
    EXPECT_EQ(list.frameOf(items[0]), QRectF(0, 258, 200, 42));

    // Removing the middle one leaves a gap; the next one goes by the new count
    // and lands on the third.
    EXPECT_TRUE(list.removeCategoryItem(items[1]));
    EXPECT_EQ(items[2]->y(), 84);
    NSCategoryItemView* added = list.addCategoryItemWithName(QStringLiteral("Four"), QPixmap(), QPixmap());
    // Two items are left, so the new one goes to 2 x 42 = 84.
    EXPECT_EQ(added->y(), 84);
    // An item that has left the list is refused, as are the indexes just outside both ends below.
    EXPECT_FALSE(list.removeCategoryItem(items[1]));
    EXPECT_FALSE(list.removeCategoryItemWithIndex(-1));
    EXPECT_FALSE(list.removeCategoryItemWithIndex(list.itemCount()));
    EXPECT_TRUE(list.removeCategoryItemWithIndex(0));
    EXPECT_EQ(list.items(), (QList<NSCategoryItemView*>{items[2], added}));
}

TEST(NSCategoryView, ClicksAndKeysKeepOneSelectedAndTellTheDelegateOfChanges)
{
    NSCategoryView list;
    list.resize(200, 200);
    SelectionCounter counter;
    list.setDelegate(&counter);
    for (const char* name : {"One", "Two", "Three"})
        list.addCategoryItemWithName(QString::fromLatin1(name), QPixmap(), QPixmap());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // No item is selected at first: filling the list does not choose one.
    EXPECT_EQ(list.selectedCategoryIndex(), NSCategoryView::NSNotFound);
    EXPECT_EQ(list.selectedCategoryItem(), nullptr);

    QTest::mouseClick(list.items()[1], Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(list.selectedCategoryIndex(), 1);
    EXPECT_EQ(counter.changes, 1);
    QTest::mouseClick(list.items()[1], Qt::LeftButton, {}, QPoint(100, 20)); // again: no news
    // Three items of 42 end at y 126, so a click at 190 meets none and the selection stays.
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(100, 190));          // below every item
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(list.selectedCategoryIndex(), 1);

    // The nearest indexes outside the list on either side are ignored, without news to the
    // delegate.
    for (qint64 index : {qint64(-1), qint64(3)})
        list.selectCategoryViewWithIndex(index);
    EXPECT_EQ(counter.changes, 1);
    list.selectCategoryViewWithIndex(2);
    EXPECT_EQ(counter.changes, 2);
    int selected = 0;
    for (NSCategoryItemView* item : list.items())
        selected += item->selected() ? 1 : 0;
    EXPECT_EQ(selected, 1);

    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.selectedCategoryIndex(), 1);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down); // stays on the last
    EXPECT_EQ(list.selectedCategoryIndex(), 2);
    // One call each for the click, the index, the Up key and the first Down key. The second Down
    // changes nothing and adds none.
    EXPECT_EQ(counter.changes, 4);
    // The counter is declared after the list and destroyed before it, so the list must let go of
    // it first.
    list.setDelegate(nullptr);
}

TEST(NSCategoryItemView, BadgeAndBusyIndicator)
{
    NSCategoryItemView item(QStringLiteral("Menus"));
    item.resize(200, 42);
    EXPECT_EQ(item.accessibleName(), QStringLiteral("Menus"));

    // Three digits are the most that is shown: 999 stays and 1000 turns into dots. Zero hides the
    // badge, and its text is then not looked at.
    struct Count
    {
        unsigned count;
        bool visible;
        QString text;
    } counts[] = {{1000, true, "..."}, {999, true, "999"}, {7, true, "7"}, {0, false, ""}};
    for (const Count& c : counts) {
        item.setNumber(c.count);
        EXPECT_EQ(item.isBadgeVisible(), c.visible) << c.count;
        if (c.visible) {
            EXPECT_EQ(item.badgeText(), c.text) << c.count;
        }
    }

    // Any valid record colour switches the unselected badge to its other picture; a default QColor
    // is invalid and counts as none. Selection outranks the record colour, as the last row shows.
    struct Look
    {
        bool selected;
        QColor record;
        QString badge;
        QString busy;
        QColor text;
    } looks[] = {
        {false, QColor(), "RecordCountBg", "rotation", Qt::white},
        {false, QColor(Qt::yellow), "RecordCountBgDisable", "rotation", Qt::white},
        {true, QColor(Qt::yellow), "RecordCountBgs", "refresh", QColor::fromRgbF(0.2196f, 0.4471f, 0.749f)},
    };
    for (const Look& l : looks) {
        item.setRecordBackgroundColor(l.record);
        item.setSelected(l.selected);
        EXPECT_EQ(item.recordNumberBgImage(), l.badge);
        EXPECT_EQ(item.rotationImage(), l.busy);
        EXPECT_EQ(item.badgeTextColor(), l.text);
    }

    // Badge 15 from the right edge, busy indicator at width - 65, centred.
    const QSizeF badge = imageNamed(QStringLiteral("RecordCountBgs")).deviceIndependentSize();
    ASSERT_FALSE(badge.isEmpty());
    // The loop ended with the item selected, so the selected badge picture gives the size. Its
    // right edge is at 200 - 15 = 185.
    EXPECT_EQ(item.badgeFrame(),
              QRectF(185 - badge.width(), (42 - badge.height()) / 2, badge.width(), badge.height()));
    EXPECT_EQ(item.badgeTextFrame().height(), badge.height() - 4);
    EXPECT_EQ(item.rotationFrame().x(), 135);

    item.setNumber(5);
    // A new number makes the badge's font swell and settle back. The larger size lasts briefly, so
    // it is awaited before the final 12.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.badgeFontSize() > 12.5; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.badgeFontSize() == 12; }, 2000));

    item.showRotationAnimation(true);
    EXPECT_TRUE(item.isRotationVisible());
    item.showRotationAnimation(false);
    EXPECT_FALSE(item.isRotationVisible());

    // The plain item has neither.
    NSCategoryItemView plain;
    plain.setNumber(3);
    plain.showRotationAnimation(true);
    EXPECT_FALSE(plain.isBadgeVisible());
    EXPECT_FALSE(plain.isRotationVisible());
}

TEST(NSCategoryItemView, DrawsTheSelectedLookWithIconAndRedLabel)
{
    NSCategoryView list;
    list.resize(200, 100);
    NSCategoryItemView* item =
        list.addCategoryItemWithName(QStringLiteral("Chapters"), picture(16, 16, Qt::green), picture(16, 16, Qt::blue));
    QImage image = grabbed(list);
    // The icon covers x 15 to 30 and, by (42 - 16) / 2 = 13, y 13 to 28, so this point lies inside
    // it.
    EXPECT_EQ(image.pixelColor(20, 21), QColor(Qt::green));  // normal icon at x 15, centred in 42
    EXPECT_EQ(image.pixelColor(100, 90), QColor(247, 247, 247)); // the list's ground below
    list.selectCategoryViewWithItem(item);
    image = grabbed(list);
    EXPECT_EQ(image.pixelColor(20, 21), QColor(Qt::blue));
    // A loose test for red, since smoothed letter edges mix with the background.
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    EXPECT_GT(pixelsOf(image, QRect(50, 10, 120, 22), red), 10);
}

// ---- CustomSliderBar from the keyboard ----

namespace {

// Keeps the reported positions in order, so both a missing report and a doubled one are noticed.
struct PositionRecorder : CustomSliderBarDelegate
{
    QList<qint64> positions;
    // The method has the same name as the slider class and hides it here, so the parameter type
    // needs the word class in front.
    void CustomSliderBar(class CustomSliderBar*, qint64 pos) override { positions.append(pos); }
};

} // namespace

TEST(CustomSliderBarKeys, KeysReportPositionsAsClicksDo)
{
    CustomSliderBar bar;
    PositionRecorder recorder;
    bar.setDelegate(&recorder);
    bar.resize(228, 20);
    bar.setToolTip(QStringLiteral("Playback position"));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    // An arrow moves by a hundredth of the length and a page key by a tenth: 10 and 100 for 1000.
    // For a length of 50 the hundredth would be 0, so the least step is 1, while the tenth is 5.
    // Results stop at 0 and at the length: 995 + 10 gives 1000. An empty length still reports 0.
    struct Case
    {
        qint64 length, pos;
        Qt::Key key;
        qint64 reported;
    } cases[] = {
        {1000, 500, Qt::Key_Right, 510}, {1000, 500, Qt::Key_Up, 510},      {1000, 500, Qt::Key_Left, 490},
        {1000, 500, Qt::Key_Down, 490},  {1000, 500, Qt::Key_PageUp, 600},  {1000, 500, Qt::Key_PageDown, 400},
        {1000, 500, Qt::Key_Home, 0},    {1000, 500, Qt::Key_End, 1000},    {1000, 995, Qt::Key_Right, 1000},
        {1000, 3, Qt::Key_PageDown, 0},  {50, 20, Qt::Key_Right, 21},       {50, 20, Qt::Key_PageUp, 25},
        {0, 0, Qt::Key_Right, 0},
    };
    for (const Case& c : cases) {
        bar.setLength(c.length);
        bar.setPos(c.pos);
        // Cleared after the setup, so that only what the key reports is compared.
        recorder.positions.clear();
        QTest::keyClick(&bar, c.key);
        EXPECT_EQ(recorder.positions, QList<qint64>{c.reported}) << c.length << " " << c.pos << " " << c.key;
        EXPECT_EQ(bar.pos(), c.pos); // the delegate moves the bar, not the key
    }

    recorder.positions.clear();
    bar.setEnabled(false);
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_TRUE(recorder.positions.isEmpty());
    // The recorder is destroyed before the bar, so the bar must not keep pointing to it.
    bar.setDelegate(nullptr);

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    // No accessible name was set, so the tool tip has to serve as the name that assistive tools
    // read out.
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Playback position"));
    EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
}

#include "Windows2Test.moc"
