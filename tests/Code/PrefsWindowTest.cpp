/*
 * Drives the preferences and About windows through their real controls and checks what they show,
 * store and open. Each preferences test hands the window a Host::UserDefaults over its own
 * settings file, then reads the keys back from that object or from a second one on the same file.
 * The tests separate the decoder switch, stored at the click, from the settings that wait for the
 * window to close. The About test installs OpenedUrls first, so that a link click would be
 * recorded instead of reaching the desktop.
 */
#include "BrennowCode/AboutWindowCtrl.h"
#include "BrennowCode/PreferenceWndController.h"

#include "Foundation/HXUrlLabel.h"
#include "Foundation/MGCheckButton.h"

#include "Host/NotificationCenter.h"
#include "Host/UserDefaults.h"

#include "../support/TestEnvironment.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace TestEnvironment;

namespace {

// Each test passes a different name, which keeps the keys stored by one out of another's file.
QString settingsFile(const char* name)
{
    return makeScratchDir(name) + "/settings.ini";
}

// Looks the entry up by its data, not its title or position. For an unknown tag findData gives -1,
// which clears the selection.
void selectTag(QComboBox* popUp, int tag)
{
    popUp->setCurrentIndex(popUp->findData(tag));
}

// Records the addresses the desktop would open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // The handler is called by slot name, so open must stay a slot of a Q_OBJECT class, and the
    // moc file has to be included at the end because the class is declared in a source file. Only
    // these three schemes are caught.
    OpenedUrls()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // QDesktopServices would otherwise keep pointing at a destroyed object for the tests that
    // follow.
    ~OpenedUrls() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST(Preferences, FreshAccountShowsWeeklyAndEveryBoxOff)
{
    // Nothing is stored yet, so the values below are the window's own defaults.
    Host::UserDefaults defaults(settingsFile("prefs-fresh"));
    PreferenceWndController window(nullptr, &defaults);
    EXPECT_EQ(window.schedulePopUp()->currentData().toInt(), PreferenceWndController::EveryWeek);
    EXPECT_EQ(window.schedulePopUp()->currentText(), "Every Week");
    QStringList titles;
    for (int i = 0; i < window.schedulePopUp()->count(); ++i)
        titles << window.schedulePopUp()->itemText(i);
    EXPECT_EQ(titles, (QStringList{"Every Day", "Every Week", "Every Month", "Never"}));
    for (MGCheckButton* box : {window.shutdownButton(), window.revealButton(), window.autoPlayButton(),
                               window.sequencePlayButton(), window.decoderButton()})
        EXPECT_EQ(box->state(), 0) << box->objectName().toStdString();
    EXPECT_TRUE(window.decodeTip()->isHidden());
    EXPECT_EQ(window.currentCatalog(), 0);
    // The shipped build names neither an update feed nor an analytics host.
    EXPECT_FALSE(window.isUpdateTabShown());
    EXPECT_FALSE(window.isConsentShown());
}

TEST(Preferences, ClosingWritesEveryKeyAndTheScheduleChangeIsSignalled)
{
    const QString file = settingsFile("prefs-persist");
    Host::UserDefaults defaults(file);
    QStringList changed;
    // The schedule's key is looked for in this list, while the counter below tells how often the
    // notification was posted.
    QObject::connect(&defaults, &Host::UserDefaults::changed, [&](const QString& key) { changed << key; });
    int posted = 0;
    Host::NotificationObserver token = Host::NotificationCenter::defaultCenter().addObserverForName(
        QStringLiteral("PreferDictionary"), nullptr, [&](const Host::Notification&) { ++posted; });

    PreferenceWndController window(nullptr, &defaults);
    window.show();
    QTest::mouseClick(window.shutdownButton(), Qt::LeftButton);
    QTest::mouseClick(window.autoPlayButton(), Qt::LeftButton);
    window.showCatalog(1);
    selectTag(window.schedulePopUp(), PreferenceWndController::Never);
    EXPECT_FALSE(defaults.contains("GeneralCheckForUpdata")); // not before closing
    window.close();

    // The fallback of -1 is no schedule tag, so a key that was never written cannot pass for a
    // stored value.
    EXPECT_EQ(defaults.integerForKey("GeneralCheckForUpdata", -1), PreferenceWndController::Never);
    EXPECT_TRUE(changed.contains("GeneralCheckForUpdata"));
    // One notification covers the whole close, however many keys it wrote.
    EXPECT_EQ(posted, 1);
    token.remove();

    // On disk, every key, in the types the readers expect.
    Host::UserDefaults reread(file);
    // The second object is opened on the file while the first is still alive, so it shows only
    // what has really reached the disk.
    EXPECT_TRUE(reread.boolForKey("AutoShutdown"));
    EXPECT_TRUE(reread.boolForKey("AutoPlayFirst"));
    for (const char* key : {"RevealFinder", "PlaySequence", "PlayMute", "useOldavdec"}) {
        EXPECT_TRUE(reread.contains(key)) << key;
        // The fallback is true, so only a stored false passes. A missing key would read as true.
        EXPECT_FALSE(reread.boolForKey(key, true)) << key;
    }
    EXPECT_EQ(reread.integerForKey("Duration", -1), 0);
    EXPECT_EQ(reread.integerForKey("CheckInterval", -1), 0);
    // The plain number pins the stored form: renumbering the enum would still satisfy the check
    // against Never above, but fail here.
    EXPECT_EQ(reread.integerForKey("GeneralCheckForUpdata", -1), 3);

    // Reopened, the window shows the controls as left; a new one reads them back.
    window.show();
    EXPECT_EQ(window.shutdownButton()->state(), 1);
    window.close();
    // This window starts from the reread file, so its controls can match only through the stored
    // keys.
    PreferenceWndController fresh(nullptr, &reread);
    EXPECT_EQ(fresh.shutdownButton()->state(), 1);
    EXPECT_EQ(fresh.autoPlayButton()->state(), 1);
    EXPECT_EQ(fresh.schedulePopUp()->currentText(), "Never");
}

TEST(Preferences, DecoderSwitchIsStoredAtOnceAndShowsTheRelaunchTip)
{
    Host::UserDefaults defaults(settingsFile("prefs-decoder"));
    PreferenceWndController window(nullptr, &defaults);
    window.show();
    // isVisible is true only when every parent is visible too, so the window must be shown and the
    // decoder's tab selected before the tip can be checked.
    window.showCatalog(1);
    QTest::mouseClick(window.decoderButton(), Qt::LeftButton);
    EXPECT_TRUE(defaults.boolForKey("useOldavdec"));
    EXPECT_TRUE(window.decodeTip()->isVisible());
    EXPECT_FALSE(defaults.contains("AutoShutdown")); // the rest waits for closing
    QTest::mouseClick(window.decoderButton(), Qt::LeftButton);
    // Switching back stores false and does not remove the key; with a fallback of true a missing
    // key would fail.
    EXPECT_FALSE(defaults.boolForKey("useOldavdec", true));
    EXPECT_FALSE(window.decodeTip()->isVisible());
}

TEST(Preferences, TabsSwitchWithTheTopEdgeFixed)
{
    Host::UserDefaults defaults(settingsFile("prefs-tabs"));
    PreferenceWndController window(nullptr, &defaults);
    window.move(100, 120);
    window.show();
    // The top is read after showing and not taken as 120, because move places the window frame
    // while geometry leaves the frame out.
    const int top = window.geometry().top();
    window.showCatalog(1);
    EXPECT_EQ(window.currentCatalog(), 1);
    EXPECT_EQ(window.geometry().top(), top);
    window.showCatalog(7); // unknown tag: nothing changes
    EXPECT_EQ(window.currentCatalog(), 1);
    window.showCatalog(0);
    EXPECT_EQ(window.currentCatalog(), 0);
    EXPECT_EQ(window.geometry().top(), top);
}

TEST(Preferences, ScheduleOutsideTheTableIsLeftAsStored)
{
    Host::UserDefaults defaults(settingsFile("prefs-odd"));
    // The schedule tags are few and 7 is not among them, so the pop-up has no entry to select.
    // Closing must then leave the stored number alone and not write a tag for the empty selection.
    defaults.setInteger(7, "GeneralCheckForUpdata");
    PreferenceWndController window(nullptr, &defaults);
    EXPECT_EQ(window.schedulePopUp()->currentIndex(), -1);
    window.show();
    window.close();
    EXPECT_EQ(defaults.integerForKey("GeneralCheckForUpdata"), 7);
}

TEST(About, ShowsNameVersionLinksAndHidesTheBrand)
{
    // Declared before the window, so the handlers are in place for the clicks and outlast it.
    OpenedUrls opened;
    AboutWindowCtrl about;
    about.show();
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.displayName()->text(), "Brennow");
    EXPECT_EQ(about.displayVersion()->text(), "Version: 0.1.0");
    EXPECT_TRUE(about.displayBrand()->isHidden());
    EXPECT_FALSE(about.companyInfo()->text().isEmpty());
    // Only the start is compared, which leaves the rest of the line free to change. The sign is
    // not ASCII, hence fromUtf8.
    EXPECT_TRUE(about.copyright()->text().startsWith(QString::fromUtf8("Copyright ©")));
    for (HXUrlLabel* link : {about.homePage(), about.productPage()}) {
        SCOPED_TRACE(link->objectName().toStdString());
        EXPECT_EQ(link->normalForegroundColor(), QColor(216, 0, 27));
        // Drawn in the link colour, underlined (a run of link-coloured pixels
        // wider than any letter).
        const QImage picture = link->grab().toImage();
        int longest = 0;
        for (int y = 0; y < picture.height(); ++y) {
            int run = 0;
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The link colour 216, 0, 27 passes all three limits. A pixel blended halfway with
                // white, about 235, 128, 141, fails on green and sets the run back to 0, so only
                // solid stretches count.
                run = (c.red() > 150 && c.green() < 60 && c.blue() < 70) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        // Letter strokes give short runs, while an underline runs on below the text, so a run
        // above 30 pixels stands for the underline.
        EXPECT_GT(longest, 30);
        // No address in the shipped build: a click opens nothing.
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }
    EXPECT_TRUE(opened.urls.isEmpty());
}

#include "PrefsWindowTest.moc"
