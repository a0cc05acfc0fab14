// The subtitle loader: the subtitle menu of a media item, the files found
// beside the video, the encoding menu and the "Add Subtitles" file panel,
// and the record each choice leaves in the item.

#include "BrennowCode/EncodingPopUpButton.h"
#include "BrennowCode/LoadSubtitleManager.h"
#include "BrennowCode/OY_MediaItem+Extended.h"

#include "support/TestEnvironment.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Tessarine/SubtitleEncodings.h"

#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QWidget>

#include <memory>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;

namespace {

// A probed-looking item of a video at path with the given number of subtitle
// streams; the file itself need not exist.
OY_MediaItemRef videoItem(const QString& path, int subtitleStreams = 0, bool withVideo = true)
{
    // withVideo false builds an item with one audio stream and no picture, which the loader treats
    // differently from a video without subtitles. The item is built purely from these structures,
    // so tests can name a Film.mkv that is never written to disk.
    auto program = std::make_shared<Pelliform::HXProgramInfo>();
    if (withVideo) {
        auto video = std::make_shared<Pelliform::HXVideoStreamInfo>();
        video->ID = 1;
        video->width = 720;
        video->height = 480;
        video->frameRate = 25;
        video->mediaLength = 60;
        program->videoStreamInfos.append(video);
    } else {
        auto audio = std::make_shared<Pelliform::HXAudioStreamInfo>();
        audio->ID = 1;
        audio->mediaLength = 60;
        program->audioStreamInfos.append(audio);
    }
    // The numbering starts above zero: two streams get IDs 10 and 11 and indexes 1 and 2, while
    // the menu tags them 0 and 1. A loader that confused ID, index and menu position would
    // therefore fail the stream test.
    for (int i = 0; i < subtitleStreams; ++i) {
        auto sub = std::make_shared<Pelliform::HXSubPicStreamInfo>();
        sub->ID = 10 + i;
        sub->index = 1 + i;
        program->subPicStreamInfos.append(sub);
    }
    program->mediaLength = 60;
    auto file = std::make_shared<Pelliform::HXFileInfo>();
    file->mediaFilePath = path;
    file->mediaFileName = QFileInfo(path).fileName();
    file->mediaLength = 60;
    file->programInfos.append(program);
    return OY_MediaItem::initMediaItemWithProgramInfo(program, file);
}

// Writes the same one-cue SubRip text whatever the extension, so the tests depend on file names
// and not on content. The full path is returned for comparison with what the item records. A
// failed write is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value.
QString touch(const QString& dir, const QString& name)
{
    const QString path = QDir(dir).filePath(name);
    EXPECT_TRUE(TestEnvironment::writeFile(path, "1\n00:00:01,000 --> 00:00:02,000\nHello\n"));
    return path;
}

// Flattens a menu to text so that order and separators can be compared in one step. A null menu
// gives an empty list.
QStringList titlesOf(const QMenu* menu)
{
    QStringList titles;
    if (menu)
        for (const QAction* a : menu->actions())
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return titles;
}

// Returns the first match in menu order, or null when there is none. The menu itself must not be
// null, and a caller that uses the result directly relies on the entry being there.
QAction* entryTitled(const QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

// Drops the scratch folder from each path, leaving names that a table can spell out, in the order
// the item holds them.
QStringList fileNames(const Host::Array& paths)
{
    QStringList names;
    for (int i = 0; i < paths.count(); ++i)
        names << QFileInfo(paths.at(i).toString()).fileName();
    return names;
}

// Counts notifications, so a test can tell a real change (one more) from an ignored or repeated
// choice (same number).
struct CountingDelegate : LoadSubtitleManagerDelegate
{
    int changes = 0;
    void loadSubTitleDidChange() override { ++changes; }
};

class LoadSubtitle : public ::testing::Test
{
protected:
    // Both settings outlive a single test: choosing a file in the panel stores its folder, and the
    // encoding test stores a number. Removing them here gives each test the defaults, Mac OS Roman
    // and the Videos folder, whatever ran before. The window is shown because the panel and the
    // pop-up menu open on top of it.
    void SetUp() override
    {
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(
            LoadSubtitleManager::kSubtitleDefaultEncoding);
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(
            LoadSubtitleManager::kDefaultOpenSubtitlePathKey);
        window = std::make_unique<QWidget>();
        button = EncodingPopUpButton::subtitlePopUpButton(window.get());
        window->resize(400, 300);
        window->show();
    }

    // The fixture holds the window, so it outlives the loaders, which are locals of the test
    // bodies. The button is a plain pointer that the fixture never deletes.
    std::unique_ptr<QWidget> window;
    EncodingPopUpButton* button = nullptr;
};

} // namespace

// Part of the loader's rules for files beside the video: which are listed,
// in which order, and which one is loaded at once.
TEST_F(LoadSubtitle, FilesBesideTheVideo)
{
    // One folder and what the loader must make of it. The order of listed matters, since it is
    // also the expected order in the menu.
    struct Row
    {
        const char* label;
        QStringList files;
        bool userChoseNoSubtitle;
        QStringList listed;
        QString loaded; // empty: none
    };
    // In the first row four of five files drop out: film.ass differs in case, Film.en.srt has the
    // longer base name Film.en, Other.srt has another name and Film.txt has no subtitle extension.
    // In the third row Film.ass sorts before Film.srt, so it is the one loaded although it was
    // created second.
    const Row rows[] = {
        {"base name is case-sensitive",
         {"Film.srt", "film.ass", "Film.en.srt", "Other.srt", "Film.txt"},
         false,
         {"Film.srt"},
         "Film.srt"},
        {"extension is not", {"Film.SRT", "film.ass"}, false, {"Film.SRT"}, "Film.SRT"},
        {"sorted case-insensitively, the first is loaded",
         {"Film.srt", "Film.ass"},
         false,
         {"Film.ass", "Film.srt"},
         "Film.ass"},
        {"after No Subtitle nothing loads by itself", {"Film.srt"}, true, {"Film.srt"}, {}},
        {"no files", {}, false, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Each row expects exactly its own files, so the folder must hold nothing from the row
        // before. The last row, which lists no files, would show a leftover at once.
        const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("beside"));
        for (const QString& name : row.files)
            touch(dir, name);
        OY_MediaItemRef item = videoItem(QDir(dir).filePath(QStringLiteral("Film.mkv")));
        // This has to be set before the menu is built, because the automatic load happens inside
        // that call and not on a later event.
        if (row.userChoseNoSubtitle)
            item->setValue(true, LoadSubtitleManager::kIsNoSubtitleKey);
        LoadSubtitleManager loader;
        CountingDelegate delegate;
        // Attached before the menu is built, otherwise the notification of the automatic load
        // would be missed and the count of 1 below could not be reached.
        loader.setDelegate(&delegate);
        loader.setSubTitleMenuWithMediaItemEx(item, button);

        EXPECT_EQ(fileNames(item->externalSubtitlePathArray()), row.listed);
        // A plain file's descriptions hold "Load Subtitle": no separator before its files.
        QStringList expectedMenu =
            QStringList{Host::localizedString(QStringLiteral("No Subtitle"))} + row.listed;
        // For the row with two files the whole menu reads No Subtitle, Film.ass, Film.srt,
        // separator, Add Subtitles. With no files it shrinks to No Subtitle, separator, Add
        // Subtitles.
        expectedMenu << QStringLiteral("-") << Host::localizedString(QStringLiteral("Add Subtitles"));
        EXPECT_EQ(titlesOf(loader.subtitleMenu()), expectedMenu);
        if (row.loaded.isEmpty()) {
            EXPECT_FALSE(item->useExternalSubtitle());
            EXPECT_EQ(delegate.changes, 0);
        } else {
            EXPECT_TRUE(item->useExternalSubtitle());
            EXPECT_EQ(QFileInfo(item->externalSubtitlePath()).fileName(), row.loaded);
            ASSERT_TRUE(loader.selectedItem());
            EXPECT_EQ(loader.selectedItem()->text(), row.loaded);
            EXPECT_TRUE(loader.selectedItem()->isChecked());
            // Compares pointers, not titles: the button must show the very action the loader
            // regards as current.
            EXPECT_EQ(button->selectedItem(), loader.selectedItem());
            EXPECT_EQ(delegate.changes, 1);
        }
    }
}

// The encoding used for a file chosen from the menu and the check mark of
// the panel's encoding menu follow SubtitleDefaultEncoding; an absent key
// reads as Mac OS Roman.
TEST_F(LoadSubtitle, DefaultEncodingSetting)
{
    struct Row
    {
        const char* label;
        QVariant setting; // invalid: absent
        QString recorded;
        QString checkedEntry;
    };
    // Absent and unknown are different cases. An absent key falls back to Mac OS Roman and records
    // "macintosh", while a stored number that is not in the list, such as 0x7777, acts like -1: no
    // encoding is recorded and Automatic is checked.
    const Row rows[] = {
        {"absent", {}, QStringLiteral("macintosh"), QStringLiteral("Mac OS Roman")},
        {"automatic", -1, QString(), QStringLiteral("Automatic")},
        {"Shift JIS", 0x0A01, QStringLiteral("Shift_JIS"), QStringLiteral("Shift JIS")},
        {"unknown number", 0x7777, QString(), QStringLiteral("Automatic")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The first row passes an invalid QVariant, which has to read back as an absent key for
        // its expectations to hold.
        Host::UserDefaults::standardUserDefaults().setObject(row.setting,
                                                             LoadSubtitleManager::kSubtitleDefaultEncoding);
        const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("encoding-setting"));
        const QString srt = touch(dir, QStringLiteral("Film.srt"));
        OY_MediaItemRef item = videoItem(QDir(dir).filePath(QStringLiteral("Film.mkv")));
        // Keeps Film.srt from loading while the menu is built. Otherwise it would already be the
        // current entry, and triggering it would be a repeat that changes nothing.
        item->setValue(true, LoadSubtitleManager::kIsNoSubtitleKey);
        LoadSubtitleManager loader;
        loader.setSubTitleMenuWithMediaItemEx(item, button);
        QAction* file = entryTitled(loader.subtitleMenu(), QStringLiteral("Film.srt"));
        ASSERT_TRUE(file);
        file->trigger();
        EXPECT_TRUE(item->useExternalSubtitle());
        EXPECT_EQ(item->externalSubtitlePath(), srt);
        EXPECT_EQ(item->externalSubtitleCharacterEncoding(), row.recorded);
        // Choosing a file withdraws the earlier "No Subtitle" choice. If the flag stayed set, the
        // file would not be loaded by itself the next time the item is opened.
        EXPECT_FALSE(item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey).toBool());

        // The caller takes ownership of the returned menu, hence the unique_ptr. The check mark is
        // set while the menu is built, so it reflects the setting stored at the top of this row.
        std::unique_ptr<QMenu> encodings(
            loader.subTitleEncodeMenuWithArray(LoadSubtitleManager::encodingList()));
        ASSERT_EQ(encodings->actions().size(), 61);
        EXPECT_EQ(encodings->actions().first()->data().toInt(), -1);
        // Gathers every checked entry and compares the whole list, which catches a second mark as
        // well as a missing one.
        QStringList checked;
        for (const QAction* a : encodings->actions())
            if (a->isChecked())
                checked << a->text();
        EXPECT_EQ(checked, QStringList{row.checkedEntry});
    }
}

// "No Subtitle" and the streams: the choice, the mark and the delegate;
// choosing the current entry again changes nothing. A stream item's menu:
// streams tagged from 0, the files, "Add Subtitles" tagged with the count.
TEST_F(LoadSubtitle, StreamsAndNoSubtitle)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("streams"));
    touch(dir, QStringLiteral("Film.srt"));
    OY_MediaItemRef item = videoItem(QDir(dir).filePath(QStringLiteral("Film.mkv")), 2);
    // Selects the second stream, counted from 0, before the menu is built. This existing choice is
    // what holds back the automatic load of Film.srt.
    item->setIndexOfSelectedSubtitle(1);
    LoadSubtitleManager loader;
    CountingDelegate delegate;
    loader.setDelegate(&delegate);
    loader.setSubTitleMenuWithMediaItemEx(item, button);

    const QStringList streams = OY_MediaItemExtended::subtitleStreamDescriptions(item.get());
    ASSERT_EQ(streams.size(), 2);
    QMenu* menu = loader.subtitleMenu();
    EXPECT_EQ(titlesOf(menu),
              (QStringList{Host::localizedString(QStringLiteral("No Subtitle")), streams[0], streams[1],
                           QStringLiteral("-"), QStringLiteral("Film.srt"), QStringLiteral("-"),
                           Host::localizedString(QStringLiteral("Add Subtitles"))}));
    // File entries carry a representedObject and are skipped along with the separators. What
    // remains is No Subtitle (-1), the two streams (0 and 1) and Add Subtitles, whose tag 2 equals
    // the number of streams.
    QList<int> tags;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->property("representedObject").isNull())
            tags << a->data().toInt();
    EXPECT_EQ(tags, (QList<int>{-1, 0, 1, 2}));
    // A stream is selected: the file beside the video is not loaded.
    EXPECT_FALSE(item->useExternalSubtitle());
    // Stream 1 sits at position 2, because No Subtitle takes position 0 and shifts the streams by
    // one.
    EXPECT_EQ(loader.selectedItem(), menu->actions().at(2));

    menu->actions().at(1)->trigger();
    EXPECT_EQ(item->indexOfSelectedSubtitle(), 0);
    EXPECT_EQ(delegate.changes, 1);
    menu->actions().at(1)->trigger(); // the current entry: nothing
    EXPECT_EQ(delegate.changes, 1);

    // Turning subtitles off leaves two traces in the item: the stream index becomes -1 and the
    // flag is set. The flag is needed because it is what later stops a file beside the video from
    // loading by itself.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
    EXPECT_TRUE(item->valueForKey(LoadSubtitleManager::kIsNoSubtitleKey).toBool());
    EXPECT_EQ(delegate.changes, 2);
    // Adds the booleans as 0 or 1 over all entries, so a total of 1 proves that the mark moved and
    // was not merely added.
    int checkedCount = 0;
    for (const QAction* a : menu->actions())
        checkedCount += a->isChecked();
    EXPECT_EQ(checkedCount, 1);
    EXPECT_TRUE(menu->actions().at(0)->isChecked());

    // Reopening after "No Subtitle" loads nothing by itself.
    loader.setSubTitleMenuWithMediaItemEx(item, button);
    EXPECT_FALSE(item->useExternalSubtitle());
    EXPECT_EQ(delegate.changes, 2);
}

// A video without a picture gets no menu; a file entry whose file is gone is
// ignored and the choice stays.
TEST_F(LoadSubtitle, NoPictureAndVanishedFile)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("vanished"));
    LoadSubtitleManager loader;
    // The last argument makes the item audio only. The button must end up empty as well, not just
    // the loader without a menu.
    loader.setSubTitleMenuWithMediaItemEx(videoItem(QDir(dir).filePath(QStringLiteral("Song.m4a")), 0, false),
                                          button);
    EXPECT_EQ(loader.subtitleMenu(), nullptr);
    EXPECT_EQ(button->numberOfItems(), 0);

    const QString srt = touch(dir, QStringLiteral("Film.srt"));
    OY_MediaItemRef item = videoItem(QDir(dir).filePath(QStringLiteral("Film.mkv")));
    // With the automatic load held back, the current entry is No Subtitle, and the file entry
    // below is a genuine change of choice that can be refused.
    item->setValue(true, LoadSubtitleManager::kIsNoSubtitleKey);
    loader.setSubTitleMenuWithMediaItemEx(item, button);
    QAction* before = loader.selectedItem();
    // The file goes only after the menu has been built, so its entry still exists and the loader
    // has to notice the loss when the entry is triggered.
    ASSERT_TRUE(QFile::remove(srt));
    entryTitled(loader.subtitleMenu(), QStringLiteral("Film.srt"))->trigger();
    EXPECT_FALSE(item->useExternalSubtitle());
    EXPECT_EQ(loader.selectedItem(), before);
}

// "Add Subtitles": a window-modal, non-native file panel starting in the
// Videos folder with the encoding accessory; OK records the file with the
// chosen encoding ("Automatic": none), lists and checks it and remembers its
// folder for the next panel; Cancel leaves the choice and the pop-up as they
// were.
TEST_F(LoadSubtitle, AddSubtitlesPanel)
{
    // The chosen file lies in a second folder so that the loader cannot find it beside the video.
    // Its entry in the menu can then come only from the panel.
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("panel"));
    const QString other = TestEnvironment::makeScratchDir(QStringLiteral("panel-other"));
    const QString chosen = touch(other, QStringLiteral("Elsewhere.vtt"));
    OY_MediaItemRef item = videoItem(QDir(dir).filePath(QStringLiteral("Film.mkv")));
    LoadSubtitleManager loader;
    CountingDelegate delegate;
    loader.setDelegate(&delegate);
    loader.setSubTitleMenuWithMediaItemEx(item, button);
    // With no file beside the video, the current entry is No Subtitle. It is kept to prove that
    // Cancel returns the button to it.
    QAction* noSubtitle = loader.selectedItem();
    ASSERT_TRUE(noSubtitle);

    // Triggers the last entry, Add Subtitles, and fetches the panel from the loader. This works
    // because the trigger returns while the panel is still open, so the test can go on to drive
    // it. The lambda returns a value, so it can only EXPECT, and each caller asserts the pointer
    // itself.
    auto openPanel = [&] {
        loader.subtitleMenu()->actions().last()->trigger();
        QFileDialog* panel = loader.openPanel();
        EXPECT_TRUE(panel);
        return panel;
    };

    // Cancelled: the pop-up is back on the previous choice.
    QFileDialog* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget(), window.get());
    EXPECT_EQ(QDir(panel->directory()).absolutePath(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).absolutePath());
    // The accessory is looked up by object name among the panel's children, so renaming it in the
    // loader breaks this test.
    auto* encodings = panel->findChild<EncodingPopUpButton*>(QStringLiteral("EncodingPopUpButton"));
    ASSERT_TRUE(encodings);
    EXPECT_EQ(encodings->numberOfItems(), 61);
    EXPECT_EQ(encodings->selectedItem()->text(), QStringLiteral("Mac OS Roman"));
    EXPECT_FALSE(encodings->accessibleName().isEmpty());
    panel->reject();
    EXPECT_FALSE(item->useExternalSubtitle());
    EXPECT_EQ(button->selectedItem(), noSubtitle);
    EXPECT_EQ(delegate.changes, 0);
    // The loader lets go of the finished panel only once events are processed. Waiting here
    // ensures that the next openPanel() returns a new panel and not the one just closed.
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return !loader.openPanel(); }));

    // OK with "Automatic".
    panel = openPanel();
    ASSERT_TRUE(panel);
    encodings = panel->findChild<EncodingPopUpButton*>(QStringLiteral("EncodingPopUpButton"));
    // Triggers the entry the way a user would, replacing the preselected Mac OS Roman with the tag
    // -1.
    encodings->popUpMenu()->actions().first()->trigger();
    EXPECT_EQ(encodings->selectedTag(), -1);
    panel->selectFile(chosen);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system. The panel lives in this thread, so the call runs at once and its effects can be
    // checked on the next line.
    QMetaObject::invokeMethod(panel, "accept");
    EXPECT_TRUE(item->useExternalSubtitle());
    EXPECT_EQ(item->externalSubtitlePath(), chosen);
    EXPECT_EQ(item->externalSubtitleCharacterEncoding(), QString());
    EXPECT_EQ(loader.selectedItem()->text(), QStringLiteral("Elsewhere.vtt"));
    EXPECT_EQ(button->selectedItem(), loader.selectedItem());
    EXPECT_EQ(delegate.changes, 1);
    // The folder is stored, not the file: for .../panel-other/Elsewhere.vtt the setting holds
    // .../panel-other.
    EXPECT_EQ(Host::UserDefaults::standardUserDefaults().stringForKey(
                  LoadSubtitleManager::kDefaultOpenSubtitlePathKey),
              QFileInfo(chosen).absolutePath());
    EXPECT_TRUE(TestEnvironment::processEventsUntil([&] { return !loader.openPanel(); }));

    // The next panel starts in that folder; the same file again changes nothing.
    panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(QDir(panel->directory()).absolutePath(), QFileInfo(chosen).absolutePath());
    panel->selectFile(chosen);
    QMetaObject::invokeMethod(panel, "accept");
    // The count stays at 1 from the first OK, as the file was already current. The last entry is a
    // command, so it must not keep a check mark after the panel closes.
    EXPECT_EQ(delegate.changes, 1);
    EXPECT_FALSE(loader.subtitleMenu()->actions().last()->isChecked());
}

// Paths longer than the item's field would be cut to another name: refused,
// the choice stays; the longest that fits is taken whole.
TEST_F(LoadSubtitle, PathsThatDoNotFitAreRefused)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("long"));
    OY_MediaItemRef item = videoItem(QDir(dir).filePath(QStringLiteral("Film.mkv")));
    LoadSubtitleManager loader;
    CountingDelegate delegate;
    loader.setDelegate(&delegate);
    loader.setSubTitleMenuWithMediaItemEx(item, button);
    QAction* before = loader.selectedItem();

    // Builds a path of exactly the given length. Folders of 200 characters keep every level below
    // the usual limit of 255 for one name, and the file name fills the rest. With a dir of 60
    // characters and length 1024, the folder grows 60, 261, 462, 663, 864 and stops, since 864 +
    // 250 is not below 1014. The name then gets 1024 - 864 - 1 - 4 = 155 letters plus ".srt".
    auto fileAtLength = [&](int length) {
        QString folder = dir;
        while (folder.size() + 250 < length - 10)
            folder += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        QDir().mkpath(folder);
        const QString name =
            QString(length - folder.size() - 1 - 4, QLatin1Char('s')) + QStringLiteral(".srt");
        return touch(folder, name);
    };
    const QString tooLong = fileAtLength(1024);
    const QString fits = fileAtLength(1023);
    // Guards the arithmetic above: the two paths must lie exactly on either side of the limit, or
    // the checks below would prove nothing about it.
    ASSERT_EQ(tooLong.size(), 1024);
    ASSERT_EQ(fits.size(), 1023);

    // Calls the panel's completion step directly with the chosen paths and the encoding tag, where
    // -1 means Automatic, so no dialog is needed. A refusal must leave the item, the current entry
    // and the delegate untouched.
    loader.loadSubtitlePanelDidEnd({tooLong}, -1);
    EXPECT_FALSE(item->useExternalSubtitle());
    EXPECT_TRUE(item->externalSubtitlePath().isEmpty());
    EXPECT_EQ(loader.selectedItem(), before);
    EXPECT_EQ(delegate.changes, 0);
    // The panel route gives the test no result to inspect, so the same path is passed to the
    // loading method itself, whose returned error names the limit.
    const auto refused = loader.loadExternalSubtitleFile(tooLong, {});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("longer than 1023 characters")));

    loader.loadSubtitlePanelDidEnd({fits}, -1);
    EXPECT_TRUE(item->useExternalSubtitle());
    EXPECT_EQ(item->externalSubtitlePath(), fits);
    EXPECT_EQ(delegate.changes, 1);
}

// The pop-up cells refuse to select the last entry (or any past it) by
// index; the button opens its menu from the keyboard and names itself.
TEST_F(LoadSubtitle, PopUpCellsAndKeyboard)
{
    // An index is accepted when it is at least 0 and below count - 1. With three entries 0 and 1
    // pass and 2 does not. With a single entry even 0 is refused, because the first is also the
    // last.
    struct Row
    {
        int index;
        int count;
        bool accepted;
    };
    const Row rows[] = {{0, 3, true},  {1, 3, true},   {2, 3, false},
                        {5, 3, false}, {-1, 3, false}, {0, 1, false}};
    for (const Row& row : rows)
        EXPECT_EQ(EncodingPopUpButtonCell::acceptsSelectionOfIndex(row.index, row.count), row.accepted)
            << row.index << " of " << row.count;

    auto* encodings = new EncodingPopUpButton(window.get());
    encodings->setAccessibleName(QStringLiteral("Encoding:"));
    LoadSubtitleManager loader;
    // Two encodings make a menu of three entries: Automatic at 0, UTF-8 at 1 and Shift JIS at 2,
    // so index 2 is the last one and index 1 the highest that can be selected by index.
    encodings->setPopUpMenu(loader.subTitleEncodeMenuWithArray({0x08000100, 0x0A01}), true);
    encodings->selectItemAtIndex(1);
    EXPECT_EQ(encodings->indexOfSelectedItem(), 1);
    encodings->selectItemAtIndex(2); // the last entry: refused
    EXPECT_EQ(encodings->indexOfSelectedItem(), 1);
    EXPECT_EQ(encodings->text(), QStringLiteral("UTF-8"));
    EXPECT_EQ(encodings->focusPolicy(), Qt::StrongFocus);

    // The key event is sent straight to the button and handled before sendEvent returns, so the
    // menu's visibility can be checked at once.
    encodings->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(encodings, &down);
    EXPECT_TRUE(encodings->popUpMenu()->isVisible());
    // The entry refused by index above is accepted when it is triggered from the menu: the rule
    // binds selection by index, not the user's choice. trigger() does not close an open menu, so
    // it is hidden by hand.
    encodings->popUpMenu()->actions().at(2)->trigger();
    encodings->popUpMenu()->hide();
    EXPECT_EQ(encodings->selectedTag(), 0x0A01);
}
