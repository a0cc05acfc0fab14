// The VOB repair job and its folder of repaired copies. Damaged VOBs are cut
// or scribbled copies of a dvdauthor-made VOB; encrypted ones have their
// packs' scrambling bits set. Copies are checked with ffprobe.

#include "Pelliform/HXMediaRepair.h"

#include "Host/Bundle.h"
#include "Host/PropertyList.h"

#include "../Palleck/TestDiscs.h"
#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Pelliform;

namespace {

class Recorder : public HXMediaRepairDelegate
{
public:
    void mediaRepairDidBegin(HXMediaRepair*) override { note("begin"); }
    void mediaRepairDidUpdateProgress(HXMediaRepair* repair) override
    {
        const int p = repair->repairProgress();
        {
            std::lock_guard lock(mutex);
            monotonic = monotonic && p >= lastProgress;
            lastProgress = p;
            ++updates;
        }
        if (stopAtFirstProgress)
            repair->stopRepair();
    }
    void mediaRepairDidFinished(HXMediaRepair* repair) override
    {
        note("finished");
        stateAtFinish = repair->state();
    }
    void note(const char* what)
    {
        std::lock_guard lock(mutex);
        calls << QString::fromLatin1(what);
        onWorker = onWorker && std::this_thread::get_id() != mainThread;
    }

    std::mutex mutex;
    QStringList calls;
    int updates = 0;
    int lastProgress = 0;
    bool monotonic = true;
    bool onWorker = true;
    bool stopAtFirstProgress = false;
    std::atomic<int> stateAtFinish{-1};
    std::thread::id mainThread = std::this_thread::get_id();
};

struct Outcome
{
    int state = -1;
    QString error;
};

Outcome repair(const QString& src, const QString& dst, Recorder* recorder = nullptr)
{
    HXMediaRepairRef job = HXMediaRepair::mediaRepairWithSrcFilePath(src, dst);
    EXPECT_EQ(job->srcFilePath(), src);
    EXPECT_EQ(job->dstFilePath(), dst);
    EXPECT_EQ(job->state(), HXMediaRepair::NotStarted);
    job->setDelegate(recorder);
    job->startRepair();
    EXPECT_TRUE(job->waitUntilDone(120'000));
    return {job->state(), job->errorString()};
}

QString scratch()
{
    static const QString folder = TestEnvironment::makeScratchDir("repair");
    return folder;
}

// A copy of the authored disc's first title VOB, cut inside a pack part way.
QString truncatedVob(const QString& name)
{
    const QString vob = QDir(TestDiscs::authoredFolder()).filePath("VIDEO_TS/VTS_01_1.VOB");
    const QString copy = QDir(scratch()).filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(vob, copy))
        return {};
    const qint64 size = QFileInfo(vob).size();
    if (!QFile::resize(copy, (size * 3 / 5 / 2048) * 2048 + 777))
        return {};
    return copy;
}

// Files left in a folder next to the copy that are neither the copy nor its record.
QStringList leftovers(const QString& copy)
{
    QStringList names = QDir(QFileInfo(copy).absolutePath()).entryList(QDir::Files);
    names.removeAll(QFileInfo(copy).fileName());
    names.removeAll(QFileInfo(copy).fileName() + ".source");
    return names;
}

// Pictures ffprobe decodes from the first video stream.
int videoFrames(const QString& path)
{
    const QJsonObject probe =
        OutsideReaders::ffprobe(path, {"-count_frames", "-select_streams", "v:0", "-show_entries",
                                       "stream=codec_type,nb_read_frames"});
    return int(OutsideReaders::number(OutsideReaders::firstStream(probe, "video"), "nb_read_frames"));
}

} // namespace

TEST(MediaRepair, ATruncatedVobBecomesAProgramStreamFfprobeReads)
{
    EXPECT_EQ(HXMediaRepair::allowedFileTypes(), QStringList{"vob"});
    const QString src = truncatedVob("cut.vob");
    ASSERT_FALSE(src.isEmpty());
    const Host::Result<QString> dst = VOBRepair::repairedCopyPath(src);
    ASSERT_TRUE(dst) << dst.error().toString().toStdString();

    Recorder recorder;
    const Outcome run = repair(src, *dst, &recorder);
    ASSERT_EQ(run.state, HXMediaRepair::Repaired) << run.error.toStdString();
    EXPECT_TRUE(run.error.isEmpty());
    EXPECT_EQ(recorder.calls, (QStringList{"begin", "finished"}));
    EXPECT_EQ(recorder.stateAtFinish, HXMediaRepair::Repaired);
    EXPECT_TRUE(recorder.onWorker);
    EXPECT_GT(recorder.updates, 1);
    EXPECT_TRUE(recorder.monotonic);
    EXPECT_EQ(recorder.lastProgress, 100);
    EXPECT_TRUE(leftovers(*dst).isEmpty()) << leftovers(*dst).join(' ').toStdString();

    // The copy is a whole program stream with the source's pictures and
    // sound, about as long as the part that was left.
    const QJsonObject copy = OutsideReaders::ffprobe(*dst);
    EXPECT_EQ(copy.value("format").toObject().value("format_name").toString(), "mpeg");
    const QJsonObject video = OutsideReaders::firstStream(copy, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "mpeg2video");
    EXPECT_EQ(video.value("width").toInt(), 720);
    EXPECT_FALSE(OutsideReaders::firstStream(copy, "audio").isEmpty());
    const QJsonObject source = OutsideReaders::ffprobe(src);
    const double sourceSeconds = OutsideReaders::number(source.value("format").toObject(), "duration");
    const double copySeconds = OutsideReaders::number(copy.value("format").toObject(), "duration");
    EXPECT_GT(sourceSeconds, 0.5);
    EXPECT_NEAR(copySeconds, sourceSeconds, 0.5);
    // Every packet of the copy decodes without a complaint.
    const OutsideReaders::ToolRun decode =
        OutsideReaders::runTool("/usr/bin/ffmpeg", {"-v", "error", "-i", *dst, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_TRUE(decode.output.trimmed().isEmpty()) << decode.text().toStdString();
    // Only the picture the cut broke is lost.
    EXPECT_GE(videoFrames(*dst), videoFrames(src) - 1);
    EXPECT_GT(videoFrames(*dst), 10);

    // An undamaged VOB keeps every picture, its last one included.
    const QString whole = QDir(TestDiscs::authoredFolder()).filePath("VIDEO_TS/VTS_01_1.VOB");
    const QString wholeCopy = QDir(scratch()).filePath("whole.vob");
    ASSERT_EQ(repair(whole, wholeCopy).state, HXMediaRepair::Repaired);
    EXPECT_EQ(videoFrames(wholeCopy), videoFrames(whole));

    // Packs scribbled over in the middle: what is still readable is kept.
    const QString scribbled = QDir(scratch()).filePath("scribbled.vob");
    ASSERT_TRUE(QFile::copy(whole, scribbled));
    {
        QFile file(scribbled);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(file.size() / 2 / 2048 * 2048 + 100));
        file.write(QByteArray(20 * 2048, '\xff'));
    }
    const QString scribbledCopy = QDir(scratch()).filePath("scribbled-copy.vob");
    ASSERT_EQ(repair(scribbled, scribbledCopy).state, HXMediaRepair::Repaired);
    EXPECT_GT(videoFrames(scribbledCopy), videoFrames(whole) / 2);
}

// The copy is reused while the source is the file it was made from, and
// made again once the source changed (a disc of the same label in the same
// mount path, a file rewritten).
TEST(MediaRepair, ACopyIsReusedOnlyWhileTheSourceIsUnchanged)
{
    const QString src = truncatedVob("reuse.vob");
    ASSERT_FALSE(src.isEmpty());
    EXPECT_TRUE(VOBRepair::reusableRepairedCopy(src).isEmpty()); // nothing made yet
    const QString dst = VOBRepair::repairedCopyPath(src).valueOr({});
    ASSERT_FALSE(dst.isEmpty());
    ASSERT_EQ(repair(src, dst).state, HXMediaRepair::Repaired);
    EXPECT_EQ(VOBRepair::reusableRepairedCopy(src), dst);
    const QDateTime made = QFileInfo(dst).lastModified();

    // A newer modification time, then another size.
    {
        QFile file(src);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(VOBRepair::reusableRepairedCopy(src).isEmpty());
    ASSERT_EQ(repair(src, dst).state, HXMediaRepair::Repaired);
    EXPECT_EQ(VOBRepair::reusableRepairedCopy(src), dst);

    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(src).constData(), &before), 0);
    ASSERT_TRUE(QFile::resize(src, QFileInfo(src).size() - 2048));
    // The same modification time as before, so only the size tells.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(src).constData(), times, 0), 0);
    EXPECT_TRUE(VOBRepair::reusableRepairedCopy(src).isEmpty());
    ASSERT_EQ(repair(src, dst).state, HXMediaRepair::Repaired);
    EXPECT_EQ(VOBRepair::reusableRepairedCopy(src), dst);
    EXPECT_GE(QFileInfo(dst).lastModified(), made);

    // An emptied copy, and a copy without its record, are not reused.
    ASSERT_TRUE(QFile::copy(dst + ".source", dst + ".keep"));
    ASSERT_TRUE(QFile::resize(dst, 0));
    EXPECT_TRUE(VOBRepair::reusableRepairedCopy(src).isEmpty());
    ASSERT_EQ(repair(src, dst).state, HXMediaRepair::Repaired);
    ASSERT_TRUE(QFile::remove(dst + ".source"));
    EXPECT_TRUE(VOBRepair::reusableRepairedCopy(src).isEmpty());
    QFile::remove(dst + ".keep");
}

// Stopped, refused and failed repairs leave nothing at the destination, not
// even the copy an earlier repair made there.
TEST(MediaRepair, AnUnfinishedRepairLeavesNoCopy)
{
    const QString cut = truncatedVob("stopped.vob");
    ASSERT_FALSE(cut.isEmpty());
    const QString scrambled = truncatedVob("scrambled.vob");
    ASSERT_GT(TestDiscs::scrambleVob(scrambled), 0);
    const QString garbage = QDir(scratch()).filePath("garbage.vob");
    ASSERT_TRUE(TestEnvironment::writeFile(garbage, QByteArray(300'000, '\x5a')));
    const QString empty = QDir(scratch()).filePath("empty.vob");
    ASSERT_TRUE(TestEnvironment::writeFile(empty, {}));

    struct Case
    {
        const char* name;
        QString src;
        int state;
        bool stopMidway;
        bool stopFirst;
    };
    const Case cases[] = {
        {"stopped during the copy", cut, HXMediaRepair::Stopped, true, false},
        {"stopped before the start", cut, HXMediaRepair::Stopped, false, true},
        {"scrambled packs", scrambled, HXMediaRepair::Encrypted, false, false},
        {"no MPEG in it", garbage, HXMediaRepair::Failed, false, false},
        {"an empty file", empty, HXMediaRepair::Failed, false, false},
        {"no file", QDir(scratch()).filePath("missing.vob"), HXMediaRepair::Failed, false, false},
    };
    const QString dst = QDir(scratch()).filePath("out/unfinished.vob");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dst).absolutePath()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TestEnvironment::writeFile(dst, "an older copy"));
        ASSERT_TRUE(TestEnvironment::writeFile(dst + ".source", "1 2 3\n"));
        Recorder recorder;
        recorder.stopAtFirstProgress = c.stopMidway;
        HXMediaRepairRef job = HXMediaRepair::mediaRepairWithSrcFilePath(c.src, dst);
        job->setDelegate(&recorder);
        if (c.stopFirst)
            job->stopRepair();
        job->startRepair();
        ASSERT_TRUE(job->waitUntilDone(120'000));
        EXPECT_EQ(job->state(), c.state);
        EXPECT_FALSE(job->errorString().isEmpty());
        EXPECT_EQ(recorder.calls, (QStringList{"begin", "finished"}));
        EXPECT_FALSE(QFile::exists(dst));
        EXPECT_FALSE(QFile::exists(dst + ".source"));
        EXPECT_TRUE(QDir(QFileInfo(dst).absolutePath()).isEmpty());
        if (c.stopMidway) {
            EXPECT_LT(job->repairProgress(), 100);
        }
    }
}

// The repair folder is private, and a copy's path stays inside it whatever
// the source's path holds.
TEST(MediaRepair, CopyPathsStayInsideThePrivateRepairFolder)
{
    const Host::Result<QString> folder = VOBRepair::repairFolder();
    ASSERT_TRUE(folder) << folder.error().toString().toStdString();
    EXPECT_EQ(QFileInfo(*folder).fileName(), "VOBRepair");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(*folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const QString deep = QDir(scratch()).filePath("a/b/c");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString vob = QDir(deep).filePath("VTS_01_1.VOB");
    ASSERT_TRUE(TestEnvironment::writeFile(vob, "x"));
    const QString link = QDir(scratch()).filePath("link.vob");
    ASSERT_TRUE(QFile::link(vob, link));
    const QString canonical = QFileInfo(vob).canonicalFilePath();
    const QString expected = *folder + canonical;

    const QString ups = QStringLiteral("/..").repeated(40);
    for (const QString& given : {vob, deep + "/../../b/./c/VTS_01_1.VOB", deep + ups + canonical, link}) {
        SCOPED_TRACE(given.toStdString());
        const Host::Result<QString> copy = VOBRepair::repairedCopyPath(given);
        ASSERT_TRUE(copy) << copy.error().toString().toStdString();
        EXPECT_EQ(*copy, expected);
        EXPECT_TRUE(QFileInfo(QFileInfo(*copy).absolutePath()).isDir()); // parents made
    }
    // A source that is not there has no copy path; nor is it reused.
    const QString missing = deep + ups + "/etc/passwd-missing";
    EXPECT_FALSE(VOBRepair::repairedCopyPath(missing));
    EXPECT_TRUE(VOBRepair::reusableRepairedCopy(missing).isEmpty());
}

// The media type list the import sheet sorts files by: lower-case extensions,
// each once, the DVD files (and all a repair takes) among the videos.
TEST(MediaTypes, TheListHoldsDvdFilesAmongTheVideos)
{
    const QString path = Host::Bundle::mainBundle().pathForResource("MediaType", "plist");
    ASSERT_FALSE(path.isEmpty());
    const Host::Result<QVariant> list = Host::PropertyList::readFile(path);
    ASSERT_TRUE(list) << list.error().toString().toStdString();
    const auto strings = [&](const char* key) {
        const Host::Array array = Host::toArray(Host::toDictionary(*list).value(key));
        QStringList texts;
        for (int i = 0; i < array.count(); ++i)
            texts << array.at(i).toString();
        return texts;
    };
    const QStringList video = strings("VideoTypeKey");
    const QStringList audio = strings("AudioTypeKey");
    ASSERT_FALSE(video.isEmpty());
    ASSERT_FALSE(audio.isEmpty());
    for (const QString& dvd :
         QStringList{"vob", "ifo", "bup", "mpg", "mp4"} + HXMediaRepair::allowedFileTypes())
        EXPECT_TRUE(video.contains(dvd)) << dvd.toStdString();
    for (const char* sound : {"mp3", "wav", "m4a", "flac", "ac3"})
        EXPECT_TRUE(audio.contains(sound)) << sound;
    const QStringList all = video + audio;
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size()); // each once, in one list
    for (const QString& type : all)
        EXPECT_EQ(type, type.toLower());
}
