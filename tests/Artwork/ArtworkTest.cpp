/*
 * Checks the artwork catalogue and what is built from it. Its rows are read once and shared by the
 * first three tests, which split them on isFile(): rows of atlas slices are looked up through the
 * default SlicesManager, the others are read as pictures from the bundle's resource folder. The
 * slice test has to register the atlases before its first lookup. The last two tests run the
 * artwork and gallery tools as child processes writing into a temporary folder, then examine what
 * they left there.
 */
#include "Catalogue.h"

#include "Brindle/Brindle.h"
#include "Host/Bundle.h"
#include "Host/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Artwork;

namespace {

// The lambda runs on the first call and its result is kept for the whole process, so a failed read
// is reported in whichever test asks first. The check for an empty list matters because a loop
// over no rows would pass without testing anything.
const QList<Entry>& catalogue()
{
    static const QList<Entry> entries = [] {
        QString error;
        QList<Entry> e = readCatalogue(sourceCataloguePath(), &error);
        EXPECT_FALSE(e.isEmpty()) << error.toStdString();
        return e;
    }();
    return entries;
}

// Starts from the folder of the running test program rather than the working directory, so the
// tests can be launched from anywhere. With the program in /b/tests, the tool is looked for in
// /b/tests/../bin.
QString buildTool(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath() + QLatin1String("/../bin")).absoluteFilePath(name);
}

QString resources() { return Host::Bundle::mainBundle().resourcePath(); }

// Returns void because ASSERT_TRUE needs that. A failure leaves this function at the first bad
// image, and control then returns to the calling test.
void registerAll()
{
    QStringList images = sliceImageNames();
    // The image without slices is not among the slice images, so it is added by hand.
    images << emptyImageName();
    for (const QString& image : images)
        ASSERT_TRUE(SlicesManager::defaultManager().addConfigFile(resources() + QLatin1Char('/') + image + ".xml"))
            << image.toStdString();
}

// Serves both as the key for finding duplicates and as the text in failure messages, for example
// "brennow/id2-1_".
QString label(const Entry& e) { return e.image + QLatin1Char('/') + e.name; }

} // namespace

TEST(ArtworkCatalogue, RowsAreUniqueWithCapsInsideTheirSize)
{
    QSet<QString> seen;
    for (const Entry& e : catalogue()) {
        EXPECT_FALSE(seen.contains(label(e))) << "duplicate " << label(e).toStdString();
        seen.insert(label(e));
        // A row is either a loose picture or belongs to one of the known atlases; a misspelt image
        // name fails here.
        EXPECT_TRUE(e.isFile() || sliceImageNames().contains(e.image)) << label(e).toStdString();
        // The comparison is strict so that at least one column is left to stretch between the
        // caps: width 12 with caps 3 and 4 leaves 5, while caps 6 and 6 would leave none. The same
        // holds for rows below.
        EXPECT_LT(e.left + e.right, e.width) << label(e).toStdString();
        EXPECT_LT(e.top + e.bottom, e.height) << label(e).toStdString();
        EXPECT_FALSE(e.role.isEmpty()) << label(e).toStdString();
    }
    // The series the animations step through are complete.
    for (int k = 1; k <= 30; ++k) {
        // The two series number differently: k = 7 gives "id2-7_" here but "id1-01007_" below,
        // where the number is padded to two digits.
        EXPECT_TRUE(seen.contains(QStringLiteral("brennow/id2-%1_").arg(k)));
        EXPECT_TRUE(seen.contains(QStringLiteral("burning/id1-010%1_").arg(k, 2, 10, QLatin1Char('0'))));
    }
}

TEST(ArtworkAtlases, EverySliceResolvesAtItsSizeAt1xAnd2x)
{
    registerAll();
    SlicesManager& manager = SlicesManager::defaultManager();
    // An image with no slices still has to count as registered.
    EXPECT_TRUE(manager.hasImage(emptyImageName()));
    EXPECT_TRUE(manager.sliceNames(emptyImageName()).isEmpty());
    int slices = 0;
    for (const Entry& e : catalogue()) {
        if (e.isFile())
            continue;
        // Counted so that the final check can tell a full pass from a loop that skipped nearly
        // everything.
        ++slices;
        const QPixmap one = manager.sliceNamed(e.name, e.image, 1.0);
        ASSERT_FALSE(one.isNull()) << label(e).toStdString();
        EXPECT_EQ(one.deviceIndependentSize().toSize(), e.size()) << label(e).toStdString();
        const QPixmap two = manager.sliceNamed(e.name, e.image, 2.0);
        ASSERT_FALSE(two.isNull()) << label(e).toStdString();
        // Here the size is in device pixels, so a 20 x 10 row must give 40 x 20. Together with the
        // ratio of 2.0 checked next, this means the logical size is the same as at 1x.
        EXPECT_EQ(two.size(), e.size() * 2) << label(e).toStdString();
        EXPECT_EQ(two.devicePixelRatio(), 2.0) << label(e).toStdString();
        // Nothing is left blank: every slice draws something.
        const QImage pixels = two.toImage().convertToFormat(QImage::Format_ARGB32);
        // The flag ends both loops at the first pixel with any alpha, so a full scan is made only
        // for a blank slice.
        bool drawn = false;
        for (int y = 0; y < pixels.height() && !drawn; ++y)
            for (int x = 0; x < pixels.width() && !drawn; ++x)
                drawn = qAlpha(pixels.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << label(e).toStdString();
        const auto caps = manager.capsOf(e.name, e.image);
        // Stops the test before the optional is dereferenced below.
        ASSERT_TRUE(caps.has_value()) << label(e).toStdString();
        EXPECT_EQ(caps->left, e.left);
        EXPECT_EQ(caps->bottom, e.bottom);
    }
    EXPECT_GT(slices, 400);
}

TEST(ArtworkFiles, NamedFilesExistAtTheirSizeAt1xAnd2x)
{
    for (const Entry& e : catalogue()) {
        if (!e.isFile())
            continue;
        for (int scale : {1, 2}) {
            // The row holds the 1x name; twiceName() derives the name of the 2x picture from it.
            // Both are read straight from disk, so the sizes compared below are plain pixel
            // counts.
            const QString path = resources() + QLatin1Char('/') + (scale == 1 ? e.name : twiceName(e.name));
            QImageReader reader(path);
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
            EXPECT_EQ(image.size(), e.size() * scale) << path.toStdString();
        }
    }
    // Parts look these up by name and type through the bundle.
    EXPECT_FALSE(Host::Bundle::mainBundle().pathForResource("metal_background", "tif").isEmpty());
    // Unlike the next lookup, this one gives name and type separately; the next has the extension
    // inside the name and leaves the type empty.
    EXPECT_FALSE(Host::Bundle::mainBundle().pathForResource("Big_PopUpLeft", "png").isEmpty());
    EXPECT_FALSE(Host::Bundle::mainBundle().pathForResource("None.png", {}, "NewEffectImage").isEmpty());
}

// Generates the artwork afresh and compares it with the copy in the resource folder. The walk goes
// over the fresh files, so resources that the tool did not write are not looked at.
TEST(ArtworkGenerator, DrawsTheSameBytesOnEveryRun)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const auto run = Host::ChildProcess::run(buildTool("artwork"),
                                             {sourceCataloguePath(), out.path()});
    ASSERT_TRUE(run.ok());
    ASSERT_EQ(run.value().exitCode, 0) << run.value().errorOutput.toStdString();
    QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    // Without this, a tool that exits with 0 but writes nothing would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile fresh(out.filePath(name)), staged(resources() + QLatin1Char('/') + name);
        ASSERT_TRUE(fresh.open(QIODevice::ReadOnly) && staged.open(QIODevice::ReadOnly)) << name.toStdString();
        // Compared inside EXPECT_TRUE so that a mismatch prints the name and not the contents of
        // two binary files.
        EXPECT_TRUE(fresh.readAll() == staged.readAll()) << name.toStdString();
    }
}

TEST(ArtworkGallery, WritesReadableSheets)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const auto run = Host::ChildProcess::run(buildTool("gallery"), {out.path()}, {}, 120000);
    ASSERT_TRUE(run.ok());
    ASSERT_EQ(run.value().exitCode, 0) << run.value().errorOutput.toStdString();
    // The expected sheets are the atlas names plus the fixed names below. A new sheet is checked
    // only once its name is added here.
    QStringList sheets = sliceImageNames();
    sheets << emptyImageName() << QStringLiteral("files");
    sheets << QStringLiteral("toolbar") << QStringLiteral("tipballoon");
    sheets << QStringLiteral("checkboxes") << QStringLiteral("links") << QStringLiteral("messagebox");
    sheets << QStringLiteral("hoverbuttons") << QStringLiteral("popupbuttons") << QStringLiteral("picturebuttons");
    sheets << QStringLiteral("progress");
    sheets << QStringLiteral("tables");
    sheets << QStringLiteral("popcells");
    sheets << QStringLiteral("textfields") << QStringLiteral("editmenu");
    sheets << QStringLiteral("windows");
    sheets << QStringLiteral("scrollers");
    sheets << QStringLiteral("pulldowns");
    sheets << QStringLiteral("sourcelist");
    sheets << QStringLiteral("sourcepage");
    sheets << QStringLiteral("drivepanels");
    sheets << QStringLiteral("burnpage");
    sheets << QStringLiteral("burnjob");
    sheets << QStringLiteral("guide") << QStringLiteral("mainwindow-source") << QStringLiteral("mainwindow-menu")
           << QStringLiteral("mainwindow-preview") << QStringLiteral("mainwindow-burn")
           << QStringLiteral("mainwindow-toolbox") << QStringLiteral("capacitybar");
    sheets << QStringLiteral("importsheet");
    sheets << QStringLiteral("updatemessage");
    sheets << QStringLiteral("templates-16x9") << QStringLiteral("templates-4x3");
    sheets << QStringLiteral("preferences-general") << QStringLiteral("preferences-update") << QStringLiteral("about")
           << QStringLiteral("copysheet") << QStringLiteral("promotion");
    for (const QString& sheet : sheets) {
        QImageReader reader(out.filePath(sheet + ".png"));
        const QImage image = reader.read();
        // A failure does not end the loop, so one run names each unreadable sheet. A null image
        // has width 0 and therefore fails the width check too.
        EXPECT_FALSE(image.isNull()) << sheet.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_GT(image.width(), 100);
    }
}
