/*
 * Checks that the staged resource folder is found, that its property list answers lookups, and
 * that resource paths and per-user folders are built as expected. It relies on staged resources
 * and on the test environment's home folder.
 */
#include "Host/Bundle.h"
#include "Host/Paths.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace Host;

TEST(Bundle, FindsStagedResourcesAndInfoPlist)
{
    const Bundle& bundle = Bundle::mainBundle();
    ASSERT_FALSE(bundle.resourcePath().isEmpty());
    EXPECT_TRUE(QFileInfo(bundle.resourcePath() + "/Info.plist").isFile());
    EXPECT_EQ(bundle.brandName(), "Orvantic");
    EXPECT_EQ(bundle.bundleName(), "Brennow");
    EXPECT_FALSE(bundle.infoString("MainMenuDisplayName").isEmpty());
    EXPECT_TRUE(bundle.objectForInfoDictionaryKey("DisableUpdate").toBool());
    // An unknown key gives an invalid QVariant, which callers can tell apart from an empty value.
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("NoSuchKey").isValid());
    // Without a localized table entry the plain value answers.
    EXPECT_EQ(bundle.objectForLocalizedInfoDictionaryKey("CFBundleName").toString(), "Brennow");
}

TEST(Bundle, ResourceLookupStaysInsideTheResourceFolder)
{
    const Bundle& bundle = Bundle::mainBundle();
    EXPECT_FALSE(bundle.pathForResource("Info", "plist").isEmpty());
    EXPECT_EQ(bundle.pathForResource("Info.plist"), bundle.pathForResource("Info", "plist"));
    EXPECT_FALSE(bundle.pathForResource("Localizable", "strings", "en.lproj").isEmpty());
    EXPECT_TRUE(bundle.pathForResource("Missing", "png").isEmpty());
    // Parent steps in the name or the subfolder, and absolute paths, give an empty string, just
    // like a missing file.
    EXPECT_TRUE(bundle.pathForResource("../brennow/Info", "plist").isEmpty());
    EXPECT_TRUE(bundle.pathForResource("Info", "plist", "../../share/brennow").isEmpty());
    EXPECT_TRUE(bundle.pathForResource("/etc/passwd").isEmpty());
}

TEST(Paths, FollowTheXdgFoldersAndTheBrand)
{
    // The expected folders lie under the test home, with the brand as a subfolder of each base.
    const QString home = TestEnvironment::homeDir();
    EXPECT_EQ(Paths::configFolder(), home + "/config/Orvantic");
    EXPECT_EQ(Paths::applicationSupportFolder(), home + "/data/Orvantic");
    EXPECT_EQ(Paths::logsFolder(), home + "/state/Orvantic/Logs");
    EXPECT_EQ(Paths::cacheFolder(), home + "/cache/Orvantic");
}
