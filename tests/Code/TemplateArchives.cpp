/*
 * Builds zip archives laid out like a template download. A template's menu dictionary, its
 * pictures and the optional extras are first written into a scratch folder; that folder is then
 * packed file by file with libzip, and the bytes of the finished archive are handed back.
 */
#include "TemplateArchives.h"

#include "TemplateFixtures.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace TemplateArchives {

QByteArray zipOfFolder(const QString& folder)
{
    // The archive is written beside the folder, not in it, so the walk below does not meet its own
    // output.
    const QString path = folder + QStringLiteral(".zip");
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    QList<QByteArray> kept; // libzip reads the buffers when it closes
    QDirIterator walk(folder, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        kept.append(TestEnvironment::readFile(file));
        // The last argument, 0, leaves the buffer with the caller. When the list grows it moves
        // its QByteArray objects but not their heap bytes, so pointers given out earlier still
        // hold.
        zip_source_t* source =
            zip_source_buffer(archive, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        EXPECT_GE(zip_file_add(archive, QDir(folder).relativeFilePath(file).toUtf8().constData(), source,
                               ZIP_FL_ENC_UTF_8),
                  0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return TestEnvironment::readFile(path);
}

QByteArray templateArchive(const QString& scratch, const QString& name, const QString& declaredName,
                           const QMap<QString, QByteArray>& extra)
{
    using namespace TemplateFixtures;
    const QString folder = TestEnvironment::makeScratchDir(scratch + QStringLiteral("-archive-") + name);
    Host::Dictionary info = menuInfo(declaredName);
    writeFilesOf(info, folder);
    // The pictures lie under the declared name; the archive holds the entry's folder.
    if (declaredName != name)
        QDir(folder).rename(declaredName, name);
    // Written after the rename: a folder already called name would make the rename fail.
    writePlist(folder + QLatin1Char('/') + name + QStringLiteral("/MenuInfo.plist"),
               QVariant::fromValue(info));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        writeBytes(folder + QLatin1Char('/') + it.key(), it.value());
    return zipOfFolder(folder);
}

} // namespace TemplateArchives
