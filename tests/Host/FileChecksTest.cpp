/*
 * Builds small trees of files, folders and links, and checks that the path checks judge by what is
 * on disk and not by how a path is spelled. pathIsOrIsInside() returns a bool and can also name
 * the input that matched, while the two write checks return a Result whose message names the
 * obstacle. Each test works in a scratch folder of its own.
 */
#include "Host/FileChecks.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Returns the path so that a file can be made and named in one statement. EXPECT is used because
// gtest's ASSERT macros need a function returning void. The file is closed on return, so its
// content is on disk for the caller.
QString writeFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write("data");
    return path;
}

} // namespace

// Outputs that would land on an input, by identity: the same file under its
// own name, another name of it, or a place inside an input folder.
TEST(FileChecks, PathIsOrIsInsideComparesFiles)
{
    const QDir scratch(TestEnvironment::makeScratchDir(QStringLiteral("file-checks-inside")));
    const QString title = writeFile(scratch.filePath(QStringLiteral("title.mp4")));
    const QString other = writeFile(scratch.filePath(QStringLiteral("other.mp4")));
    ASSERT_TRUE(scratch.mkpath(QStringLiteral("input/deep")));
    const QString inputFolder = scratch.filePath(QStringLiteral("input"));
    // A hard link is a second name for the same file. Resolving paths cannot connect the two
    // names, so this case needs a comparison of the files themselves.
    ASSERT_EQ(::link(QFile::encodeName(title).constData(),
                     QFile::encodeName(scratch.filePath(QStringLiteral("hard.iso"))).constData()),
              0);
    ASSERT_TRUE(QFile::link(title, scratch.filePath(QStringLiteral("soft.iso"))));
    ASSERT_TRUE(QFile::link(inputFolder, scratch.filePath(QStringLiteral("linked-folder"))));

    // The last input does not exist and so matches nothing, not even an output with the very same
    // path.
    const QStringList inputs = {title, inputFolder, scratch.filePath(QStringLiteral("missing.mp4"))};
    // An output below a file, such as title.mp4/out, counts as inside that file. Paths that do not
    // exist yet are judged by their existing part: input/deep/new/disc.iso matches through
    // input/deep. The scratch folder itself matches nothing, because holding the inputs is not
    // being inside them.
    const struct
    {
        QString output;
        QString matched; // empty: no match
    } cases[] = {
        {title, title},
        {scratch.filePath(QStringLiteral("./input/../title.mp4")), title},
        {scratch.filePath(QStringLiteral("hard.iso")), title},
        {scratch.filePath(QStringLiteral("soft.iso")), title},
        {scratch.filePath(QStringLiteral("title.mp4/out")), title},
        {inputFolder, inputFolder},
        {scratch.filePath(QStringLiteral("input/deep/new/disc.iso")), inputFolder},
        {scratch.filePath(QStringLiteral("linked-folder/disc.iso")), inputFolder},
        {other, {}},
        {scratch.filePath(QStringLiteral("missing.mp4")), {}},
        {scratch.filePath(QStringLiteral("disc.iso")), {}},
        {scratch.path(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        QString matched;
        // The expected answer follows from the matched column, and the next check makes sure that
        // matched stays empty when nothing matched.
        EXPECT_EQ(Host::pathIsOrIsInside(c.output, inputs, &matched), !c.matched.isEmpty());
        EXPECT_EQ(matched, c.matched);
    }
    // No inputs, or an empty output path, give false. The third argument can be left out.
    EXPECT_FALSE(Host::pathIsOrIsInside(title, {}));
    EXPECT_FALSE(Host::pathIsOrIsInside(QString(), inputs));
}

TEST(FileChecks, OutputsThatCannotBeWrittenAreNamed)
{
    const QDir scratch(TestEnvironment::makeScratchDir(QStringLiteral("file-checks-write")));
    const QString file = writeFile(scratch.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(scratch.mkpath(QStringLiteral("folder")));
    const QString folder = scratch.filePath(QStringLiteral("folder"));

    // Parent folders that do not exist yet are no obstacle, and neither is an existing file, which
    // would be overwritten.
    EXPECT_TRUE(Host::checkFileCanBeWritten(scratch.filePath(QStringLiteral("new/deeper/disc.iso"))));
    EXPECT_TRUE(Host::checkFileCanBeWritten(file));
    EXPECT_TRUE(Host::checkFolderCanBeWritten(folder));
    EXPECT_TRUE(Host::checkFolderCanBeWritten(scratch.filePath(QStringLiteral("new/disc"))));

    // The checks run while the table is built. For a path such as a-file/x/disc.iso the message
    // has to name a-file, the part that blocks it, and not the absent x.
    const struct
    {
        const char* name;
        Host::Result<void> result;
        QString message;
    } refused[] = {
        {"image is a folder", Host::checkFileCanBeWritten(folder), folder + QStringLiteral(" is a folder")},
        {"image in a file", Host::checkFileCanBeWritten(file + QStringLiteral("/disc.iso")),
         QStringLiteral("cannot be made: ") + file + QStringLiteral(" is a file")},
        {"image under a file", Host::checkFileCanBeWritten(file + QStringLiteral("/x/disc.iso")),
         file + QStringLiteral(" is a file")},
        {"folder is a file", Host::checkFolderCanBeWritten(file), QStringLiteral("is a file, not a folder")},
        {"folder under a file", Host::checkFolderCanBeWritten(file + QStringLiteral("/disc")),
         file + QStringLiteral(" is a file")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.result);
        EXPECT_TRUE(c.result.error().message.contains(c.message)) << c.result.error().message.toStdString();
    }
}

TEST(FileChecks, ReadOnlyFoldersAreNamed)
{
    // Permission bits do not hold back root; author-job's end-to-end test
    // tries a read-only mount instead.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: folder permissions are not enforced";
    const QDir scratch(TestEnvironment::makeScratchDir(QStringLiteral("file-checks-read-only")));
    ASSERT_TRUE(scratch.mkpath(QStringLiteral("folder")));
    const QString folder = scratch.filePath(QStringLiteral("folder"));
    // Read and execute let the folder be entered and listed, but nothing can be created in it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const Host::Result<void> image = Host::checkFileCanBeWritten(folder + QStringLiteral("/disc.iso"));
    const Host::Result<void> disc = Host::checkFolderCanBeWritten(folder + QStringLiteral("/disc"));
    // The permission comes back before the assertions, so a failing one cannot leave behind a
    // folder that resists cleaning up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(image);
    ASSERT_FALSE(disc);
    EXPECT_TRUE(image.error().message.contains(QStringLiteral("cannot be written")));
    EXPECT_TRUE(disc.error().message.contains(QStringLiteral("cannot be written")));
}
