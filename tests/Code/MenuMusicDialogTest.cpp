// The menu music dialog, offscreen: the edge cases of choosing, trimming,
// Default, Cancel and the page conversions in one table; the volume level
// and its icon; and playback through the null sound output: the preview
// plays only the trim with its fade ramps, 200 % doubles 100 %'s peak.

#include "BrennowCode/AdvanceImageView.h"
#include "BrennowCode/BGMSettingViewCtrl.h"
#include "BrennowCode/BGMWndCtrl.h"
#include "BrennowCode/MenuPageMusic.h"
#include "BrennowCode/VolumeSetView.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/TextFieldCell.h"

#include "../fixtures/MediaFixtures.h"
#include "../support/TestEnvironment.h"

#include "Host/UserDefaults.h"
#include "Trennic/MenuPageKeys.h"
#include "Vornack/PlayerTesting.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMimeData>
#include <QMutex>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <functional>
#include <vector>

using namespace Trennic;
using TestEnvironment::processEventsUntil;
using Ctrl = BGMSettingViewCtrl;

namespace {

// Answers the dialog's open panel and its refusal notice without showing a window, and records
// what the dialog asked for. nextFile is the answer to each request until a case changes it; left
// empty, it acts as a cancelled panel.
struct MusicPanels : BGMSettingViewCtrl::Panels
{
    QString chooseFile(QWidget*, const QString& startFolder, const QStringList& extensions) override
    {
        // The start folders pile up in call order, so last() is the folder of the latest request.
        folders << startFolder;
        lastExtensions = extensions;
        return nextFile;
    }
    void invalidMusic(QWidget*) override { ++refusals; }

    QString nextFile;
    QStringList folders;
    QStringList lastExtensions;
    int refusals = 0;
};

// Makes a tone file and returns its path. The length matters to the callers: 40 s and 20 s lie
// above the 15 s trim that a new file gets, 8 s below it.
QString musicTone(double seconds, const QString& extension = QStringLiteral("mp3"), double hz = 440)
{
    MediaFixtures::ToneSpec spec;
    spec.durationSeconds = seconds;
    spec.frequencyHz = hz;
    spec.extension = extension;
    return MediaFixtures::tone(spec);
}

// Gives the tests a null sound output, their own settings file and scripted panels. The dialog
// gets plain pointers to the panels and the settings, so it must end before the fixture does; the
// tests hold it in a local variable for that.
class MenuMusicDialog : public ::testing::Test
{
public:
    void SetUp() override
    {
        Vornack::Testing::useNullSound(true);
        // A settings file in a scratch folder keeps the stored music folder and the mute switch
        // apart from the user's own settings.
        defaults = std::make_unique<Host::UserDefaults>(
            QDir(TestEnvironment::makeScratchDir(QStringLiteral("bgm-settings"))).filePath("settings.ini"));
    }

    // Panels, settings and dictionary go in before prepareWindow, which builds the window and
    // fills it from them. The dialog edits the dictionary it is given in place: a caller that
    // keeps its own handle sees the edits there, and needs deepCopy for the values from before.
    std::unique_ptr<BGMWndCtrl> open(const Host::Dictionary& dictionary)
    {
        auto dialog = std::make_unique<BGMWndCtrl>();
        dialog->setPanels(&panels);
        dialog->setUserDefaults(defaults.get());
        dialog->setDicMusic(dictionary);
        dialog->prepareWindow();
        return dialog;
    }

    // Joins the six time fields, 0 to 2 for the start and 3 to 5 for the end, each as hours,
    // minutes, seconds. A trim from 3 to 15 s reads "00:00:03-00:00:15".
    static QString times(Ctrl& c)
    {
        QStringList parts;
        for (int i = 0; i < 6; ++i)
            parts << c.timeField(i)->text();
        return QStringLiteral("%1:%2:%3-%4:%5:%6").arg(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    }
    // Counts the pop-up items that carry 1 in the role after Qt::UserRole, the mark of a file the
    // user added. The path itself is in Qt::UserRole, which itemData reads by default.
    static int userItems(Ctrl& c)
    {
        int n = 0;
        for (int i = 0; i < c.musicPopUp()->count(); ++i)
            n += c.musicPopUp()->itemData(i, Qt::UserRole + 1).toInt() == 1;
        return n;
    }
    // Sends the text as single key presses, so the field's handling of each key runs as it does
    // for a user. The field is emptied first, or the digits would join the old ones.
    static void type(CellTextField* field, const QString& text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<Host::UserDefaults> defaults;
    // The dialog holds this object's address, so a reset must assign to it in place and not
    // replace it.
    MusicPanels panels;
};

} // namespace

// Runs a table of cases in one test, so the tone files are made only once. Each case opens its own
// dialog and reads the results from the dictionary, the controls or a page.
TEST_F(MenuMusicDialog, EdgeCases)
{
    const QString longSong = musicTone(40);
    const QString shortSong = musicTone(8, QStringLiteral("m4a"), 660);
    const QString otherSong = musicTone(20, QStringLiteral("mp3"), 330);
    const QString garbage = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
    // An empty path means that no file was made; the cases would then fail for reasons that have
    // nothing to do with the dialog.
    ASSERT_FALSE(longSong.isEmpty() || shortSong.isEmpty() || otherSong.isEmpty() || garbage.isEmpty());

    struct Case
    {
        const char* what;
        std::function<void(MenuMusicDialog&)> run;
    };
    // The lambdas capture the paths by reference, which holds because they run before this
    // function returns.
    const std::vector<Case> cases = {
        {"a new file: 0-15 s when longer, volume 100, no fades",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             Ctrl& c = *d->viewController();
             c.musicWell()->setMusicPath(longSong);
             const Host::Dictionary m = d->dicMusic();
             EXPECT_EQ(m.string(Ctrl::kMusicPath), longSong);
             EXPECT_FLOAT_EQ(m.floatValue(Ctrl::kTrimBegin), 0);
             // The end is the smaller of 15 s and the file's length: 15 for this 40 s file, 8 for
             // the short one in the next case.
             EXPECT_FLOAT_EQ(m.floatValue(Ctrl::kTrimEnd), 15);
             EXPECT_EQ(m.integer(Ctrl::kMusicVolume), 100);
             EXPECT_EQ(m.integer(Ctrl::kFadeIn), 0);
             EXPECT_EQ(m.integer(Ctrl::kFadeOut), 0);
             EXPECT_EQ(times(c), "00:00:00-00:00:15");
             EXPECT_TRUE(c.isEditEnabled());
             // The slider counts from 0 to 1000, so volume 100 stands at 500, half way.
             EXPECT_NEAR(c.volumeSlider()->value() / 1000.0, 0.5, 1e-9);
         }},
        {"a new file shorter than 15 s: 0 to its length",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             Ctrl& c = *d->viewController();
             c.musicWell()->setMusicPath(shortSong);
             // An encoded file can be a little longer or shorter than the 8 s asked for, hence the
             // wide tolerance.
             EXPECT_NEAR(d->dicMusic().doubleValue(Ctrl::kTrimEnd), 8, 0.1);
             EXPECT_EQ(times(c), "00:00:00-00:00:08");
         }},
        {"Default keeps the file, the trim 0 to 15 s or to a shorter file's end",
         [&](MenuMusicDialog& t) {
             for (const auto& [song, end] : {std::pair{longSong, 15.0}, std::pair{shortSong, 8.0}}) {
                 Host::Dictionary m = Host::Dictionary::make();
                 m.setValue(Ctrl::kMusicPath, song);
                 // The trim, the fade-in and the volume start away from their defaults, so the
                 // checks below can pass only if Default really resets them.
                 m.setValue(Ctrl::kTrimBegin, 2.0f);
                 m.setValue(Ctrl::kTrimEnd, 5.0f);
                 m.setValue(Ctrl::kFadeIn, 2);
                 m.setValue(Ctrl::kMusicVolume, 40);
                 auto d = t.open(m);
                 Ctrl& c = *d->viewController();
                 c.clickBtnDefault();
                 EXPECT_EQ(m.string(Ctrl::kMusicPath), song);
                 EXPECT_NEAR(m.doubleValue(Ctrl::kTrimEnd), end, 0.1);
                 EXPECT_FLOAT_EQ(m.floatValue(Ctrl::kTrimBegin), 0);
                 EXPECT_EQ(m.integer(Ctrl::kFadeIn), 0);
                 EXPECT_EQ(m.integer(Ctrl::kMusicVolume), 100);
                 // The rate is the end's share of the file. An end left at 15 s in the 8 s file
                 // would give 15 / 8 = 1.875, beyond the bar.
                 EXPECT_LE(c.trimBar()->trimEndRate(), 1.0);
                 EXPECT_EQ(c.fadeInCheck()->state(), 0);
             }
         }},
        {"the slider's middle is 100 (a page's 1.0), its end 200 (2.0)",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             Ctrl& c = *d->viewController();
             c.musicWell()->setMusicPath(longSong);
             // The level times 200 is the stored percentage, and that over 100 is the page's
             // factor: 0.5 gives 100 and 1.0, 1.0 gives 200 and 2.0.
             for (const auto& [level, percent, factor] : {std::tuple{0.5, 100, 1.0f}, std::tuple{1.0, 200, 2.0f}}) {
                 c.slideAudioVolumn(level);
                 EXPECT_EQ(d->dicMusic().integer(Ctrl::kMusicVolume), percent);
                 MenuPageRef page = MenuPage::make();
                 MenuPageMusic::saveCurPageMusic(page, d->dicMusic());
                 EXPECT_FLOAT_EQ(page->bgMusicOption().floatValue(menu_musicVolume), factor);
             }
         }},
        {"a page's trim 3 + 12 opens as 3 to 15; OK without changes writes it back",
         [&](MenuMusicDialog& t) {
             MenuPageRef page = MenuPage::make();
             Host::Dictionary option = Host::Dictionary::make();
             option.setValue(menu_musicFile, longSong);
             option.setValue(menu_musicTrimBegin, 3.0f);
             // A page stores the trim as start and length, the dialog as start and end. So 3 and
             // 12 become 3 and 15 on opening, and saving takes the start off again: 15 - 3 = 12.
             option.setValue(menu_musicTrimLength, 12.0f);
             option.setValue(menu_musicFadeInLength, 2);
             option.setValue(menu_musicFadeOutLength, 0);
             option.setValue(menu_musicVolume, 0.75f);
             page->setBgMusicOption(option);
             const Host::Dictionary before = option.deepCopy();
             const Host::Dictionary m = MenuPageMusic::getCurPageMusicDic(page);
             EXPECT_FLOAT_EQ(m.floatValue(Ctrl::kTrimBegin), 3);
             EXPECT_FLOAT_EQ(m.floatValue(Ctrl::kTrimEnd), 15);
             // A fade of 0 on the page is left out of the dialog's dictionary. Saving turns the
             // missing key back into 0, as checked further down.
             EXPECT_FALSE(m.contains(Ctrl::kFadeOut));
             auto d = t.open(m);
             Ctrl& c = *d->viewController();
             EXPECT_EQ(times(c), "00:00:03-00:00:15");
             EXPECT_EQ(c.fadeInCheck()->state(), 1);
             // The 2 s fade selects the second entry, index 1; index 0 stands for 1 s.
             EXPECT_EQ(c.fadeInPopUp()->currentIndex(), 1);
             c.clickBtnOk();
             // OK ends the dialog with 1; Cancel and the close control end it with 0.
             EXPECT_EQ(d->result(), 1);
             MenuPageMusic::saveCurPageMusic(page, d->dicMusic());
             EXPECT_FLOAT_EQ(page->bgMusicOption().floatValue(menu_musicTrimBegin), 3);
             EXPECT_FLOAT_EQ(page->bgMusicOption().floatValue(menu_musicTrimLength), 12);
             EXPECT_FLOAT_EQ(page->bgMusicOption().floatValue(menu_musicVolume), 0.75f);
             EXPECT_EQ(page->bgMusicOption().integer(menu_musicFadeInLength), 2);
             EXPECT_EQ(page->bgMusicOption().integer(menu_musicFadeOutLength), 0);
             EXPECT_EQ(page->bgMusicOption().string(menu_musicFile), before.string(menu_musicFile));
         }},
        {"a digit then a letter leaves the digit; two digits over 59 restore the fields",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             Ctrl& c = *d->viewController();
             c.musicWell()->setMusicPath(longSong);
             // The letter is dropped and one digit remains. A single digit is not applied while
             // typing, so the trim still starts at 0.
             type(c.timeField(2), QStringLiteral("5x"));
             EXPECT_EQ(c.timeField(2)->text(), "5");
             EXPECT_FLOAT_EQ(d->dicMusic().floatValue(Ctrl::kTrimBegin), 0);
             // The second digit applies the field at once, without Return or a change of focus.
             type(c.timeField(2), QStringLiteral("07"));
             EXPECT_NEAR(d->dicMusic().doubleValue(Ctrl::kTrimBegin), 7, 0.01);
             // 75 is no valid number of seconds, so the fields go back to the trim in force and
             // the end shows 15 again.
             type(c.timeField(5), QStringLiteral("75"));
             EXPECT_EQ(times(c), "00:00:07-00:00:15");
             type(c.timeField(5), QStringLiteral("3"));
             // A single digit is applied only when editing finishes, so the signal is sent by
             // hand. An end of 3 s would lie before the start at 7 s and is moved to 7 + 1 = 8.
             emit c.timeField(5)->editingFinished();
             EXPECT_EQ(c.timeField(5)->text(), "08"); // kept a second past the start
             EXPECT_NEAR(d->dicMusic().doubleValue(Ctrl::kTrimEnd), 8, 0.01);
         }},
        {"the user's file twice keeps one item before Other; another replaces it",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             Ctrl& c = *d->viewController();
             QComboBox* popUp = c.musicPopUp();
             t.panels.nextFile = otherSong;
             c.clickBtnAddMusic();
             c.clickBtnAddMusic();
             EXPECT_EQ(userItems(c), 1);
             // "Other" is the last item, so count() - 2 is the place just before it, where the
             // user's file belongs.
             EXPECT_EQ(popUp->currentIndex(), popUp->count() - 2);
             EXPECT_EQ(popUp->itemData(popUp->count() - 2).toString(), otherSong);
             t.panels.nextFile = shortSong;
             c.clickBtnAddMusic();
             EXPECT_EQ(userItems(c), 1);
             EXPECT_EQ(popUp->itemData(popUp->count() - 2).toString(), shortSong);
             EXPECT_EQ(popUp->itemText(popUp->count() - 1), "Other");
             EXPECT_EQ(t.panels.lastExtensions, (QStringList{"mp3", "m4a"}));
             EXPECT_EQ(t.defaults->stringForKey(Ctrl::kFolderKey), QFileInfo(shortSong).absolutePath());
             // The panel opens before the new choice is stored, so its third request still starts
             // in the folder of the file chosen before.
             EXPECT_EQ(t.panels.folders.last(), QFileInfo(otherSong).absolutePath());
         }},
        {"a cancelled open panel leaves the page without music once confirmed",
         [&](MenuMusicDialog& t) {
             MenuPageRef page = MenuPage::make();
             Host::Dictionary option = Host::Dictionary::make();
             option.setValue(menu_musicFile, longSong);
             option.setValue(menu_musicTrimLength, 15.0f);
             page->setBgMusicOption(option);
             auto d = t.open(MenuPageMusic::getCurPageMusicDic(page));
             // An empty answer is a cancelled panel. It does not keep the song in use but selects
             // None, and OK followed by the save then empties the page's music option.
             t.panels.nextFile.clear();
             d->viewController()->clickBtnAddMusic();
             EXPECT_EQ(d->viewController()->musicPopUp()->currentIndex(), 0);
             d->viewController()->clickBtnOk();
             MenuPageMusic::saveCurPageMusic(page, d->dicMusic());
             EXPECT_TRUE(page->bgMusicOption().isEmpty());
         }},
        {"a file that is not music is refused, None applied, its folder kept",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             t.panels.nextFile = garbage;
             d->viewController()->clickBtnAddMusic();
             EXPECT_EQ(t.panels.refusals, 1);
             EXPECT_EQ(d->viewController()->musicPopUp()->currentIndex(), 0);
             EXPECT_TRUE(d->dicMusic().string(Ctrl::kMusicPath).isEmpty());
             // The folder is stored even though the file was refused, so the next panel opens
             // where the user was looking.
             EXPECT_EQ(t.defaults->stringForKey(Ctrl::kFolderKey), QFileInfo(garbage).absolutePath());
         }},
        {"a kept folder that is gone starts the panel at home",
         [&](MenuMusicDialog& t) {
             t.defaults->setString(QStringLiteral("/nonexistent/brennow-music"), Ctrl::kFolderKey);
             auto d = t.open(Host::Dictionary::make());
             // nextFile is empty here, so the panel counts as cancelled; only the folder it was
             // asked to start in matters.
             d->viewController()->clickBtnAddMusic();
             EXPECT_EQ(t.panels.folders.last(), QDir::homePath());
         }},
        {"a file without length (a page's, or dropped) is no music: nothing divides by it",
         [&](MenuMusicDialog& t) {
             // The same unusable file comes in three ways: from a stored dictionary, through
             // flushMusicInfo with a length of zero, and as a drop. None of them may leave it as
             // the music.
             Host::Dictionary m = Host::Dictionary::make();
             m.setValue(Ctrl::kMusicPath, garbage);
             auto d = t.open(m);
             Ctrl& c = *d->viewController();
             EXPECT_EQ(c.audioLong(), 0);
             EXPECT_FALSE(c.isEditEnabled());
             EXPECT_TRUE(m.string(Ctrl::kMusicPath).isEmpty());
             // An end of -1 marks a trim without music. It lies below the start at 0, so it can't
             // be taken for a real range.
             EXPECT_FLOAT_EQ(m.floatValue(Ctrl::kTrimEnd), -1);
             c.flushMusicInfo(garbage, QStringLiteral("00:00:00"));
             EXPECT_TRUE(m.string(Ctrl::kMusicPath).isEmpty());
             EXPECT_FALSE(c.musicWell()->dropFile(garbage));
             // The rate is a time over the file's length. With a length of 0 a plain division
             // would give infinity or NaN, which isfinite rejects.
             EXPECT_TRUE(std::isfinite(c.trimBar()->trimEndRate()));
         }},
        {"no music: editing off, the trim stored 0 to -1; a page gets emptied",
         [&](MenuMusicDialog& t) {
             // A default-constructed Dictionary goes in here, not one from make() as elsewhere;
             // the dialog must still have a trim of 0 to -1 to give back.
             auto d = t.open(Host::Dictionary());
             Ctrl& c = *d->viewController();
             EXPECT_FALSE(c.isEditEnabled());
             EXPECT_EQ(c.musicPopUp()->currentIndex(), 0);
             EXPECT_FLOAT_EQ(d->dicMusic().floatValue(Ctrl::kTrimEnd), -1);
             EXPECT_TRUE(MenuPageMusic::getCurPageMusicDic(nullptr).isEmpty());
             MenuPageRef page = MenuPage::make();
             Host::Dictionary option = Host::Dictionary::make();
             option.setValue(menu_musicFile, longSong);
             page->setBgMusicOption(option);
             // Saving a dictionary without a music path empties the page's option, and does not
             // leave the old song in place.
             MenuPageMusic::saveCurPageMusic(page, d->dicMusic());
             EXPECT_TRUE(page->bgMusicOption().isEmpty());
         }},
        {"Apply to all, then Default, then OK applies to no other page",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             Ctrl& c = *d->viewController();
             c.musicWell()->setMusicPath(longSong);
             QTest::mouseClick(c.applyToAllCheck(), Qt::LeftButton);
             EXPECT_TRUE(d->applyToAll());
             // Default also takes back the apply-to-all choice, so the OK that follows concerns
             // this page alone.
             c.clickBtnDefault();
             c.clickBtnOk();
             EXPECT_EQ(d->result(), 1);
             EXPECT_FALSE(d->applyToAll());
         }},
        {"Cancel restores the dictionary as given and clears apply-to-all",
         [&](MenuMusicDialog& t) {
             Host::Dictionary m = Host::Dictionary::make();
             m.setValue(Ctrl::kMusicPath, longSong);
             m.setValue(Ctrl::kTrimBegin, 1.0f);
             m.setValue(Ctrl::kTrimEnd, 9.0f);
             m.setValue(Ctrl::kMusicVolume, 80);
             auto d = t.open(m);
             const Host::Dictionary given = m.deepCopy();
             Ctrl& c = *d->viewController();
             // The edit reaches m itself, as the dialog works on the caller's dictionary. The
             // short song would set the end to 8 and the volume to 100; Cancel has to bring back 9
             // and 80.
             c.musicWell()->setMusicPath(shortSong);
             QTest::mouseClick(c.applyToAllCheck(), Qt::LeftButton);
             c.clickBtnCancel();
             EXPECT_EQ(d->result(), 0);
             EXPECT_FALSE(d->applyToAll());
             EXPECT_EQ(m.string(Ctrl::kMusicPath), longSong);
             EXPECT_FLOAT_EQ(m.floatValue(Ctrl::kTrimEnd), 9);
             EXPECT_EQ(m.integer(Ctrl::kMusicVolume), 80);
             EXPECT_FALSE(d->dialog()->isVisible());
         }},
        {"the close control ends with 0 and keeps the edits; a later run opens a new window",
         [&](MenuMusicDialog& t) {
             Host::Dictionary m = Host::Dictionary::make();
             auto d = t.open(m);
             d->viewController()->musicWell()->setMusicPath(longSong);
             NSWindowEx* first = d->window();
             // Closing the window is not Cancel: the result is 0 too, but the edits stay in the
             // dictionary.
             d->dialog()->close();
             EXPECT_EQ(d->result(), 0);
             EXPECT_EQ(d->window(), nullptr);
             EXPECT_EQ(m.string(Ctrl::kMusicPath), longSong);
             // The second window is filled from the kept dictionary, so the song chosen in the
             // first one is selected again.
             d->prepareWindow();
             EXPECT_NE(d->window(), nullptr);
             EXPECT_NE(d->window(), first);
             EXPECT_EQ(d->viewController()->musicPopUp()->currentData().toString(), longSong);
         }},
        {"dragging the file out of the well, or dropping a song on it",
         [&](MenuMusicDialog& t) {
             auto d = t.open(Host::Dictionary::make());
             Ctrl& c = *d->viewController();
             QMimeData drop;
             // The unusable file comes first in the drop. acceptedFile must pass over it and
             // return the song behind it.
             drop.setUrls({QUrl::fromLocalFile(garbage), QUrl::fromLocalFile(otherSong)});
             EXPECT_EQ(c.musicWell()->acceptedFile(&drop), otherSong);
             ASSERT_TRUE(c.musicWell()->dropFile(otherSong));
             EXPECT_EQ(d->dicMusic().string(Ctrl::kMusicPath), otherSong);
             QTest::mousePress(c.musicWell(), Qt::LeftButton, {}, QPoint(10, 10));
             // The release at x = -40 lies outside the well, which takes the music out and selects
             // None.
             QTest::mouseRelease(c.musicWell(), Qt::LeftButton, {}, QPoint(-40, 10));
             EXPECT_TRUE(d->dicMusic().string(Ctrl::kMusicPath).isEmpty());
             EXPECT_EQ(c.musicPopUp()->currentIndex(), 0);
             EXPECT_FALSE(c.isEditEnabled());
         }},
    };
    // Each case starts with fresh panels and no stored folder, so the order of the table doesn't
    // matter. A failed ASSERT inside a case returns from its lambda only, and the later cases
    // still run; the trace names the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panels = MusicPanels();
        defaults->removeObjectForKey(Ctrl::kFolderKey);
        c.run(*this);
    }
}

TEST_F(MenuMusicDialog, SongsAreOfferedWithNoneAndOther)
{
    auto d = open(Host::Dictionary::make());
    QComboBox* popUp = d->viewController()->musicPopUp();
    const QStringList songs = BGMSettingViewCtrl::shippedSongs();
    // The loop below reads songs[0] to songs[2], so a wrong number has to end the test here.
    ASSERT_EQ(songs.size(), 3) << "the build stages three songs";
    // None, the three songs, one item at index 4 and "Other" at index 5.
    ASSERT_EQ(popUp->count(), 1 + 3 + 1 + 1);
    EXPECT_EQ(popUp->itemText(0), "None");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(popUp->itemData(i + 1).toString(), songs[i]);
        EXPECT_EQ(popUp->itemText(i + 1), QFileInfo(songs[i]).fileName());
    }
    EXPECT_EQ(popUp->itemText(5), "Other");
    // The argument is an index in the pop-up. None takes index 0, so 2 is the second song,
    // songs[1].
    d->viewController()->clickBtnMusic(2);
    EXPECT_EQ(d->dicMusic().string(BGMSettingViewCtrl::kMusicPath), songs[1]);
    EXPECT_NEAR(d->dicMusic().doubleValue(BGMSettingViewCtrl::kTrimEnd), 15, 1e-6);
}

TEST_F(MenuMusicDialog, VolumeLevelsAndIcons)
{
    auto d = open(Host::Dictionary::make());
    Ctrl& c = *d->viewController();
    c.musicWell()->setMusicPath(musicTone(20));
    // The percentage is the level times 200. The level 0.0005 gives 0.1, which is stored as 0 and
    // shows the same icon as silence, while the slider rounds 0.5 up to 1. The digits in the slice
    // names don't follow the loudness: 3 is the silent one.
    const struct
    {
        float level;
        const char* slice;
        qint64 percent;
    } levels[] = {{0.0f, "id2-Volumn3_", 0},  {0.0005f, "id2-Volumn3_", 0}, {0.2f, "id2-Volumn0_", 40},
                  {0.5f, "id2-Volumn1_", 100}, {0.75f, "id2-Volumn2_", 150}, {1.0f, "id2-Volumn2_", 200}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        c.setAudioVolume(l.level);
        EXPECT_EQ(c.volumeSliceName(), l.slice);
        EXPECT_EQ(d->dicMusic().integer(Ctrl::kMusicVolume), l.percent);
        EXPECT_EQ(c.volumeSlider()->value(), qRound(l.level * 1000));
    }
    // The pop-up's control reports while dragged and closes the pop-up on release.
    VolumeSetView* control = c.volumeControl();
    // A fixed size gives the track a real extent before the mouse positions are taken from it.
    control->resize(24, 104);
    // The press alone sets the level, before any move: the top of the track is 1.0, so 200; the
    // bottom is 0.
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(12, int(control->trackRect().top())));
    EXPECT_EQ(d->dicMusic().integer(Ctrl::kMusicVolume), 200);
    QTest::mouseMove(control, QPoint(12, int(control->trackRect().bottom())));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(12, int(control->trackRect().bottom())));
    EXPECT_EQ(d->dicMusic().integer(Ctrl::kMusicVolume), 0);
    EXPECT_EQ(c.volumeSliceName(), "id2-Volumn3_");
}

// ---- playback through the null output -------------------------------------------------------------

namespace {

// One block of sound as the null output reports it: where it starts on the player's time line, how
// long it lasts, both in seconds, and its highest amplitude.
struct HeardBlock
{
    double seconds;
    double length;
    float peak;
};

// Collects the sound blocks for as long as it lives. The recorder captures this, so the destructor
// removes it before the members go. The mutex lets blocks arrive on another thread while the test
// reads them.
class Listener
{
public:
    Listener()
    {
        Vornack::Testing::setSoundRecorder([this](double s, double l, float p) {
            QMutexLocker lock(&m_mutex);
            m_blocks.push_back({s, l, p});
        });
    }
    ~Listener() { Vornack::Testing::setSoundRecorder({}); }
    // Returns a copy made under the lock, which the caller can walk through while more blocks
    // arrive.
    std::vector<HeardBlock> blocks()
    {
        QMutexLocker lock(&m_mutex);
        return m_blocks;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_blocks.clear();
    }

private:
    QMutex m_mutex;
    std::vector<HeardBlock> m_blocks;
};

// Takes only blocks that lie wholly inside the range: for 0 to 0.15 a block from 0.14 to 0.16 is
// left out, so a louder neighbour can't raise the peak. Without a matching block the result is 0,
// the same as silence.
float peakBetween(const std::vector<HeardBlock>& blocks, double from, double to)
{
    float peak = 0;
    for (const HeardBlock& b : blocks)
        if (b.seconds >= from && b.seconds + b.length <= to)
            peak = std::max(peak, b.peak);
    return peak;
}

} // namespace

// The shipped songs are MP3: its stream time base is not its sample rate (a
// trim from 5 s once played nothing).
TEST_F(MenuMusicDialog, PreviewPlaysTheTrimWithItsFades)
{
    const QString song = musicTone(20, QStringLiteral("mp3"));
    Host::Dictionary m = Host::Dictionary::make();
    auto d = open(m);
    Ctrl& c = *d->viewController();
    c.musicWell()->setMusicPath(song);
    // The start is set before the end, and both fields apply at their second digit. The trim is
    // then 5 to 9 s, 4 s long.
    type(c.timeField(2), QStringLiteral("05"));
    type(c.timeField(5), QStringLiteral("09"));
    // Ticking a fade gives it 1 s, the first entry of its pop-up.
    QTest::mouseClick(c.fadeInCheck(), Qt::LeftButton);
    QTest::mouseClick(c.fadeOutCheck(), Qt::LeftButton);
    ASSERT_EQ(m.integer(Ctrl::kFadeIn), 1);
    ASSERT_EQ(m.integer(Ctrl::kFadeOut), 1);

    // The listener must be in place before the preview starts, or the first blocks, those of the
    // fade-in, would be missed.
    Listener heard;
    c.audioPreview();
    ASSERT_EQ(c.playState(), Ctrl::Playing);
    ASSERT_TRUE(c.isAudioPreview());
    // Nobody stops the preview; it has to end by itself at the trim's end, after about 4 s.
    ASSERT_TRUE(processEventsUntil([&] { return c.playState() == Ctrl::Stopped; }, 15000));
    EXPECT_FALSE(c.isAudioPreview());
    std::vector<HeardBlock> blocks = heard.blocks();
    ASSERT_FALSE(blocks.empty());
    double first = 1e9, last = 0;
    for (const HeardBlock& b : blocks) {
        first = std::min(first, b.seconds);
        last = std::max(last, b.seconds + b.length);
    }
    // The time line of trims mode is the kept part's: 0 is 5 s of the file.
    EXPECT_NEAR(first, 0, 0.05);
    EXPECT_NEAR(last, 4, 0.15);
    // The ramps cover 0 to 1 s and 3 to 4 s, so 1.2 to 2.8 s holds the full level that the other
    // peaks are measured against.
    const float full = peakBetween(blocks, 1.2, 2.8);
    ASSERT_GT(full, 0.05f);
    // A ramp of 1 s has reached about 15 % of the full level at 0.15 s, well below the limit of 30
    // %. The fade-out mirrors this from 3.85 s on.
    EXPECT_LT(peakBetween(blocks, 0, 0.15), full * 0.3f) << "fades in";
    EXPECT_LT(peakBetween(blocks, 3.85, 4.1), full * 0.3f) << "fades out to the trim's end";

    // A change while the preview plays: the fade-out lasts one second more,
    // so the trim's end is still half as loud.
    heard.clear();
    c.audioPreview();
    // The change must come while sound is playing. Without the clear above, the blocks of the
    // first preview would end this wait at once.
    ASSERT_TRUE(processEventsUntil([&] { return !heard.blocks().empty(); }, 5000));
    c.fadeOutChoose(0);
    ASSERT_TRUE(processEventsUntil([&] { return c.playState() == Ctrl::Stopped; }, 15000));
    blocks = heard.blocks();
    // The longer ramp runs from 3 to 5 s, so it is at 60 % at 3.8 s and 50 % at 4 s, between the
    // two limits. The unchanged ramp would be at 20 % by 3.8 s and fail the lower one.
    const float end = peakBetween(blocks, 3.8, 4.1);
    EXPECT_GT(end, full * 0.3f);
    EXPECT_LT(end, full * 0.75f);
}

TEST_F(MenuMusicDialog, TwoHundredPercentDoublesThePeak)
{
    const QString song = musicTone(20, QStringLiteral("m4a"));
    Host::Dictionary m = Host::Dictionary::make();
    auto d = open(m);
    Ctrl& c = *d->viewController();
    c.musicWell()->setMusicPath(song);
    type(c.timeField(2), QStringLiteral("02"));
    type(c.timeField(5), QStringLiteral("04"));
    float peaks[2] = {};
    // The first pass plays the 2 s trim at 100 %, the second at 200 %. Each has its own listener,
    // so no block of one pass counts in the other.
    for (int i = 0; i < 2; ++i) {
        c.slideAudioVolumn(i == 0 ? 0.5 : 1.0);
        Listener heard;
        c.audioPreview();
        ASSERT_TRUE(processEventsUntil([&] { return c.playState() == Ctrl::Stopped; }, 10000));
        // The range leaves out 0.2 s at both ends, so the edges of playback don't affect the peak.
        peaks[i] = peakBetween(heard.blocks(), 0.2, 1.8);
    }
    // Also keeps the division below from running on a silent first pass.
    ASSERT_GT(peaks[0], 0.05f);
    EXPECT_NEAR(peaks[1] / peaks[0], 2.0, 0.1);
    // Muted playback ("PlayMute") is silent whatever the volume.
    defaults->setBool(true, Ctrl::kPlayMuteKey);
    // The volume is still 200 from the last pass. The dialog was opened before the mute setting
    // changed, so the setting has to take effect without opening it again.
    Listener heard;
    c.audioPreview();
    ASSERT_TRUE(processEventsUntil([&] { return c.playState() == Ctrl::Stopped; }, 10000));
    EXPECT_LT(peakBetween(heard.blocks(), 0.2, 1.8), 0.001f);
}

TEST_F(MenuMusicDialog, PlayPauseStopStates)
{
    auto d = open(Host::Dictionary::make());
    Ctrl& c = *d->viewController();
    c.musicWell()->setMusicPath(musicTone(20));
    // audioPlay is one switch: it starts from Stopped, pauses from Playing and goes on from
    // Paused. The tool tip names what the next click will do, not the present state.
    c.audioPlay();
    EXPECT_EQ(c.playState(), Ctrl::Playing);
    EXPECT_EQ(c.playButton()->toolTip(), "Pause the Music");
    c.audioPlay();
    EXPECT_EQ(c.playState(), Ctrl::Paused);
    EXPECT_EQ(c.playButton()->toolTip(), "Play the Music");
    c.audioPlay();
    EXPECT_EQ(c.playState(), Ctrl::Playing);
    c.audioPreview();
    EXPECT_TRUE(c.isAudioPreview());
    c.audioPlay(); // stops the preview and plays the whole song
    EXPECT_FALSE(c.isAudioPreview());
    EXPECT_EQ(c.playState(), Ctrl::Playing);
    // A player left in trims mode would play only the trimmed part and not the whole song.
    EXPECT_FALSE(c.player()->trimsPlayMode());
    // Waits until the clock has left zero; otherwise the check after audioStop would pass even if
    // stopping didn't reset it.
    ASSERT_TRUE(processEventsUntil([&] { return c.playTimeText() != "00:00:00/00:00:20"; }, 5000));
    c.audioStop();
    EXPECT_EQ(c.playState(), Ctrl::Stopped);
    EXPECT_EQ(c.playTimeText(), "00:00:00/00:00:20");
    // Stopping again when already stopped changes nothing.
    c.audioStop();
    EXPECT_EQ(c.playState(), Ctrl::Stopped);
    // Choosing None while playing stops it.
    c.audioPlay();
    c.clickBtnMusic(0);
    EXPECT_EQ(c.playState(), Ctrl::Stopped);
    // Without music there is no player at all, so code that uses player() must expect null after
    // None is chosen.
    EXPECT_EQ(c.player(), nullptr);
}
