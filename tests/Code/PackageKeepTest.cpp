// A package folder is the user's: what a save does not write (files and
// folders the program does not know, media that did not load) comes through
// every save untouched, also when the package is reached through a link;
// only the project's own media that it no longer uses go.

#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"

#include "PackageTestSupport.h"

#include "Host/KeyedArchiver.h"

#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the process-wide default document, which outlives each test here. SetUp and the cases in
// the loop therefore call newOne() before they fill or open it. Without that, a case would start
// from the titles and path of the case before it, and a check after open() could pass on old
// state.
PJDocument& keptDocument()
{
    return PJDocument::defaultDocument();
}

// The digest is turned into hex because it ends up in the text that a failed comparison prints,
// where raw hash bytes would be unreadable.
QByteArray keptSum(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Every entry under `path` whose top name is one of `tops`, by raw name: a
// file's sha256 and mode, a link's target, a folder's mode.
void describeKeptTree(const QByteArray& path, const QByteArray& relative, QMap<QByteArray, QByteArray>* out)
{
    struct stat info;
    // lstat looks at the entry itself and does not follow a link. With stat, the dangling link
    // "gone" would be reported as missing and "to-notes" would be described as the file it points
    // at, so a save that replaced a link by a copy would go unnoticed.
    if (::lstat(path.constData(), &info) != 0) {
        out->insert(relative, "missing");
        return;
    }
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
    // folder with mode 0750 is described as "folder 750".
    const QByteArray mode = QByteArray::number(info.st_mode & 07777, 8);
    if (S_ISLNK(info.st_mode)) {
        char target[4096];
        // readlink adds no terminating zero, so the target is cut to the n bytes it reports. The
        // target is kept as written, not resolved: "extras/to-notes" gives "link ../notes.txt".
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        out->insert(relative, "link " + QByteArray(target, int(n)));
    } else if (S_ISDIR(info.st_mode)) {
        out->insert(relative, "folder " + mode);
        DIR* dir = ::opendir(path.constData());
        // A folder that cannot be opened ends the loop at once and leaves just its own line. The
        // order in which readdir hands out names does not matter, since the map sorts them.
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
            // The name stays a byte array the whole way, so an entry that is no valid UTF-8 is
            // still found and compared. Skipping "." and ".." keeps the recursion from running
            // forever.
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                describeKeptTree(path + '/' + name, relative + '/' + name, out);
        }
        if (dir)
            ::closedir(dir);
    } else {
        QFile file(QFile::decodeName(path));
        // A file that cannot be read gets the sum of the word "unreadable", so losing the read
        // permission shows up as a difference instead of stopping the walk.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        out->insert(relative, "file " + mode + ' ' + keptSum(bytes));
    }
}

// One line per entry, readable in a failure.
std::string keptTree(const QString& package, const QList<QByteArray>& tops)
{
    QMap<QByteArray, QByteArray> tree;
    // Just the named top entries are walked. The archives and media links of the program may
    // change with a save and must not disturb the comparison.
    for (const QByteArray& top : tops)
        describeKeptTree(QFile::encodeName(package) + '/' + top, top, &tree);
    QByteArray text;
    // Slash and space stay readable and other unusual bytes are escaped, so the name that is no
    // UTF-8 prints as "%FF%FE raw.bin".
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it)
        text += it.key().toPercentEncoding("/ ") + ": " + it.value() + '\n';
    return text.toStdString();
}

// The user's own things in a package: a file, a folder with a file inside
// and a link into the package, a dangling link and a name that is no UTF-8.
const QList<QByteArray> kUserEntries = {"notes.txt", "extras", "gone", "\xff\xfe raw.bin"};

void addUserEntries(const QString& package)
{
    const QByteArray at = QFile::encodeName(package);
    ASSERT_TRUE(TestEnvironment::writeFile(package + QStringLiteral("/notes.txt"), "the user's notes"));
    QByteArray binary;
    // The values wrap at 256: 0, 7, 14 and so on, with i = 37 giving 259, stored as 3. As 7 is
    // odd, each run of 256 bytes holds every byte value once, zero included, so text handling of
    // the file would damage it visibly.
    for (int i = 0; i < 4096; ++i)
        binary.append(char(i * 7));
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/extras/deep")));
    ASSERT_TRUE(TestEnvironment::writeFile(package + QStringLiteral("/extras/deep/clip.bin"), binary));
    // chmod is not subject to the umask, so the mode is exactly 0750. That differs from what a
    // newly made folder usually gets, and a save that rebuilt the folder instead of keeping it
    // would be caught.
    ASSERT_EQ(::chmod((at + "/extras/deep").constData(), 0750), 0);
    ASSERT_EQ(::symlink("../notes.txt", (at + "/extras/to-notes").constData()), 0);
    ASSERT_EQ(::symlink("/nonexistent/brennow-gone", (at + "/gone").constData()), 0);
    // The file is made with the system call because its name is no valid UTF-8 and might not
    // survive the way through a QString. O_EXCL makes the call fail if the name is already there.
    const int fd = ::open((at + "/\xff\xfe raw.bin").constData(), O_WRONLY | O_CREAT | O_EXCL, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "raw", 3), 3);
    ::close(fd);
}

// Entry names of the package that its archives name, read by Python's own
// property-list reader.
QStringList namesInArchives(const QString& package)
{
    const QString script = QStringLiteral(R"(
import plistlib, sys, os
root = sys.argv[1] + '/'
names = set()
for archive in ('video1.plist', 'DVDMenuInfo.plist'):
    with open(sys.argv[1] + '/' + archive, 'rb') as f:
        for o in plistlib.load(f)['$objects']:
            if isinstance(o, str) and o.startswith(root):
                names.add(o[len(root):])
print('\n'.join(sorted(names)))
)");
    // The resolved folder is passed as the prefix. When a save went through the link, "a.mp4" is
    // therefore found only if the archive holds the real path of the package and not the path of
    // the shortcut.
    const OutsideReaders::ToolRun run =
        OutsideReaders::runTool(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"), script, QFileInfo(package).canonicalFilePath()});
    EXPECT_EQ(run.exitCode, 0) << run.text().toStdString();
    return run.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The media load after open, as the source list does it; a damaged file's
// load fails.
void reloadAllBut(const QString& failing)
{
    QList<Pelliform::OY_MediaItemRef> items = PackageTestSupport::reloadedItems(keptDocument().mediaNodes());
    // An item taken out here is one the loader did not deliver, which is how a failed load looks
    // to the manager. An empty name takes out nothing, and the comparison uses the file name
    // without its folder.
    items.removeIf([&](const Pelliform::OY_MediaItemRef& item) {
        return !failing.isEmpty() && QFileInfo(item->mediaPath()).fileName() == failing;
    });
    MediaNodeManager::share().refreshDocMediaNodeByArray(items);
}

class PackageKeep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        root = TestEnvironment::makeScratchDir(QStringLiteral("package-keep-%1").arg(++counter));
        keptDocument().newOne();
    }
    QString root;
};

} // namespace

TEST_F(PackageKeep, WhatTheProgramDoesNotOwnSurvivesSavesAndReopens)
{
    struct Case
    {
        const char* name;
        bool throughLink;
        bool damaged;
    };
    // The four cases cross two questions: is the package opened by its own path or through a link,
    // and does one medium inside fail to load. Each gets its own folder named after the case.
    for (const Case& c :
         {Case{"the user's files", false, false}, Case{"damaged media inside", false, true},
          Case{"through a symbolic link", true, false}, Case{"damaged, through a link", true, true}}) {
        SCOPED_TRACE(c.name);
        const QString folder = root + QLatin1Char('/') + QString::fromLatin1(c.name);
        const QString package = folder + QStringLiteral("/Keep.vorelproj");
        PackageTestSupport::SampleProject project = PackageTestSupport::makeSampleProject(folder + "/media");
        // The damaged file is a title's medium at the first save, so it enters the package as the
        // project's own. It fails to load later, and from then on a save has to leave it alone.
        if (c.damaged)
            project.nodes.append(
                mediaNodeValue(PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(
                    folder + "/media", QStringLiteral("broken.mp4"), "no video in here"))));
        keptDocument().newOne();
        keptDocument().setMediaNodes(project.nodes);
        keptDocument().setDvdMenuInfo(project.menu);
        ASSERT_TRUE(keptDocument().saveAs(package));
        addUserEntries(package);
        QList<QByteArray> kept = kUserEntries;
        if (c.damaged)
            kept.append("broken.mp4");
        // The snapshot is taken after the first save and after the user's entries are added. It
        // serves as the reference for both later saves.
        const auto before = keptTree(package, kept);

        QString opened = package;
        if (c.throughLink) {
            opened = folder + QStringLiteral("/Shortcut.vorelproj");
            ASSERT_EQ(::symlink("Keep.vorelproj", QFile::encodeName(opened).constData()), 0);
        }
        keptDocument().newOne();
        ASSERT_TRUE(keptDocument().open(opened)) << keptDocument().lastError().message.toStdString();
        reloadAllBut(c.damaged ? QStringLiteral("broken.mp4") : QString());
        // The edit: the group of b and c goes; a newcomer takes the damaged
        // file's name.
        Host::Array nodes = keptDocument().mediaNodes();
        ASSERT_EQ(nodes.objectAt<MediaNode>(1)->childrenCount(), 2);
        // The local array is a handle to the document's own list, so removing the group here
        // changes the document without a call to setMediaNodes().
        nodes.removeAt(1);
        const QString newcomer =
            PackageTestSupport::makeMediaFile(folder + "/other", "broken.mp4", "a newcomer");
        if (c.damaged)
            nodes.append(mediaNodeValue(PackageTestSupport::videoNode(newcomer)));
        keptDocument().setIsEdited(true);
        ASSERT_TRUE(keptDocument().save());

        EXPECT_EQ(keptTree(package, kept), before);
        const QStringList inPackage = QDir(package).entryList(QDir::Files);
        EXPECT_TRUE(inPackage.contains(QStringLiteral("a.mp4")));
        EXPECT_TRUE(inPackage.contains(QStringLiteral("snippet.png")));
        // The removed titles' media were the program's own links.
        EXPECT_FALSE(inPackage.contains(QStringLiteral("b.mp4")));
        EXPECT_FALSE(inPackage.contains(QStringLiteral("c.mp4")));
        if (c.damaged) {
            // The newcomer is the last title. It keeps its outside path because "broken.mp4" in
            // the package is taken; linking it under that name would overwrite the damaged file.
            EXPECT_EQ(nodes.objectAt<MediaNode>(nodes.count() - 1)->videoPath(), newcomer)
                << "the damaged file keeps its name";
        }
        if (c.throughLink) {
            // The save must write into the folder behind the link. Replacing the path as opened
            // would turn the shortcut into a real folder and leave the package itself unchanged,
            // while docPath() goes on showing the path the user chose.
            EXPECT_TRUE(QFileInfo(opened).isSymLink());
            EXPECT_EQ(QFile::symLinkTarget(opened), QFileInfo(package).canonicalFilePath());
            EXPECT_EQ(keptDocument().docPath(), opened);
        }
        const QStringList named = namesInArchives(package);
        EXPECT_TRUE(named.contains(QStringLiteral("a.mp4"))) << named.join(' ').toStdString();
        EXPECT_FALSE(named.contains(QStringLiteral("b.mp4")));
        // No archive may name an entry that the save has removed, or the next open would lose that
        // medium.
        for (const QString& name : named)
            EXPECT_TRUE(QFileInfo::exists(package + QLatin1Char('/') + name)) << name.toStdString();

        // Reopened and saved again unchanged: the second save knows what the
        // first wrote and still keeps the rest.
        keptDocument().newOne();
        ASSERT_TRUE(keptDocument().open(opened));
        reloadAllBut(c.damaged ? QStringLiteral("broken.mp4") : QString());
        EXPECT_EQ(QFileInfo(keptDocument().mediaNodes().objectAt<MediaNode>(0)->filePath()).fileName(),
                  QStringLiteral("a.mp4"));
        ASSERT_TRUE(keptDocument().save());
        EXPECT_EQ(keptTree(package, kept), before);
        EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/a.mp4")));
    }
}

TEST_F(PackageKeep, AnOldExtensionPackageHandsTheUsersFilesToTheNewOne)
{
    const QString old = root + QStringLiteral("/Old.vorelp");
    const QString renewed = root + QStringLiteral("/Old.vorelproj");
    const QString outside = PackageTestSupport::makeMediaFile(root + "/media", QStringLiteral("t.mp4"));
    ASSERT_TRUE(QDir().mkpath(old));
    // The old package is written by hand with a title archive and no menu. Its one title lies
    // outside the folder, so after the save nothing in use holds the old folder back.
    ASSERT_TRUE(
        Host::KeyedArchiver::archiveRootObject(QVariant::fromValue(Host::Array::fromVariantList(
                                                   {mediaNodeValue(PackageTestSupport::videoNode(outside))})),
                                               old + QStringLiteral("/video1.plist")));
    addUserEntries(old);
    const auto before = keptTree(old, kUserEntries);
    struct stat notes;
    ASSERT_EQ(::stat(QFile::encodeName(old + "/notes.txt").constData(), &notes), 0);

    ASSERT_TRUE(keptDocument().open(old));
    reloadAllBut({});
    ASSERT_TRUE(keptDocument().save());
    EXPECT_EQ(keptDocument().docPath(), renewed);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(keptTree(renewed, kUserEntries), before);
    struct stat moved;
    ASSERT_EQ(::stat(QFile::encodeName(renewed + "/notes.txt").constData(), &moved), 0);
    // Equal contents would not tell a copy from a link. Both folders lie under the same root, so
    // an equal inode number means the very same file.
    EXPECT_EQ(moved.st_ino, notes.st_ino) << "linked, not copied";
}
