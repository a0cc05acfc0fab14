// The background and frame editor, offscreen: the edge cases of time fields,
// saving, Default and Cancel in one table; the still-frame wait that runs
// out; frame mode over a slideshow title; and a still frame against ffmpeg's
// own frame at the same time.

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuVideoEditWinCtrl.h"
#include "BrennowCode/SlideAudioEditProcessView.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/TextFieldCell.h"

#include "SlideFixtures.h"

#include "../fixtures/MediaFixtures.h"
#include "../fixtures/MediaItems.h"
#include "../support/FfmpegPictures.h"
#include "../support/TestEnvironment.h"

#include "Host/Paths.h"
#include "Host/TemporaryFolders.h"
#include "Host/UserDefaults.h"
#include "Trennic/MenuPageKeys.h"
#include "Vornack/PlayerTesting.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <functional>
#include <vector>

using namespace Trennic;
using TestEnvironment::processEventsUntil;

namespace {

// Stands in for the editor's file panel and message box, so the tests run without a modal dialog.
// It answers with the file set beforehand and records what the editor asked for and said.
struct FakePanels : MenuVideoEditWinCtrl::Panels
{
    QString chooseFile(QWidget*, const QString& startFolder, const QStringList& extensions) override
    {
        // The list grows over all the cases of a test that share these panels, which is why the
        // checks look at its last entry.
        folders << startFolder;
        lastExtensions = extensions;
        return nextFile;
    }
    void message(QWidget*, const QString& text) override { messages << text; }

    // Handed back at once by chooseFile, so it has to be set before the click that opens the
    // panel.
    QString nextFile;
    QStringList folders;
    QStringList lastExtensions;
    QStringList messages;
};

// 90 s: long enough for a portion from 1:05 to 1:20.
QString longClip()
{
    MediaFixtures::VideoSpec spec;
    spec.width = 160;
    spec.height = 90;
    // Five small frames a second keep 90 s of video cheap to make; the tests need its length, not
    // its picture quality.
    spec.frameRate = QStringLiteral("5");
    spec.durationSeconds = 90;
    spec.audioCodec.clear();
    return MediaFixtures::video(spec);
}

QString templatePicture()
{
    MediaFixtures::PictureSpec spec;
    spec.width = 320;
    spec.height = 180;
    return MediaFixtures::picture(spec);
}

// Makes a page whose template background is the given file, picture or video. The size 720 x 405
// has the same 16:9 shape as the 160 x 90 clip and the 320 x 180 picture. The path is set without
// a check, and one case passes a file that is not there on purpose.
MenuPageRef pageWithBackground(const QString& background)
{
    MenuPageRef page = MenuPage::make();
    page->setBgMediaPath(background);
    page->setBgMediaSize(QSizeF(720, 405));
    return page;
}

class MenuVideoEdit : public ::testing::Test
{
protected:
    // Each test gets a settings file in a scratch folder, so the folders the editor remembers
    // neither come from nor end up in the real settings of the user running the tests.
    void SetUp() override
    {
        Vornack::Testing::useNullSound(true);
        defaults = std::make_unique<Host::UserDefaults>(
            QDir(TestEnvironment::makeScratchDir(QStringLiteral("mvedit-settings")))
                .filePath("settings.ini"));
    }

    // Builds an editor over the page and shows it. Panels, settings, page and frame index are all
    // set before prepareWindow, so the window is prepared from complete data. The editor gets
    // plain pointers to the fixture's panels and settings; the tests keep it in a local variable,
    // so it is gone before they are.
    std::unique_ptr<MenuVideoEditWinCtrl> open(const MenuPageRef& page, int frameIndex)
    {
        auto editor = std::make_unique<MenuVideoEditWinCtrl>();
        editor->setPanels(&panels);
        editor->setUserDefaults(defaults.get());
        editor->setModifyMenuPage(page);
        editor->setModifyFrameIndex(frameIndex);
        // An empty rectangle means there is no parent window to centre over; placement has tests
        // of its own.
        editor->prepareWindow(QRect());
        editor->window()->show();
        return editor;
    }

    // Finds a field by its Qt object name. An unknown name gives null, and callers use the result
    // unchecked, so renaming a field in the window breaks the tests here.
    static CellTextField* field(MenuVideoEditWinCtrl& editor, const char* name)
    {
        return editor.window()->findChild<CellTextField*>(QLatin1String(name));
    }
    // Joins the three fields behind a prefix as they read on screen: "start" looks up starthours,
    // startminutes and startseconds and may give "00:01:05". The texts are not padded, so a lone
    // "7" stays visible as such.
    static QString group(MenuVideoEditWinCtrl& editor, const char* prefix)
    {
        const QString p = QLatin1String(prefix);
        return QStringLiteral("%1:%2:%3")
            .arg(editor.window()->findChild<CellTextField*>(p + "hours")->text(),
                 editor.window()->findChild<CellTextField*>(p + "minutes")->text(),
                 editor.window()->findChild<CellTextField*>(p + "seconds")->text());
    }
    // Typed as a user types, from an empty field.
    static void type(CellTextField* target, const QString& text)
    {
        // The old text has to go first, or the typed digits would be added to the two already
        // there. The keys are then sent one by one, so the editor reacts to each as it would for a
        // user.
        target->clear();
        QTest::keyClicks(target, text);
    }
    // Leaving the field ends its editing.
    static void leave(CellTextField* target) { emit target->editingFinished(); }

    static bool finished(MenuVideoEditWinCtrl& editor) { return !editor.window()->isVisible(); }
    // OK may have to wait for a still frame, so the result is only checked once that wait is over.
    // With nothing to wait for, the condition holds at once. The end of the wait does not mean
    // success: it also ends when the time limit runs out. A failed assertion here leaves only this
    // helper, and the caller carries on.
    static void okAndWait(MenuVideoEditWinCtrl& editor)
    {
        editor.clickOk();
        ASSERT_TRUE(processEventsUntil([&] { return !editor.isWaitingForStill(); }, 20000));
    }

    // One store serves all editors of a test, so a folder remembered in one case of the table is
    // still there for the later ones.
    std::unique_ptr<Host::UserDefaults> defaults;
    FakePanels panels;
};

} // namespace

// Runs the table below: every case gets a new page and a new editor, while the panels and the
// settings are shared. Cases that check a start folder therefore depend on no earlier case having
// stored one under the same key.
TEST_F(MenuVideoEdit, EdgeCases)
{
    const QString clip = longClip();
    const QString picture = templatePicture();
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_FALSE(picture.isEmpty());

    // One row of the table. Without a page function the row uses a page with the template picture
    // as background. Frame index -2 edits the page's background, while 0 and up picks an entry of
    // the page's frames. The page handle is passed by value but refers to the same page the editor
    // changes.
    struct Case
    {
        const char* name;
        std::function<void(MenuVideoEditWinCtrl&, MenuPageRef)> check;
        std::function<MenuPageRef()> page = {};
        int frameIndex = -2;
    };
    // A page that already has a custom video, with begin and length in whole seconds: (10, 10) is
    // the portion from 0:10 to 0:20. Type 0 stands for a video and 1 for a picture. The template
    // stays a picture, so a video source can only come from the option.
    const auto customVideoPage = [&](qint64 begin, qint64 length) {
        MenuPageRef page = pageWithBackground(picture);
        page->setCustomerBGMediaOption(Host::Dictionary::fromVariantMap({{menu_cusMediaFile, clip},
                                                                         {menu_cusMediaType, 0},
                                                                         {menu_cusMediaTrimBegin, begin},
                                                                         {menu_cusMediaTrimLength, length}}));
        return page;
    };
    // The functions capture the clip, the picture and the fixture by reference, which works
    // because the table is run before this test body ends.
    const std::vector<Case> cases = {
        {"a portion from 00:01:05 to 00:01:20 stores start 65 and length 15",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             panels.nextFile = clip;
             editor.clickChangedVideo();
             editor.clickUseVideoFrame();
             // The portion typed next ends at 80 s, so the rest makes sense only if the clip's
             // real length has been read.
             ASSERT_NEAR(editor.videoLong(), 90, 0.5);
             // Two digits are applied as soon as they are typed, without leaving the field. The
             // finished portion is 80 - 65 = 15 s, exactly the longest the editor allows.
             type(field(editor, "startminutes"), "01");
             type(field(editor, "startseconds"), "05");
             type(field(editor, "endminutes"), "01");
             type(field(editor, "endseconds"), "20");
             EXPECT_EQ(group(editor, "start"), "00:01:05");
             EXPECT_EQ(group(editor, "end"), "00:01:20");
             okAndWait(editor);
             const Host::Dictionary option = page->customerBGMediaOption();
             // The fallback of -1 makes a missing key fail the check instead of passing for a real
             // value; this matters most for the type, where 0 means video. The fallback of true
             // for the still-frame flag does the same.
             EXPECT_EQ(option.integer(menu_cusMediaTrimBegin, -1), 65);
             EXPECT_EQ(option.integer(menu_cusMediaTrimLength, -1), 15);
             EXPECT_EQ(option.string(menu_cusMediaFile), clip);
             EXPECT_EQ(option.integer(menu_cusMediaType, -1), 0);
             EXPECT_FALSE(option.boolValue(menu_cusMediaSnipFrame, true));
             // A still is written for a moving portion too, not only when the still frame itself
             // is chosen.
             EXPECT_TRUE(QFileInfo(option.string(menu_cusMediaSnipFramePath)).isFile());
             EXPECT_EQ(editor.window()->result(), 0);
             // Nothing was stored under the video key when the panel opened, so it started in the
             // movies folder. Choosing the clip then stored the clip's own folder.
             EXPECT_EQ(panels.folders.last(), Host::Paths::moviesFolder());
             EXPECT_EQ(defaults->stringForKey(QStringLiteral("kDefaultMenuVideoPathKey")),
                       QFileInfo(clip).absolutePath());
         }},
        {"a saved portion from 0 of 5 s reopens as 00:00:00 to 00:00:05",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef) {
             EXPECT_TRUE(editor.isVideoSource());
             EXPECT_EQ(group(editor, "start"), "00:00:00");
             EXPECT_EQ(group(editor, "end"), "00:00:05");
         },
         [&] { return customVideoPage(0, 5); }},
        {"\"7\" changes nothing until the field is left, then reads \"07\" and is applied",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef) {
             // A single digit could be the first of two, so it waits until the field is left. The
             // end then stays at 15, since 15 - 7 = 8 s lies within the allowed 1 to 15 s.
             CellTextField* seconds = field(editor, "startseconds");
             type(seconds, "7");
             EXPECT_EQ(seconds->text(), "7");
             EXPECT_EQ(editor.trimSection()->start(), 0);
             leave(seconds);
             EXPECT_EQ(seconds->text(), "07");
             EXPECT_EQ(editor.trimSection()->start(), 7);
             EXPECT_EQ(group(editor, "end"), "00:00:15");
         },
         [&] { return customVideoPage(0, 15); }},
        {"\"75\" rewrites the fields from the last applied portion",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef) {
             // 75 is no valid minute, so it is thrown away as soon as the second digit arrives,
             // and both groups are filled again from the portion of 10 to 20 s.
             type(field(editor, "startminutes"), "75");
             EXPECT_EQ(group(editor, "start"), "00:00:10");
             EXPECT_EQ(group(editor, "end"), "00:00:20");
             EXPECT_EQ(editor.trimSection()->start(), 10);
         },
         [&] { return customVideoPage(10, 10); }},
        {"a digit and a letter leave only the digit",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef) {
             type(field(editor, "endseconds"), "1a");
             EXPECT_EQ(field(editor, "endseconds")->text(), "1");
         },
         [&] { return customVideoPage(0, 15); }},
        {"an end not after the start keeps the shortest portion of 1 s",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             // OK reads the fields again: the end now says 3 s while the start is 10 s. The length
             // would be 3 - 10 = -7, and 1 is stored instead of that or the earlier 10.
             field(editor, "endseconds")->setText("3"); // one digit, never applied
             okAndWait(editor);
             EXPECT_EQ(page->customerBGMediaOption().integer(menu_cusMediaTrimBegin, -1), 10);
             EXPECT_EQ(page->customerBGMediaOption().integer(menu_cusMediaTrimLength, -1), 1);
         },
         [&] { return customVideoPage(10, 10); }},
        {"Cancel after Default restores the custom file",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             EXPECT_FALSE(editor.isVideoSource());
             // Default changes the page's option right away, while the editor is still open.
             // Cancel therefore has to put back what was there when the editor opened.
             editor.clickDefault();
             EXPECT_FALSE(page->customerBGMediaOption().contains(menu_cusMediaFile));
             editor.clickCancel();
             EXPECT_EQ(page->customerBGMediaOption().string(menu_cusMediaFile), picture);
             EXPECT_EQ(editor.window()->result(), 0);
         },
         [&] {
             // Swaps the clip's three-letter extension, which gives a path that looks like a
             // picture but has no file behind it.
             MenuPageRef page = pageWithBackground(clip.left(clip.length() - 3) + "png"); // no such template
             page->setCustomerBGMediaOption(
                 Host::Dictionary::fromVariantMap({{menu_cusMediaFile, picture}, {menu_cusMediaType, 1}}));
             return page;
         }},
        {"background Cancel answers 0 with \"Apply to all pages\" ticked; a page without option gets none "
         "back",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             EXPECT_FALSE(page->customerBGMediaOption().isNull()); // an empty one while open
             editor.window()->findChild<MGCheckButton*>("applyToAll")->setState(1);
             editor.clickCancel();
             EXPECT_EQ(editor.window()->result(), 0);
             EXPECT_TRUE(page->customerBGMediaOption().isNull());
         },
         [&] { return pageWithBackground(picture); }},
        {"background OK answers 1 with \"Apply to all pages\" ticked",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             EXPECT_FALSE(editor.isVideoSource());
             editor.window()->findChild<MGCheckButton*>("applyToAll")->setState(1);
             okAndWait(editor);
             EXPECT_EQ(editor.window()->result(), 1);
             // A picture is stored with its path even when it is the template itself, unlike a
             // video equal to the template, which stores no file.
             EXPECT_EQ(page->customerBGMediaOption().integer(menu_cusMediaType, -1), 1);
             EXPECT_EQ(page->customerBGMediaOption().string(menu_cusMediaFile), picture);
         },
         [&] { return pageWithBackground(picture); }},
        {"frame mode answers the stop response whatever \"Apply to all pages\" shows",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             // The box is hidden for a frame but still exists, so it can be ticked to show that it
             // has no say in the answer.
             auto* apply = editor.window()->findChild<MGCheckButton*>("applyToAll");
             EXPECT_TRUE(apply->isHidden());
             apply->setState(1);
             // This handle shares its content with the frame in the page. The value written here
             // is seen by the editor's Cancel, and what Cancel restores is seen here.
             Host::Dictionary frame = page->frames().dictionaryAt(0);
             frame.setValue(menu_cusMediaFile, QStringLiteral("scribble"));
             editor.clickCancel();
             EXPECT_EQ(editor.window()->result(), MenuVideoEditWinCtrl::kStopResponse);
             EXPECT_FALSE(frame.contains(menu_cusMediaFile)); // the copy came back
         },
         [&] {
             MenuPageRef page = pageWithBackground(picture);
             // A frame's title is found through the media node under menu_itemUserObject, so the
             // node needs its video kind set before it goes into the frame.
             MediaNodeRef node = MediaNode::initWithMediaItem(MediaItems::itemFor(clip));
             node->setIFlag_(MediaNode::KindVideo);
             Host::Array frames = Host::Array::make();
             frames.append(QVariant::fromValue(
                 Host::Dictionary::fromVariantMap({{menu_itemUserObject, mediaNodeValue(node)}})));
             page->setFrames(frames);
             return page;
         },
         0},
        {"closing by the close control keeps what Default removed and answers by \"Apply to all pages\"",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             // Closing is neither OK nor Cancel: nothing is restored, so the removal stays, yet
             // the answer is 1 as it would be for OK with the box ticked.
             editor.clickDefault();
             editor.window()->findChild<MGCheckButton*>("applyToAll")->setState(1);
             editor.window()->close();
             EXPECT_EQ(editor.window()->result(), 1);
             EXPECT_FALSE(page->customerBGMediaOption().contains(menu_cusMediaFile));
         },
         [&] {
             MenuPageRef page = pageWithBackground(picture);
             page->setCustomerBGMediaOption(
                 Host::Dictionary::fromVariantMap({{menu_cusMediaFile, clip}, {menu_cusMediaType, 0}}));
             return page;
         }},
        {"an unreadable picture from the open panel changes nothing; a readable one is shown and its folder kept",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef) {
             auto* path = field(editor, "imagePath");
             // The file exists but cannot be read as a picture, so the path shown has to stay as
             // it was.
             panels.nextFile = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
             editor.clickChangeImage();
             EXPECT_EQ(path->text(), picture);
             EXPECT_EQ(panels.folders.last(), Host::Paths::picturesFolder());
             EXPECT_TRUE(panels.lastExtensions.contains("tiff"));
             // The copy lies in a folder of its own, so the folder stored afterwards can only come
             // from this choice.
             const QString other = QDir(TestEnvironment::makeScratchDir("mvedit-pictures")).filePath("other.png");
             ASSERT_TRUE(QFile::copy(picture, other));
             panels.nextFile = other;
             editor.clickChangeImage();
             EXPECT_EQ(path->text(), other);
             EXPECT_EQ(defaults->stringForKey(QStringLiteral("kDefaultMenuImgPathKey")),
                       QFileInfo(other).absolutePath());
         },
         [&] { return pageWithBackground(picture); }},
        {"a video background equal to the template stores no file but the still frame",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             // The page has no custom option here, so the source type comes from the template,
             // which is a video.
             EXPECT_TRUE(editor.isVideoSource());
             editor.window()->findChild<MGCheckButton*>("useStillFrame")->click();
             // The play rate is a fraction of the whole clip: 0.5 of 90 s is the 45 s expected
             // below.
             editor.trimBar()->setPlayRate(0.5);
             okAndWait(editor);
             const Host::Dictionary option = page->customerBGMediaOption();
             EXPECT_FALSE(option.contains(menu_cusMediaFile));
             EXPECT_TRUE(option.boolValue(menu_cusMediaSnipFrame));
             EXPECT_NEAR(option.doubleValue(menu_cusMediaSnipFrameTime), 45, 0.5);
             EXPECT_TRUE(QFileInfo(option.string(menu_cusMediaSnipFramePath)).isFile());
         },
         [&] { return pageWithBackground(clip); }},
        {"a video background equal to the template stores no file but the portion",
         [&](MenuVideoEditWinCtrl& editor, MenuPageRef page) {
             // A start past the end pushes the end on by the shortest portion.
             type(field(editor, "startseconds"), "20");
             // The end is the start plus the shortest portion, 20 + 1 = 21 s. With the start then
             // set to 5, the length would be 21 - 5 = 16 s, one over the limit, so the end moves
             // to 5 + 15 = 20 s.
             EXPECT_EQ(group(editor, "end"), "00:00:21");
             // ... and one 16 s before it pulls the end back to 15 s.
             type(field(editor, "startseconds"), "05");
             EXPECT_EQ(group(editor, "end"), "00:00:20");
             okAndWait(editor);
             const Host::Dictionary option = page->customerBGMediaOption();
             EXPECT_FALSE(option.contains(menu_cusMediaFile));
             EXPECT_EQ(option.integer(menu_cusMediaTrimBegin, -1), 5);
             EXPECT_EQ(option.integer(menu_cusMediaTrimLength, -1), 15);
             EXPECT_TRUE(QFileInfo(option.string(menu_cusMediaSnipFramePath)).isFile());
         },
         [&] { return pageWithBackground(clip); }},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output. An assertion that fails inside a check leaves only
        // that check, so the remaining rows still run.
        SCOPED_TRACE(c.name);
        const MenuPageRef page = c.page ? c.page() : pageWithBackground(picture);
        auto editor = open(page, c.frameIndex);
        c.check(*editor, page);
        editor->window()->hide();
    }
}

// Across, (1000 - 601) / 2 is 199.5, cut to 199, and 100 + 199 = 299. Upwards, (700 - 401) / 2 is
// 149.5, cut to 149, and 100 + 149 = 249.
TEST_F(MenuVideoEdit, PlacementRule)
{
    // The rule in y-up coordinates, and the same on a y-down screen of 1000.
    EXPECT_EQ(MenuVideoEditWinCtrl::originInParentRect(QRect(100, 100, 1000, 700), QSize(601, 401)),
              QPoint(299, 249));
    // The same parent seen from the top starts at 1000 - (100 + 700) = 200. The expected top is
    // 350, while halving directly in y-down coordinates and cutting would give 349. The rounding
    // therefore has to happen in y-up coordinates before the result is turned over.
    EXPECT_EQ(MenuVideoEditWinCtrl::topLeftInParentFrame(QRect(100, 200, 1000, 700), QSize(601, 401), 1000),
              QPoint(299, 1000 - 249 - 401));
}

TEST_F(MenuVideoEdit, StillThatNeverComesStoresNothing)
{
    // A copy of its own, so that no earlier thumbnail of it can be reused.
    const QString copy = QDir(TestEnvironment::makeScratchDir("mvedit-wait")).filePath("clip.mp4");
    ASSERT_TRUE(QFile::copy(longClip(), copy));
    MenuPageRef page = pageWithBackground(templatePicture());
    auto editor = open(page, -2);
    // Set before OK is clicked, so that the wait started there runs out almost at once.
    editor->setStillWaitLimitMs(1);
    panels.nextFile = copy;
    editor->clickChangedVideo();
    editor->clickUseVideoFrame();
    // Clicked directly and not through okAndWait, because the state during the wait is checked
    // too. OK is disabled meanwhile, so a second save cannot start on top of the first.
    editor->clickOk();
    EXPECT_TRUE(editor->isWaitingForStill());
    EXPECT_FALSE(editor->window()->findChild<QWidget*>("ok")->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return !panels.messages.isEmpty(); }, 5000));
    EXPECT_FALSE(editor->isWaitingForStill());
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_TRUE(editor->window()->findChild<QWidget*>("ok")->isEnabled());
    // A thumbnail finished after the limit is not taken either.
    QTest::qWait(1500);
    // Empty and not null: the editor gives a page without an option an empty one while it is open,
    // and the failed save has added nothing to it.
    EXPECT_TRUE(page->customerBGMediaOption().isEmpty());
    EXPECT_TRUE(editor->window()->isVisible());
}

// A slideshow has no media file of its own, so its name stands in the path field and no file is
// stored. Saving twice over the same frame shows that the choice is read back and that each save
// gets its own picture file.
TEST_F(MenuVideoEdit, SlideshowFrameStoresNoFileAndUniqueStills)
{
    MediaNodeRef show = MediaNode::initSliderShowNode();
    show->setIFlag_(MediaNode::KindSlideshow);
    show->setStrSlideName_(QStringLiteral("Summer"));
    show->setArrSlide(SlideFixtures::slides({SlideFixtures::flatSlide(Qt::red, QSize(64, 36), 2, 0, 1),
                                             SlideFixtures::flatSlide(Qt::blue, QSize(64, 36), 2, 0, 1)}));
    MenuPageRef page = pageWithBackground(templatePicture());
    // The page's array holds this same dictionary, so what the editor saves can be read from here
    // after each run.
    Host::Dictionary frame = Host::Dictionary::fromVariantMap({{menu_itemUserObject, mediaNodeValue(show)}});
    Host::Array frames = Host::Array::make();
    frames.append(QVariant::fromValue(frame));
    page->setFrames(frames);

    QStringList stills;
    for (int run = 0; run < 2; ++run) {
        // Each run has a new editor, so whatever the second one knows of the first can only come
        // from the frame.
        auto editor = open(page, 0);
        EXPECT_TRUE(editor->isPlaySlider());
        EXPECT_EQ(editor->window()->findChild<CellTextField*>("videoPath")->text(), "Summer");
        // The second run opens with the still frame of the first ticked.
        EXPECT_EQ(editor->window()->findChild<MGCheckButton*>("useStillFrame")->state(), run);
        // Clicking again in the second run would untick the box, which is already ticked from the
        // saved frame.
        if (run == 0)
            editor->window()->findChild<MGCheckButton*>("useStillFrame")->click();
        editor->trimBar()->setPlayRate(0.25);
        okAndWait(*editor);
        EXPECT_EQ(editor->window()->result(), MenuVideoEditWinCtrl::kStopResponse);
        EXPECT_FALSE(frame.contains(menu_cusMediaFile));
        EXPECT_TRUE(frame.boolValue(menu_cusMediaSnipFrame));
        stills << frame.string(menu_cusMediaSnipFramePath);
    }
    ASSERT_EQ(stills.size(), 2);
    EXPECT_NE(stills[0], stills[1]);
    const QString runFolder = Host::TemporaryFolders::runFolder().value();
    for (const QString& still : stills) {
        EXPECT_EQ(QFileInfo(still).absolutePath(), runFolder);
        EXPECT_TRUE(QFileInfo(still).fileName().startsWith("slidershow-"));
        // Both pictures are loaded after both runs, so the second save must have left the first
        // file in place.
        EXPECT_FALSE(QImage(still).isNull());
    }
}

// Takes the still at 2 s and compares it with the frame ffmpeg gives for the same clip and time,
// to catch a wrong moment, a wrong size or wrong colours.
TEST_F(MenuVideoEdit, StillFrameMatchesFfmpegAtFullSize)
{
    MediaFixtures::VideoSpec spec;
    // Larger than the service's default bound of 640 x 360.
    spec.width = 720;
    spec.height = 404;
    spec.durationSeconds = 5;
    const QString clip = MediaFixtures::video(spec);
    ASSERT_FALSE(clip.isEmpty());
    MenuPageRef page = pageWithBackground(clip);
    auto editor = open(page, -2);
    editor->window()->findChild<MGCheckButton*>("useStillFrame")->click();
    ASSERT_NEAR(editor->videoLong(), 5, 0.1);
    // Dividing by the length the editor measured, not by the nominal 5 s, puts the still at 2.0 s
    // even if the clip is slightly longer or shorter. For exactly 5 s the rate is 0.4.
    editor->trimBar()->setPlayRate(2.0 / editor->videoLong());
    okAndWait(*editor);
    const Host::Dictionary option = page->customerBGMediaOption();
    const QImage still =
        QImage(option.string(menu_cusMediaSnipFramePath)).convertToFormat(QImage::Format_RGB32);
    // Both pictures are brought to one pixel format, so the comparison sees only differences in
    // colour and not in storage.
    const QImage reference = FfmpegPictures::frame(clip, 2.0).convertToFormat(QImage::Format_RGB32);
    // The sizes have to match before pixels can be compared, and the full 720 x 404 shows that the
    // still was not reduced to the default bound.
    ASSERT_EQ(still.size(), QSize(720, 404));
    ASSERT_EQ(reference.size(), QSize(720, 404));
    // Decoding and colour conversion may differ slightly, so the pictures need not be identical.
    // By the usual 8-bit definition, 40 dB is a mean squared error of about 6.5.
    EXPECT_GE(FfmpegPictures::psnr(still, reference), 40);
}
