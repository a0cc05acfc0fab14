/*
 * Exercises registration of atlas files, lookup of slices and the log lines for failures. The
 * tests share one process-wide manager, and what one registers remains for the next, so each picks
 * image names and a scratch folder of its own. Most write an atlas with the fixture, register it
 * with addConfigFile() and then query it by slice and image name. Refusals and unknown slices are
 * also checked by counting text in the log file.
 */
#include "Brindle/Brindle.h"

#include "Quillon/OY_Logger.h"
#include "SliceAtlasFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <memory>

using namespace SliceAtlasFixture;

namespace {

// Shorthand for the shared instance; state carries over between the tests of one run.
SlicesManager& manager()
{
    return SlicesManager::defaultManager();
}

// Reads the whole log anew on each call. The log may hold lines from earlier tests, so callers
// either compare counts before and after or search for text that no other test causes.
int logCount(const QString& text)
{
    return QString::fromUtf8(TestEnvironment::readFile(Quillon::logPath())).count(text);
}

} // namespace

TEST(SlicesManager, RegistersAFileOnceAndGivesItsSlicesInFileOrder)
{
    const QString folder = TestEnvironment::makeScratchDir("once");
    const QString path = write(folder, "OnceImage");
    ASSERT_TRUE(manager().addConfigFile(path));
    // The same file again, also under another spelling of its path.
    EXPECT_TRUE(manager().addConfigFile(path));
    // A different string for the same file, so comparing paths as plain text would not recognise
    // it. It must be accepted again without a second entry in the image list.
    EXPECT_TRUE(manager().addConfigFile(folder + "/./OnceImage.xml"));
    EXPECT_EQ(manager().imageNames().count("OnceImage"), 1);
    // File order, which here happens to be alphabetical too.
    EXPECT_EQ(manager().sliceNames("OnceImage"), QStringList({"box", "plain"}));

    const auto caps = manager().capsOf("box", "OnceImage");
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->left, kLeft);
    EXPECT_EQ(caps->top, kTop);
    EXPECT_EQ(caps->right, kRight);
    EXPECT_EQ(caps->bottom, kBottom);
    const auto none = manager().capsOf("plain", "OnceImage");
    ASSERT_TRUE(none);
    // The "plain" slice has no cap attributes in the XML; missing ones count as 0 and the optional
    // is still filled.
    EXPECT_EQ(none->left + none->top + none->right + none->bottom, 0);
}

TEST(SlicesManager, CutsTheSliceAtOneAndTwoTimesScale)
{
    const QString folder = TestEnvironment::makeScratchDir("cut");
    ASSERT_TRUE(manager().addConfigFile(write(folder, "CutImage")));

    const QPixmap one = manager().sliceNamed("box", "CutImage", 1.0);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(one.devicePixelRatio(), 1.0);
    // Both sides are brought to one format first, since a pixmap may hold its pixels in another.
    EXPECT_EQ(one.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), slicePicture(1));

    // From 1.5 upwards the 2x picture is chosen, and 3.0 gets it too, being the largest there is.
    // The logical size stays 12 x 10 throughout.
    for (qreal ratio : {1.5, 2.0, 3.0}) {
        const QPixmap two = manager().sliceNamed("box", "CutImage", ratio);
        EXPECT_EQ(two.devicePixelRatio(), 2.0) << ratio;
        EXPECT_EQ(two.deviceIndependentSize(), QSizeF(kWidth, kHeight)) << ratio;
        EXPECT_EQ(two.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  slicePicture(2).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // Just under the limit the 1x picture is still used, so the switch happens above 1.49 and no
    // later than 1.5.
    EXPECT_EQ(manager().sliceNamed("box", "CutImage", 1.49).devicePixelRatio(), 1.0);
    // Cached: the second lookup gives the same picture.
    EXPECT_EQ(manager().sliceNamed("box", "CutImage", 1.0).cacheKey(), one.cacheKey());
}

TEST(SlicesManager, WithoutTwoTimesArtGivesTheOneTimesPicture)
{
    const QString folder = TestEnvironment::makeScratchDir("no2x");
    // The false leaves out both the 2x picture and the attribute naming it.
    ASSERT_TRUE(manager().addConfigFile(write(folder, "No2xImage", false)));
    const QPixmap pixmap = manager().sliceNamed("box", "No2xImage", 2.0);
    // The 1x pixels come back unscaled with a ratio of 1.0, so the logical size is still that of
    // the slice.
    EXPECT_EQ(pixmap.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
}

TEST(SlicesManager, AcceptsAnEmptyRegistration)
{
    const QString folder = TestEnvironment::makeScratchDir("empty");
    const QString path = folder + "/Empty.xml";
    ASSERT_TRUE(TestEnvironment::writeFile(path, "<sliceImage name=\"EmptyImage\"/>"));
    // An image without slices needs no picture; the refusal test below has the counterpart, slices
    // without a picture.
    EXPECT_TRUE(manager().addConfigFile(path));
    EXPECT_TRUE(manager().hasImage("EmptyImage"));
    EXPECT_TRUE(manager().sliceNames("EmptyImage").isEmpty());
    EXPECT_TRUE(manager().sliceNamed("anything", "EmptyImage").isNull());
}

TEST(SlicesManager, RefusesMissingAndMalformedFilesWithALogLine)
{
    const QString folder = TestEnvironment::makeScratchDir("bad");
    // This also leaves Atlas.xml in the folder, which one case names as its picture. It is never
    // registered itself.
    write(folder, "Atlas"); // Atlas.png (30 x 20) for the cases below
    // The placeholder takes extra attributes, such as caps, or nothing.
    const QString slice = "<slice name=\"s\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"%1/>";
    // Each entry breaks one rule. In numbers: a slice at x 28 with width 4 ends at 32 in a picture
    // 30 wide; caps 3 + 2 exceed a width of 4, and top 5 exceeds a height of 4. The huge position
    // plus 4 does not fit in a 32-bit int, so a bounds test that simply adds the two could wrap.
    // The 2x case names the 30 x 20 picture where 60 x 40 is due.
    const struct
    {
        const char* name;
        QString xml;
    } cases[] = {
        {"not xml", "this is not xml"},
        {"truncated", "<sliceImage name=\"T\" file=\"Atlas.png\"><slice name=\"s\" x=\"0\""},
        {"wrong root", "<slices name=\"T\"/>"},
        {"no name", "<sliceImage file=\"Atlas.png\"/>"},
        {"unknown element", "<sliceImage name=\"T\" file=\"Atlas.png\"><frame/></sliceImage>"},
        {"second root", "<sliceImage name=\"T\"/><sliceImage name=\"U\"/>"},
        {"slices without file", "<sliceImage name=\"T\">" + slice.arg("") + "</sliceImage>"},
        {"missing picture", "<sliceImage name=\"T\" file=\"Nope.png\">" + slice.arg("") + "</sliceImage>"},
        {"picture not a picture",
         "<sliceImage name=\"T\" file=\"Atlas.xml\">" + slice.arg("") + "</sliceImage>"},
        {"2x of the wrong size", "<sliceImage name=\"T\" file=\"Atlas.png\" file2x=\"Atlas.png\"/>"},
        {"slice beyond the picture", "<sliceImage name=\"T\" file=\"Atlas.png\"><slice name=\"s\" x=\"28\" "
                                     "y=\"0\" width=\"4\" height=\"4\"/></sliceImage>"},
        {"negative width", "<sliceImage name=\"T\" file=\"Atlas.png\"><slice name=\"s\" x=\"0\" y=\"0\" "
                           "width=\"-4\" height=\"4\"/></sliceImage>"},
        {"huge position", "<sliceImage name=\"T\" file=\"Atlas.png\"><slice name=\"s\" x=\"2147483647\" "
                          "y=\"0\" width=\"4\" height=\"4\"/></sliceImage>"},
        {"not a number", "<sliceImage name=\"T\" file=\"Atlas.png\"><slice name=\"s\" x=\"one\" y=\"0\" "
                         "width=\"4\" height=\"4\"/></sliceImage>"},
        {"caps wider than the slice", "<sliceImage name=\"T\" file=\"Atlas.png\">" +
                                          slice.arg(" left=\"3\" right=\"2\"") + "</sliceImage>"},
        {"caps higher than the slice",
         "<sliceImage name=\"T\" file=\"Atlas.png\">" + slice.arg(" top=\"5\"") + "</sliceImage>"},
        {"slice without a name", "<sliceImage name=\"T\" file=\"Atlas.png\"><slice x=\"0\" y=\"0\" "
                                 "width=\"4\" height=\"4\"/></sliceImage>"},
        {"slice given twice",
         "<sliceImage name=\"T\" file=\"Atlas.png\">" + slice.arg("") + slice.arg("") + "</sliceImage>"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A path of its own for each case, so that counting the path in the log finds the lines
        // about this case alone. The ".xml" keeps bad1 from matching bad10.
        const QString path = folder + QStringLiteral("/bad%1.xml").arg(index++);
        ASSERT_TRUE(TestEnvironment::writeFile(path, c.xml.toUtf8()));
        const int before = logCount(path);
        EXPECT_FALSE(manager().addConfigFile(path)) << c.name;
        // Exactly one new line per refused file, neither silence nor several messages for one
        // fault.
        EXPECT_EQ(logCount(path), before + 1) << c.name;
    }
    // A refused file must leave nothing behind, even where a valid element named T came before the
    // error, as in the case with two roots.
    EXPECT_FALSE(manager().hasImage("T"));
    EXPECT_FALSE(manager().hasImage("U"));

    // A path to nothing and an empty path are refused like bad contents.
    EXPECT_FALSE(manager().addConfigFile(folder + "/missing.xml"));
    EXPECT_FALSE(manager().addConfigFile(QString()));
    // An image name may be registered by one file only.
    const QString other = TestEnvironment::makeScratchDir("bad-other");
    EXPECT_TRUE(manager().addConfigFile(write(other, "Twice")));
    // Pictures are copied along with the XML so that the second registration is complete in
    // itself; the name already being taken is then the one reason left to refuse it.
    QFile::copy(other + "/Twice.xml", folder + "/Twice.xml");
    QFile::copy(other + "/Twice.png", folder + "/Twice.png");
    QFile::copy(other + "/Twice@2x.png", folder + "/Twice@2x.png");
    EXPECT_FALSE(manager().addConfigFile(folder + "/Twice.xml"));
}

TEST(SlicesManager, UnknownSliceIsNullAndLoggedOnce)
{
    const QString folder = TestEnvironment::makeScratchDir("unknown");
    ASSERT_TRUE(manager().addConfigFile(write(folder, "KnownImage")));
    // Holds a slice name that no other test uses, so the log can be counted without a starting
    // value.
    const QString line = "no slice \"ghost-slice\" in image \"KnownImage\"";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(manager().sliceNamed("ghost-slice", "KnownImage", 1.0).isNull());
    // Asking at another scale must not produce a second line either; four lookups leave one.
    EXPECT_TRUE(manager().sliceNamed("ghost-slice", "KnownImage", 2.0).isNull());
    EXPECT_EQ(logCount(line), 1);
    // The same rule for an image that was never registered. The ratio is left to its default here.
    EXPECT_TRUE(manager().sliceNamed("box", "GhostImage").isNull());
    EXPECT_TRUE(manager().sliceNamed("box", "GhostImage").isNull());
    EXPECT_EQ(logCount("no slice \"box\" in image \"GhostImage\""), 1);
    // Caps of something unknown are an empty optional, not zero caps, which is what a slice
    // without caps gives.
    EXPECT_FALSE(manager().capsOf("ghost-slice", "KnownImage"));
    EXPECT_FALSE(manager().capsOf("box", "GhostImage"));
}

TEST(SlicesManager, PictureSpoiledAfterRegistrationGivesNullNotACrash)
{
    const QString folder = TestEnvironment::makeScratchDir("spoiled");
    ASSERT_TRUE(manager().addConfigFile(write(folder, "SpoiledImage")));
    // Replaces the atlas after registration accepted it. The contents begin like a PNG, so the
    // damage shows up when the picture is decoded.
    ASSERT_TRUE(TestEnvironment::writeFile(folder + "/SpoiledImage.png", "\x89PNG garbage"));
    EXPECT_TRUE(manager().sliceNamed("box", "SpoiledImage", 1.0).isNull());
    // Another slice of the same atlas must also be null.
    EXPECT_TRUE(manager().sliceNamed("plain", "SpoiledImage", 1.0).isNull());
}

TEST(MacOSXManager, MeetsEveryVersion)
{
    // Both questions get true, for an ordinary version and for one far above it.
    EXPECT_TRUE(MacOSXManager::isOsGreaterthanOrEqual("10.12.0"));
    EXPECT_TRUE(MacOSXManager::isOsGreaterthanOrEqual("99.0"));
}

// QPixmap belongs to the GUI thread. A worker may therefore register a file, but its lookup of a
// picture not yet loaded gives null.
TEST(SlicesManager, OtherThreadsGetNoNewPictureAndSpoilNothing)
{
    const QString folder = TestEnvironment::makeScratchDir("threads");
    const QString path = write(folder, "ThreadImage");
    QPixmap fromWorker;
    bool registered = false;
    // The lambda captures locals by reference, which holds because wait() below returns only after
    // it has finished. The unique_ptr then deletes the thread object.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        registered = manager().addConfigFile(path);
        fromWorker = manager().sliceNamed("box", "ThreadImage", 1.0);
    }));
    worker->start();
    worker->wait();
    EXPECT_TRUE(registered);
    EXPECT_TRUE(fromWorker.isNull());
    // The worker's null result must not have been cached: the same lookup on the main thread now
    // gives the picture.
    EXPECT_EQ(manager().sliceNamed("box", "ThreadImage", 1.0).size(), QSize(kWidth, kHeight));
}
