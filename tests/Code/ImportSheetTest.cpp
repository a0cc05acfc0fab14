// The import sheet and the windowless loader over generated media: what each
// import type collects, loads and reports (exactly one end report), the
// failure summary, cancels, refusals, DVD folders and images checked against
// lsdvd, encrypted discs, and the region tool's time limit.

#include "BrennowCode/ComDVDWarningWndCtrl.h"
#include "BrennowCode/MediaLoadInBackground.h"
#include "BrennowCode/MediaLoaderCtr.h"
#include "BrennowCode/QVComponentManager.h"
#include "DataModule/LoaderDelegateRelay.h"

#include "../Palleck/TestDiscs.h"
#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Host/UserDefaults.h"
#include "Pelliform/HXMediaLoader.h"
#include "Pelliform/HXMediaRepair.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

#include <sys/stat.h>

using namespace Pelliform;
using namespace Pelliform::MediaLoaderKeys;
using TestEnvironment::processEventsUntil;

namespace {

class Recorder : public MediaLoaderCtrDelegate
{
public:
    void mediaLoaderDidStartLoad(MediaLoaderCtr*, const QStringList& files) override
    {
        ++starts;
        startFiles = files;
    }
    void importFileDidEnd(MediaLoaderCtr*, const Host::Array& r, const Host::Array& c) override
    {
        ++ends;
        result = r;
        cancelFiles = c;
    }
    QStringList resultPaths() const
    {
        QStringList paths;
        for (int i = 0; i < result.count(); ++i)
            paths << result.objectAt<OY_MediaItem>(i)->mediaPath();
        return paths;
    }
    int starts = 0;
    int ends = 0;
    QStringList startFiles;
    Host::Array result;
    Host::Array cancelFiles;
};

class FakePanel : public MediaOpenPanel
{
public:
    explicit FakePanel(QStringList answer) : answer(std::move(answer)) {}
    void beginSheet(QWidget*, const Options& options, std::function<void(QStringList)> done) override
    {
        seen = options;
        ++shown;
        QTimer::singleShot(0, [done, a = answer] { done(a); });
    }
    QStringList answer;
    Options seen;
    int shown = 0;
};

// Lets the loader's last notices through: its idle report comes after them.
void settle()
{
    bool idle = false;
    HXMediaLoader::defaultMediaLoader().whenIdle([&] { idle = true; });
    EXPECT_TRUE(processEventsUntil([&] { return idle; }, 120000));
}

// One import: the window, the sheet on it and what its delegate heard.
struct Import
{
    QWidget window;
    Recorder recorder;
    std::unique_ptr<MediaLoaderCtr> sheet = std::make_unique<MediaLoaderCtr>();
    std::shared_ptr<FakePanel> panel;

    explicit Import(QStringList panelAnswer = {}) : panel(std::make_shared<FakePanel>(std::move(panelAnswer)))
    {
        window.resize(800, 600);
        window.show();
        sheet->setDelegate(&recorder);
        sheet->setOpenPanel(panel);
    }
    ~Import() { sheet.reset(); } // the sheet may be the window's child

    // Runs the import to its end and lets everything queued arrive.
    void run(int type, const QStringList& paths = {})
    {
        sheet->runSheetForWindow(&window, type, paths);
        EXPECT_TRUE(processEventsUntil([&] { return recorder.ends > 0; }, 120000)) << "type " << type;
        settle();
        EXPECT_EQ(recorder.ends, 1) << "type " << type;
    }
    QList<MGMessageBox*> boxes() const { return window.findChildren<MGMessageBox*>(); }
    // The commercial-DVD notice shown for an encrypted source; closed when asked.
    bool noticeShown()
    {
        auto* notice = static_cast<ComDVDWarningWndCtrl*>(window.findChild<QObject*>("ComDVDWarningWndCtrl"));
        if (!notice || !notice->window()->isVisible())
            return false;
        notice->pressOK();
        return true;
    }
};

QString copyInto(const QString& folder, const QString& source, const QString& name)
{
    const QString target = QDir(folder).filePath(name);
    EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
    return target;
}

struct Media
{
    QString video, picture, tone, garbage, folder, folderVideo;
};

// Videos, a picture, an MP3, a garbage ".mp4", and a folder with a video, an
// MP3, a picture and a sub-folder holding another video.
const Media& media()
{
    static const Media made = [] {
        Media m;
        m.video = MediaFixtures::video({});
        m.picture = MediaFixtures::picture({});
        MediaFixtures::ToneSpec mp3;
        mp3.extension = "mp3";
        m.tone = MediaFixtures::tone(mp3);
        m.garbage = MediaFixtures::badMedia(MediaFixtures::BadMedia::Garbage);
        m.folder = TestEnvironment::makeScratchDir("mediaFolder");
        MediaFixtures::VideoSpec mkv;
        mkv.extension = "mkv";
        m.folderVideo = copyInto(m.folder, MediaFixtures::video(mkv), "clip.mkv");
        copyInto(m.folder, m.tone, "song.mp3");
        copyInto(m.folder, m.picture, "still.png");
        QDir(m.folder).mkdir("sub");
        copyInto(m.folder + "/sub", m.video, "deep.mp4");
        return m;
    }();
    return made;
}

QString longDiscImage(const QString& name)
{
    const QString iso = QDir(TestEnvironment::homeDir()).filePath(name);
    if (!QFile::exists(iso)) {
        EXPECT_TRUE(TestDiscs::makeImage(TestDiscs::unevenFolder(), iso));
    }
    return iso;
}

// A DVD program stream cut to its first 60 %, as a damaged VOB, at path.
QString truncatedVob(const QString& path)
{
    MediaFixtures::VideoSpec spec = MediaFixtures::dvdVideoSpec(false, 2.0);
    spec.extension = "vob";
    const QByteArray whole = TestEnvironment::readFile(MediaFixtures::video(spec));
    EXPECT_FALSE(whole.isEmpty());
    EXPECT_TRUE(TestEnvironment::writeFile(path, whole.left(whole.size() * 6 / 10)));
    return path;
}

QString repairedCopy(const QString& source)
{
    const auto copy = VOBRepair::repairedCopyPath(source);
    EXPECT_TRUE(copy.ok());
    return copy.ok() ? copy.value() : QString();
}

// A load that holds the loader until unblocked, as someone else's long load.
struct LoadBlocker : HXMediaLoaderDelegate
{
    void mediaLoaderDidStartLoad(const QVariantMap&) override
    {
        std::unique_lock lock(mutex);
        started = true;
        released.wait(lock, [this] { return release; });
    }
    bool hasStarted()
    {
        std::lock_guard lock(mutex);
        return started;
    }
    void unblock()
    {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }
    std::mutex mutex;
    std::condition_variable released;
    bool started = false;
    bool release = false;
};

} // namespace

TEST(ImportSheet, SeveralItemTypesCollectLoadAndReportOnce)
{
    const Media& m = media();
    const QString missing = QDir(TestEnvironment::homeDir()).filePath("missing.mp4");
    const QStringList paths{m.video, m.picture, m.tone, m.garbage, m.folder, missing};

    // Type 0: audio stays, pictures go to the picture list, the folder gives
    // its video (not its audio, not its sub-folder), the bad and the missing
    // file fail and are summed up in one box.
    {
        Import import;
        import.run(0, paths);
        EXPECT_EQ(import.recorder.starts, 1);
        EXPECT_EQ(import.recorder.startFiles,
                  (QStringList{m.video, m.tone, m.garbage, m.folderVideo, missing}));
        EXPECT_EQ(import.recorder.resultPaths(), (QStringList{m.video, m.tone, m.folderVideo}));
        EXPECT_EQ(import.sheet->imageArray(), (QStringList{m.picture, QDir(m.folder).filePath("still.png")}));
        EXPECT_FALSE(import.sheet->isVisible());
        const auto boxes = import.boxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first()->messageTextField()->text(),
                  "Loading completed. 2 files failed to load! The failed files are:\r\n" +
                      QFileInfo(m.garbage).fileName() + "\r\nmissing.mp4");
        EXPECT_EQ(boxes.first()->size(), QSize(600, 180 + 2 * 17));
    }
    // Type 10 through the panel: the item filter drops the MP3 (no video).
    {
        Import import(QStringList{m.video, m.tone, m.picture});
        import.run(10);
        EXPECT_EQ(import.panel->shown, 1);
        EXPECT_TRUE(import.panel->seen.canChooseDirectories);
        EXPECT_TRUE(import.panel->seen.allowsMultipleSelection);
        EXPECT_TRUE(import.panel->seen.allowedFileTypes.contains("mp4"));
        EXPECT_TRUE(import.panel->seen.allowedFileTypes.contains("png"));
        EXPECT_FALSE(import.panel->seen.allowedFileTypes.contains("ifo"));
        EXPECT_EQ(import.recorder.resultPaths(), QStringList{m.video});
        EXPECT_TRUE(import.boxes().isEmpty());
        EXPECT_EQ(Host::UserDefaults::standardUserDefaults().stringForKey("DefaultOpenVideoPathKey"),
                  QFileInfo(m.video).absolutePath());
    }
    // Type 12 with a DVD folder among the paths: nothing is loaded.
    {
        const QString disc = TestDiscs::authoredFolder();
        Import import;
        import.run(12, {m.video, disc});
        EXPECT_EQ(import.recorder.starts, 0);
        EXPECT_TRUE(import.recorder.result.isNull());
    }
    // Type 0 passes the DVD folder over.
    {
        Import import;
        import.run(0, {m.video, TestDiscs::authoredFolder()});
        EXPECT_EQ(import.recorder.resultPaths(), QStringList{m.video});
    }
}

TEST(ImportSheet, RefusalsAndCancelledPanelsEndOnceWithNothing)
{
    const Media& m = media();
    const QString plainFolder = m.folder;
    const QString missingIso = QDir(TestEnvironment::homeDir()).filePath("missing.iso");
    struct Case
    {
        int type;
        QStringList panelAnswer;
        QStringList given;
    };
    const QList<Case> cases{
        {1, {}, {}},        // panel cancelled
        {2, {m.video}, {}}, // nothing is loaded for types 2 to 4
        {3, {m.video}, {}},
        {4, {m.video}, {}},
        {5, {m.video}, {}}, // neither a folder nor an image
        {8, {m.video}, {}},
        {9, {}, {m.video}},
        {8, {missingIso}, {}}, // an image that is not there
        {9, {}, {missingIso}},
        {6, {}, {m.video, m.video}}, // one item only
        {6, {}, {m.tone}},           // not a video
        {9, {}, {m.video, m.video}},
    };
    for (const Case& c : cases) {
        Import import(c.panelAnswer);
        import.run(c.type, c.given);
        EXPECT_TRUE(import.recorder.result.isNull()) << "type " << c.type;
        EXPECT_EQ(import.recorder.starts, 0) << "type " << c.type;
    }

    // A folder that is no DVD: nil at once, the box half a second later.
    Import notDvd;
    notDvd.run(9, {plainFolder});
    EXPECT_TRUE(notDvd.recorder.result.isNull());
    ASSERT_TRUE(processEventsUntil([&] { return !notDvd.boxes().isEmpty(); }));
    EXPECT_EQ(notDvd.boxes().first()->messageTextField()->text(), "Please select a standard DVD Folder");

    // Above 12: nothing happens and nothing is reported.
    Import above;
    above.sheet->runSheetForWindow(&above.window, 13, {m.video});
    settle();
    EXPECT_EQ(above.recorder.ends, 0);
    EXPECT_EQ(above.panel->shown, 0);
}

TEST(ImportSheet, FailureSummaryListsTwentyNamesAndGrowsItsBox)
{
    MediaLoaderCtr sheet;
    auto failures = [](int count) {
        Host::Array failed = Host::Array::make();
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                failed.append(QStringLiteral("/media/clip%1.mp4").arg(i));
            } else {
                Host::Dictionary entry = Host::Dictionary::make();
                entry.setValue(FileNameID, QStringLiteral("/media/clip%1.mov").arg(i));
                failed.append(QVariant::fromValue(entry));
            }
        }
        return failed;
    };
    EXPECT_EQ(sheet.failureSummary(failures(1)),
              "Loading completed. 1 file failed to load! The failed file is:\r\nclip0.mp4");
    EXPECT_EQ(MediaLoaderCtr::failureSummarySize(1), QSize(600, 197));

    const QString nineteen = sheet.failureSummary(failures(19));
    EXPECT_TRUE(nineteen.startsWith("Loading completed. 19 files failed to load! The failed files are:\r\n"));
    EXPECT_TRUE(nineteen.endsWith("clip18.mp4"));
    EXPECT_FALSE(nineteen.contains("......"));
    EXPECT_EQ(MediaLoaderCtr::failureSummarySize(19), QSize(600, 503));

    const QString twentyFive = sheet.failureSummary(failures(25));
    const QStringList lines = twentyFive.split("\r\n");
    ASSERT_EQ(lines.size(), 1 + 20 + 2);
    EXPECT_EQ(lines.at(1), "clip0.mp4");
    EXPECT_EQ(lines.at(2), "clip1.mov"); // the path of an entry without a name
    EXPECT_EQ(lines.at(20), "clip19.mov");
    EXPECT_EQ(lines.at(21), "......");
    EXPECT_EQ(lines.at(22), "");
    EXPECT_EQ(MediaLoaderCtr::failureSummarySize(25), QSize(600, 537));
}

TEST(ImportSheet, CancelDuringTheLoadHandsOnWhatLoadedWithoutASummary)
{
    const Media& m = media();
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << m.video;
    many << m.garbage;
    Import import;
    import.sheet->runSheetForWindow(&import.window, 0, many);
    // Cancel once the progress shows the third file or a later one (the
    // total comes first), so that some files have loaded.
    auto fileShown = [&] {
        const QString text = import.sheet->importTitle()->text();
        return text.startsWith("Loading files(401/") ? text.section('/', 1).chopped(2).toInt() : 0;
    };
    ASSERT_TRUE(processEventsUntil([&] { return fileShown() >= 3; }, 60000));
    EXPECT_TRUE(import.sheet->isVisible());
    import.sheet->closeButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return import.recorder.ends > 0; }, 60000));
    settle();
    EXPECT_EQ(import.recorder.ends, 1);
    EXPECT_TRUE(import.recorder.result.isEmpty());
    EXPECT_GE(import.recorder.cancelFiles.count(), 1);
    EXPECT_LT(import.recorder.cancelFiles.count(), 400);
    EXPECT_TRUE(import.boxes().isEmpty());
}

// A loader busy with someone else's load: the sheet waits for its idle
// report with Cancel live; Cancel ends the import at once, and the sheet
// never loads.
TEST(ImportSheet, CancelEndsTheWaitForABusyLoader)
{
    LoadBlocker blocker;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    loader.loadFiles({}, 0, &blocker);
    ASSERT_EQ(loader.mediaLoadState(), 1);

    Import import;
    import.sheet->runSheetForWindow(&import.window, 12, {media().video});
    ASSERT_TRUE(processEventsUntil([&] { return import.sheet->isVisible(); }));
    // A screen reader hears the sheet by its title and its named progress bar.
    EXPECT_EQ(import.sheet->windowTitle(), QStringLiteral("Loading file..."));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(import.sheet.get())->text(QAccessible::Name),
              QStringLiteral("Loading file..."));
    QAccessibleInterface* progress =
        QAccessible::queryAccessibleInterface(import.sheet->findChild<QWidget*>(QStringLiteral("progress")));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
    EXPECT_EQ(progress->text(QAccessible::Name), QStringLiteral("Progress"));
    EXPECT_EQ(import.recorder.ends, 0);
    import.sheet->closeButton()->click();
    EXPECT_EQ(import.recorder.ends, 1);
    EXPECT_TRUE(import.recorder.result.isNull());
    EXPECT_FALSE(import.sheet->isVisible());
    blocker.unblock();
    settle();
    EXPECT_EQ(import.recorder.ends, 1);
    EXPECT_EQ(import.recorder.starts, 0);

    // Without a cancel the wait ends in the load.
    LoadBlocker second;
    loader.loadFiles({}, 0, &second);
    Import waiting;
    waiting.sheet->runSheetForWindow(&waiting.window, 12, {media().video});
    processEventsUntil([&] { return waiting.sheet->isVisible(); });
    second.unblock();
    ASSERT_TRUE(processEventsUntil([&] { return waiting.recorder.ends > 0; }, 60000));
    settle();
    EXPECT_EQ(waiting.recorder.ends, 1);
    EXPECT_EQ(waiting.recorder.resultPaths(), QStringList{media().video});
}

// Folders and images against lsdvd; a disc whose titles are all shorter than
// 3 s imports nothing and says so.
TEST(ImportSheet, DiscsGiveTheirLongestTitle)
{
    const QString folder = TestDiscs::unevenFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString iso = longDiscImage("uneven.iso");
    const QString upperIso = longDiscImage("UNEVEN.ISO");
    const QList<double> lengths = OutsideReaders::lsdvdLengths(folder);
    ASSERT_EQ(lengths.size(), 3);
    const double longest = *std::max_element(lengths.begin(), lengths.end());
    EXPECT_GT(longest, 3.0);
    const QString shortDisc = TestDiscs::authoredFolder();

    struct Case
    {
        int type;
        QString path;
        bool viaPanel;
        int mediaType; // of the one item; 0: nil
    };
    const QList<Case> cases{
        {5, folder, true, 1},    {8, folder, true, 1}, {9, folder, false, 1},
        {6, folder, false, 1},   {9, iso, false, 2},   {8, iso, true, 2},
        {9, upperIso, false, 2}, {5, iso, true, 0},    {9, shortDisc, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 %2").arg(c.type).arg(c.path).toStdString());
        Import import(c.viaPanel ? QStringList{c.path} : QStringList{});
        import.run(c.type, c.viaPanel ? QStringList{} : QStringList{c.path});
        if (c.mediaType == 0) {
            EXPECT_TRUE(import.recorder.result.isNull());
            if (c.path == shortDisc) {
                ASSERT_EQ(import.boxes().size(), 1);
                EXPECT_EQ(import.boxes().first()->messageTextField()->text(),
                          "Loading completed. Failed to load " + QFileInfo(shortDisc).fileName());
                EXPECT_EQ(import.boxes().first()->size(), QSize(600, 197));
            }
            continue;
        }
        ASSERT_EQ(import.recorder.result.count(), 1);
        const auto item = import.recorder.result.objectAt<OY_MediaItem>(0);
        EXPECT_EQ(item->mediaType(), c.mediaType);
        EXPECT_NEAR(item->length(), longest, 0.05);
        EXPECT_TRUE(item->hasVideo());
        EXPECT_TRUE(import.boxes().isEmpty());
        if (c.mediaType == 1 && c.type != 6) {
            EXPECT_EQ(item->displayName(), "uneven");
        }
    }
}

TEST(ImportSheet, EncryptedSourcesShowTheNoticeAndImportNothing)
{
    const QString work = TestEnvironment::makeScratchDir("encrypted");
    const QString folder = TestDiscs::copyOfFolder(work, "scrambled");
    ASSERT_FALSE(folder.isEmpty());
    const QString vob = QDir(folder).filePath("VIDEO_TS/VTS_01_1.VOB");
    ASSERT_GT(TestDiscs::scrambleVob(vob), 0);
    ASSERT_GT(TestDiscs::scrambleVob(QDir(folder).filePath("VIDEO_TS/VTS_02_1.VOB")), 0);

    // A folder (type 9), the VOB alone, the VOB beside a good file (which
    // still loads), and the image given by its path.
    const QString iso = QDir(work).filePath("scrambled.iso");
    ASSERT_TRUE(TestDiscs::makeImage(folder, iso));
    struct Case
    {
        int type;
        QStringList paths;
        QStringList imported; // empty: nil
    };
    const QString good = media().video;
    for (const Case& c :
         {Case{9, {folder}, {}}, Case{0, {vob}, {}}, Case{0, {vob, good}, {good}}, Case{9, {iso}, {}}}) {
        SCOPED_TRACE(c.paths.join(',').toStdString());
        Import import;
        import.run(c.type, c.paths);
        if (c.imported.isEmpty())
            EXPECT_TRUE(import.recorder.result.isNull());
        else
            EXPECT_EQ(import.recorder.resultPaths(), c.imported);
        EXPECT_TRUE(import.noticeShown());
        EXPECT_TRUE(import.boxes().isEmpty()); // no summary
    }
    EXPECT_FALSE(QFileInfo::exists(repairedCopy(vob))); // the repair refused it too
}

// VOBs are repaired before they load: the item reads the copy (ffprobe reads
// it too); a later import reuses it while the source is unchanged and
// repairs a changed one again.
TEST(ImportSheet, RepairsVobsFirstAndReusesTheCopy)
{
    const QString vob = truncatedVob(TestEnvironment::makeScratchDir("damaged") + "/VTS_01_1.VOB");
    const QString copy = repairedCopy(vob);
    // Imports the VOB; whether the repair sheet came up (it does at once).
    auto import = [&vob, &copy] {
        Import import;
        import.sheet->runSheetForWindow(&import.window, 0, {vob});
        const bool repaired = import.sheet->startTitle()->text() == "Repairing damaged VOB files...";
        EXPECT_TRUE(processEventsUntil([&] { return import.recorder.ends > 0; }, 120000));
        settle();
        EXPECT_EQ(import.recorder.ends, 1);
        EXPECT_EQ(import.recorder.startFiles, QStringList{copy});
        EXPECT_EQ(import.recorder.resultPaths(), QStringList{copy});
        return repaired;
    };
    EXPECT_TRUE(import());
    const QJsonObject probe = OutsideReaders::ffprobe(copy);
    EXPECT_EQ(OutsideReaders::firstStream(probe, "video").value("codec_name").toString(), "mpeg2video");
    EXPECT_GT(OutsideReaders::number(probe.value("format").toObject(), "duration"), 0.5);

    EXPECT_FALSE(import()); // the copy is reused

    QFile source(vob);
    ASSERT_TRUE(source.open(QIODevice::Append));
    source.write(QByteArray(2048, '\0'));
    source.close();
    EXPECT_TRUE(import()); // a changed source is repaired again
}

// Cancel during the repair: no copy is left, the load starts with the
// sources as they stand, and the import ends once.
TEST(ImportSheet, CancelDuringTheRepairLoadsTheSources)
{
    const QString dir = TestEnvironment::makeScratchDir("cancelRepair");
    QStringList vobs;
    for (int i = 1; i <= 4; ++i)
        vobs << truncatedVob(QStringLiteral("%1/VTS_0%2_1.VOB").arg(dir).arg(i));
    Import import;
    import.sheet->runSheetForWindow(&import.window, 0, vobs);
    import.sheet->closeButton()->click(); // before the worker repairs anything
    ASSERT_TRUE(processEventsUntil([&] { return import.recorder.ends > 0; }, 120000));
    settle();
    EXPECT_EQ(import.recorder.ends, 1);
    EXPECT_EQ(import.recorder.startFiles, vobs);
    for (const QString& vob : vobs)
        EXPECT_FALSE(QFileInfo::exists(repairedCopy(vob))) << vob.toStdString();
}

// A region tool that ignores the request to end is killed at the limit and
// reaped; the disc still loads.
TEST(ImportSheet, RegionToolPastItsLimitIsKilled)
{
    const QString dir = TestEnvironment::makeScratchDir("hangingTool");
    const QString pidFile = dir + "/pid";
    const QString script = dir + "/Brastel";
    ASSERT_TRUE(TestEnvironment::writeFile(
        script,
        QStringLiteral("#!/bin/sh\ntrap '' TERM\necho $$ > '%1'\nexec sleep 600\n").arg(pidFile).toUtf8()));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    MediaLoaderCtr::setRegionToolForTesting(script, 300);

    Import import;
    import.run(9, {TestDiscs::unevenFolder()});
    MediaLoaderCtr::setRegionToolForTesting({}, 20000);
    EXPECT_EQ(import.recorder.result.count(), 1);
    const pid_t pid = TestEnvironment::readFile(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Gone and reaped: a zombie would still answer signal 0.
    EXPECT_TRUE(processEventsUntil([pid] { return ::kill(pid, 0) == -1 && errno == ESRCH; }, 10000));
}

// Files that fail on an inserted disc: the region tool runs on the disc of
// the first such failure, and a mismatch shows the region box in place of the
// summary; on a disc that plays here the summary shows.
TEST(ImportSheet, FailuresOnAnInsertedDiscCheckItsRegion)
{
    const QString dir = TestEnvironment::makeScratchDir("regionCheck");
    const QString discA = dir + "/DISC_A";
    const QString discB = dir + "/DISC_B";
    QDir().mkpath(discA);
    QDir().mkpath(discB);
    const QString bad = copyInto(discB, media().garbage, "bad.mp4");
    const QString other = copyInto(dir, media().garbage, "other.mp4");
    const QString argsFile = dir + "/args";
    const QString tool = dir + "/region";
    MediaLoaderCtr::setInsertedDiscsForTesting([=] { return QStringList{discA, discB}; });
    for (const bool mismatch : {true, false}) {
        SCOPED_TRACE(mismatch);
        ASSERT_TRUE(TestEnvironment::writeFile(
            tool,
            QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\necho 'discRegion:%2 driveRegion:1 regions:1'\n")
                .arg(argsFile)
                .arg(mismatch ? 254 : 0)
                .toUtf8()));
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(argsFile);
        MediaLoaderCtr::setRegionToolForTesting(tool, 20000);
        Import import;
        import.run(0, {other, bad});
        const auto boxes = import.boxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first()->messageTextField()->text().startsWith("Your imported DVD region code"),
                  mismatch);
        EXPECT_EQ(boxes.first()->size(), mismatch ? QSize(600, 180) : QSize(600, 214));
        EXPECT_EQ(TestEnvironment::readFile(argsFile), (discB + "\n").toUtf8()); // one disc, once
    }
    MediaLoaderCtr::setInsertedDiscsForTesting({});
    MediaLoaderCtr::setRegionToolForTesting({}, 20000);
}

TEST(ImportSheet, RegionOutputMismatchTable)
{
    struct Case
    {
        QString output;
        bool mismatch;
    };
    const QList<Case> cases{
        {"discRegion:254 driveRegion:253 regions:1", true},
        {"discRegion:255 driveRegion:0 regions:none", false},
        {"discRegion:0 driveRegion:255 regions:all", false},
        {"discRegion:254x driveRegion:1 regions:1", true}, // leading number only
        {"discRegion:254", false},                         // no second token
        {"region:254 drive:1", false},                     // no "discRegion"
        {"discRegion 254 253", false},                     // tokens without ":"
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaLoaderCtr::isRegionMismatch(c.output), c.mismatch) << c.output.toStdString();
    // Our own region tool on an all-region disc: no mismatch.
    QString out;
    ASSERT_EQ(TestDiscs::run(TestDiscs::brastelProgram(), {TestDiscs::authoredFolder()}, &out), 0);
    EXPECT_FALSE(MediaLoaderCtr::isRegionMismatch(out));
}

TEST(ImportSheet, KeepsTheLongestDiscTitleAndFiltersFileItems)
{
    MediaFixtures::VideoSpec shortSpec;
    shortSpec.durationSeconds = 0.1;
    const auto shortClip = MediaItems::itemFor(MediaFixtures::video(shortSpec));
    const auto clip = MediaItems::itemFor(media().video);
    const auto song = MediaItems::itemFor(media().tone);
    ASSERT_TRUE(shortClip && clip && song);
    auto array = [](std::initializer_list<OY_MediaItemRef> items) {
        Host::Array a = Host::Array::make();
        for (const auto& item : items)
            a.append(Host::fromObject(item));
        return a;
    };
    // The answers follow the type of the sheet's last load (type 0: an empty one).
    Import import;
    import.run(0, {});
    EXPECT_TRUE(import.recorder.result.isEmpty());
    MediaLoaderCtr& sheet = *import.sheet;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    const QVariantMap files{{IsDVD, false}};
    // Type 0: short items dropped (not those of length 0), audio kept.
    const Host::Array kept =
        sheet.mediaLoaderItemsShouldLoadFromItems(&loader, array({shortClip, clip, song}), files);
    ASSERT_EQ(kept.count(), 2);
    EXPECT_EQ(kept.objectAt<OY_MediaItem>(0), clip);
    EXPECT_EQ(kept.objectAt<OY_MediaItem>(1), song);

    // Disc titles: the first of the longest; nothing below 3 s.
    EXPECT_EQ(MediaLoaderCtr::longestItem(array({song, clip, clip})),
              song->length() > clip->length() ? song : clip);
    const QVariantMap disc{{IsDVD, true}};
    EXPECT_TRUE(sheet.mediaLoaderItemsShouldLoadFromItems(&loader, array({clip, shortClip}), disc).isNull());
}

TEST(ImportSheet, DropTestAndPathAnswers)
{
    const Media& m = media();
    const QString disc = TestDiscs::authoredFolder();
    struct Case
    {
        int type;
        QStringList paths;
        bool accepted;
    };
    const QList<Case> cases{
        {0, {}, false},
        {0, {"/nowhere/a.mp4", m.video}, true},
        {0, {m.tone}, false},
        {12, {m.folder}, true}, // its entry clip.mkv
        {6, {m.video}, true},
        {6, {m.video, m.video}, false},
        {6, {disc}, true},
        {9, {TestDiscs::authoredImage()}, true},
        {9, {m.folder}, false},
        {10, {m.video}, false},
        {0, {disc, m.video}, false}, // a DVD folder refuses the drop
    };
    for (const Case& c : cases)
        EXPECT_EQ(MediaLoaderCtr::isShouldAcceptDragWithType(c.type, c.paths), c.accepted)
            << c.type << " " << c.paths.join(',').toStdString();

    MediaLoaderCtr sheet;
    HXMediaLoader& loader = HXMediaLoader::defaultMediaLoader();
    EXPECT_EQ(sheet.mediaLoaderLoadPathForFile(&loader, "/m/song.M4P", {}), QString());
    EXPECT_EQ(sheet.mediaLoaderLoadPathForFile(&loader, "/m/book.aax", {}), QString());
    EXPECT_EQ(sheet.mediaLoaderLoadPathForFile(&loader, "/m/song.m4a", {}), "/m/song.m4a");
    const QVariantMap named{{"path", "/m/a.mp4"}, {"name", "Holiday"}};
    EXPECT_EQ(sheet.mediaLoaderLoadPathForFile(&loader, named, {}), "/m/a.mp4");
    EXPECT_EQ(sheet.mediaLoaderMediaNameForFile(&loader, named, {}), "Holiday");
    EXPECT_FALSE(QVComponentManager::share().supportUrl().isNull());
}

namespace {

class BackgroundRecorder : public MediaLoadDelegate
{
public:
    void mediaLoadDidStart(HXMediaLoader*, const QStringList& files) override
    {
        starts << files;
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void mediaLoadDidFinished(HXMediaLoader*, const Host::Array& success, const Host::Array& failed) override
    {
        ++ends;
        results.append({success.count(), failed.count()});
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        endBeforeStart = endBeforeStart || starts.size() < ends;
    }
    QList<QStringList> starts;
    int ends = 0;
    QList<QPair<int, int>> results; // loaded and failed counts per end
    bool onMain = true;
    bool endBeforeStart = false;
};

} // namespace

TEST(MediaLoadInBackground, FiltersStartsAndReportsOnTheMainThread)
{
    const Media& m = media();
    MediaLoadInBackground background;
    BackgroundRecorder recorder;
    background.setDelegate(&recorder);
    ASSERT_TRUE(MediaLoadInBackground::getAllSupportFormats().contains("mp4"));
    const QString upper = TestEnvironment::makeScratchDir("upperCase") + "/CLIP.MP4";
    ASSERT_TRUE(QFile::copy(m.video, upper));
    EXPECT_EQ(background.filterUnSupportFormats({upper, "/m/noextension", m.picture, m.tone}),
              (QStringList{upper, m.tone}));

    background.loadMediaFiles({});
    background.loadMediaFiles({upper, m.garbage, "/m/readme"});
    // A second load while the first runs waits for the loader, then runs.
    background.loadMediaFiles({"/m/readme.txt"});
    ASSERT_TRUE(processEventsUntil([&] { return recorder.ends == 2; }, 60000));
    settle();
    EXPECT_EQ(recorder.ends, 2);
    ASSERT_EQ(recorder.starts.size(), 2);
    EXPECT_EQ(recorder.starts.at(0), (QStringList{upper, m.garbage}));
    EXPECT_EQ(recorder.starts.at(1), QStringList{}); // an empty list still loads
    EXPECT_EQ(recorder.results, (QList<QPair<int, int>>{{1, 1}, {0, 0}}));
    EXPECT_TRUE(recorder.onMain);
    EXPECT_FALSE(recorder.endBeforeStart);
}

// The windows hand the loader a relay: once a window has given up waiting and
// detached it, a load stalled behind another one ends later on its own,
// asks and tells the window nothing, and the relay goes with its last load.
TEST(MediaLoadInBackground, ALoadOutlivingItsWindowReportsToNobody)
{
    LoadBlocker blocker;
    struct Window : HXMediaLoaderDelegate
    {
        std::atomic<int> calls{0};
        void mediaLoaderDidStartLoad(const QVariantMap&) override { ++calls; }
        QString mediaLoaderLoadPathForFile(HXMediaLoader*, const QVariant& file, const QVariantMap&) override
        {
            ++calls;
            return file.toString();
        }
        void mediaLoaderDidEndLoad(const QVariantMap&) override { ++calls; }
    } window;

    HXMediaLoader loader;
    loader.loadFiles({}, 0, &blocker);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return blocker.hasStarted(); }));
    auto relay = LoaderDelegateRelay::make(&window);
    const std::weak_ptr<LoaderDelegateRelay> relayLeft = relay;
    loader.loadFiles({media().video}, 0, relay->forLoad());
    relay->detach();
    relay.reset();
    EXPECT_FALSE(relayLeft.expired()) << "the queued load holds it";
    blocker.unblock();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return relayLeft.expired(); }, 60000));
    loader.waitUntilIdle();
    EXPECT_EQ(window.calls.load(), 0);
}

// What cannot be loaded as the user meant it is named in the summary with
// the reason, given directly or met in a folder; the loader never sees it.
TEST(ImportSheet, PathsPassedOverAreNamedInTheSummaryWithWhy)
{
    const Media& m = media();
    const QString dir = TestEnvironment::makeScratchDir("passedOver");
    const QString animated = dir + "/wave.gif";
    QProcess ffmpeg;
    ffmpeg.start("/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=32x32:rate=5", "-t", "1", animated});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString fifo = dir + "/stream.mp4";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString inner = TestEnvironment::makeScratchDir("passedOverFolder");
    ASSERT_TRUE(QDir(inner).mkdir("trip.mov"));
    copyInto(inner, animated, "loop.GIF");
    const QString innerVideo = copyInto(inner, m.video, "kept.mp4");

    Import import;
    import.run(12, {m.video, animated, fifo, "/dev/null", inner});
    EXPECT_EQ(import.recorder.startFiles, (QStringList{m.video, innerVideo}));
    EXPECT_EQ(import.recorder.resultPaths(), (QStringList{m.video, innerVideo}));
    const auto boxes = import.boxes();
    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes.first()->messageTextField()->text().split("\r\n");
    QStringList named = lines.mid(1);
    named.sort(); // a folder's entries come in the file system's order
    EXPECT_EQ(named, (QStringList{"loop.GIF (an animated GIF; GIF pictures cannot be imported)",
                                  "null (a device, not a media file)",
                                  "stream.mp4 (a pipe, not a media file)",
                                  "trip.mov (a folder, not a media file)",
                                  "wave.gif (an animated GIF; GIF pictures cannot be imported)"}))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.first().startsWith("Loading completed. 5 files failed to load!"));
}
