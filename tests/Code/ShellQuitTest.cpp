// Leaving the program as a user and as the system do, on a private X server:
// the save question's answers end it (or not) once, through Quit and through
// the window's close; a signal ends an edited project without a question,
// keeping it as a recovery copy that the next start offers once.

#include "BrennowCode/PJDocument.h"

#include "PackageTestSupport.h"

#include "fixtures/MediaFixtures.h"

#include "../support/TestEnvironment.h"

#include "Host/PropertyList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

using TestEnvironment::processEventsUntil;

namespace {

constexpr int kStartWaitMs = 30000; // generous: a predicate wait, not a time check
// Also a predicate wait: a loaded machine may take seconds to save and end.
constexpr int kQuitMs = 30000;

// The archive as the property-list writer writes it again, with every path
// into the package from named into to.
QByteArray withPackage(const QByteArray& archive, const QString& from, const QString& to)
{
    const std::function<QVariant(const QVariant&)> rename = [&](const QVariant& value) -> QVariant {
        if (value.typeId() == QMetaType::QString) {
            QString text = value.toString();
            return text.startsWith(from + QLatin1Char('/')) ? text.replace(0, from.size(), to) : text;
        }
        if (value.typeId() == qMetaTypeId<Host::Array>()) {
            QVariantList list;
            for (const QVariant& item : value.value<Host::Array>().values())
                list.append(rename(item));
            return list;
        }
        if (value.typeId() == qMetaTypeId<Host::Dictionary>()) {
            QVariantMap map = value.value<Host::Dictionary>().toVariantMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                it.value() = rename(it.value());
            return map;
        }
        return value;
    };
    const auto tree = Host::PropertyList::fromData(archive);
    if (!tree)
        return {};
    const auto bytes = Host::PropertyList::toData(rename(tree.value()), Host::PropertyList::Format::Binary);
    return bytes ? bytes.value() : QByteArray();
}       // what a user or a session manager waits
const QString kTitlesArchive = QStringLiteral("video1.plist");

class ShellQuit : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home = TestEnvironment::makeScratchDir(
            QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(m_runtimeDir.isValid());
        const QString media = m_home + QStringLiteral("/media");
        const auto sample = PackageTestSupport::makeSampleProject(media);
        // Real videos under the sample's names: a failed load would put its
        // notice in the way of the questions.
        const QString video = MediaFixtures::video({});
        ASSERT_FALSE(video.isEmpty());
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
            QFile::remove(media + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(QFile::copy(video, media + QLatin1Char('/') + QLatin1String(name)));
        }
        PJDocument& document = PJDocument::defaultDocument();
        document.setMediaNodes(sample.nodes);
        document.setDvdMenuInfo(sample.menu);
        ASSERT_TRUE(document.saveAs(m_project).ok());
        ageProject();
    }
    // Dates the package's files older than any write of the program.
    void ageProject()
    {
        for (const QString& name : QDir(m_project).entryList(QDir::Files)) {
            QFile file(QDir(m_project).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        }
    }
    void TearDown() override
    {
        for (auto& process : m_processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }

    QProcess* start(const QStringList& arguments, const QString& out = {}, const QString& readOnly = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!readOnly.isEmpty())
            env.insert("BRENNOW_DRIVER_READONLY", readOnly);
        env.insert("HOME", m_home);
        env.insert("XDG_CONFIG_HOME", m_home + "/config");
        env.insert("XDG_CACHE_HOME", m_home + "/cache");
        env.insert("XDG_DATA_HOME", m_home + "/data");
        env.insert("XDG_STATE_HOME", m_home + "/state");
        env.insert("XDG_RUNTIME_DIR", m_runtimeDir.path());
        if (!out.isEmpty())
            env.insert("BRENNOW_DRIVER_OUT", out);
        process->setProcessEnvironment(env);
        process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/shell-quit-driver"), arguments);
        m_processes.push_back(std::move(process));
        m_output.clear();
        return m_processes.back().get();
    }

    bool waitForOutput(QProcess* process, const QByteArray& line, int ms = kStartWaitMs)
    {
        return processEventsUntil(
                   [&] {
                       m_output += process->readAllStandardOutput();
                       return m_output.contains(line) || process->state() == QProcess::NotRunning;
                   },
                   ms) &&
               m_output.contains(line);
    }
    bool waitForExit(QProcess* process, int ms)
    {
        const bool ended = processEventsUntil([&] { return process->state() == QProcess::NotRunning; }, ms);
        m_output += process->readAllStandardOutput();
        return ended;
    }
    bool packageRewritten() const
    {
        return QFileInfo(QDir(m_project).filePath(kTitlesArchive)).lastModified() >
               QDateTime::currentDateTime().addSecs(-600);
    }
    QStringList runFolders() const
    {
        return QDir(m_home + QStringLiteral("/cache/Orvantic/tmp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList leftovers() const
    {
        QStringList found;
        QDirIterator it(m_home + QStringLiteral("/cache/Orvantic/tmp"), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next().section(QStringLiteral("/tmp/"), -1);
        return found;
    }
    QString recoveryPackage() const
    {
        return m_home + QStringLiteral("/state/Orvantic/Logs/Unsaved Project.vorelproj");
    }
    QString recoveryNote() const { return m_home + QStringLiteral("/state/Orvantic/Logs/Unsaved Project.origin"); }

    QTemporaryDir m_runtimeDir{QStringLiteral("/tmp/brennow-rt-XXXXXX")};
    QString m_home;
    QString m_project = TestEnvironment::makeScratchDir(QStringLiteral("quit-project")) + QStringLiteral("/Edited.vorelproj");
    QByteArray m_output;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

TEST_F(ShellQuit, EachAnswerToTheSaveQuestionEndsOrKeepsTheProgramOnce)
{
    struct Case
    {
        const char* script;
        bool ends;
        bool saved;
    };
    for (const Case& c : {Case{"quit-DontSave", true, false}, Case{"close-DontSave", true, false},
                          Case{"quit-Save", true, true}, Case{"close-Save", true, true},
                          Case{"quit-Cancel", false, false}, Case{"close-Cancel", false, false}}) {
        SCOPED_TRACE(c.script);
        ageProject();
        QProcess* app = start({QString::fromLatin1(c.script), m_project});
        ASSERT_TRUE(waitForOutput(app, "question PJDocumentCloseQuestion"))
            << m_output.toStdString() << app->readAllStandardError().toStdString();
        if (c.ends) {
            ASSERT_TRUE(waitForExit(app, kQuitMs)) << m_output.toStdString();
            EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(app->exitCode(), 0);
            EXPECT_EQ(m_output.count("question PJDocumentCloseQuestion"), 1) << m_output.toStdString();
            EXPECT_TRUE(runFolders().isEmpty()) << runFolders().join(' ').toStdString() << ": "
                                                << leftovers().join(' ').toStdString();
        } else {
            ASSERT_TRUE(waitForOutput(app, "alive", kQuitMs)) << m_output.toStdString();
            EXPECT_EQ(app->state(), QProcess::Running);
            app->kill();
            app->waitForFinished(5000);
        }
        EXPECT_EQ(packageRewritten(), c.saved);
        EXPECT_FALSE(QFileInfo::exists(recoveryPackage()));
    }
}

TEST_F(ShellQuit, ASignalKeepsTheEditedProjectForTheNextStartWithoutAQuestion)
{
    // The titles as the program writes them from the project, for the compare.
    const QString out = m_home + QStringLiteral("/Written.vorelproj");
    QProcess* app = start({QStringLiteral("save"), m_project}, out);
    ASSERT_TRUE(waitForOutput(app, "written")) << m_output.toStdString();
    ASSERT_TRUE(waitForExit(app, kQuitMs));
    const auto before = PackageTestSupport::folderContents(out);
    ASSERT_TRUE(before.contains(kTitlesArchive));
    ASSERT_TRUE(QDir(out).removeRecursively());

    app = start({QStringLiteral("edited"), m_project});
    ASSERT_TRUE(waitForOutput(app, "ready")) << app->readAllStandardError().toStdString();
    app->terminate();
    ASSERT_TRUE(waitForExit(app, kQuitMs)) << m_output.toStdString();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_FALSE(m_output.contains("question")) << m_output.toStdString();
    EXPECT_TRUE(runFolders().isEmpty()) << leftovers().join(' ').toStdString();
    EXPECT_FALSE(packageRewritten()); // the project's own package is the user's to save
    ASSERT_TRUE(QFileInfo(recoveryPackage()).isDir());
    const auto kept = PackageTestSupport::folderContents(recoveryPackage());
    const QByteArray origin = TestEnvironment::readFile(recoveryNote());
    EXPECT_EQ(origin, m_project.toUtf8());

    // No: the copy goes, and is not offered again.
    app = start({QStringLiteral("recover-No")});
    ASSERT_TRUE(waitForOutput(app, "question RecoverProjectQuestion")) << m_output.toStdString();
    EXPECT_TRUE(processEventsUntil(
        [&] { return !QFileInfo::exists(recoveryPackage()) && !QFileInfo::exists(recoveryNote()); }, kQuitMs));
    app->kill();
    app->waitForFinished(5000);

    // Yes (the same copy put back): the project comes back as it was, unsaved,
    // with its own path; the run that took the copy removes it when it ends.
    ASSERT_TRUE(QDir().mkpath(recoveryPackage()));
    for (auto it = kept.begin(); it != kept.end(); ++it)
        ASSERT_TRUE(TestEnvironment::writeFile(QDir(recoveryPackage()).filePath(it.key()), it.value()));
    ASSERT_TRUE(TestEnvironment::writeFile(recoveryNote(), origin));
    app = start({QStringLiteral("recover-Yes")}, out);
    ASSERT_TRUE(waitForOutput(app, "written")) << m_output.toStdString();
    EXPECT_TRUE(m_output.contains(QStringLiteral("opened edited %1").arg(m_project).toUtf8())) << m_output.toStdString();
    const auto after = PackageTestSupport::folderContents(out);
    EXPECT_EQ(after.keys(), before.keys());
    // Each title also notes the package copy its video was loaded from: the
    // project's own before, the recovery copy after.
    const QByteArray reread = withPackage(before.value(kTitlesArchive), m_project, m_project);
    ASSERT_FALSE(reread.isEmpty());
    EXPECT_EQ(withPackage(after.value(kTitlesArchive), recoveryPackage(), m_project), reread);

    ASSERT_TRUE(waitForExit(app, kQuitMs));
    EXPECT_FALSE(QFileInfo::exists(recoveryPackage()));
    EXPECT_FALSE(QFileInfo::exists(recoveryNote()));
}

TEST_F(ShellQuit, ASignalDuringABurnStopsItAndLeavesNoOutput)
{
    const QString output = TestEnvironment::makeScratchDir(QStringLiteral("burn-output"));
    QProcess* app = start({QStringLiteral("burn"), m_project}, output);
    ASSERT_TRUE(waitForOutput(app, "burning")) << m_output.toStdString() << app->readAllStandardError().toStdString();
    app->terminate();
    ASSERT_TRUE(waitForExit(app, 10000)) << m_output.toStdString();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_FALSE(m_output.contains("question")) << m_output.toStdString();
    // Neither the disc folder nor its hidden stage: a stop leaves nothing half-written.
    EXPECT_TRUE(QDir(output).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(output).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
    EXPECT_TRUE(runFolders().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(ShellQuit, AProjectThatCannotBeSavedSaysWhyAndDontSaveStillQuits)
{
    // The project's folder is read-only for the program only.
    const QString folder = QFileInfo(m_project).absolutePath();
    QProcess* app = start({QStringLiteral("quit-Save,Ok,DontSave"), m_project}, {}, folder);
    ASSERT_TRUE(waitForOutput(app, "question PJDocumentSaveError"))
        << m_output.toStdString() << app->readAllStandardError().toStdString();
    ASSERT_TRUE(waitForExit(app, kQuitMs)) << m_output.toStdString();
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0) << m_output.toStdString();
    // The message names the folder and why; then the question again.
    EXPECT_TRUE(m_output.contains(QStringLiteral("informative The folder %1 is read-only").arg(folder).toUtf8()))
        << m_output.toStdString();
    EXPECT_EQ(m_output.count("question PJDocumentCloseQuestion"), 2) << m_output.toStdString();
    EXPECT_FALSE(packageRewritten());
    EXPECT_TRUE(runFolders().isEmpty()) << leftovers().join(' ').toStdString();
}
