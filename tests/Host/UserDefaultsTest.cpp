/*
 * Checks a settings store that keeps typed values under text keys in an ini file. The tests that
 * store values each use a file name of their own in a scratch folder, so values from one cannot
 * reach another. Between them they cover reads of absent or unfit values, a round trip through the
 * file, change notices for a watched key, and the path of the shared instance.
 */
#include "Host/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Host;

TEST(UserDefaults, UnsetKeysGiveTheReadersFallback)
{
    UserDefaults defaults(TestEnvironment::makeScratchDir("defaults") + "/a.ini");
    EXPECT_FALSE(defaults.contains("DVDOutputFolder"));
    EXPECT_EQ(defaults.stringForKey("DVDOutputFolder", "/movies"), "/movies");
    EXPECT_EQ(defaults.integerForKey("DVDPlaybackMode", 2), 2);
    EXPECT_TRUE(defaults.boolForKey("AutoPlayFirst", true));
    EXPECT_EQ(defaults.floatForKey("Duration", 4.5f), 4.5f);
    // With nothing stored, the result is a null handle, which tests false, and not an empty
    // dictionary.
    EXPECT_FALSE(defaults.dictionaryForKey("x"));
    // A value that does not convert also gives the fallback.
    defaults.setString("not a number", "Duration");
    // The key exists by now, so a conversion that quietly gave 0 would show up here; only the
    // fallback gives 3.
    EXPECT_EQ(defaults.doubleForKey("Duration", 3), 3);
}

TEST(UserDefaults, ValuesSurviveAReopen)
{
    const QString path = TestEnvironment::makeScratchDir("defaults") + "/b.ini";
    {
        UserDefaults defaults(path);
        defaults.setString("/home/u/My Movies", "DVDOutputFolder");
        defaults.setInteger(-7, "DVDPlaybackMode");
        defaults.setBool(true, "AutoShutdown");
        defaults.setFloat(2.5f, "Duration");
        // QSettings takes a slash in a key as a group separator, and an ini file has to escape
        // spaces, so this key tests that such names come back unchanged.
        defaults.setString("x", "slideshow last use dir/with slash");
        defaults.setObject(
            QVariant::fromValue(Dictionary::fromVariantMap({{"MusicPath", "/a.mp3"}, {"MusicVolume", 80}})),
            "music");
        defaults.setObject(QStringList{"a", "b"}, "recent");
        // In an ini file a list of one text can look just like the text alone, so this length is
        // tried separately.
        defaults.setObject(QStringList{"only"}, "single");
        defaults.setObject(QVariant::fromValue(Array::fromVariantList({1, "x"})), "mixed");
        defaults.setObject(QRectF(1, 2, 3, 4), "frame");
        // The values must be on disk before the file is copied below.
        EXPECT_TRUE(defaults.synchronize());
    }
    // QSettings caches files per path within a process: read a copy, as a
    // new run of the program would.
    const QString copy = path + ".copy.ini";
    // QFile::copy does not overwrite, so this also fails if a copy from an earlier run is still in
    // the folder.
    ASSERT_TRUE(QFile::copy(path, copy));
    UserDefaults reopened(copy);
    EXPECT_EQ(reopened.stringForKey("DVDOutputFolder"), "/home/u/My Movies");
    EXPECT_EQ(reopened.integerForKey("DVDPlaybackMode"), -7);
    EXPECT_TRUE(reopened.boolForKey("AutoShutdown"));
    EXPECT_EQ(reopened.floatForKey("Duration"), 2.5f);
    EXPECT_EQ(reopened.stringForKey("slideshow last use dir/with slash"), "x");
    const Dictionary music = reopened.dictionaryForKey("music");
    EXPECT_EQ(music.string("MusicPath"), "/a.mp3");
    EXPECT_EQ(music.integer("MusicVolume"), 80);
    EXPECT_EQ(reopened.stringArrayForKey("recent"), (QStringList{"a", "b"}));
    EXPECT_EQ(reopened.stringArrayForKey("single"), (QStringList{"only"}));
    const Array mixed = reopened.arrayForKey("mixed");
    ASSERT_EQ(mixed.count(), 2);
    // Stored as an int, the 1 comes back as a 64-bit integer. Checking the type shows that it did
    // not turn into text on the way.
    EXPECT_EQ(mixed.at(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(mixed.at(1).toString(), "x");
    EXPECT_EQ(reopened.objectForKey("frame").toRectF(), QRectF(1, 2, 3, 4));
    reopened.removeObjectForKey("DVDOutputFolder");
    EXPECT_FALSE(reopened.contains("DVDOutputFolder"));
}

TEST(UserDefaults, EmitsAChangePerKey)
{
    UserDefaults defaults(TestEnvironment::makeScratchDir("defaults") + "/c.ini");
    QObject context;
    int watched = 0;
    defaults.observe("PlayMute", &context, [&] { ++watched; });
    defaults.setBool(true, "PlayMute");
    defaults.setBool(true, "Other");
    defaults.removeObjectForKey("PlayMute");
    // Setting PlayMute counts one, setting Other counts none and removing PlayMute counts one
    // more, which makes 2.
    EXPECT_EQ(watched, 2);
}

TEST(UserDefaults, StandardDefaultsLiveInTheConfigFolder)
{
    EXPECT_EQ(UserDefaults::standardUserDefaults().filePath(),
              TestEnvironment::homeDir() + "/config/Orvantic/Brennow.ini");
}
