// Files of the utility functions: folders, free names, digests, mount paths,
// the custom values file and remembered folders.

#include "Foundation/AppPathConfiger.h"
#include "Foundation/CommonFunUI.h"
#include "Foundation/CommonFunctions.h"
#include "Foundation/GlobalFunction.h"
#include "Foundation/GolobFun.h"
#include "Foundation/UserfulFunctions.h"

#include "Host/ChildProcess.h"
#include "Host/Paths.h"
#include "Host/PropertyList.h"
#include "Host/UserDefaults.h"
#include "Host/Value.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

using TestEnvironment::makeScratchDir;
using TestEnvironment::writeFile;

// The one byte written here is what the size check in FoldersAndTests counts on. A failed ASSERT
// leaves only this helper: the failure is recorded, but the calling test goes on.
void touch(const QString& path)
{
    ASSERT_TRUE(writeFile(path, "x")) << qPrintable(path);
}

// The steps build on one another: the tree a/b/c, the file and the tree x/y made in the first half
// are what the later checks query, delete and link to.
TEST(UtilityFiles, FoldersAndTests)
{
    const QString dir = makeScratchDir(QStringLiteral("folders"));
    const QString deep = dir + QStringLiteral("/a/b/c");
    EXPECT_TRUE(MakeSureFolderExist(deep));
    EXPECT_TRUE(FolderExist(deep));
    EXPECT_TRUE(MakeSureFolderExist(deep)); // already there
    EXPECT_FALSE(MakeSureFolderExist(QString()));
    touch(dir + QStringLiteral("/file"));
    // A plain file already holding the name is a failure, not a folder that is "already there".
    EXPECT_FALSE(MakeSureFolderExist(dir + QStringLiteral("/file")));
    // A path that runs through a plain file cannot become a folder, so the failure has to come
    // back as false.
    EXPECT_FALSE(CommonFunUI::createDir(dir + QStringLiteral("/file/sub")));
    EXPECT_TRUE(CommonFunUI::createDir(dir + QStringLiteral("/x/y")));

    EXPECT_FALSE(FolderExist(dir + QStringLiteral("/file")));
    EXPECT_TRUE(FileExist(dir + QStringLiteral("/file")));
    EXPECT_FALSE(FileExist(deep));
    EXPECT_FALSE(FolderExist(QString()));
    EXPECT_TRUE(ItemReadable(dir + QStringLiteral("/file")));
    EXPECT_TRUE(ItemWritable(dir + QStringLiteral("/file")));
    EXPECT_FALSE(ItemReadable(dir + QStringLiteral("/missing")));
    EXPECT_EQ(getFileSize(dir + QStringLiteral("/file")), 1u);
    // A missing file is reported as size 0, not as an error, so callers cannot use the size alone
    // to tell that it is missing.
    EXPECT_EQ(getFileSize(dir + QStringLiteral("/missing")), 0u);

    // Deleting something that is not there counts as success: what matters is that the path is
    // free afterwards. The next call shows that a folder goes with all it holds, here b and b/c.
    EXPECT_TRUE(CommonFunUI::deleteFile(dir + QStringLiteral("/missing")));
    EXPECT_TRUE(CommonFunUI::deleteFile(dir + QStringLiteral("/a")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/a")));
    // A link goes, never what it points to.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/x"), dir + QStringLiteral("/link")));
    EXPECT_TRUE(CommonFunUI::deleteFile(dir + QStringLiteral("/link")));
    // Following the link would have emptied x, so the surviving subfolder y is the proof that only
    // the link was removed.
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/x/y")).isDir());

    // Only a lower bound can be checked, as the real number depends on the machine.
    EXPECT_GE(getCPUNumber(), 1);
    EXPECT_FALSE(isDRMProtected(dir + QStringLiteral("/file")));
    EXPECT_FALSE(isFolderAvailableAsOutputFolder());
}

// Each answer is touched by the test before the next question, so the name becomes taken and the
// series moves on by one. The three functions differ in separator and in how they take the path,
// so each is checked on its own.
TEST(UtilityFiles, FreeNameSeries)
{
    const QString dir = makeScratchDir(QStringLiteral("names"));
    // filePathWithExistFile: "name n.ext".
    const QString movie = dir + QStringLiteral("/a.mov");
    EXPECT_EQ(CommonFunUI::filePathWithExistFile(movie), movie);
    touch(movie);
    EXPECT_EQ(CommonFunUI::filePathWithExistFile(movie), dir + QStringLiteral("/a 1.mov"));
    touch(dir + QStringLiteral("/a 1.mov"));
    // Counting goes on from the name that was asked for: with "a.mov" and "a 1.mov" taken the
    // answer is "a 2.mov", not "a 1 1.mov".
    EXPECT_EQ(CommonFunUI::filePathWithExistFile(movie), dir + QStringLiteral("/a 2.mov"));

    // getNoExistsFileName: "name n.suffix".
    EXPECT_EQ(CommonFunUI::getNoExistsFileName(QStringLiteral("Movie"), dir, QStringLiteral("mp4")),
              dir + QStringLiteral("/Movie.mp4"));
    touch(dir + QStringLiteral("/Movie.mp4"));
    EXPECT_EQ(CommonFunUI::getNoExistsFileName(QStringLiteral("Movie"), dir, QStringLiteral("mp4")),
              dir + QStringLiteral("/Movie 1.mp4"));
    // Without a suffix the candidate is the bare name with no trailing dot. "Movie.mp4" from the
    // step before does not count as "Movie", so the bare name has to be taken separately.
    touch(dir + QStringLiteral("/Movie"));
    EXPECT_EQ(CommonFunUI::getNoExistsFileName(QStringLiteral("Movie"), dir, QString()),
              dir + QStringLiteral("/Movie 1"));
    // A missing name or folder gives a null string, which callers can tell from a usable path.
    EXPECT_TRUE(CommonFunUI::getNoExistsFileName(QString(), dir, QStringLiteral("mp4")).isNull());
    EXPECT_TRUE(
        CommonFunUI::getNoExistsFileName(QStringLiteral("Movie"), QString(), QStringLiteral("mp4")).isNull());

    // AutoRenameItem: "name-n.ext", parent folder made first.
    const QString nested = dir + QStringLiteral("/new/sub/movie.mp4");
    // Neither new nor new/sub exists yet. The free name comes back unchanged, but the call has the
    // side effect of creating both folders.
    EXPECT_EQ(AutoRenameItem(nested), nested);
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/new/sub")).isDir());
    touch(nested);
    EXPECT_EQ(AutoRenameItem(nested), dir + QStringLiteral("/new/sub/movie-1.mp4"));
    touch(dir + QStringLiteral("/new/sub/movie-1.mp4"));
    // The path is tidied before the search: "new/./sub/../sub" becomes "new/sub". There
    // "movie.mp4" and "movie-1.mp4" are taken, which leaves number 2.
    EXPECT_EQ(AutoRenameItem(dir + QStringLiteral("/new/./sub/../sub/movie.mp4")),
              dir + QStringLiteral("/new/sub/movie-2.mp4"));
    // This variant takes stem, suffix and first number apart and appends the number at once:
    // "plain" itself is free, yet the answer is "plain-1".
    EXPECT_EQ(AutoRenameItemWithNo(dir + QStringLiteral("/plain"), QString(), 1),
              dir + QStringLiteral("/plain-1"));
    touch(dir + QStringLiteral("/plain-3"));
    // The search only goes upwards from the given number: 3 is taken, so the answer is 4, although
    // 1 and 2 are free.
    EXPECT_EQ(AutoRenameItemWithNo(dir + QStringLiteral("/plain"), QString(), 3),
              dir + QStringLiteral("/plain-4"));
    // A dangling link is a taken name: writing there would write its target.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/nowhere"), dir + QStringLiteral("/link-1.mp4")));
    // QFileInfo::exists follows links and answers false for a dangling one, so the search needs a
    // separate test for links to skip number 1 here.
    EXPECT_EQ(AutoRenameItemWithNo(dir + QStringLiteral("/link"), QStringLiteral("mp4"), 1),
              dir + QStringLiteral("/link-2.mp4"));
}

TEST(UtilityFiles, FreeNameSeriesEndInsteadOfLoopingForever)
{
    // The series ends at 99,999.
    const QString dir = makeScratchDir(QStringLiteral("full"));
    touch(dir + QStringLiteral("/n-99999.txt"));
    // The last permitted number is taken, so there is nothing left to try and the answer is null.
    EXPECT_TRUE(AutoRenameItemWithNo(dir + QStringLiteral("/n"), QStringLiteral("txt"), 99999).isNull());
    // A start beyond the end gives null even though no file of that name exists.
    EXPECT_TRUE(AutoRenameItemWithNo(dir + QStringLiteral("/n"), QStringLiteral("txt"), 100000).isNull());
    EXPECT_EQ(AutoRenameItemWithNo(dir + QStringLiteral("/n"), QStringLiteral("txt"), 99998),
              dir + QStringLiteral("/n-99998.txt"));

    // Every candidate taken (links are the cheapest names to fill a folder with).
    const QString loop = makeScratchDir(QStringLiteral("loop"));
    touch(loop + QStringLiteral("/Movie.mp4"));
    // "Movie.mp4" is the unnumbered candidate and the loop takes numbers 1 to 99,999. A single gap
    // would be returned as a free name and the null check below would fail.
    for (int n = 1; n <= 99999; ++n) {
        const QByteArray name = QFile::encodeName(loop + QStringLiteral("/Movie %1.mp4").arg(n));
        // The target "." is the folder itself, so these links resolve and count as existing even
        // for a test that follows links. The assertion stops at the first link that cannot be
        // made.
        ASSERT_EQ(::symlink(".", name.constData()), 0) << n;
    }
    EXPECT_TRUE(
        CommonFunUI::getNoExistsFileName(QStringLiteral("Movie"), loop, QStringLiteral("mp4")).isNull());
}

// The suffixes on disk and in the lists differ in case on purpose, so the matches below hold only
// if case is ignored.
TEST(UtilityFiles, FilesBelowFolders)
{
    const QString dir = makeScratchDir(QStringLiteral("tree"));
    touch(dir + QStringLiteral("/a.MP4"));
    touch(dir + QStringLiteral("/b.txt"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));
    touch(dir + QStringLiteral("/sub/c.mov"));
    ASSERT_TRUE(QFile::link(dir, dir + QStringLiteral("/sub/back"))); // a loop of links is not entered

    const QStringList found =
        CommonFunUI::getFilesFromDirectory(dir, {QStringLiteral("mp4"), QStringLiteral("MOV")});
    // List comparison includes the order: files of subfolders come before those of the folder
    // itself. "b.txt" is left out by its suffix, and entering the link "back" would have listed
    // "a.MP4" again.
    EXPECT_EQ(found, QStringList({dir + QStringLiteral("/sub/c.mov"), dir + QStringLiteral("/a.MP4")}));
    // An empty suffix list matches nothing; it does not mean "all files".
    EXPECT_TRUE(CommonFunUI::getFilesFromDirectory(dir, {}).isEmpty());
    // The start must be a folder. A file gives an empty list even when its suffix matches.
    EXPECT_TRUE(CommonFunUI::getFilesFromDirectory(dir + QStringLiteral("/b.txt"), {QStringLiteral("txt")})
                    .isEmpty());

    // Starts as true so that the false expected after the first call proves the flag is written in
    // both cases, not just set when a folder turns up.
    bool hasDir = true;
    EXPECT_EQ(
        CommonFunUI::getFilesFromArrayURL({dir + QStringLiteral("/b.txt")}, {QStringLiteral("TXT")}, &hasDir),
        QStringList({dir + QStringLiteral("/b.txt")}));
    EXPECT_FALSE(hasDir);
    // The entries may be plain paths, as above, or file URLs, as here. A folder among them is
    // replaced by the matching files below it and sets the flag.
    const QString url = QUrl::fromLocalFile(dir + QStringLiteral("/sub")).toString();
    EXPECT_EQ(CommonFunUI::getFilesFromArrayURL({url}, {QStringLiteral("mov")}, &hasDir),
              QStringList({dir + QStringLiteral("/sub/c.mov")}));
    EXPECT_TRUE(hasDir);
}

TEST(UtilityFiles, DigestMatchesMd5sum)
{
    const QString dir = makeScratchDir(QStringLiteral("md5"));
    QByteArray data;
    // The length, 3 MiB plus 17 bytes, is no multiple of a usual buffer size, so reading in blocks
    // has to handle a short last one. The cast keeps the low eight bits: i = 37 gives 259, stored
    // as 3.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        data.append(static_cast<char>(i * 7));
    const QString path = dir + QStringLiteral("/data.bin");
    ASSERT_TRUE(writeFile(path, data));

    // The system tool serves as an independent reference. ok() and the exit code are checked
    // apart, as a program can start and still fail.
    const auto run = Host::ChildProcess::run(QStringLiteral("/usr/bin/md5sum"), {path});
    ASSERT_TRUE(run.ok()) << qPrintable(run.error().message);
    ASSERT_EQ(run->exitCode, 0);
    // md5sum prints 32 hexadecimal digits followed by the file name, so only the first 32
    // characters are compared.
    EXPECT_EQ(MD5String(path), run->output.left(32));

    ASSERT_TRUE(writeFile(dir + QStringLiteral("/empty"), QByteArray()));
    // MD5 is defined for zero bytes too, but here an empty file gives null, just like a missing
    // file or a folder.
    EXPECT_TRUE(MD5String(dir + QStringLiteral("/empty")).isNull());
    EXPECT_TRUE(MD5String(dir + QStringLiteral("/missing")).isNull());
    EXPECT_TRUE(MD5String(dir).isNull());
}

// ---- disc paths ---------------------------------------------------------------------------

TEST(UtilityDiscPaths, SubPaths)
{
    // Each row holds parent, path and expected answer. "/media/disc2/a" begins with the text
    // "/media/disc" but is not below it, so comparing must stop at whole path components. A path
    // counts as below itself, and the depth ends at 20 levels.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/media/disc", "/media/disc/VIDEO_TS/VTS_01_1.VOB", true},
        {"/media/disc", "/media/disc", true},
        {"/media/disc", "/media/dist", false}, // a sibling of the same length
        {"/media/disc", "/media/disc2/a", false},
        {"/media/disc", "/media", false},
        {"/", "/a/b", true},
        {"/a", "/a/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/19/20", true},
        {"/a", "/a/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/19/20/21", false}, // 21 levels below
    };
    // EXPECT lets the remaining rows run after a mismatch, and the path is printed to tell which
    // row failed.
    for (const auto& [parent, path, expected] : cases)
        EXPECT_EQ(isSubPath(QString::fromLatin1(parent), QString::fromLatin1(path)), expected) << path;
    EXPECT_FALSE(isSubPath(QString(), QStringLiteral("/a")));
    EXPECT_FALSE(isSubPath(QStringLiteral("/a"), QString()));
}

// ---- settings and custom values ------------------------------------------------------------

TEST(UtilitySettings, CustomValuesAreWrittenToTheUsersCopy)
{
    // The values live in a file that outlasts a single test, so leftovers are removed before
    // checking that the key is unknown.
    GolobFun::removeCustomPlist();
    EXPECT_FALSE(GolobFun::infoValueForKey(QStringLiteral("Key")).isValid());

    ASSERT_TRUE(GolobFun::setInfoValue(QStringLiteral("one"), QStringLiteral("Key")));
    // The second key must not displace the first: both are read back below, so setting a value has
    // to keep what the file already holds.
    ASSERT_TRUE(GolobFun::setInfoValue(7, QStringLiteral("Number")));
    EXPECT_EQ(GolobFun::infoValueForKey(QStringLiteral("Key")).toString(), QStringLiteral("one"));
    EXPECT_EQ(Host::integerValue(GolobFun::infoValueForKey(QStringLiteral("Number"))), 7);

    // Reading the file directly shows that the values reached the disk under this name, which the
    // getters alone would not prove.
    const QString path = Host::Paths::applicationSupportFolder() + QStringLiteral("/custom.plist");
    const auto plist = Host::PropertyList::readFile(path);
    ASSERT_TRUE(plist.ok());
    EXPECT_EQ(Host::toDictionary(*plist).string(QStringLiteral("Key")), QStringLiteral("one"));
    // Written whole through a temporary file: nothing else is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({QStringLiteral("custom*")}, QDir::Files),
              QStringList({QStringLiteral("custom.plist")}));

    // A damaged file reads as nothing, and a new value starts a fresh one.
    ASSERT_TRUE(writeFile(path, "<plist><dict><key>"));
    // The key held "one" until the file was overwritten, so an invalid answer also shows that no
    // earlier value is kept in memory.
    EXPECT_FALSE(GolobFun::infoValueForKey(QStringLiteral("Key")).isValid());
    ASSERT_TRUE(GolobFun::setInfoValue(QStringLiteral("two"), QStringLiteral("Key")));
    EXPECT_EQ(GolobFun::infoValueForKey(QStringLiteral("Key")).toString(), QStringLiteral("two"));

    GolobFun::removeCustomPlist();
    EXPECT_FALSE(QFileInfo::exists(path));
    GolobFun::removeCustomPlist(); // nothing to remove
}

TEST(UtilitySettings, BundleValuesAndRememberedFolders)
{
    EXPECT_EQ(CommonFunUI::bundleDisplayName(), QStringLiteral("Orvantic Brennow"));
    EXPECT_EQ(CommonFunUI::bundleForKey(QStringLiteral("CFBundleName")).toString(),
              QStringLiteral("Brennow"));
    // A null key gives an invalid value from both lookups.
    EXPECT_FALSE(ValueForKeyInInfoPlist(QString()).isValid());
    EXPECT_FALSE(ValueForKeyInLocalizedInfoDictionary(QString()).isValid());
    EXPECT_FALSE(CommonFunUI::isCpc());
    EXPECT_EQ(CommonFunUI::localLanguage(), QStringLiteral("en"));
    EXPECT_TRUE(externalSubtitleLanguages().contains(QStringLiteral("English")));
    // The default pictures come from the bundle once and are kept.
    EXPECT_EQ(GolobFun::defaultThumbnail().size(), QSize(120, 90));
    EXPECT_EQ(GolobFun::defaultWebIcon().size(), QSize(16, 16));
    // Equal cache keys mean both calls share the same image data. A picture loaded afresh would
    // get a new key even with identical pixels.
    EXPECT_EQ(GolobFun::defaultThumbnail().cacheKey(), GolobFun::defaultThumbnail().cacheKey());

    // Setting a null path forgets the remembered folder, and the getter then falls back to the
    // pictures folder.
    AppPathConfiger::setGifPhotoImportPath(QString());
    EXPECT_EQ(AppPathConfiger::gifPhotoImportPath(), Host::Paths::picturesFolder());
    AppPathConfiger::setGifPhotoImportPath(QStringLiteral("/tmp/gifs"));
    EXPECT_EQ(AppPathConfiger::gifPhotoImportPath(), QStringLiteral("/tmp/gifs"));
    AppPathConfiger::setGifPhotoExportPath(QStringLiteral("/tmp/out"));
    // Reads past the getter to pin the stored key and form: a plain path, although the key ends in
    // URL. Under another key, folders already remembered would no longer be found.
    EXPECT_EQ(Host::UserDefaults::standardUserDefaults().stringForKey(
                  QStringLiteral("KGifPhotoExportDirectoryURL")),
              QStringLiteral("/tmp/out"));
}

TEST(UtilitySettings, TemporaryFolderIsMadeBelowTheMusicFolder)
{
    // Point the desktop's Music folder into the test's home.
    const QString music = makeScratchDir(QStringLiteral("Music"));
    // The configuration folder may not exist yet, and the file below needs it; mkpath also
    // succeeds when it is already there.
    ASSERT_TRUE(QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME")));
    ASSERT_TRUE(writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
                          "XDG_MUSIC_DIR=\"" + music.toUtf8() + "\"\n"));
    // Stops the test before temporaryPath() can create folders in some other Music folder.
    ASSERT_EQ(Host::Paths::musicFolder(), music);
    const QString path = CommonFunUI::temporaryPath();
    EXPECT_TRUE(path.startsWith(music + QStringLiteral("/Brennow/Temporary/")));
    // The closing slash lets callers append a file name directly.
    EXPECT_TRUE(path.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Each of the two calls gives a folder of its own, so their files cannot collide.
    EXPECT_NE(path, CommonFunUI::temporaryPath());
}

} // namespace
