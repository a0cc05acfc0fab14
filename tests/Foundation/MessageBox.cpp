/*
 * Runs message boxes in their two forms and checks layout, texts and the code each way of ending
 * gives. A modal box blocks its caller in its own event loop, so the tests plant a timer
 * beforehand that finds the box and acts on it from inside that loop. A sheet returns at once and
 * reports later through a callback, so the test acts on it directly. Frames are given with y
 * counted from the bottom, as frameOf returns them, while geometry() counts from the top. Icons
 * are recognised by the colour at their centre.
 */
#include "CheckBoxSliceFixture.h"

#include "Foundation/HXUrlLabel.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

namespace {

class MessageBox : public ::testing::Test
{
protected:
    // Runs once before the first test of the fixture, so the slices are there when a box looks up
    // its icon.
    static void SetUpTestSuite() { CheckBoxSliceFixture::registerMainSlice(); }
};

// Acts on the modal box once it runs, then gives the code its run returned.
qint64 runAndAct(const std::function<qint64()>& run, const std::function<void(MGMessageBox*)>& act)
{
    // The timer has to be started before run(), which does not return until the box has ended; its
    // ticks are delivered by the box's own event loop.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up at the first tick, or another widget may be modal; the next tick
        // tries again.
        if (!box || !box->isVisible())
            return;
        // Stopped before acting, so that act runs once only, even if it processes events itself.
        poll->stop();
        poll->deleteLater();
        act(box);
    });
    poll->start();
    return run();
}

QColor iconColour(const MGMessageBox* box)
{
    return CheckBoxSliceFixture::centreOf(box->image());
}

// A sheet ended outside an event loop (as here) goes with the deferred
// deletions.
bool isGone(const QPointer<MGMessageBox>& sheet)
{
    // deleteLater() only posts an event, and with no event loop running here nothing would deliver
    // it, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return sheet.isNull();
}

QColor colorOf(const char* slice)
{
    return CheckBoxSliceFixture::colorOf(QString::fromLatin1(slice));
}

} // namespace

TEST_F(MessageBox, ButtonsGrowLeftwardsFromTheRightEdge)
{
    // Three buttons 110 wide with gaps of 10, the rightmost ending at 580.
    const MGMessageBox::ButtonFrames start{{470, 20, 110, 32}, {350, 20, 110, 32}, {230, 20, 110, 32}};
    struct Case
    {
        float defaultWidth, otherWidth, threeWidth;
        MGMessageBox::ButtonFrames frames;
    } cases[] = {
        {50, 50, 50, start},
        {150, 50, 0, {{420, 20, 160, 32}, {300, 20, 110, 32}, {180, 20, 110, 32}}},
        {0, 170, 120.5f, {{470, 20, 110, 32}, {280, 20, 180, 32}, {139.5, 20, 130.5, 32}}},
    };
    // A button is its title's width plus 10, but at least 110, so 50 stays 110 and 150 becomes
    // 160. The right edge stays at 580 and the others move left to keep the gap: in the second row
    // the default button starts at 580 - 160 = 420, so the next ends at 410 and starts at 300.
    // Half units are kept, as 120.5 + 10 = 130.5 shows.
    for (const Case& c : cases) {
        const auto frames =
            MGMessageBox::adjustButtonFrames(start, c.defaultWidth, c.otherWidth, c.threeWidth);
        EXPECT_EQ(frames.defaultButton, c.frames.defaultButton) << c.defaultWidth;
        EXPECT_EQ(frames.otherButton, c.frames.otherButton) << c.otherWidth;
        EXPECT_EQ(frames.threeButton, c.frames.threeButton) << c.threeWidth;
    }
    // After a link: the default button's right edge at 580.
    const auto linked =
        MGMessageBox::adjustButtonFrames({{460, 20, 120, 32}, {270, 20, 180, 32}, {}}, 40, 40, 0);
    // Buttons shrink as well: 120 goes back to 110 with the right edge kept, and the second button
    // moves up to end at 460.
    EXPECT_EQ(linked.defaultButton, QRectF(470, 20, 110, 32));
    EXPECT_EQ(linked.otherButton, QRectF(350, 20, 110, 32));
}

TEST_F(MessageBox, CentresOnParentAndLaysOutOneButtonBoxes)
{
    // 1000 + (601 - 400) / 2 is 1100.5, with the half dropped. In the next line the box is wider
    // than its parent and so sticks out on the left: -10 - 50 = -60.
    EXPECT_EQ(MGMessageBox::originCenteredOn(QRect(1000, 200, 601, 400), QSize(400, 200)), QPoint(1100, 300));
    EXPECT_EQ(MGMessageBox::originCenteredOn(QRect(-10, 0, 300, 301), QSize(400, 200)), QPoint(-60, 50));

    const auto frames = MGMessageBox::verifyFrames(QSizeF(500, 200), QSizeF(64, 64), QSizeF(110, 32));
    // The image is centred in height: (200 - 64) / 2 = 68. The message starts 50 after it, 60 + 64
    // + 50 = 174, and ends 60 before the right edge. The button keeps 20 from the right and bottom
    // edges.
    EXPECT_EQ(frames.image, QRectF(60, 68, 64, 64));
    EXPECT_EQ(frames.message, QRectF(174, 74, 266, 128.0 / 3));
    EXPECT_EQ(frames.defaultButton, QRectF(370, 20, 110, 32));

    MGMessageBox box;
    box.setFrameOriginWithParentRect(QRect(1000, 200, 601, 400));
    EXPECT_EQ(box.pos().x(), 1000 + (601 - box.width()) / 2);
    box.setVerifyFrameSize(QSizeF(500, 200), QSizeF(64, 64));
    EXPECT_EQ(box.size(), QSize(500, 200));
    EXPECT_TRUE(box.otherButton()->isHidden());
    EXPECT_EQ(box.frameOf(box.defaultButtion()), QRectF(370, 20, 110, 32));
    // From the top the button starts at 200 - 20 - 32 = 148; flipping twice would give 20 again.
    EXPECT_EQ(box.defaultButtion()->geometry(), QRect(370, 148, 110, 32)); // flipped once
}

TEST_F(MessageBox, ModalBoxEndsWithTheCodeOfWhatEndedIt)
{
    const QRect centre;
    // Opens a new box for each row, since every row ends the one it gets.
    auto threeButtons = [&] {
        return MGMessageBox::questionThreeButton("Save the project?", "Brennow", "It was changed.", "Save",
                                                 "Don't Save", "Cancel", QPixmap(), centre);
    };
    struct Case
    {
        const char* what;
        std::function<void(MGMessageBox*)> act;
        qint64 code;
    } cases[] = {
        {"close", [](MGMessageBox* box) { box->close(); }, 0},
        {"escape", [](MGMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 0},
        {"return", [](MGMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 1},
        {"default", [](MGMessageBox* box) { QTest::mouseClick(box->defaultButtion(), Qt::LeftButton); }, 1},
        {"other", [](MGMessageBox* box) { box->otherButton()->click(); }, 2},
        {"third", [](MGMessageBox* box) { box->threeButton()->click(); }, 3},
    };
    // Closing the box and Escape both give 0, which no button does, so a caller can tell a
    // dismissal from a choice. This holds even though the third button is titled Cancel.
    for (const Case& c : cases)
        EXPECT_EQ(runAndAct(threeButtons, c.act), c.code) << c.what;
}

TEST_F(MessageBox, TickedBoxAddsThreeOnlyWhenShown)
{
    auto noAsk = [] {
        return MGMessageBox::questionNoAskCheck("Delete the chapter?", "Brennow", "Do not ask again",
                                                "Delete", "Keep", "Later", QPixmap(), QRect());
    };
    auto tickThen = [](std::function<void(MGMessageBox*)> press) {
        return [press](MGMessageBox* box) {
            EXPECT_FALSE(box->noteCheckButton()->isHidden());
            // The tick has to come before the button press, which ends the run and fixes the code.
            QTest::mouseClick(box->noteCheckButton(), Qt::LeftButton, {}, QPoint(5, 10));
            press(box);
        };
    };
    // The tick adds 3 to the button's own code: 1, 2 and 3 become 4, 5 and 6, so one number
    // carries both answers.
    EXPECT_EQ(runAndAct(noAsk, tickThen([](MGMessageBox* b) { b->clickDefaultButton(); })), 4);
    EXPECT_EQ(runAndAct(noAsk, tickThen([](MGMessageBox* b) { b->otherButton()->click(); })), 5);
    EXPECT_EQ(runAndAct(noAsk, tickThen([](MGMessageBox* b) { b->threeButton()->click(); })), 6);

    // Never shown: a ticked but hidden box counts for nothing; an empty third
    // title leaves that button hidden.
    MGMessageBox box;
    // No title means no check button: it stays hidden, and the state set on it below must not turn
    // the result 1 into 4.
    box.setCheckButtonTitle(QString());
    box.setThreeButton(QString());
    box.noteCheckButton()->setState(MGCheckBoxCell::NSOnState);
    EXPECT_TRUE(box.threeButton()->isHidden());
    EXPECT_EQ(runAndAct([&] { return box.runModal(); }, [](MGMessageBox* b) { b->clickDefaultButton(); }), 1);
}

TEST_F(MessageBox, CountdownRewritesTheMessageThenPressesTheDefaultButton)
{
    MGMessageBox box;
    box.setMessage(QStringLiteral("The computer shuts down in 3 seconds."));
    QStringList shown;
    int left = 3;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Counting from 3, the first two ticks write 2 and 1 and the third presses the button.
        // Returning there keeps "0 seconds" from being shown.
        if (--left == 0) {
            tick.stop();
            box.clickDefaultButton();
            return;
        }
        box.setMessage(QStringLiteral("The computer shuts down in %1 seconds.").arg(left));
        shown.append(box.messageTextField()->text());
    });
    tick.start();
    // The ticks arrive while this call is blocking, so changing the text and pressing the button
    // both work from within the box's loop.
    EXPECT_EQ(box.runModal(), 1);
    EXPECT_EQ(shown, QStringList(
                         {"The computer shuts down in 2 seconds.", "The computer shuts down in 1 seconds."}));
}

TEST_F(MessageBox, OrderOutFromAWorkerStopsWithZero)
{
    MGMessageBox box;
    std::thread worker;
    const qint64 code =
        runAndAct([&] { return box.runModal(); },
                  [&](MGMessageBox* b) { worker = std::thread([b] { b->orderOutAndStopModal(); }); });
    // Joined only after the modal loop has ended, so the GUI thread is free while the worker asks
    // it to stop. The join is needed because destroying a running thread object ends the program,
    // and because the worker still uses the box.
    worker.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(box.isHidden());
}

TEST_F(MessageBox, QuestionWithoutImageShowsItsSliceAndLowersTheMessage)
{
    // The box belongs to the static call, so what is to be checked is copied out while it is still
    // up.
    QRectF messageFrame;
    QColor icon;
    QString title;
    runAndAct([] { return MGMessageBox::question("Burn now?", "Burn", "Burn", "Later", QPixmap(), QRect()); },
              [&](MGMessageBox* box) {
                  messageFrame = box->frameOf(box->messageTextField());
                  icon = iconColour(box);
                  title = box->windowTitle();
                  box->clickDefaultButton();
              });
    EXPECT_EQ(icon, colorOf("id2-806_"));
    EXPECT_EQ(title, QStringLiteral("Burn"));
    MGMessageBox plain;
    plain.setNote(QStringLiteral("A note keeps the message where it is."));
    // y counts from the bottom, so -10 means ten lower: without a note the message moves down into
    // the free space.
    EXPECT_EQ(messageFrame, plain.frameOf(plain.messageTextField()).translated(0, -10));
    EXPECT_EQ(iconColour(&plain), colorOf("MessageBox_Info"));
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Brennow"));
}

// A screen reader hears an alert named by the box's title, or by the
// application when it has none (a sheet), and described by its message.
TEST_F(MessageBox, IsAnAlertNamedByItsTitleOrTheApplication)
{
    MGMessageBox box;
    box.setMessage(QStringLiteral("Loading completed."));
    box.setTitle(QString(""));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::AlertMessage);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Brennow"));
    EXPECT_EQ(access->text(QAccessible::Description), QStringLiteral("Loading completed."));
    // The interface fetched before must report the new title, so the name cannot be stored when it
    // is created.
    box.setTitle(QStringLiteral("Burn"));
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("Burn"));
}

TEST_F(MessageBox, LinkTakesTheNotesPlace)
{
    // Collected during the run and checked after it, since a box opened by the static call is out
    // of reach once it returns.
    bool linkShown = false, noteHidden = false;
    QString url;
    QRectF defaultFrame, otherFrame;
    QSize size;
    runAndAct(
        [] {
            return MGMessageBox::question("Update?", "Update", "What is new", "https://example.org/new",
                                          "Update", "Later", QPixmap(), QRect());
        },
        [&](MGMessageBox* box) {
            linkShown = box->urlTextField()->isVisible();
            noteHidden = box->noteTextField()->isHidden();
            url = box->urlTextField()->url();
            defaultFrame = box->frameOf(box->defaultButtion());
            otherFrame = box->frameOf(box->otherButton());
            size = box->size();
            box->clickDefaultButton();
        });
    EXPECT_TRUE(linkShown);
    EXPECT_TRUE(noteHidden);
    EXPECT_EQ(url, QStringLiteral("https://example.org/new"));
    EXPECT_EQ(size, QSize(600, 220));
    // 600 - 20 = 580: the taller box keeps the same right margin, and the second button ends 10
    // before the first.
    EXPECT_EQ(defaultFrame.right(), 580);
    EXPECT_EQ(otherFrame.right(), defaultFrame.x() - 10);
}

TEST_F(MessageBox, SheetsReturnAtOnceAndReportTheirCode)
{
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    // Escape gives 2 on this sheet, the code of the second button, whereas the modal box above
    // gives 0.
    struct Case
    {
        const char* what;
        std::function<void(MGMessageBox*)> act;
        int code;
    } cases[] = {
        {"default", [](MGMessageBox* box) { box->clickDefaultButton(); }, 1},
        {"other", [](MGMessageBox* box) { box->otherButton()->click(); }, 2},
        {"third", [](MGMessageBox* box) { box->threeButton()->click(); }, 3},
        {"escape", [](MGMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 2},
    };
    int context = 7;
    for (const Case& c : cases) {
        // No button gives -1, so it proves further down that the callback has not run before the
        // sheet is acted on.
        int reported = -1;
        void* reportedContext = nullptr;
        const qint64 returned = MGMessageBox::beginSheetMessage(
            "Stop burning?", "The disc may be unusable.", "Stop", "Go on", "Eject", QPixmap(), QSize(),
            [&](MGMessageBox*, int code, void* contextInfo) {
                reported = code;
                reportedContext = contextInfo;
            },
            &context, &parent);
        EXPECT_EQ(returned, 0) << c.what;
        // The search takes the first message box among the children, so the sheet of the previous
        // row must be gone by now; the check at the end of each pass sees to that. QPointer turns
        // null when the sheet is deleted.
        QPointer<MGMessageBox> sheet = parent.findChild<MGMessageBox*>();
        ASSERT_TRUE(sheet) << c.what;
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(reported, -1);
        c.act(sheet);
        EXPECT_EQ(reported, c.code) << c.what;
        // The pointer is handed through untouched, so a caller can tell by it which request is
        // being answered.
        EXPECT_EQ(reportedContext, &context);
        EXPECT_TRUE(isGone(sheet)) << c.what;
    }

    // One button: Escape acts as it; a frame 100 wide keeps the box's size.
    EXPECT_EQ(MGMessageBox::beginSheetMessage("Done.", "OK", QPixmap(), QSize(100, 300), &parent), 0);
    QPointer<MGMessageBox> sheet = parent.findChild<MGMessageBox*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(600, 200));
    EXPECT_EQ(iconColour(sheet), colorOf("MessageBox_Warning"));
    EXPECT_TRUE(sheet->windowTitle().isEmpty());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(isGone(sheet));

    // A frame of 500 x 180 is large enough to be taken as it is, unlike the 100 wide one, which
    // left the sheet at 600 x 200.
    EXPECT_EQ(MGMessageBox::beginSheetMessage("Done.", "OK", QPixmap(), QSize(500, 180), &parent), 0);
    sheet = parent.findChild<MGMessageBox*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(500, 180));
    sheet->clickDefaultButton();
    EXPECT_TRUE(isGone(sheet));
}
