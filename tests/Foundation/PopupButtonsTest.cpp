/*
 * Drives the popup and hover buttons with synthetic mouse events and direct calls, then reads back
 * the state, signals or pixels that result. Styles are checked through slice names and text
 * colours, click zones and menu places through rectangles and points worked out from the control's
 * size, and drawing by rendering into an image and sampling it. Each test builds its own controls,
 * but steps inside a test often rely on what an earlier step left behind.
 */
#include "ButtonsSupport.h"

#include "Foundation/CustomPopUpButton.h"
#include "Foundation/ImagePopUpButton.h"
#include "Foundation/ImagePopupButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGPopupButton.h"
#include "Foundation/UIManager.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace ButtonsSupport;

TEST(HoverButtonStyles, NumberedStylesAndPathButton)
{
    MGHoverButton button(nullptr, MGHoverButton::Origin::InterfaceFile);
    button.setTitle("OK");
    button.setPJButtonStyle(1);
    EXPECT_EQ(button.drawMode(), 1);
    EXPECT_EQ(button.imageName(), "MainSlice");
    EXPECT_EQ(button.normalSliceName(), "id2-453_");
    EXPECT_EQ(button.disableSliceName(), "id2-456_");
    EXPECT_EQ(button.textColor(), QColor(Qt::white));
    // The button already has style 1 here, so these checks hold whether an unlisted number falls
    // back to that style or changes nothing.
    for (qint64 unlisted : {3, 8, -1}) {
        button.setPJButtonStyle(unlisted);
        EXPECT_EQ(button.normalSliceName(), "id2-453_");
        EXPECT_EQ(button.textColor(), QColor(Qt::white));
    }
    // The white text checked below was set by style 1 above; this call replaces the slices and the
    // draw mode but not the colour.
    button.setPJPathSeleteButton();
    EXPECT_EQ(button.drawMode(), 0);
    EXPECT_EQ(button.hoverSliceName(), "id2-365_");
    EXPECT_EQ(button.textColor(), QColor(Qt::white)); // left alone
}

TEST(HoverButtonStyles, SetupThemeAppliesTheStyle)
{
    MGHoverButton button;
    button.setTitle("Keep");
    button.setToolTip("old");
    // The list is split at the comma and trimmed. With two names the first serves as normal and
    // down, the second as hover; the tooltip is cleared while the title stays.
    UIManager::setupHoverButtonThemeInMain(&button, QStringLiteral(" a, b "));
    EXPECT_EQ(button.normalSliceName(), "a");
    EXPECT_EQ(button.hoverSliceName(), "b");
    EXPECT_EQ(button.downSliceName(), "a");
    EXPECT_EQ(button.imageName(), "MainSlice");
    EXPECT_EQ(button.drawMode(), 0);
    EXPECT_EQ(button.title(), "Keep");
    EXPECT_EQ(button.toolTip(), "");

    // The fourth name becomes the disabled slice. Unlike the string form above, a style that
    // carries a title replaces the button's own.
    UIStyle style = UIStyle::styleWithSliceArray({"n", "h", "d", "x"});
    style.setStringValue("Burn");
    style.setTextColor(QColor(Qt::red));
    UIManager::setupHoverButtonTheme(&button, testImageName(), style);
    EXPECT_EQ(button.disableSliceName(), "x");
    EXPECT_EQ(button.imageName(), testImageName());
    EXPECT_EQ(button.title(), "Burn");
    EXPECT_EQ(button.cell().storedNormalColor(), QColor(Qt::red));

    // Without a style the call changes nothing, not even the image name, so "Other" is not taken
    // over.
    UIManager::setupHoverButtonTheme(&button, "Other", std::nullopt);
    EXPECT_EQ(button.imageName(), testImageName());
    UIManager::setupHoverButtonTheme(nullptr, "Other", style); // nothing to do
}

namespace {

struct RecordingDelegate : ImagePopupButtonDelegate
{
    int clicks = 0;
    void clickPopupButton(ImagePopupButton*) override { ++clicks; }
};

} // namespace

TEST(ImagePopupButton, CutsLongTitlesByWholeCharacters)
{
    ImagePopupButton button;
    button.resize(60, 24);
    // Four bytes in UTF-8 mean a character outside the basic plane, which QString stores as two
    // QChars. After 14 letters, a cut at 15 QChars would split the pair.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    struct Case
    {
        QString title;
        QString shown;
    };
    // At most 15 characters are kept before the dots. In the third case that is 14 letters and the
    // clef, 16 QChars in all; "ab" fits the 60 pixels and gets no dots.
    const Case cases[] = {
        {QString(40, 'x'), QString(15, 'x') + "..."},
        {"Disc title", "Disc title..."}, // shorter than 15, still too wide
        {QString(14, 'y') + clef + "tail", QString(14, 'y') + clef + "..."},
        {"ab", "ab"},
    };
    for (const Case& c : cases) {
        // Emptied first, so that the new title is the sole item and therefore the one displayed.
        button.clear();
        button.addItem(c.title);
        EXPECT_EQ(button.displayedTitle(), c.shown);
    }
}

TEST(ImagePopupButton, MainAreaGoesToTheDelegate)
{
    ImagePopupButton button;
    button.resize(120, 24);
    button.addItem("One");
    RecordingDelegate delegate;
    button.setDelegate(&delegate);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(delegate.clicks, 1);
    button.setDelegate(nullptr);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 12)); // no delegate: nothing opens
    EXPECT_EQ(delegate.clicks, 1);
}

TEST(MGPopupButton, ZonesAndActions)
{
    MGPopupButton button;
    button.resize(120, 24);
    int popups = 0;
    QObject popTarget;
    button.setPopTarget(&popTarget);
    button.setPopupAction([&](MGPopupButton*) { ++popups; });

    // Without a receiver of its own action, the arrow zone sends the main action.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(110, 12));
    EXPECT_EQ(popups, 0);

    int mains = 0;
    // From here on the clicked signal has a receiver. The same click at x 110 now runs the popup
    // action and no longer sends the main one.
    QObject::connect(&button, &QPushButton::clicked, [&] { ++mains; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(110, 12));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(mains, 0);
    // The popup zone is the right 30 of the 120 columns, so it starts at x 90 and x 89 is the last
    // column of the main area.
    EXPECT_EQ(button.popupRect(), QRectF(90, 0, 30, 24));
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(89, 12));
    EXPECT_EQ(mains, 1);
    // Press and release are sent separately so that the release can land outside; it ends the
    // pressed state without sending the main action.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_TRUE(button.isPressed());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(500, 12)); // outside: nothing
    EXPECT_EQ(mains, 1);
    EXPECT_FALSE(button.isPressed());
}

TEST(MGPopupButton, PiecesPerStateAndNothingWithoutSlices)
{
    MGPopupButton button;
    button.resize(120, 24);
    QList<QImage> pieces;
    // Nine pieces in a fixed order: 0 to 2 for normal, 3 to 5 for hover, 6 to 8 for down. One
    // colour per state lets the first piece identify the set in use.
    for (const QColor& colour : {normalColor(), hoverColor(), downColor()})
        for (int i = 0; i < 3; ++i)
            pieces.append(canvas(4, 24, colour));
    button.setBgImages(pieces);
    auto firstColour = [&] { return QColor(button.currentBgImage().value(0).pixel(0, 0)); };
    EXPECT_EQ(firstColour(), normalColor());
    // The enter event is sent by hand because no real pointer moves over the button.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(firstColour(), hoverColor());
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_EQ(firstColour(), downColor());
    // The button is still pressed and hovered at this point, so being disabled has to win over
    // both.
    button.setEnabled(false);
    EXPECT_EQ(firstColour(), normalColor());

    // Two pieces cannot fill a set of three, so no background is reported and the button draws
    // nothing.
    button.setBgImages(pieces.mid(0, 2));
    EXPECT_TRUE(button.currentBgImage().isEmpty());
    button.setText("Title");
    QImage image = canvas(120, 24, Qt::black);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image, canvas(120, 24, Qt::black)); // nothing at all, title included
}

TEST(ImagePopUpButtonCell, ZonesAndMenuPlace)
{
    ImagePopUpButtonCell cell;
    const QRectF frame(0, 0, 90, 30);
    EXPECT_EQ(cell.arrowRect(frame), QRectF(60, 0, 30, 30)); // zero size: the right third
    cell.setArrowSize(QSizeF(20, 30));
    EXPECT_EQ(cell.arrowRect(frame), QRectF(70, 0, 20, 30));
    // The title ends 2 short of the arrow: 90 - 20 - 2 = 68.
    EXPECT_EQ(cell.titleRect(frame), QRectF(0, 0, 68, 30));
    cell.setIconImage(QPixmap(16, 16));
    EXPECT_EQ(cell.titleRect(frame), QRectF(26, 0, 54, 30));
    // The first call fixes the place at the frame's left edge and 5 less than its y. The next call
    // passes another frame and still gets this answer, so the order of the two matters.
    EXPECT_EQ(cell.menuLocationForControlFrame(QRectF(40, 100, 90, 30)), QPointF(40, 95));
    EXPECT_EQ(cell.menuLocationForControlFrame(QRectF(0, 0, 90, 30)), QPointF(40, 95)); // kept
}

TEST(ImagePopUpButton, ArrowOpensTheMenuBelowAndElsewhereActivatesTheFirstItem)
{
    QWidget parent;
    parent.resize(300, 200);
    auto* button = new ImagePopUpButton(&parent);
    button->setGeometry(40, 50, 90, 30);
    button->addItems({"First", "Second"});
    button->setShowsMenuWhenArrowClicked(true);
    QSignalSpy activated(button, &QComboBox::activated);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 15));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 0);
    EXPECT_FALSE(button->lastMenuPosition());
    // A press without a release is enough to open the menu. The place is in the parent's
    // coordinates: x 40, y 50 + 30 + 5 = 85.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(80, 15));
    EXPECT_EQ(button->lastMenuPosition(), QPoint(40, 85)); // 5 below the bottom edge
    EXPECT_EQ(activated.count(), 1);
    // The press returns with the menu still open, so it is closed before the button goes away.
    for (QMenu* menu : button->findChildren<QMenu*>())
        menu->close();
}

TEST(ImagePopUpButtonCell, DisabledDrawsAtHalfOpacity)
{
    ImagePopUpButtonCell cell;
    QPixmap background(10, 10);
    background.fill(Qt::blue);
    cell.setArrowAndBgImage(background);
    for (bool enabled : {true, false}) {
        QImage image = canvas(40, 20, Qt::black);
        QPainter painter(&image);
        cell.drawWithFrame(painter, QRectF(0, 0, 40, 20), QString(), QFont(), enabled);
        // Ends the painting before the image is read. Blue at half opacity over black gives about
        // 128, with a tolerance of 2 for rounding.
        painter.end();
        EXPECT_TRUE(near(image.pixelColor(30, 10), enabled ? QColor(Qt::blue) : QColor(0, 0, 128), 2));
    }
}

TEST(CustomPopUpButton, DrawsItsThreePartBezel)
{
    CustomPopUpButton button;
    button.resize(100, 20);
    // The caps keep their 6 columns at either end and the 2-wide middle has to cover the 88
    // between them, so columns 2, 50 and 97 hit one part each.
    QPixmap left(6, 20), middle(2, 20), right(6, 20);
    left.fill(Qt::red);
    middle.fill(Qt::green);
    right.fill(Qt::blue);
    button.setLeftImage(left);
    button.setMiddleImage(middle);
    button.setRightImage(right);
    QImage image = canvas(100, 20, Qt::black);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(near(image.pixelColor(2, 2), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(50, 2), Qt::green));
    EXPECT_TRUE(near(image.pixelColor(97, 2), Qt::blue));
}
