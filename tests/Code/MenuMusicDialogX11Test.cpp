// The music dialog on a real X server: the volume pop-up opens under its
// button as a pop-up, follows the drag and closes on release or Escape;
// "Other" runs the real open panel as a sheet on the dialog and the refusal
// of a file that is not music.

#include "BrennowCode/BGMSettingViewCtrl.h"
#include "BrennowCode/BGMWndCtrl.h"
#include "BrennowCode/VolumeAdjustWnd.h"
#include "BrennowCode/VolumeSetView.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"

#include "../fixtures/MediaFixtures.h"
#include "../support/TestEnvironment.h"

#include "Host/UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Settings in an ini file inside a scratch directory, so the folder the dialog remembers is
// written there. The caller owns the object and hands the dialog a raw pointer, so it has to be
// declared before the dialog, as both tests do, to be destroyed after it.
std::unique_ptr<Host::UserDefaults> musicX11Defaults()
{
    return std::make_unique<Host::UserDefaults>(
        QDir(TestEnvironment::makeScratchDir(QStringLiteral("bgm-x11"))).filePath("settings.ini"));
}

// Acts on the next modal window of type T once it shows (the panel or the
// box runs its own exec() meanwhile).
template <class T> void whenModal(std::function<void(T*)> act)
{
    // Arm this before the call that opens the window: that call blocks in its own event loop, and
    // the timer fires from inside that loop.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // The cast gives null for no modal window and for one of another type alike, so a window
        // of the wrong kind is left alone and looked for again 50 ms later.
        T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        // Stopped before act runs, since act may process events and would otherwise be entered
        // again for the same window. The timer is deleted later because this lambda, which holds
        // act, belongs to its connection and is still running.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start(50);
}

// The path put into the panel's name field and Return pressed, as a user
// picks a file (set whole: typed, the completer's pop-up would take Return).
void typeIntoPanel(QFileDialog* panel, const QString& path)
{
    // The object name of the line edit in Qt's own file dialog; a native panel has no such child.
    // A failed assertion here leaves this helper, not the test that called it.
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

} // namespace

// The pop-up is opened by mouse first and from the keyboard afterwards. The pointers to it and to
// its control are fetched once and used again, so the test relies on the controller keeping one
// pop-up across openings.
TEST(MenuMusicDialogX11, VolumePopUpUnderItsButton)
{
    auto defaults = musicX11Defaults();
    MediaFixtures::ToneSpec spec;
    spec.durationSeconds = 20;
    spec.extension = QStringLiteral("mp3");
    const QString song = MediaFixtures::tone(spec);
    BGMWndCtrl dialog;
    dialog.setUserDefaults(defaults.get());
    dialog.setDicMusic(Host::Dictionary::make());
    dialog.prepareWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.dialog()));
    BGMSettingViewCtrl& c = *dialog.viewController();
    // The path goes straight into the well, so no open panel is needed here.
    c.musicWell()->setMusicPath(song);

    QTest::mouseClick(c.volumeButton(), Qt::LeftButton);
    VolumeAdjustWnd* popUp = c.volumePopUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popUp));
    EXPECT_TRUE(popUp->windowFlags() & Qt::Popup);
    // Built in global coordinates, because the pop-up is a window of its own and its frame
    // geometry is relative to the screen, not to the dialog.
    const QRect button(c.volumeButton()->mapToGlobal(QPoint(0, 0)), c.volumeButton()->size());
    const QRect frame = popUp->frameGeometry();
    EXPECT_NEAR(frame.center().x(), button.center().x(), 2);
    EXPECT_TRUE(frame.top() >= button.bottom() || frame.bottom() <= button.top()) << "beside, not over, the button";
    EXPECT_EQ(QApplication::activePopupWidget(), popUp);

    VolumeSetView* control = c.volumeControl();
    const int x = control->width() / 2;
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(x, int(control->trackRect().bottom())));
    // Read between press and release: the dictionary has to follow the drag, not wait for the
    // pop-up to close. The bottom of the track is volume 0.
    EXPECT_EQ(dialog.dicMusic().integer(BGMSettingViewCtrl::kMusicVolume), 0);
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(x, int(control->trackRect().bottom())));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !popUp->isVisible(); }, 2000));
    EXPECT_EQ(c.volumeSliceName(), "id2-Volumn3_");

    // From the keyboard: the control takes the focus, Up raises, Escape closes.
    c.clickVolumeButton();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popUp));
    // Focus comes from the X server some time after the window shows, so it is waited for before
    // keys are sent.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return control->hasFocus(); }, 2000));
    // End jumps to the top of the range, from 0 to 200.
    QTest::keyClick(control, Qt::Key_End);
    EXPECT_EQ(dialog.dicMusic().integer(BGMSettingViewCtrl::kMusicVolume), 200);
    c.clickVolumeButton();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popUp));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !popUp->isVisible(); }, 2000));
    dialog.viewController()->clickBtnCancel();
}

// Both choices are made in one dialog and their order matters: the second panel has to start in
// the folder that the first choice stored.
TEST(MenuMusicDialogX11, OtherRunsTheOpenPanelAndRefusesWhatIsNotMusic)
{
    auto defaults = musicX11Defaults();
    MediaFixtures::ToneSpec spec;
    spec.durationSeconds = 12;
    spec.extension = QStringLiteral("m4a");
    const QString song = MediaFixtures::tone(spec);
    // The name ends in mp3 though the contents are text, so the refusal has to come from reading
    // the file, not from its extension.
    const QString notMusic = QDir(TestEnvironment::makeScratchDir(QStringLiteral("bgm-x11-bad"))).filePath("x.mp3");
    {
        // The inner scope closes the file, which flushes the text to disk before the dialog reads
        // it.
        QFile bad(notMusic);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not music at all");
    }
    BGMWndCtrl dialog;
    dialog.setUserDefaults(defaults.get());
    dialog.setDicMusic(Host::Dictionary::make());
    dialog.prepareWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.dialog()));
    BGMSettingViewCtrl& c = *dialog.viewController();

    QString startedIn;
    whenModal<QFileDialog>([&](QFileDialog* panel) {
        startedIn = panel->directory().absolutePath();
        EXPECT_EQ(panel->parentWidget()->window(), dialog.dialog()) << "a sheet on the dialog";
        typeIntoPanel(panel, song);
    });
    c.clickBtnAddMusic();
    // Nothing has been stored under the folder key yet, so the panel starts in the home directory.
    EXPECT_EQ(startedIn, QDir::homePath());
    EXPECT_EQ(dialog.dicMusic().string(BGMSettingViewCtrl::kMusicPath), song);
    EXPECT_EQ(c.musicPopUp()->currentData().toString(), song);
    EXPECT_EQ(defaults->stringForKey(BGMSettingViewCtrl::kFolderKey), QFileInfo(song).absolutePath());

    QString refusal;
    whenModal<QFileDialog>([&](QFileDialog* panel) {
        startedIn = panel->directory().absolutePath();
        typeIntoPanel(panel, notMusic);
        // This can be armed after Return because the box opens once the panel's handler has
        // finished. While the panel is still the modal window, the cast to MGMessageBox fails and
        // the timer keeps waiting.
        whenModal<MGMessageBox>([&](MGMessageBox* box) {
            refusal = box->messageTextField()->text();
            box->clickDefaultButton();
        });
    });
    c.clickBtnAddMusic();
    EXPECT_EQ(startedIn, QFileInfo(song).absolutePath()) << "the folder kept from the last choice";
    EXPECT_EQ(refusal, "Invalid music");
    // A refused file does not bring back the song chosen before: the list returns to its first row
    // and the stored path is emptied. OK still closes the dialog with result 1.
    EXPECT_EQ(c.musicPopUp()->currentIndex(), 0);
    EXPECT_TRUE(dialog.dicMusic().string(BGMSettingViewCtrl::kMusicPath).isEmpty());
    c.clickBtnOk();
    EXPECT_EQ(dialog.result(), 1);
}
