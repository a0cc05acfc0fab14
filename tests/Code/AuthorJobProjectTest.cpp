// End to end: a project saved with two videos and a template menu is
// authored by author-job's "project" job; lsdvd reads the titles back.

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"
#include "support/OutsideReaders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Drives the author-job executable as a separate process, so the two sides meet only through a
// JSON job file, the saved package and the output folder. The test builds a project in the shared
// PJDocument, saves it and empties the document. It then hands the package path to runProjectJob,
// which returns the exit code and both output streams in a ProjectJobRun. A second pass reopens
// that package and saves a variant whose media is then deleted, to check the refusal.
struct ProjectJobRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

ProjectJobRun runProjectJob(const QJsonObject& job, const QString& folder)
{
    const QString jobFile = QDir(folder).filePath(QStringLiteral("JOB.json"));
    QFile file(jobFile);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a result.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(job).toJson());
    // Closing flushes the buffered JSON to disk before the child process opens it.
    file.close();
    QProcess process;
    // Resolved from the test binary's own folder, so the current directory does not matter.
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/author-job")),
                  {jobFile});
    // Ten minutes, as the 30 second default could cut off an authoring run.
    EXPECT_TRUE(process.waitForFinished(600'000));
    // The exit code means something only after a normal exit. A crash becomes -1, which matches
    // neither the 0 nor the 2 expected below.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(AuthorJobProjectE2E, AuthorsASavedProjectThroughItsMenu)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    MediaFixtures::VideoSpec first;
    first.durationSeconds = 3;
    MediaFixtures::VideoSpec second;
    second.width = 640;
    second.height = 480;
    second.durationSeconds = 5;
    // Each path stays paired with its length. The lengths 3 and 5 differ by more than the 1.0
    // second tolerance used later, so swapped titles would fail.
    const QList<std::pair<QString, double>> clips = {{MediaFixtures::video(first), 3},
                                                     {MediaFixtures::video(second), 5}};

    // The project as the Source and Menu steps leave it, saved.
    PJDocument& document = PJDocument::defaultDocument();
    document.newOne();
    Host::Array nodes = Host::Array::make();
    for (const auto& [path, seconds] : clips) {
        ASSERT_FALSE(path.isEmpty());
        MediaNodeRef node = MediaNode::initWithMediaItem(MediaItems::itemFor(path));
        node->setIFlag_(MediaNode::KindVideo);
        nodes.append(mediaNodeValue(node));
    }
    document.setMediaNodes(nodes);
    MenuModelBuilder menuStep;
    const Trennic::DVDMenuInfoRef start = Trennic::DVDMenuInfo::make();
    start->setRatioType(Trennic::DVDMenuInfo::Ratio16x9);
    menuStep.setDvdMenuInfo(start);
    menuStep.setTemplateID(QStringLiteral("Slate"));
    menuStep.menuTemplateChanged();
    const Trennic::DVDMenuInfoRef menu = document.dvdMenuInfo();
    // A menu other than the start object shows that the template step put its own menu into the
    // document.
    ASSERT_TRUE(menu && menu != start && !menu->bNoMenu());
    const QString package = scratch.filePath(QStringLiteral("Two titles.vorelproj"));
    ASSERT_TRUE(document.saveAs(package));
    document.newOne();

    const QString out = scratch.filePath(QStringLiteral("out"));
    const ProjectJobRun run =
        runProjectJob(QJsonObject{{"output", "folder"}, {"path", out}, {"project", package}}, scratch.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.endsWith(QStringLiteral("done\n"))) << run.output.toStdString();

    const QList<double> lengths = OutsideReaders::lsdvdLengths(out);
    ASSERT_EQ(lengths.size(), clips.size());
    for (int i = 0; i < clips.size(); ++i)
        EXPECT_NEAR(lengths[i], clips[i].second, 1.0) << "title " << i + 1;
    // The template's menu was authored with them.
    const QStringList menus = QDir(out + QStringLiteral("/VIDEO_TS"))
                                  .entryList({QStringLiteral("VIDEO_TS.VOB"), QStringLiteral("VTS_*_0.VOB")});
    // Menus may sit in the disc-wide VOB or in a title set's _0 VOB; either is enough. Title video
    // is in VTS files numbered from _1.
    EXPECT_FALSE(menus.isEmpty());

    // The same package with its titles' media gone: refused by name, nothing written.
    ASSERT_TRUE(document.open(package));
    // A throwaway copy, so the deletion below leaves the fixture video intact.
    const QString copied = scratch.filePath(QStringLiteral("gone.mp4"));
    ASSERT_TRUE(QFile::copy(clips[0].first, copied));
    // Index 0 is the "title 1" of the expected error.
    document.mediaNodes().objectAt<MediaNode>(0)->setMediaItem(MediaItems::itemFor(copied));
    const QString broken = scratch.filePath(QStringLiteral("Gone.vorelproj"));
    ASSERT_TRUE(document.saveAs(broken));
    document.newOne();
    // Package entries go before the copy: QDir::Files does not list a symbolic link whose target
    // is gone.
    for (const QString& name : QDir(broken).entryList({QStringLiteral("*.mp4")}, QDir::Files))
        QFile::remove(QDir(broken).filePath(name));
    QFile::remove(copied);
    const QString out2 = scratch.filePath(QStringLiteral("out2"));
    const ProjectJobRun refused =
        runProjectJob(QJsonObject{{"output", "folder"}, {"path", out2}, {"project", broken}}, scratch.path());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("project title 1 (gone.mp4)")))
        << refused.errors.toStdString();
    // The refusal must come before even the output folder is created.
    EXPECT_FALSE(QFileInfo::exists(out2));
}
