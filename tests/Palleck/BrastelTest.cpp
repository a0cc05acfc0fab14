// The region tool on discs authored by the project with region masks written
// into the video manager, as folders and as ISO images.

#include "TestDiscs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A set bit in the mask locks a region and a clear bit opens it, bit 0 standing for region 1. 0xFC
// is 11111100, so regions 1 and 2 stay open; 0x7F leaves only bit 7 clear, which is region 8.
struct RegionCase
{
    int mask;
    const char* regions;
};

} // namespace

TEST(Brastel, PrintsTheDiscRegionOfFoldersAndImages)
{
    ASSERT_FALSE(TestDiscs::authoredFolder().isEmpty());
    const RegionCase cases[] = {{0, "all"},     {0xFC, "1,2"}, {0xFE, "1"}, {0x01, "2,3,4,5,6,7,8"},
                                {0xFF, "none"}, {0x7F, "8"}};
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.mask);
        QTemporaryDir work;
        const QString folder = TestDiscs::copyOfFolder(work.path(), QStringLiteral("disc"));
        // The mask has to be in the folder before the image is made from it, or the image would
        // carry the old one.
        ASSERT_TRUE(TestDiscs::setRegionMask(folder, c.mask));
        const QString iso = work.filePath(QStringLiteral("disc.iso"));
        ASSERT_TRUE(TestDiscs::makeImage(folder, iso));
        // The mask is printed in decimal, so 0xFC is expected as discRegion:252.
        const QString expected = QStringLiteral("discRegion:%1 driveRegion:0 regions:%2\n")
                                     .arg(c.mask)
                                     .arg(QLatin1String(c.regions));
        // The parent folder, the VIDEO_TS folder itself and the image must all give the same line.
        for (const QString& path : {folder, folder + "/VIDEO_TS", iso}) {
            QString out;
            QString err;
            EXPECT_EQ(TestDiscs::run(TestDiscs::brastelProgram(), {path}, &out, &err), 0)
                << err.toStdString();
            EXPECT_EQ(out, expected) << path.toStdString();
        }
    }
}

TEST(Brastel, NoDvdExitsWithAMessageAndNoOutput)
{
    QTemporaryDir work;
    QFile text(work.filePath(QStringLiteral("notes.iso")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a disc");
    // Closing flushes the text, so the separate process started below finds it on disk.
    text.close();
    QDir(work.path()).mkdir(QStringLiteral("empty"));
    const QList<QStringList> argumentLists = {{work.filePath(QStringLiteral("missing"))},
                                              {text.fileName()},
                                              {work.filePath(QStringLiteral("empty"))},
                                              {}};
    for (const QStringList& arguments : argumentLists) {
        QString out;
        QString err;
        EXPECT_NE(TestDiscs::run(TestDiscs::brastelProgram(), arguments, &out, &err), 0)
            << arguments.join(' ').toStdString();
        EXPECT_TRUE(out.isEmpty());
        EXPECT_FALSE(err.isEmpty());
    }
    QString out;
    // The loop accepts any exit code but 0; for a file that is no disc it must be exactly 1.
    EXPECT_EQ(TestDiscs::run(TestDiscs::brastelProgram(), {text.fileName()}), 1);
}
