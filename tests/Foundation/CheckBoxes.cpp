/*
 * Exercises a check box cell, the button built around it and two clickable text widgets, from
 * plain geometry up to mouse, keyboard and accessibility input. Pictures are told apart by colour:
 * the fixture gives a colour for a slice name, and the tests compare it with the centre of a
 * picture or a pixel of a painted cell or grabbed widget. Input arrives as QTest clicks and keys
 * or as events sent by hand; the tests then read widget state, click counters or a recorder. URL
 * handlers are process-wide, so a test that sets them also takes them back.
 */
#include "CheckBoxSliceFixture.h"

#include "Foundation/HXUrlLabel.h"
#include "Foundation/KVClickTextField.h"
#include "Foundation/MGCheckBoxCell.h"
#include "Foundation/MGCheckButton.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QUrl>

namespace {

// Lets the tests name slices by plain literals. A comparison proves something only where the
// slices to be told apart have different colours in the fixture.
QColor colorOf(const char* slice)
{
    return CheckBoxSliceFixture::colorOf(QString::fromLatin1(slice));
}

class CheckBoxes : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the slices are there before a cell or
    // button asks for its pictures.
    static void SetUpTestSuite() { CheckBoxSliceFixture::registerMainSlice(); }
};

// Records what the desktop would open, and target-actions.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival; tests check the size as well as the first entry, so an extra
    // opening is noticed too.
    QList<QUrl> opened;
    QList<QObject*> senders;
public slots:
    // Both slots are looked up by name at run time, "open" by QDesktopServices and "clicked" by
    // the widgets under test. Renaming one or changing its parameter breaks the connection without
    // a compile error.
    void open(const QUrl& url) { opened.append(url); }
    void clicked(QObject* sender) { senders.append(sender); }
};

// Paints the cell off screen with its frame at the origin, so pixel coordinates in the result
// equal frame coordinates.
QImage paintCell(const MGCheckBoxCell& cell, const QSize& size, const QColor& ground = Qt::white)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The fill gives the painting a known ground, which
    // hasInk needs to tell painted pixels from untouched ones.
    image.fill(ground);
    QPainter painter(&image);
    cell.drawWithFrame(QRectF(QPointF(0, 0), size), painter, size.height());
    return image;
}

// Columns [from, to) holding a pixel that is not the ground.
bool hasInk(const QImage& image, int from, int to, const QColor& ground = Qt::white)
{
    // The column range is clamped to the image, so a range outside it or an empty one simply has
    // no ink. The comparison is exact: a faint antialiased edge pixel counts as ink too.
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, from); x < std::min(image.width(), to); ++x)
            if (image.pixelColor(x, y) != ground)
                return true;
    return false;
}

// Renders the widget anew and reads one pixel, so it sees what the current state would paint.
QColor colourAt(QWidget& widget, const QPoint& point)
{
    // The point is in widget coordinates, the grabbed image in device pixels: at a ratio of 2,
    // point (8, 10) is read at pixel (16, 20).
    return widget.grab().toImage().pixelColor(point * widget.devicePixelRatioF());
}

// Hands the widget an enter event directly, so the hover tests don't depend on where the real
// pointer is. sendEvent returns after delivery, and the state can be checked at once.
void sendEnter(QWidget& widget)
{
    QEnterEvent enter(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), widget.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&widget, &enter);
}

void sendLeave(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

// Sends a lone double-click event with no press or release around it. A click recorded afterwards
// can therefore come only from the handling of the double click itself.
void sendDoubleClick(QWidget& widget, const QPoint& point)
{
    QMouseEvent press(QEvent::MouseButtonDblClick, point, widget.mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

} // namespace

TEST_F(CheckBoxes, CellLaysOutPictureAndTitleByImagePosition)
{
    // With a 16 point picture in a frame 20 high, the picture sits at y = (20 - 16) / 2 = 2. On
    // the left, the title starts one point after it, at 17, and has 100 - 17 = 83 points. Half
    // points are dropped: a height of 21 still gives 2, and a width of 101 gives x = 42 rather
    // than 42.5. NSImageAbove is laid out like NSImageLeft, while NSImageBelow centres the picture
    // and leaves the title the whole frame.
    struct Case
    {
        int position;
        QRectF frame;
        QRectF image;
        QRectF title;
    } cases[] = {
        {MGCheckBoxCell::NSImageLeft, {0, 0, 100, 20}, {0, 2, 16, 16}, {17, 0, 83, 20}},
        {MGCheckBoxCell::NSImageLeft, {10, 5, 100, 21}, {10, 7, 16, 16}, {27, 5, 73, 21}},
        {MGCheckBoxCell::NSImageAbove, {0, 0, 100, 20}, {0, 2, 16, 16}, {17, 0, 83, 20}},
        {MGCheckBoxCell::NSImageRight, {0, 0, 100, 20}, {84, 2, 16, 16}, {0, 0, 83, 20}},
        {MGCheckBoxCell::NSImageOnly, {0, 0, 101, 21}, {42, 2, 16, 16}, {}},
        {MGCheckBoxCell::NSImageBelow, {0, 0, 100, 20}, {42, 2, 16, 16}, {0, 0, 100, 20}},
        {MGCheckBoxCell::NSNoImage, {0, 0, 100, 20}, {}, {0, 0, 100, 20}},
    };
    for (const Case& c : cases) {
        // The layout is computed from its arguments alone, without a cell, so the geometry is
        // checked apart from painting.
        const auto layout = MGCheckBoxCell::layoutForFrame(c.frame, QSizeF(16, 16), c.position);
        EXPECT_EQ(layout.imageRect, c.image) << c.position;
        EXPECT_EQ(layout.titleRect, c.title) << c.position;
    }
}

TEST_F(CheckBoxes, TitleStartsFivePointsInOrThreeInNarrowFrames)
{
    // The size of the measured text. It comes back unchanged in both results, even for the frame
    // only 4 points wide.
    const QSizeF bounding(30, 14);
    // The start is made of two steps: 2 points from the measure frame and 3 from the title
    // rectangle, so 17 + 2 + 3 = 22. Vertically the text is centred, (20 - 14) / 2 = 3.
    EXPECT_EQ(MGCheckBoxCell::titleRectForFrame(MGCheckBoxCell::titleMeasureFrame({17, 0, 83, 20}), bounding),
              QRectF(22, 3, 30, 14));
    // At a width of 4, an inset of 2 on both sides would leave nothing, and the result shows that
    // it is not applied: 10 + 3 = 13.
    EXPECT_EQ(MGCheckBoxCell::titleRectForFrame(MGCheckBoxCell::titleMeasureFrame({10, 0, 4, 20}), bounding),
              QRectF(13, 3, 30, 14));
    // A width of 5 is enough for the inset: the left edge moves from 10 to 12 and 5 - 4 = 1 point
    // remains.
    EXPECT_EQ(MGCheckBoxCell::titleMeasureFrame({10, 0, 5, 20}), QRectF(12, 0, 1, 20));
}

TEST_F(CheckBoxes, CellPicksPictureByLookAndState)
{
    // The order of precedence is in the rows that set several flags. Disabled beats hover and
    // press, and hover beats press for the off state: over and down together give 115, not 111. An
    // on box looks the same with and without hover, and 111 serves as pressed picture for both on
    // and off.
    struct Case
    {
        bool enabled, over, down;
        int state;
        const char* slice; // nullptr: no picture
    } cases[] = {
        {true, false, false, 1, "Slice-picture-113_"}, {true, true, false, 1, "Slice-picture-113_"},
        {true, false, true, 1, "Slice-picture-111_"},  {false, false, false, 1, "CheckBox_Checked_Disabled"},
        {true, false, false, 0, "Slice-picture-109_"}, {true, true, false, 0, "Slice-picture-115_"},
        {true, false, true, 0, "Slice-picture-111_"},  {true, true, true, 0, "Slice-picture-115_"},
        {false, true, true, 0, "Slice-picture-117_"},  {true, false, false, -1, "mainform-287"},
        {true, true, false, -1, "mainform-288"},       {true, false, true, -1, "mainform-289"},
        {false, true, true, -1, "mainform-290"},       {true, false, false, 2, nullptr},
    };
    // One cell serves all the rows, so each row sets all four inputs; a flag left out would carry
    // over from the row before.
    MGCheckBoxCell cell;
    for (const Case& c : cases) {
        cell.setEnabled(c.enabled);
        cell.setMouseOver(c.over);
        cell.setMouseDown(c.down);
        cell.setState(c.state);
        // State 2 has no picture. Its expected colour is the invalid default QColor, which
        // centreOf has to return for such an image.
        const QColor expected = c.slice ? colorOf(c.slice) : QColor();
        EXPECT_EQ(CheckBoxSliceFixture::centreOf(cell.currentImage()), expected)
            << c.enabled << c.over << c.down << c.state;
    }
}

TEST_F(CheckBoxes, CellDrawsPictureAtItsPlaceAndTitleRightOfIt)
{
    MGCheckBoxCell cell;
    cell.setTitle(QStringLiteral("Remember"));
    cell.setTextColor(QColor(Qt::red));
    const QImage image = paintCell(cell, QSize(100, 20));
    const QColor off = colorOf("Slice-picture-109_");
    // Opposite corners of the 16 by 16 picture at (0, 2): its last column is 15 and its last row
    // 17. The next two checks look just outside it.
    EXPECT_EQ(image.pixelColor(0, 2), off);
    EXPECT_EQ(image.pixelColor(15, 17), off);
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(16, 10), QColor(Qt::white));
    EXPECT_FALSE(hasInk(image, 16, 21)); // the title starts 5 points right of x = 17
    EXPECT_TRUE(hasInk(image, 21, 100));
    // Glyph edges are blended with the white ground, so an exact match with red could fail. A
    // pixel passes with green below 120, which means that red covers more than about half of it.
    bool reddish = false;
    for (int x = 21; x < 100; ++x)
        for (int y = 0; y < 20; ++y) {
            const QColor c = image.pixelColor(x, y);
            reddish = reddish || (c.red() > 200 && c.green() < 120);
        }
    EXPECT_TRUE(reddish);

    // The title is still set but must not be drawn. The picture covers columns (100 - 16) / 2 = 42
    // to 57, so there must be no ink before 42 or from 58 on.
    cell.setImagePosition(MGCheckBoxCell::NSImageOnly);
    const QImage only = paintCell(cell, QSize(100, 20));
    EXPECT_EQ(only.pixelColor(42, 2), off);
    EXPECT_FALSE(hasInk(only, 0, 42));
    EXPECT_FALSE(hasInk(only, 58, 100));

    cell.setImagePosition(MGCheckBoxCell::NSImageLeft);
    cell.setBackgroundColor(QColor(Qt::blue));
    // The image is filled with white first and the corner lies clear of the picture, so blue there
    // has to come from the cell's own background.
    EXPECT_EQ(paintCell(cell, QSize(100, 20)).pixelColor(99, 0), QColor(Qt::blue));
}

TEST_F(CheckBoxes, LongTitleIsCutWithinItsRectangle)
{
    MGCheckBoxCell cell;
    // Sixty wide letters are far longer than the room right of the picture, so the title has to be
    // cut.
    cell.setTitle(QString(60, QChar(u'W')));
    const QImage image = paintCell(cell, QSize(200, 20), Qt::white);
    // The title is one line, centred: rows far from the middle stay clear.
    EXPECT_FALSE(hasInk(image.copy(17, 0, 183, 2), 0, 183));
    // Ink near the right edge shows that the cut title still uses the width it has, rather than
    // vanishing or ending early.
    EXPECT_TRUE(hasInk(image, 150, 200));
}

TEST_F(CheckBoxes, ClickTogglesAndLeavesTheNormalLookUnderThePointer)
{
    MGCheckButton button;
    button.setText(QStringLiteral("Do not ask again"));
    button.resize(160, 20);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });

    sendEnter(button);
    EXPECT_TRUE(button.cell().mouseOver());
    EXPECT_EQ(colourAt(button, {8, 10}), colorOf("Slice-picture-115_"));

    // The press has to clear the hover flag, because for an off box the hover picture would win
    // over the pressed one and 111 would never show.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_FALSE(button.cell().mouseOver());
    EXPECT_EQ(colourAt(button, {8, 10}), colorOf("Slice-picture-111_"));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.state(), MGCheckBoxCell::NSOnState);
    EXPECT_TRUE(button.isChecked());
    // The pointer hasn't moved, yet hover stays off after the click. It takes a leave and a new
    // enter, as sent below, to bring it back.
    EXPECT_FALSE(button.cell().mouseOver());
    EXPECT_FALSE(button.cell().mouseDown());

    sendLeave(button);
    sendEnter(button);
    EXPECT_TRUE(button.cell().mouseOver());

    // Mixed is not checked in Qt's sense, and a click on it leads to on, not off. The counter goes
    // from 1 to 2, so setting the state from code sent no click.
    button.setState(MGCheckBoxCell::NSMixedState);
    EXPECT_FALSE(button.isChecked());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(button.state(), MGCheckBoxCell::NSOnState);
    EXPECT_EQ(clicks, 2);
}

TEST_F(CheckBoxes, DisabledButtonIgnoresPointerAndShowsDisabledPicture)
{
    MGCheckButton button;
    button.resize(100, 20);
    button.show();
    // Hover is switched on before disabling, so the picture check below shows that the disabled
    // look replaces it.
    sendEnter(button);
    button.setEnabled(false);
    EXPECT_EQ(colourAt(button, {8, 10}), colorOf("Slice-picture-117_"));
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 10));
    // Qt withholds mouse button events from a disabled widget but still delivers enter events, so
    // the button itself has to leave the hover flag off here.
    sendEnter(button);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button.state(), MGCheckBoxCell::NSOffState);
    EXPECT_FALSE(button.cell().mouseOver());
}

// A pressed radio button shows the picture of the state that the release will bring: checked while
// it is off, unchecked while it is on.
TEST_F(CheckBoxes, RadioPressedPictureShowsTheComingState)
{
    MGCheckButton radio;
    radio.setCheckBoxStyle(MGCheckButton::Radio);
    radio.resize(100, 20);
    radio.show();
    QTest::mousePress(&radio, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(colourAt(radio, {8, 10}), colorOf("Radio_Checked_Normal"));
    QTest::mouseRelease(&radio, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(colourAt(radio, {8, 10}), colorOf("Radio_Checked_Normal"));
    QTest::mousePress(&radio, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(colourAt(radio, {8, 10}), colorOf("Radio_Unchecked_Normal"));
    // Ends the second press, so that no mouse button stays held when the test is over.
    QTest::mouseRelease(&radio, Qt::LeftButton, {}, QPoint(8, 10));
}

TEST_F(CheckBoxes, CheckBoxStyleSwitchesPictureSets)
{
    MGCheckButton button;
    const QColor checkOff = colorOf("Slice-picture-109_");
    // After style 2 the off picture is still that of the check box.
    button.setCheckBoxStyle(2);
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.normalImageOffState()), checkOff);
    button.setCheckBoxStyle(MGCheckButton::Radio);
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.normalImageOffState()),
              colorOf("Radio_Unchecked_Normal"));
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.hoverImageOffState()), colorOf("Radio_Unchecked_Hover"));
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.disableImageOnState()),
              colorOf("Radio_Checked_Disabled"));
    // Going back has to replace the radio pictures again. Off, disabled and hover pictures are
    // checked, since one that kept its radio version would show only in that look.
    button.setCheckBoxStyle(MGCheckButton::CheckBox);
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.normalImageOffState()), checkOff);
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.disableImageOnState()),
              colorOf("CheckBox_Checked_Disabled"));
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.hoverImageOffState()), colorOf("Slice-picture-115_"));
}

TEST_F(CheckBoxes, NumberedLooksLoadTheirPictureSetsWithBlackTitles)
{
    MGCheckButton button;
    button.setPJButtonStyle(3);
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.normalImageOnState()), colorOf("id2-425_"));
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.normalImageOffState()), colorOf("id2-417_"));
    EXPECT_EQ(button.textColor(), QColor(Qt::black));
    // The second look is loaded into the same button and has to replace both pictures of the
    // first.
    button.setPJButtonStyle(12);
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.normalImageOnState()), colorOf("id2-435_"));
    EXPECT_EQ(CheckBoxSliceFixture::centreOf(button.normalImageOffState()), colorOf("id2-446_"));
}

TEST_F(CheckBoxes, KeyboardAndAccessibility)
{
    QWidget window;
    auto* first = new MGCheckButton(&window);
    auto* second = new MGCheckButton(&window);
    first->setText(QStringLiteral("&Fade in"));
    second->setToolTip(QStringLiteral("Wide screen"));
    second->setCheckBoxStyle(MGCheckButton::Radio);
    second->move(0, 30);
    window.show();
    window.activateWindow();
    // Activation is up to the window system and comes later. Without an active window the focus
    // checks below would mean nothing, hence the assertion.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(first->state(), MGCheckBoxCell::NSOnState);
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());

    // Qt keeps this interface in its own cache, so the test must not delete it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    // The ampersand marks the shortcut letter in the text and must not appear in the spoken name.
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Fade in"));
    EXPECT_TRUE(box->state().checked);
    QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(second);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->role(), QAccessible::RadioButton);
    // Without a text the tool tip serves as name. Once a text is set it takes over, and the same
    // interface object reports it, so the name is not fixed at creation.
    EXPECT_EQ(radio->text(QAccessible::Name), QStringLiteral("Wide screen"));
    second->setText(QStringLiteral("16:9"));
    EXPECT_EQ(radio->text(QAccessible::Name), QStringLiteral("16:9"));

    // Both are pressed as a check box of the platform is: Press and Toggle
    // click them (the click reaches their owner), and only while enabled.
    int clicks = 0;
    // Counts clicks of the second button alone; toggling the first one below therefore leaves the
    // count at 1.
    QObject::connect(second, &QAbstractButton::clicked, [&] { ++clicks; });
    for (QAccessibleInterface* access : {box, radio}) {
        ASSERT_NE(access->actionInterface(), nullptr);
        const QStringList names = access->actionInterface()->actionNames();
        EXPECT_TRUE(names.contains(QAccessibleActionInterface::pressAction()));
        EXPECT_TRUE(names.contains(QAccessibleActionInterface::toggleAction()));
    }
    radio->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(second->state(), MGCheckBoxCell::NSOnState);
    EXPECT_TRUE(radio->state().checked);
    EXPECT_EQ(clicks, 1);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(first->state(), MGCheckBoxCell::NSOffState);
    // Disabling works on two levels: press is no longer offered, and an action called regardless
    // changes neither state nor count.
    second->setEnabled(false);
    EXPECT_FALSE(radio->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    radio->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(second->state(), MGCheckBoxCell::NSOnState);
    EXPECT_EQ(clicks, 1);
}

TEST_F(CheckBoxes, LinkTextFrameFollowsAlignment)
{
    // The clickable frame is the text width plus 10, at most the whole bounds. Aligned right, a
    // text of 50 gives 60 and starts at 200 - 60 = 140, while 195 would need 205 and gets all 200.
    // Centred text takes the full width whatever its length.
    const QRectF bounds(0, 0, 200, 20);
    struct Case
    {
        Qt::Alignment alignment;
        qreal textWidth;
        QRectF frame;
    } cases[] = {
        {Qt::AlignLeft | Qt::AlignVCenter, 50, {0, 0, 60, 20}},
        {Qt::AlignLeft, 300, {0, 0, 200, 20}},
        {Qt::AlignRight, 50, {140, 0, 60, 20}},
        {Qt::AlignRight, 195, {0, 0, 200, 20}},
        {Qt::AlignHCenter, 50, {0, 0, 200, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HXUrlLabel::textFrameFor(bounds, c.textWidth, c.alignment), c.frame) << c.textWidth;
}

TEST_F(CheckBoxes, LinkOpensWebAndMailAddressesOnSingleClickOnTheText)
{
    Recorder recorder;
    // Schemes that the label must refuse get a handler as well. If one were opened by mistake, the
    // recorder would see it and the real desktop would not.
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "smb"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    HXUrlLabel label;
    label.setText(QStringLiteral("Help"));
    label.resize(200, 20);
    label.resetAttributedString();
    label.setUrl(QStringLiteral("https://example.org/help"));
    label.setClickURLAction(&recorder, "clicked");
    label.show();

    // Left-aligned text has its frame from x = 0, so x = 5 hits it. The click does two things: it
    // opens the address and sends the action with the label as sender.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.first(), QUrl(QStringLiteral("https://example.org/help")));
    ASSERT_EQ(recorder.senders.size(), 1);
    EXPECT_EQ(recorder.senders.first(), &label);

    sendDoubleClick(label, QPoint(5, 10));
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(190, 10)); // right of the text
    EXPECT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.senders.size(), 1);

    // Three schemes outside web and mail and one malformed address. Opening is what counts here:
    // the number of URLs has to stay at 1.
    for (const char* refused : {"file:///etc/passwd", "ftp://example.org/x", "smb://host/share", "::bad::"}) {
        label.setUrl(QString::fromLatin1(refused));
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
    }
    EXPECT_EQ(recorder.opened.size(), 1);
    label.setUrl(QStringLiteral("mailto:support@example.org"));
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(recorder.opened.size(), 2);

    label.setUrl(QString());
    // Clicks since the last check may have added senders. Starting from empty, the next count
    // belongs to the one click that follows.
    recorder.senders.clear();
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10)); // no address: the action only
    EXPECT_EQ(recorder.senders.size(), 1);
    EXPECT_EQ(recorder.opened.size(), 2);

    label.setEnableClick(false);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(recorder.senders.size(), 1);

    // The handlers point at the local recorder and are removed before it is destroyed.
    for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "smb"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(CheckBoxes, RightAlignedLinkIsClickableAtTheRightEdge)
{
    Recorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    HXUrlLabel label;
    label.setText(QStringLiteral("Help"));
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label.resize(200, 20);
    label.resetAttributedString();
    label.setUrl(QStringLiteral("https://example.org/"));
    label.show();
    // The text frame now ends at x = 200, so the left part of the label is outside it and a click
    // there does nothing.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(recorder.opened.isEmpty());
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(195, 10));
    EXPECT_EQ(recorder.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(CheckBoxes, LinkTakesMouseOverColourOverTheTextAndIsALink)
{
    HXUrlLabel label;
    label.setText(QStringLiteral("Help"));
    label.resize(200, 20);
    label.resetAttributedString();
    label.show();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(216, 0, 27));
    EXPECT_TRUE(label.font().underline());
    // The position is inside the text, so the colour stays only because no mouse-over colour has
    // been set.
    QTest::mouseMove(&label, QPoint(5, 10)); // no mouse-over colour: nothing changes
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(216, 0, 27));

    label.setMoveOverForegroundColor(QColor(Qt::blue));
    // The earlier move left the pointer over the text. Moving away first makes the next move a
    // real entry, which is when the new colour has to appear.
    QMouseEvent moveAway(QEvent::MouseMove, QPointF(190, 10), label.mapToGlobal(QPointF(190, 10)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &moveAway);
    QMouseEvent moveIn(QEvent::MouseMove, QPointF(6, 10), label.mapToGlobal(QPointF(6, 10)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &moveIn);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    // x = 190 is beyond the text but still inside the label, which is 200 wide. The colour
    // therefore has to go back on a plain move, without a leave event.
    QMouseEvent moveOut(QEvent::MouseMove, QPointF(190, 10), label.mapToGlobal(QPointF(190, 10)),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &moveOut);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(216, 0, 27));

    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("Help"));
}

TEST_F(CheckBoxes, ClickTextFieldSendsSingleClicksOnly)
{
    Recorder recorder;
    KVClickTextField field;
    field.setStringValue(QString());
    EXPECT_TRUE(field.stringValue().isEmpty());
    field.setText(QStringLiteral("Details"));
    field.resize(100, 20);
    field.setClickTarget(&recorder, "clicked");
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(recorder.senders.size(), 1);
    sendDoubleClick(field, QPoint(5, 10));
    EXPECT_EQ(recorder.senders.size(), 1);
    // An action name that the target doesn't have must be harmless: the click goes nowhere and the
    // count stays at 1.
    field.setClickTarget(&recorder, "noSuchAction");
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 10));
    // The working action is restored first, so that the last click is held back by setEnableClick
    // alone.
    field.setClickTarget(&recorder, "clicked");
    field.setEnableClick(false);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(recorder.senders.size(), 1);
}

#include "CheckBoxes.moc"
