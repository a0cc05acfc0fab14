// Project packages: save and reopen, what outside readers see, hard links,
// reserved and taken names, the old extension, the oldest generation and
// saves killed half-way.

#include "BrennowCode/FileItem.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/MenuSlides.h"
#include "BrennowCode/OY_MediaItem+PJDocument.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/PagesInfo.h"

#include "Document/PJDocumentTesting.h"
#include "PackageTestSupport.h"

#include "Lumivane/TextAttributes.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/KeyedArchiver.h"
#include "Host/Paths.h"

#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace PackageTestSupport;

namespace {

// The tests share this one document with everything it held before, so SetUp calls newOne(). A
// test that wants to see what a package really holds calls it again between save and open;
// otherwise titles still in memory could hide a value that was not stored.
PJDocument& document()
{
    return PJDocument::defaultDocument();
}

MediaNodeRef nodeAt(const Host::Array& nodes, int index)
{
    // The reference shares the title with the list, so a setter called on it changes the project.
    // That also lets a test hold on to the original titles and compare them after the document has
    // been emptied.
    return nodes.objectAt<MediaNode>(index);
}

template <class Block> bool sameBlock(const Block* a, const Block* b)
{
    // The bytes are compared, padding included, because these blocks are archived as raw bytes of
    // fixed length. Both pointers must be non-null, so a title has to have its media item before
    // its blocks are compared.
    return std::memcmp(a, b, sizeof(Block)) == 0;
}

// Follows links and reports no failure: the result starts out zeroed, so a missing path should
// show as inode 0. Tests that compare inodes therefore compare against a file they have made
// themselves.
struct stat statOf(const QString& path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

QByteArray checksum(const QString& path)
{
    return QCryptographicHash::hash(TestEnvironment::readFile(path), QCryptographicHash::Sha256);
}

// The project as the document holds it after open and the media reload.
void openAndReload(const QString& package)
{
    // open() restores the titles, and the media items are attached in the second step, as they are
    // when the program loads them. The items are built from the document's titles, so this order
    // cannot be turned round. A failed assertion leaves this helper, not the test that called it.
    ASSERT_TRUE(document().open(package)) << document().lastError().toString().toStdString();
    MediaNodeManager::share().refreshDocMediaNodeByArray(reloadedItems(document().mediaNodes()));
}

class ProjectPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a scratch folder of its own, so a package or a leftover of one test
        // cannot be picked up by the next.
        root = TestEnvironment::makeScratchDir(QStringLiteral("package-%1").arg(++counter));
        media = root + QStringLiteral("/media");
        document().newOne();
    }
    // The hook is global and the lambdas set as hooks capture local variables by reference. If a
    // test ends early at a failed assertion, a hook left in place would run in the next save with
    // variables that no longer exist.
    void TearDown() override { PJDocumentTesting::setSaveStepHook({}); }

    QString root;
    QString media;
    static inline int counter = 0;
};

} // namespace

TEST_F(ProjectPackage, SaveAndReopenKeepsEveryTitleAndTheMenu)
{
    const SampleProject project = makeSampleProject(media);
    document().setMediaNodes(project.nodes);
    document().setDvdMenuInfo(project.menu);
    const QString package = root + QStringLiteral("/Trip.vorelproj");
    // The name is given without an extension, and the checks look for "Trip.vorelproj": the save
    // adds it.
    ASSERT_TRUE(document().saveAs(root + QStringLiteral("/Trip")));
    EXPECT_TRUE(QFileInfo(package + QStringLiteral("/a.mp4")).isFile());
    // Saving also changes the titles in memory. They name the link in the package from now on, and
    // so does the menu frame's picture, so that the open project and the stored one agree.
    EXPECT_EQ(nodeAt(project.nodes, 0)->videoPath(), package + QStringLiteral("/a.mp4"));
    EXPECT_EQ(project.menu->titlePages().objectAt<Trennic::MenuPage>(0)->frames().dictionaryAt(0).string(
                  Trennic::menu_cusMediaSnipFramePath),
              package + QStringLiteral("/snippet.png"));

    // The document lets go of its titles here. The test still holds the originals through project
    // and compares against those.
    document().newOne();
    openAndReload(package);
    const Host::Array nodes = document().mediaNodes();
    // Document and manager must share one list, not two equal ones, since both are used to edit
    // it.
    EXPECT_TRUE(nodes.isSame(MediaNodeManager::share().arrFile_()));
    ASSERT_EQ(nodes.count(), 3);

    const Pelliform::OY_MediaItemRef before = nodeAt(project.nodes, 0)->mediaItem();
    const MediaNodeRef a = nodeAt(nodes, 0);
    ASSERT_TRUE(a->mediaItem());
    const Pelliform::OY_MediaItemRef after = a->mediaItem();
    EXPECT_EQ(after->mediaPath(), package + QStringLiteral("/a.mp4"));
    ASSERT_EQ(after->trimSections().size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Trim times are stored as floats, so both sides are narrowed before they are compared.
        // The doubles may differ from the ones set before the save.
        EXPECT_EQ(float(after->trimSections()[i]->start()), float(before->trimSections()[i]->start()));
        EXPECT_EQ(float(after->trimSections()[i]->end()), float(before->trimSections()[i]->end()));
    }
    // Shows the narrowing with a number: the float nearest to 1234.5678 is 1234.5677490234375, and
    // that is what the double holds after reading.
    EXPECT_EQ(after->trimSections()[1]->start(), double(1234.5678f));
    EXPECT_TRUE(sameBlock(after->cropRect(), before->cropRect()));
    EXPECT_EQ(after->rotation()->dwFlipFlag, 1u);
    EXPECT_EQ(after->rotation()->nFlipAngle, 90);
    EXPECT_EQ(after->imageResizeModel(), 2);
    EXPECT_TRUE(sameBlock(after->effect(), before->effect()));
    EXPECT_TRUE(sameBlock(after->watermarkEffect(), before->watermarkEffect()));
    EXPECT_TRUE(sameBlock(after->externalSubtitle(), before->externalSubtitle()));

    const MediaNodeRef group = nodeAt(nodes, 1);
    EXPECT_EQ(group->iFlag_(), MediaNode::KindGroup);
    ASSERT_EQ(group->childrenCount(), 2);
    // A medium inside a group is linked into the package just like one at the top level, and it is
    // named there after reopening.
    EXPECT_EQ(group->childAtIndex(1)->mediaItem()->mediaPath(), package + QStringLiteral("/c.mp4"));

    const MediaNodeRef slideshow = nodeAt(nodes, 2);
    const MediaNodeRef original = nodeAt(project.nodes, 2);
    EXPECT_EQ(slideshow->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_EQ(slideshow->strSlideName_(), original->strSlideName_());
    EXPECT_EQ(slideshow->imgCover_(), original->imgCover_());
    EXPECT_TRUE(slideshow->dicSlideMusic().isEqualTo(original->dicSlideMusic()));
    ASSERT_EQ(slideshow->arrSlide().count(), 2);
    const Host::Dictionary slide = slideshow->arrSlide().dictionaryAt(0);
    const Host::Dictionary originalSlide = original->arrSlide().dictionaryAt(0);
    EXPECT_EQ(slide.value("Image").value<QImage>(), originalSlide.value("Image").value<QImage>());
    // Family and point size are compared one by one instead of the whole QFont, because these are
    // the properties the test relies on being stored.
    EXPECT_EQ(slide.value("Font").value<QFont>().family(),
              originalSlide.value("Font").value<QFont>().family());
    EXPECT_EQ(slide.value("Font").value<QFont>().pointSizeF(),
              originalSlide.value("Font").value<QFont>().pointSizeF());
    EXPECT_EQ(slide.value("FontColor").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(slide.string("Text"), QStringLiteral("Caption"));
    EXPECT_FALSE(slide.contains("thumbnail")) << "caches are not stored";
    EXPECT_EQ(slide.integer("Duration"), originalSlide.integer("Duration"));

    const Trennic::DVDMenuInfoRef menu = document().dvdMenuInfo();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->templateName(), QStringLiteral("Sample"));
    const Host::Dictionary frame =
        menu->titlePages().objectAt<Trennic::MenuPage>(0)->frames().dictionaryAt(0);
    EXPECT_EQ(frame.string(Trennic::menu_cusMediaSnipFramePath), package + QStringLiteral("/snippet.png"));
    // The archive could name the right path and the file still be wrong, so the contents of the
    // menu picture are compared with the original too.
    EXPECT_EQ(checksum(package + QStringLiteral("/snippet.png")), checksum(project.snippet));
    EXPECT_TRUE(mediaNodeFromValue(frame.value("menu_itemVideo"))) << "menu frames hold nodes";

    // Saving the reopened project into its own package keeps the same paths.
    ASSERT_TRUE(document().save());
    EXPECT_EQ(a->videoPath(), package + QStringLiteral("/a.mp4"));
    EXPECT_EQ(statOf(package + QStringLiteral("/a.mp4")).st_ino,
              statOf(media + QStringLiteral("/a.mp4")).st_ino);
}

TEST_F(ProjectPackage, OutsideReadersSeeTheArchivedClassesKeysAndBlocks)
{
    const SampleProject project = makeSampleProject(media);
    document().setMediaNodes(project.nodes);
    document().setDvdMenuInfo(project.menu);
    const QString package = root + QStringLiteral("/Read.vorelproj");
    ASSERT_TRUE(document().saveAs(package));

    // The script reads the archives with Python's property-list reader, so a mistake shared by our
    // own writer and reader would show. It prints class names from both archives, and for each
    // title its keys in stored order and its block lengths. A block kept as a separate object is
    // reached through its UID first.
    const QString script = QStringLiteral(R"(
import plistlib, sys
def load(p):
    with open(p, 'rb') as f:
        return plistlib.load(f)
nodes = load(sys.argv[1] + '/video1.plist')
menu = load(sys.argv[1] + '/DVDMenuInfo.plist')
assert nodes['$archiver'] == 'NSKeyedArchiver'
objs = nodes['$objects']
def cls(o):
    return objs[o['$class'].data]['$classname']
names = set(o['$classname'] for o in objs + menu['$objects'] if isinstance(o, dict) and '$classname' in o)
print('classes', ' '.join(sorted(names)))
for o in objs:
    if isinstance(o, dict) and '$class' in o and cls(o) == 'MediaNode':
        keys = [k for k in o if k != '$class']
        print('keys', ','.join(keys))
        for k in ('EffectData', 'WatermarkEffect', 'ExternalSubtitle'):
            if k in o:
                v = o[k]
                if isinstance(v, plistlib.UID):
                    v = objs[v.data]
                print('block', k, len(v))
)");
    const OutsideReaders::ToolRun run =
        OutsideReaders::runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, package});
    ASSERT_EQ(run.exitCode, 0) << run.text().toStdString();
    const QString out = run.text();
    for (const char* name : {"MediaNode", "DVDMenuInfo", "MenuPage", "NSImage", "NSFont", "NSColor"})
        EXPECT_TRUE(out.contains(QLatin1String(name))) << name << "\n" << out.toStdString();
    // The keys are compared as one string, so their order counts as well as their names. A key
    // that is added, dropped or moved in the title's encoder fails here.
    EXPECT_TRUE(
        out.contains("keys imgCover,strSlideName,arrChildren,iFlag,bSlidePlaying,arrSlide,dicSlideMusic,"
                     "videoDict,EffectData,WatermarkEffect,ExternalSubtitle"))
        << out.toStdString();
    // The lengths are part of the format: the blocks are stored as plain bytes, so a change to one
    // of the structures would make older packages unreadable.
    EXPECT_TRUE(out.contains("block EffectData 284"));
    EXPECT_TRUE(out.contains("block WatermarkEffect 8844"));
    EXPECT_TRUE(out.contains("block ExternalSubtitle 9304"));
}

TEST_F(ProjectPackage, LinksShareTheInodeAndOtherFileSystemsKeepTheMediaPath)
{
    const QString local = makeMediaFile(media, QStringLiteral("local.mp4"));
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/brennow-package-XXXXXX"));
    // A hard link cannot cross file systems, and that is what the test is about. If the second
    // folder lies on the same device as the root, or could not be made, there is nothing to test.
    if (!elsewhere.isValid() || statOf(elsewhere.path()).st_dev == statOf(root).st_dev)
        GTEST_SKIP() << "no second file system";
    const QString remote = makeMediaFile(elsewhere.path(), QStringLiteral("remote.mp4"));
    document().setMediaNodes(
        Host::Array::fromVariantList({mediaNodeValue(videoNode(local)), mediaNodeValue(videoNode(remote))}));
    const QString package = root + QStringLiteral("/Links.vorelproj");
    ASSERT_TRUE(document().saveAs(package));

    EXPECT_EQ(statOf(package + QStringLiteral("/local.mp4")).st_ino, statOf(local).st_ino);
    // Two names for one file: the original and the link in the package. A copy would leave the
    // count at 1.
    EXPECT_EQ(statOf(local).st_nlink, 2u);
    // The medium on the other file system is neither linked nor copied. The title goes on naming
    // the outside path, and the archive stores that path.
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/remote.mp4")));
    EXPECT_EQ(nodeAt(document().mediaNodes(), 1)->videoPath(), remote);

    document().newOne();
    ASSERT_TRUE(document().open(package));
    // No media are loaded here, so these are the paths as the archive gives them.
    EXPECT_EQ(nodeAt(document().mediaNodes(), 0)->filePath(), package + QStringLiteral("/local.mp4"));
    EXPECT_EQ(nodeAt(document().mediaNodes(), 1)->filePath(), remote);
}

TEST_F(ProjectPackage, ReservedAndTakenNamesNeverOverwriteMedia)
{
    // A media file under an archive's name stays outside, untouched.
    const QString named = makeMediaFile(media, QStringLiteral("video1.plist"), "not an archive");
    const QString a = makeMediaFile(media, QStringLiteral("a.mp4"), "the first a");
    const QByteArray namedSum = checksum(named);
    document().setMediaNodes(
        Host::Array::fromVariantList({mediaNodeValue(videoNode(named)), mediaNodeValue(videoNode(a))}));
    const QString package = root + QStringLiteral("/Names.vorelproj");
    ASSERT_TRUE(document().saveAs(package));
    EXPECT_EQ(checksum(named), namedSum);
    // "video1.plist" in the package is the title archive itself. Linking the medium under that
    // name would have the archive written into the user's file or the link overwritten, so the
    // title stays where it is.
    EXPECT_EQ(nodeAt(document().mediaNodes(), 0)->videoPath(), named);

    // Reopened, with an outside file of the same name put first: the title
    // inside keeps its name and bytes, the newcomer keeps its own path.
    document().newOne();
    openAndReload(package);
    ASSERT_EQ(document().mediaNodes().count(), 2);
    const QString other =
        makeMediaFile(root + QStringLiteral("/other"), QStringLiteral("a.mp4"), "another a");
    // The newcomer goes to the front on purpose: a save that gave out names in list order would
    // hand it "a.mp4" and replace the first one. The title inside moves from index 1 to 2.
    document().mediaNodes().insert(0, mediaNodeValue(videoNode(other)));
    ASSERT_TRUE(document().save());
    EXPECT_EQ(TestEnvironment::readFile(package + QStringLiteral("/a.mp4")), QByteArray("the first a"));
    EXPECT_EQ(nodeAt(document().mediaNodes(), 0)->videoPath(), other);
    EXPECT_EQ(nodeAt(document().mediaNodes(), 2)->videoPath(), package + QStringLiteral("/a.mp4"));

    document().newOne();
    openAndReload(package);
    ASSERT_EQ(document().mediaNodes().count(), 3);
    // The bytes are read through the path the reopened title gives, so path and contents are
    // checked together.
    EXPECT_EQ(TestEnvironment::readFile(nodeAt(document().mediaNodes(), 2)->filePath()),
              QByteArray("the first a"));
}

TEST_F(ProjectPackage, AnOldExtensionPackageIsReplacedByTheNewOne)
{
    // Titles whose media lie outside the old package: it goes.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/brennow-package-XXXXXX"));
    // The first half needs media that are not linked into the package, which takes a second file
    // system. Without one that half is skipped and the second half still runs.
    const bool otherFileSystem =
        elsewhere.isValid() && statOf(elsewhere.path()).st_dev != statOf(root).st_dev;
    const QString outside =
        otherFileSystem ? makeMediaFile(elsewhere.path(), QStringLiteral("far.mp4")) : QString();
    const QString inside = makeMediaFile(media, QStringLiteral("a.mp4"));
    const QString old = root + QStringLiteral("/Old.vorelp");
    const QString renewed = root + QStringLiteral("/Old.vorelproj");
    if (otherFileSystem) {
        document().setMediaNodes(Host::Array::fromVariantList({mediaNodeValue(videoNode(outside))}));
        ASSERT_TRUE(document().saveAs(renewed));
        // A save gives the package the new extension, so an old package is made by saving under
        // the new name and renaming the folder.
        ASSERT_TRUE(QDir().rename(renewed, old));
        document().newOne();
        openAndReload(old);
        ASSERT_EQ(document().mediaNodes().count(), 1);
        ASSERT_TRUE(document().save());
        // None of the titles uses a file in the old folder, so the save writes the new package and
        // removes the old one. The document then goes by the new path.
        EXPECT_FALSE(QFileInfo::exists(old));
        EXPECT_EQ(document().docPath(), renewed);
        document().newOne();
        ASSERT_TRUE(document().open(renewed));
        EXPECT_EQ(nodeAt(document().mediaNodes(), 0)->filePath(), outside);
        // The second half saves to the same new path, and entries left from here could make its
        // checks pass.
        ASSERT_TRUE(QDir(renewed).removeRecursively());
    }

    // Media loaded from the old package: it stays while they are in use, and
    // the new package holds links to them.
    // (An old package as its writer left it: the titles name it.)
    ASSERT_TRUE(QDir().mkpath(old));
    ASSERT_EQ(::link(QFile::encodeName(inside).constData(), QFile::encodeName(old + "/a.mp4").constData()),
              0);
    // The title names the file inside the old folder, not the original medium, so the document
    // depends on the old package while it is open.
    ASSERT_TRUE(Host::KeyedArchiver::archiveRootObject(
        QVariant::fromValue(Host::Array::fromVariantList({mediaNodeValue(videoNode(old + "/a.mp4"))})),
        old + QStringLiteral("/video1.plist")));
    document().newOne();
    openAndReload(old);
    ASSERT_TRUE(document().save());
    EXPECT_EQ(document().docPath(), renewed);
    // The title was loaded from this file, so removing the old folder would take it away from a
    // project that is still open.
    EXPECT_TRUE(QFileInfo::exists(old + QStringLiteral("/a.mp4")));
    // The new package links the same file again: original, old package and new package all lead to
    // one inode.
    EXPECT_EQ(statOf(renewed + QStringLiteral("/a.mp4")).st_ino, statOf(inside).st_ino);
    document().newOne();
    ASSERT_TRUE(document().open(renewed));
    EXPECT_EQ(nodeAt(document().mediaNodes(), 0)->filePath(), renewed + QStringLiteral("/a.mp4"));
}

TEST_F(ProjectPackage, AnOldPackageStaysWhileAMenuButtonUsesItsMedia)
{
    const QString old = root + QStringLiteral("/Buttons.vorelp");
    const QString renewed = root + QStringLiteral("/Buttons.vorelproj");
    // The medium lies in the old folder itself and no title refers to it. The use that has to hold
    // the folder back comes from the menu alone.
    const QString buttonMedia = makeMediaFile(old, QStringLiteral("button.mp4"), QByteArray("button bytes"));
    const Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    const Trennic::MenuPageRef page = Trennic::MenuPage::make();
    page->addFrameWithItem(makeItem(buttonMedia));
    menu->setTitlePages(Host::Array::fromVariantList({Host::fromObject(page)}));
    document().setMediaNodes(
        Host::Array::fromVariantList({mediaNodeValue(videoNode(makeMediaFile(media, QStringLiteral("t.mp4"))))}));
    document().setDvdMenuInfo(menu);
    document().setDocPath(old);

    ASSERT_TRUE(document().save());
    EXPECT_EQ(document().docPath(), renewed);
    // The document has moved to the new path, but the old folder has to stay, since the menu
    // button still plays the file in it.
    EXPECT_EQ(TestEnvironment::readFile(buttonMedia), QByteArray("button bytes"));
    document().newOne();
    openAndReload(renewed);
    ASSERT_TRUE(document().dvdMenuInfo());
    const auto reread = document().dvdMenuInfo()->titlePages().objectAt<Trennic::MenuPage>(0);
    const auto item = std::dynamic_pointer_cast<Pelliform::OY_MediaItem>(
        reread->frames().dictionaryAt(0).object(Trennic::menu_itemVideo));
    ASSERT_TRUE(item);
    // Media used just by menu buttons are not brought into the new package: the reread button
    // still names the file in the old folder.
    EXPECT_EQ(item->mediaPath(), buttonMedia);

    // Once nothing uses it, the next save into the old name removes it.
    page->setFrames(Host::Array::make());
    document().setDvdMenuInfo(menu);
    // The old name is given once more, and the save still goes to the new extension. With nothing
    // in use there, the old folder can now be removed.
    ASSERT_TRUE(document().saveAs(old));
    EXPECT_FALSE(QFileInfo::exists(old));
    document().newOne();
    openAndReload(renewed);
    ASSERT_EQ(document().mediaNodes().count(), 1);
    EXPECT_EQ(nodeAt(document().mediaNodes(), 0)->filePath(), renewed + QStringLiteral("/t.mp4"));
}

TEST_F(ProjectPackage, TheOldestGenerationOpensWithTopLevelVideosInside)
{
    const QString package = root + QStringLiteral("/Oldest.vorelproj");
    QDir().mkpath(package);
    const FileItemRef video = FileItem::make();
    video->iFlag_ = MediaNode::KindVideo;
    // The stored folder does not exist, as in a project that has come from another machine. What
    // counts is the file name at the end of the path.
    video->dicVideo_.setValue(QStringLiteral("path"), QStringLiteral("/gone/away/top.mp4"));
    const FileItemRef child = FileItem::make();
    child->iFlag_ = MediaNode::KindVideo;
    child->dicVideo_.setValue(QStringLiteral("path"), QStringLiteral("/gone/away/child.mp4"));
    const FileItemRef group = FileItem::make();
    group->arrChildren_ = Host::Array::fromVariantList({Host::fromObject(child)});
    const FileItemRef slideshow = FileItem::make();
    slideshow->iFlag_ = MediaNode::KindSlideshow;
    slideshow->strSlideName_ = QStringLiteral("Holiday");
    slideshow->arrSlide_ = Host::Array::fromVariantList({QVariant::fromValue(Host::Dictionary::fromVariantMap(
        {{QStringLiteral("ImgPath"), QStringLiteral("/p.png")}, {QStringLiteral("Duration"), 4}}))});
    ASSERT_TRUE(Host::KeyedArchiver::archiveRootObject(
        QVariant::fromValue(Host::Array::fromVariantList(
            {Host::fromObject(video), Host::fromObject(group), Host::fromObject(slideshow)})),
        package + QStringLiteral("/video.plist")));

    // A menu is set before the open, so that its absence afterwards shows that open() clears it
    // and not that there was none.
    const Trennic::DVDMenuInfoRef previousMenu = Trennic::DVDMenuInfo::make();
    document().setDvdMenuInfo(previousMenu);
    ASSERT_TRUE(document().open(package));
    EXPECT_FALSE(document().dvdMenuInfo()) << "open starts without the previous menu";
    const Host::Array nodes = document().mediaNodes();
    ASSERT_EQ(nodes.count(), 3);
    // A top-level video is looked up in the package by its file name, so "/gone/away/top.mp4"
    // becomes "top.mp4" in the package folder. No such file is made here: the path is formed
    // without it.
    EXPECT_EQ(nodeAt(nodes, 0)->filePath(), package + QStringLiteral("/top.mp4"));
    // A video inside a group was not kept in the package in that generation, so its stored path is
    // left as it is.
    EXPECT_EQ(nodeAt(nodes, 1)->childAtIndex(0)->filePath(), QStringLiteral("/gone/away/child.mp4"));
    EXPECT_EQ(nodeAt(nodes, 2)->strSlideName_(), QStringLiteral("Holiday"));
    EXPECT_EQ(nodeAt(nodes, 2)->arrSlide().count(), 1);
}

TEST_F(ProjectPackage, TheOldestPagesBecomeTheMenu)
{
    const QString package = root + QStringLiteral("/OldestMenu.vorelproj");
    QDir().mkpath(package);
    const FileItemRef video = FileItem::make();
    video->iFlag_ = MediaNode::KindVideo;
    video->dicVideo_.setValue(QStringLiteral("path"), QStringLiteral("/gone/top.mp4"));
    ASSERT_TRUE(Host::KeyedArchiver::archiveRootObject(
        QVariant::fromValue(Host::Array::fromVariantList({Host::fromObject(video)})),
        package + QStringLiteral("/video.plist")));

    // A wide picture page, a template-movie page and a second picture page.
    QImage background(64, 36, QImage::Format_RGB32);
    background.fill(Qt::darkCyan);
    const PagesInfoRef picture = PagesInfo::make();
    picture->bBroundScreen_ = true;
    picture->iFlagForTemplate_ = 5;
    picture->imgPageback_ = background;
    picture->strPathForBackgroundVideo_ = QStringLiteral("Intro.mov");
    picture->fVideoJunction_ = 2.5;
    const PagesInfoRef movie = PagesInfo::make();
    movie->iFlagForTemplate_ = 6;
    movie->strPathForLoopVideo_ = QStringLiteral("Loop.mov");
    movie->strPathForBackgroundVideo_ = QStringLiteral("Intro.mov");
    const PagesInfoRef plain = PagesInfo::make();
    // QImage shares its pixels until one side changes them. Filling again detaches this copy, and
    // the first page keeps its cyan picture.
    background.fill(Qt::darkRed);
    plain->imgPageback_ = background;
    ASSERT_TRUE(Host::KeyedArchiver::archiveRootObject(
        QVariant::fromValue(Host::Array::fromVariantList(
            {Host::fromObject(picture), Host::fromObject(movie), Host::fromObject(plain)})),
        package + QStringLiteral("/pages.plist")));

    ASSERT_TRUE(document().open(package)) << document().lastError().message.toStdString();
    EXPECT_EQ(document().mediaNodes().count(), 1);
    const Trennic::DVDMenuInfoRef menu = document().dvdMenuInfo();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->ratioType(), Trennic::DVDMenuInfo::Ratio16x9);
    const Host::Array pages = menu->titlePages();
    ASSERT_EQ(pages.count(), 3);
    // The old pages store bare movie names. The conversion places them in the program's template
    // folder, so "Intro.mov" becomes a full path.
    const QString templates = Host::Paths::configFolder() + QStringLiteral("/Brennow/");
    const auto first = pages.objectAt<Trennic::MenuPage>(0);
    const auto second = pages.objectAt<Trennic::MenuPage>(1);
    const auto third = pages.objectAt<Trennic::MenuPage>(2);
    for (const auto& page : {first, second, third}) {
        // Both sizes follow from the wide shape of the first page: 640 * 9 / 16 = 360 and 720 * 9
        // / 16 = 405. The other two pages do not set the wide flag and get the same sizes all the
        // same.
        EXPECT_EQ(page->uiSize(), QSizeF(640, 360)); // the first page's shape holds for all
        EXPECT_EQ(page->bgMediaSize(), QSizeF(720, 405));
    }
    EXPECT_EQ(first->bgMediaType(), 1);
    EXPECT_EQ(first->preMediaPath(), templates + QStringLiteral("Intro.mov"));
    EXPECT_FLOAT_EQ(first->preMediaLength(), 2.5f);
    // The old page holds its picture as an image, while the menu model wants a path. The path must
    // lead to a readable file with that picture, and one pixel is enough to tell the colours
    // apart.
    EXPECT_EQ(QImage(first->bgMediaPath()).pixelColor(3, 3), QColor(Qt::darkCyan));
    EXPECT_EQ(second->bgMediaType(), 0);
    EXPECT_EQ(second->bgMediaPath(), templates + QStringLiteral("Loop.mov"));
    EXPECT_EQ(second->preMediaPath(), templates + QStringLiteral("Intro.mov"));
    // The third page names no intro movie. An empty name must stay empty and not turn into the
    // bare template folder.
    EXPECT_TRUE(third->preMediaPath().isEmpty());
    EXPECT_EQ(QImage(third->bgMediaPath()).pixelColor(3, 3), QColor(Qt::darkRed)) << "each page its own picture";

    // Saved and reopened, the converted menu is the package's menu.
    const Host::Result<void> saved = document().save();
    ASSERT_TRUE(saved) << saved.error().message.toStdString();
    document().newOne();
    ASSERT_TRUE(document().open(package));
    ASSERT_TRUE(document().dvdMenuInfo());
    EXPECT_EQ(document().dvdMenuInfo()->titlePages().count(), 3);
}

TEST_F(ProjectPackage, WhatAFolderMustHoldToOpen)
{
    // The document starts with a menu and a title, so that the empty results below show what a
    // failed open clears.
    document().setDvdMenuInfo(Trennic::DVDMenuInfo::make());
    document().setMediaNodes(Host::Array::fromVariantList({mediaNodeValue(MediaNode::init())}));
    EXPECT_FALSE(document().open(QString()));
    EXPECT_FALSE(document().open(root + QStringLiteral("/missing.vorelproj")));
    const QString empty = root + QStringLiteral("/Empty.vorelproj");
    QDir().mkpath(empty);
    EXPECT_FALSE(document().open(empty));
    // The path is taken over even though the open fails, while titles and menu are empty. Callers
    // must not read docPath() as a sign that a project was loaded.
    EXPECT_EQ(document().docPath(), empty);
    EXPECT_EQ(document().mediaNodes().count(), 0);
    EXPECT_FALSE(document().dvdMenuInfo());

    const QString onlyTitles = root + QStringLiteral("/Titles.vorelproj");
    document().setMediaNodes(Host::Array::fromVariantList({mediaNodeValue(MediaNode::initSliderShowNode())}));
    ASSERT_TRUE(document().saveAs(onlyTitles));
    // A package without a menu archive is complete: the titles alone are enough to open it. The
    // menu set next belongs to no package and has to be gone after the open.
    QFile::remove(onlyTitles + QStringLiteral("/DVDMenuInfo.plist"));
    document().setDvdMenuInfo(Trennic::DVDMenuInfo::make());
    EXPECT_TRUE(document().open(onlyTitles));
    EXPECT_EQ(document().mediaNodes().count(), 1);
    EXPECT_FALSE(document().dvdMenuInfo());
}

TEST_F(ProjectPackage, AFailedSaveLeavesPathsAndThePackageAsTheyWere)
{
    const QString a = makeMediaFile(media, QStringLiteral("a.mp4"));
    document().setMediaNodes(Host::Array::fromVariantList({mediaNodeValue(videoNode(a))}));
    const QString package = root + QStringLiteral("/Fail.vorelproj");
    ASSERT_TRUE(document().saveAs(package));
    const auto before = folderContents(package);

    // A folder in the title archive's place makes writing it fail after the
    // links are made.
    document().mediaNodes().append(mediaNodeValue(videoNode(makeMediaFile(media, QStringLiteral("b.mp4")))));
    // The hook steps into the running save once the links are made. It puts a folder where the
    // title archive is to be written in the temporary folder, so the write fails at a moment when
    // there is already something to undo.
    PJDocumentTesting::setSaveStepHook([&](const QString& step) {
        if (step != QLatin1String("link"))
            return;
        // The temporary folder lies beside the package under a name that begins with a dot, hence
        // the Hidden filter. The rest of its name is not fixed, so it is searched for by pattern.
        for (const QString& name :
             QDir(root).entryList({QStringLiteral(".Fail.vorelproj.saving-*")}, QDir::Dirs | QDir::Hidden))
            QDir(root).mkpath(name + QStringLiteral("/video1.plist"));
    });
    const Host::Result<void> result = document().saveAs(package);
    // The hook is taken out before the checks, because the later save to "File" must run without
    // it.
    PJDocumentTesting::setSaveStepHook({});
    EXPECT_FALSE(result);
    EXPECT_EQ(nodeAt(document().mediaNodes(), 0)->videoPath(), package + QStringLiteral("/a.mp4"));
    // The new title had no path in a package before the save, and it must not keep one that was
    // given to it half-way. The first title keeps the path from the save that succeeded.
    EXPECT_EQ(nodeAt(document().mediaNodes(), 1)->videoPath(), QString());
    // The package is not touched until the new one is complete, so a failure while writing leaves
    // its contents as they were. The temporary folder must be gone too.
    EXPECT_EQ(folderContents(package), before);
    EXPECT_TRUE(QDir(root)
                    .entryList({QStringLiteral(".Fail.vorelproj.saving-*")}, QDir::Dirs | QDir::Hidden)
                    .isEmpty());

    // A file where the package should be is never replaced.
    TestEnvironment::writeFile(root + QStringLiteral("/File.vorelproj"), "a file");
    EXPECT_FALSE(document().saveAs(root + QStringLiteral("/File")));
    EXPECT_EQ(TestEnvironment::readFile(root + QStringLiteral("/File.vorelproj")), QByteArray("a file"));
}

TEST_F(ProjectPackage, ASaveKilledAtAnyStepLeavesAWholePackage)
{
    const SampleProject project = makeSampleProject(media);
    document().setMediaNodes(project.nodes);
    document().setDvdMenuInfo(project.menu);
    const QString package = root + QStringLiteral("/Killed.vorelproj");
    const QString d = makeMediaFile(media, QStringLiteral("d.mp4"));
    // Adds the extra title at the end or takes it away again. Taking it away looks at the last
    // title first, so a call when it is not there changes nothing.
    const auto withD = [&](bool on) {
        Host::Array nodes = document().mediaNodes();
        if (on)
            nodes.append(mediaNodeValue(videoNode(d)));
        else if (nodeAt(nodes, nodes.count() - 1)->filePath() == d)
            nodes.removeAt(nodes.count() - 1);
    };

    // The steps of a save over an existing package.
    QStringList steps;
    // The steps are recorded on a package of the same name in another folder. The first save
    // creates it and the second, with one title more, runs the steps of a save over an existing
    // package, which are the ones to be interrupted below.
    const QString probe = root + QStringLiteral("/probe/Killed.vorelproj");
    ASSERT_TRUE(document().saveAs(probe));
    withD(true);
    PJDocumentTesting::setSaveStepHook([&](const QString& step) { steps.append(step); });
    ASSERT_TRUE(document().saveAs(probe));
    PJDocumentTesting::setSaveStepHook({});
    const int swapIndex = int(steps.indexOf(QStringLiteral("swap")));
    // There must be at least one step before the swap, otherwise the case where the previous
    // package has to survive would never be tried.
    ASSERT_GT(swapIndex, 0) << steps.join(' ').toStdString();
    ASSERT_TRUE(steps.contains(QStringLiteral("removed")));
    // Just the entry names are kept. The archives hold full paths, so their contents differ
    // between the probe folder and the package under test.
    const QStringList newestNames = folderContents(probe).keys();

    for (int kill = 0; kill < steps.size(); ++kill) {
        SCOPED_TRACE(QStringLiteral("killed after step %1 (%2)").arg(kill).arg(steps[kill]).toStdString());
        withD(false);
        // A d.mp4 a killed save left is none of this process's saves, so a
        // save would keep it as the user's.
        QFile::remove(package + QStringLiteral("/d.mp4"));
        ASSERT_TRUE(document().saveAs(package));
        // Each round starts from a complete package without the extra title. That makes the old
        // and the new state differ in their entries, so it can be told which one a killed save
        // left.
        const auto previous = folderContents(package);
        withD(true);
        // The save runs in a forked child, which has its own copy of the document and the hook.
        // SIGKILL cannot be caught, so no destructor or cleanup runs, as in a crash; the parent
        // goes on with its state unchanged.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int seen = 0;
            PJDocumentTesting::setSaveStepHook([&](const QString&) {
                // The hook counts the steps and kills the process at the step with the number of
                // this round: round 0 dies at the first step, and each round gets one step
                // further.
                if (seen++ == kill)
                    ::raise(SIGKILL);
            });
            (void)document().saveAs(package);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // If the save came to its end, the child would leave with code 3. Checking for the signal
        // makes sure that the round really was interrupted.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const auto after = folderContents(package);
        // The swap is the moment at which the new package takes the old one's place, and the hook
        // runs after it. If it were step 4, rounds 0 to 3 would leave the previous package with
        // equal contents and round 4 and later the entries of the new one.
        if (kill < swapIndex)
            EXPECT_EQ(after, previous);
        else
            EXPECT_EQ(after.keys(), newestNames);
        // Both archives must also decode, since a list of names would not show a half-written
        // file.
        for (const char* archive : {"/video1.plist", "/DVDMenuInfo.plist"})
            EXPECT_TRUE(Host::KeyedUnarchiver::unarchiveObjectWithFile(package + QLatin1String(archive)));
    }
    // The next save clears what the killed ones left.
    ASSERT_TRUE(document().saveAs(package));
    EXPECT_TRUE(QDir(root)
                    .entryList({QStringLiteral(".Killed.vorelproj.saving-*")}, QDir::Dirs | QDir::Hidden)
                    .isEmpty());
}

TEST_F(ProjectPackage, OnlyPictureFilesAreCopiedForTheMenu)
{
    const QString text = makeMediaFile(media, QStringLiteral("notes.txt"), "private notes");
    const QString picture = makePicture(media, QStringLiteral("face.png"), 4);
    // Of the five paths just the fourth is a readable picture. The others are a text file, a
    // folder, a path too short for a picture's extension and a picture that does not exist. None
    // of these may be brought into the package or make the save fail.
    const QString cases[] = {text, media, QStringLiteral("/a.pn"), picture,
                             media + QStringLiteral("/gone.png")};
    Host::Array frames = Host::Array::make();
    for (const QString& path : cases) {
        Host::Dictionary frame = Host::Dictionary::make();
        frame.setValue(Trennic::menu_cusMediaSnipFramePath, path);
        frames.append(QVariant::fromValue(frame));
    }
    const Trennic::MenuPageRef page = Trennic::MenuPage::make();
    page->setFrames(frames);
    Host::Dictionary background = Host::Dictionary::make();
    // The same picture is also the page's background, so the save meets it twice. It has to end up
    // in the package once, with both places naming that one file.
    background.setValue(Trennic::menu_cusMediaSnipFramePath, picture);
    page->setCustomerBGMediaOption(background);
    const Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    menu->setMainPage(page);
    menu->setBMainPageValid(true);
    document().setDvdMenuInfo(menu);
    const QString package = root + QStringLiteral("/Menu.vorelproj");
    ASSERT_TRUE(document().saveAs(package));

    // The list is compared as a whole, so one extra file fails it. The title archive is written
    // even though the project has no titles.
    EXPECT_EQ(QDir(package).entryList(QDir::Files),
              QStringList({QStringLiteral("DVDMenuInfo.plist"), QStringLiteral("face.png"),
                           QStringLiteral("video1.plist")}));
    for (int i = 0; i < frames.count(); ++i) {
        // The frames are shared with the page, so the new path shows up in them. A value that was
        // not copied has to stay exactly as it was, even when it leads nowhere.
        const QString expected = cases[i] == picture ? package + QStringLiteral("/face.png") : cases[i];
        EXPECT_EQ(frames.dictionaryAt(i).string(Trennic::menu_cusMediaSnipFramePath), expected) << i;
    }
    EXPECT_EQ(background.string(Trennic::menu_cusMediaSnipFramePath), package + QStringLiteral("/face.png"));
}

// ---- the menu model holds archivable values only --------------------------------------------

namespace {

// One value of the menu model: the dictionary it lives in and its key.
struct MenuValue
{
    // Must be one of the names that menuPlaces() inserts. An unknown name would be given a new
    // dictionary by the map when the table is written, and the value would never reach the page.
    const char* place;
    QString key;
    QVariant value;
};

// The page's dictionaries by name ("frame", "text", ...), as the table names them.
QMap<QString, Host::Dictionary> menuPlaces(const Trennic::MenuPageRef& page)
{
    // The dictionaries are handles to the ones in the page, so the same map serves for filling a
    // page and for reading it back. The page needs three frames, one text and one user text for
    // the indexes used here.
    QMap<QString, Host::Dictionary> places;
    places.insert(QStringLiteral("frame"), page->frames().dictionaryAt(0));
    places.insert(QStringLiteral("slideshow frame"), page->frames().dictionaryAt(1));
    places.insert(QStringLiteral("group frame"), page->frames().dictionaryAt(2));
    places.insert(QStringLiteral("title text"), page->texts().dictionaryAt(0));
    places.insert(QStringLiteral("text attributes"),
                  page->texts().dictionaryAt(0).dictionary(Trennic::menu_textAttribute));
    places.insert(QStringLiteral("user text"), page->cusTexts().dictionaryAt(0));
    places.insert(QStringLiteral("play button"), page->btnPlay());
    places.insert(QStringLiteral("play text"), page->txtPlay());
    places.insert(QStringLiteral("background"), page->customerBGMediaOption());
    places.insert(QStringLiteral("music"), page->bgMusicOption());
    return places;
}

} // namespace

// Every key the text attributes, the pages and the frames hold, set with the
// model check on, saved, reopened and read back equal.
TEST_F(ProjectPackage, EveryValueOfTheMenuModelArchivesAndReadsBack)
{
    // The recorder turns the model check on for as long as it exists. It is made before the first
    // page, so values are checked from the moment they are put into the model.
    const Host::ModelCheck::Recorder modelCheck;
    const SampleProject project = makeSampleProject(media);
    const MediaNodeRef video = nodeAt(project.nodes, 0);
    const MediaNodeRef group = nodeAt(project.nodes, 1);
    const MediaNodeRef show = nodeAt(project.nodes, 2);
    const QRectF rect(10.5, 20, 300.25, 40);

    Lumivane::TextAttributes look =
        Lumivane::TextAttributes::fromTemplateText(QStringLiteral("Noto Sans"), 28, 0xFFCC00);
    look.setBold(true);
    look.setItalic(true);
    look.setUnderlineStyle(1);
    const Host::Dictionary attributes = look.toDictionary();
    // This list holds media items, not titles. It stands for a group frame, whose videos are
    // played one after the other.
    Host::Array merged =
        Host::Array::fromVariantList({Host::fromObject(group->childAtIndex(0)->mediaItem()),
                                      Host::fromObject(group->childAtIndex(1)->mediaItem())});

    const MenuValue table[] = {
        {"frame", Trennic::menu_itemUserObject, mediaNodeValue(video)},
        {"frame", Trennic::menu_itemVideo, Host::fromObject(video->mediaItem())},
        {"frame", Trennic::menu_itemLink, QStringLiteral("/tmp/VIDEO_TS/title1.mpg")},
        {"frame", Trennic::memn_frameRect, rect},
        {"frame", Trennic::menu_frameHotRect, QRectF(10, 7, 100, 76)},
        {"frame", Trennic::menu_frameImageFile, QStringLiteral("/templates/frame.png")},
        {"frame", Trennic::menu_frameMaskFile, QStringLiteral("/templates/mask.png")},
        {"frame", Trennic::menu_frameMaskArea, QRectF(0, 0, 200, 120)},
        {"frame", Trennic::menu_frameMaskFunction, qint64(1)},
        {"frame", Trennic::menu_cusMediaFile, QStringLiteral("/pictures/own.mov")},
        {"frame", Trennic::menu_cusMediaType, qint64(0)},
        {"frame", Trennic::menu_cusMediaSnipFrame, true},
        {"frame", Trennic::menu_cusMediaSnipFrameTime, 3.25f},
        {"frame", Trennic::menu_cusMediaTrimBegin, 1.5f},
        {"frame", Trennic::menu_cusMediaTrimLength, 12.75f},
        {"slideshow frame", Trennic::menu_itemUserObject, mediaNodeValue(show)},
        {"slideshow frame", Trennic::menu_itemSlideshow,
         QVariant::fromValue(MenuSlides::menuSlides(show->arrSlide()))},
        {"slideshow frame", Trennic::menu_itemSlideMusic, QVariant::fromValue(show->dicSlideMusic())},
        {"group frame", Trennic::menu_itemUserObject, mediaNodeValue(group)},
        {"group frame", Trennic::menu_itemMergeArray, QVariant::fromValue(merged)},
        {"title text", Trennic::menu_text, QStringLiteral("Summer \u00e9t\u00e9")},
        {"title text", Trennic::menu_textRect, rect},
        {"title text", Trennic::menu_textAttribute, QVariant::fromValue(attributes)},
        {"title text", Trennic::menu_textfontname, QStringLiteral("NotoSans-Bold")},
        {"title text", Trennic::menu_textHotRect, rect},
        {"title text", Trennic::menu_itemUserObject, mediaNodeValue(video)},
        {"title text", Trennic::menu_itemVideo, Host::fromObject(video->mediaItem())},
        {"user text", Trennic::menu_text, QStringLiteral("Mine")},
        {"user text", Trennic::menu_textType, qint64(0)},
        {"user text", Trennic::menu_textAttribute,
         QVariant::fromValue(Lumivane::TextAttributes().toDictionary())},
        {"play button", Trennic::menu_buttonRect, QRectF(450, 60, 50, 50)},
        {"play button", Trennic::menu_buttonImage, QStringLiteral("/templates/play.png")},
        {"play text", Trennic::menu_text, QStringLiteral("Play")},
        {"play text", Trennic::menu_textHotRect, rect},
        {"background", Trennic::menu_cusMediaFile, QStringLiteral("/pictures/bg.png")},
        {"background", Trennic::menu_cusMediaType, qint64(1)},
        {"background", Trennic::menu_cusMediaSnipFrame, false},
        {"background", Trennic::menu_cusMediaTrimBegin, 0.0f},
        {"background", Trennic::menu_cusMediaTrimLength, 15.0f},
        {"music", Trennic::menu_musicFile, QStringLiteral("/music/song.mp3")},
        {"music", Trennic::menu_musicTrimBegin, 2.5f},
        {"music", Trennic::menu_musicTrimLength, 30.0f},
        {"music", Trennic::menu_musicVolume, 0.8f},
        {"music", Trennic::menu_musicFadeInLength, 1.0f},
        {"music", Trennic::menu_musicFadeOutLength, 2.0f},
    };
    // Every key of the text attributes is in the table through menu_textAttribute.
    EXPECT_EQ(
        attributes.keys(),
        (QStringList{Lumivane::TextAttributes::kBoldKey, Lumivane::TextAttributes::kFontNameKey,
                     Lumivane::TextAttributes::kFontSizeKey, Lumivane::TextAttributes::kForegroundColorKey,
                     Lumivane::TextAttributes::kItalicKey, Lumivane::TextAttributes::kUnderlineStyleKey}));

    // Each call makes new dictionaries. The main page and the title page must not share them, or a
    // value lost from one page could be supplied by the other.
    const auto makePage = [] {
        Trennic::MenuPageRef page = Trennic::MenuPage::make();
        page->setFrames(Host::Array::make());
        for (int i = 0; i < 3; ++i)
            page->frames().append(QVariant::fromValue(Host::Dictionary::make()));
        page->setTexts(Host::Array::fromVariantList({QVariant::fromValue(Host::Dictionary::make())}));
        page->setCusTexts(Host::Array::fromVariantList({QVariant::fromValue(Host::Dictionary::make())}));
        page->setBtnPlay(Host::Dictionary::make());
        page->setTxtPlay(Host::Dictionary::make());
        page->setCustomerBGMediaOption(Host::Dictionary::make());
        page->setBgMusicOption(Host::Dictionary::make());
        page->setPreMediaPath(QStringLiteral("/templates/intro.mp4"));
        page->setPreMediaLength(4.5f);
        page->setBgMediaPath(QStringLiteral("/templates/bg.mp4"));
        page->setBgMediaType(0);
        page->setBgMediaSize(QSizeF(720, 576));
        page->setUiSize(QSizeF(640, 480));
        return page;
    };
    Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    menu->setTemplateName(QStringLiteral("Table"));
    menu->setRatioType(Trennic::DVDMenuInfo::Ratio4x3);
    menu->setMainPage(makePage());
    menu->setBMainPageValid(true);
    menu->setTitlePages(Host::Array::fromVariantList({Host::fromObject(makePage())}));
    for (const Trennic::MenuPageRef& page :
         {menu->mainPage(), menu->titlePages().objectAt<Trennic::MenuPage>(0)}) {
        // The places are looked up anew for each page. The table then goes into both, since the
        // main page and the title pages are stored in different parts of the menu.
        QMap<QString, Host::Dictionary> places = menuPlaces(page);
        for (const MenuValue& row : table) {
            if (QLatin1String(row.place) != QLatin1String("text attributes"))
                places[QLatin1String(row.place)].setValue(row.key, row.value);
        }
    }
    // An empty list means that no value in the table was objected to when it was set, before any
    // saving is tried.
    EXPECT_TRUE(modelCheck.messages().isEmpty()) << modelCheck.messages().join('\n').toStdString();

    document().setMediaNodes(project.nodes);
    document().setDvdMenuInfo(menu);
    const QString package = root + QStringLiteral("/Table.vorelproj");
    const Host::Result<void> saved = document().saveAs(package);
    ASSERT_TRUE(saved) << saved.error().message.toStdString();
    document().newOne();
    openAndReload(package);
    const Trennic::DVDMenuInfoRef reread = document().dvdMenuInfo();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->templateName(), QStringLiteral("Table"));
    EXPECT_EQ(reread->ratioType(), Trennic::DVDMenuInfo::Ratio4x3);
    EXPECT_TRUE(reread->bMainPageValid());
    EXPECT_FALSE(reread->bNoMenu());
    ASSERT_TRUE(reread->mainPage());
    ASSERT_EQ(reread->titlePages().count(), 1);
    for (const Trennic::MenuPageRef& page :
         {reread->mainPage(), reread->titlePages().objectAt<Trennic::MenuPage>(0)}) {
        EXPECT_EQ(page->preMediaPath(), QStringLiteral("/templates/intro.mp4"));
        EXPECT_EQ(page->preMediaLength(), 4.5f);
        EXPECT_EQ(page->bgMediaPath(), QStringLiteral("/templates/bg.mp4"));
        EXPECT_EQ(page->bgMediaType(), 0);
        EXPECT_EQ(page->bgMediaSize(), QSizeF(720, 576));
        EXPECT_EQ(page->uiSize(), QSizeF(640, 480));
        const QMap<QString, Host::Dictionary> places = menuPlaces(page);
        for (const MenuValue& row : table) {
            SCOPED_TRACE(std::string(row.place) + " " + row.key.toStdString());
            const QVariant back = places.value(QLatin1String(row.place)).value(row.key);
            // Objects come back as new instances, so they are compared by class name, and media
            // items by their path as well. This also shows that a title did not come back as a
            // media item or the other way round.
            if (const Host::ObjectRef written = Host::toObject(row.value)) {
                const Host::ObjectRef read = Host::toObject(back);
                ASSERT_TRUE(read);
                EXPECT_EQ(read->className(), written->className());
                if (const auto item = std::dynamic_pointer_cast<Pelliform::OY_MediaItem>(read))
                    EXPECT_EQ(item->mediaPath(),
                              std::dynamic_pointer_cast<Pelliform::OY_MediaItem>(written)->mediaPath());
                continue;
            }
            // The entries of this list are objects as well, which a comparison by value does not
            // cover, so their number is checked.
            if (row.key == Trennic::menu_itemMergeArray) {
                ASSERT_EQ(Host::toArray(back).count(), 2);
                continue;
            }
            EXPECT_TRUE(Host::isEqual(back, row.value))
                << back.typeName() << " " << back.toString().toStdString() << " against "
                << row.value.toString().toStdString();
        }
        const auto text = Lumivane::TextAttributes::fromDictionary(
            places.value(QStringLiteral("title text")).dictionary(Trennic::menu_textAttribute));
        // Equal dictionaries would still leave open whether the attributes can be rebuilt from
        // them, so the read dictionary is turned back into attributes and compared with the
        // original.
        EXPECT_EQ(text, look);
    }
}

// A value that cannot be archived is refused where it is set when the model
// check is on; when it gets into the model all the same, the save names it by
// its key path and the package stays as it was.
TEST_F(ProjectPackage, AnUnarchivableValueIsNamedAndThePackageStaysWhole)
{
    const SampleProject project = makeSampleProject(media);
    document().setMediaNodes(project.nodes);
    document().setDvdMenuInfo(project.menu);
    const QString package = root + QStringLiteral("/Named.vorelproj");
    ASSERT_TRUE(document().saveAs(package));
    const auto before = folderContents(package);

    // The page belongs to the menu the document holds, so what is done to it below is part of the
    // next save.
    const Trennic::MenuPageRef page = project.menu->titlePages().objectAt<Trennic::MenuPage>(0);
    // Two texts are set and the second is used, so that the key path has to give the right
    // position: "texts/1".
    page->setTexts(Host::Array::fromVariantList(
        {QVariant::fromValue(Host::Dictionary::make()), QVariant::fromValue(Host::Dictionary::make())}));
    Host::Dictionary attributes = Lumivane::TextAttributes().toDictionary();
    page->texts().dictionaryAt(1).setValue(Trennic::menu_textAttribute, QVariant::fromValue(attributes));
    {
        const Host::ModelCheck::Recorder modelCheck;
        page->setTexts(page->texts()); // adopted now that the check is on
        // The dictionary was put into the text before, and this handle still leads to it. The font
        // therefore reaches the model from the inside, without a setter of the page being called,
        // and the check has to notice it nevertheless.
        attributes.setValue(QStringLiteral("font"), QFont(QStringLiteral("DejaVu Sans"), 12));
        EXPECT_EQ(modelCheck.messages(),
                  QStringList{"MenuPage.texts/1/menu_textAttribute/font: a QFont cannot be archived"});
    }

    const Host::Result<void> result = document().saveAs(package);
    // The value was reported and yet stays in the model, and the recorder is gone by now. The save
    // is the second barrier and has to fail by itself.
    ASSERT_FALSE(result);
    EXPECT_EQ(
        result.error().message,
        QStringLiteral("DVDMenuInfo.plist: TitlePages/0/texts/1/menu_textAttribute/font: cannot archive a "
                       "value of type QFont"));
    EXPECT_EQ(folderContents(package), before);
    EXPECT_TRUE(QDir(root)
                    .entryList({QStringLiteral(".Named.vorelproj.saving-*")}, QDir::Dirs | QDir::Hidden)
                    .isEmpty());
}

namespace {

// Every title record of a package's title archive as Python's plistlib reads
// it, references resolved, keyed by its video path: "path\tJSON" lines.
QMap<QString, QString> titleRecordsByPath(const QString& package)
{
    // Object numbers may change from save to save, so references are replaced by what they lead to
    // and classes by their names. Data becomes hex and reals are written in full, so no difference
    // is rounded away. Sorted keys make two equal records equal as text. Titles without a video
    // dictionary print no line.
    const QString script = QStringLiteral(R"(
import json, plistlib, sys
with open(sys.argv[1] + '/video1.plist', 'rb') as f:
    top = plistlib.load(f)
objs = top['$objects']
def value(v):
    if isinstance(v, plistlib.UID):
        return record(v.data)
    if isinstance(v, bytes):
        return {'data': v.hex()}
    if isinstance(v, float):
        return {'real': repr(v)}
    if isinstance(v, list):
        return [value(i) for i in v]
    if isinstance(v, dict):
        return {k: value(i) for k, i in v.items()}
    return v
def record(i):
    o = objs[i]
    if not isinstance(o, dict) or '$class' not in o:
        return value(o)
    out = {k: value(v) for k, v in o.items() if k != '$class'}
    out['$classname'] = objs[o['$class'].data]['$classname']
    return out
for i, o in enumerate(objs):
    if isinstance(o, dict) and '$class' in o and objs[o['$class'].data]['$classname'] == 'MediaNode':
        r = record(i)
        d = r.get('videoDict')
        if isinstance(d, dict) and 'NS.keys' in d:
            path = dict(zip(d['NS.keys'], d['NS.objects'])).get('path')
            print(path, json.dumps(r, sort_keys=True), sep='\t')
)");
    const OutsideReaders::ToolRun run =
        OutsideReaders::runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, package});
    EXPECT_EQ(run.exitCode, 0) << run.text().toStdString();
    QMap<QString, QString> records;
    for (const QString& line : run.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        records.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    return records;
}

// The loader's answer at open: items only for the files that are there.
QList<Pelliform::OY_MediaItemRef> itemsOfPresentFiles(const Host::Array& nodes)
{
    QList<Pelliform::OY_MediaItemRef> items;
    // A missing file gets no item, so its title is left without one after the refresh. A file that
    // is there but damaged still passes, and a test that needs it to fail has to take it out
    // itself.
    for (const Pelliform::OY_MediaItemRef& item : reloadedItems(nodes)) {
        if (QFileInfo::exists(item->mediaPath()))
            items.append(item);
    }
    return items;
}

} // namespace

TEST_F(ProjectPackage, TitlesOnAMissingDriveAreKeptByteForByteAndWorkAgainWhenItIsBack)
{
    // The titles' media on another file system, so that they are not linked
    // into the package: a drive that can be unplugged.
    QTemporaryDir drive(QStringLiteral("/dev/shm/brennow-drive-XXXXXX"));
    if (!drive.isValid() || statOf(drive.path()).st_dev == statOf(root).st_dev)
        GTEST_SKIP() << "no second file system";
    const QString driveMedia = drive.path() + QStringLiteral("/Videos");
    // Renaming the folder makes the stored paths invalid and leaves the files intact, so it can be
    // undone later just as a drive can be plugged in again.
    const QString unplugged = drive.path() + QStringLiteral("/Unplugged");
    SampleProject project = makeSampleProject(driveMedia);
    // One video lies on the same file system as the package and gets linked into it. It stays
    // available throughout and serves to show that other titles can still be edited and saved.
    const MediaNodeRef local = videoNode(makeMediaFile(media, QStringLiteral("local.mp4")), 90);
    project.nodes.append(mediaNodeValue(local));
    document().setMediaNodes(project.nodes);
    document().setDvdMenuInfo(project.menu);
    const QString package = root + QStringLiteral("/Drive.vorelproj");
    ASSERT_TRUE(document().saveAs(package));
    const QMap<QString, QString> saved = titleRecordsByPath(package);
    const QStringList onDrive = {driveMedia + QStringLiteral("/a.mp4"), driveMedia + QStringLiteral("/b.mp4"),
                                 driveMedia + QStringLiteral("/c.mp4")};
    for (const QString& path : onDrive)
        ASSERT_TRUE(saved.contains(path)) << path.toStdString();
    // The record must contain trims, or the comparison after the second save would not show that
    // the edits of a missing title are kept.
    ASSERT_TRUE(saved.value(onDrive[0]).contains(QLatin1String("trimArry")));

    // Unplugged: opened, something else edited, saved, reopened.
    ASSERT_TRUE(QDir().rename(driveMedia, unplugged));
    document().newOne();
    ASSERT_TRUE(document().open(package)) << document().lastError().toString().toStdString();
    MediaNodeManager::share().refreshDocMediaNodeByArray(itemsOfPresentFiles(document().mediaNodes()));
    Host::Array nodes = document().mediaNodes();
    ASSERT_EQ(nodes.count(), 4);
    const MediaNodeRef a = nodeAt(nodes, 0);
    EXPECT_TRUE(a->isUnavailable());
    EXPECT_EQ(a->unavailableReason(), QStringLiteral("The file is missing."));
    ASSERT_EQ(nodeAt(nodes, 1)->childrenCount(), 2);
    // A group does not hide the state of its videos: the child at index 1 is marked as missing
    // too.
    EXPECT_TRUE(nodeAt(nodes, 1)->childAtIndex(1)->isUnavailable());
    EXPECT_FALSE(nodeAt(nodes, 3)->isUnavailable());
    // The two edits go to titles that are available, a slideshow and the local video. The save
    // then has new data to write next to the records it must not alter.
    nodeAt(nodes, 2)->setStrSlideName_(QStringLiteral("Renamed"));
    nodeAt(nodes, 3)->mediaItem()->addTrimSectionStart(5, 20);
    ASSERT_TRUE(document().save()) << document().lastError().toString().toStdString();

    const QMap<QString, QString> resaved = titleRecordsByPath(package);
    for (const QString& path : onDrive)
        EXPECT_EQ(resaved.value(path), saved.value(path)) << path.toStdString();
    const QString localPath = package + QStringLiteral("/local.mp4");
    // This is the counter-check: a save that simply kept the old archive would pass the comparison
    // above and fail here.
    EXPECT_NE(resaved.value(localPath), saved.value(localPath)) << "the edit was saved";

    // Plugged in again: the titles load with their edits.
    ASSERT_TRUE(QDir().rename(unplugged, driveMedia));
    document().newOne();
    ASSERT_TRUE(document().open(package)) << document().lastError().toString().toStdString();
    MediaNodeManager::share().refreshDocMediaNodeByArray(itemsOfPresentFiles(document().mediaNodes()));
    nodes = document().mediaNodes();
    ASSERT_EQ(nodes.count(), 4);
    EXPECT_EQ(nodeAt(nodes, 2)->strSlideName_(), QStringLiteral("Renamed"));
    const Pelliform::OY_MediaItemRef before = nodeAt(project.nodes, 0)->mediaItem();
    const Pelliform::OY_MediaItemRef back = nodeAt(nodes, 0)->mediaItem();
    // The item is there again and gets its settings from the record that went through the save
    // without it. The values are compared with the original titles, which the test has held since
    // the start.
    ASSERT_TRUE(back);
    EXPECT_FALSE(nodeAt(nodes, 0)->isUnavailable());
    EXPECT_EQ(back->mediaPath(), onDrive[0]);
    EXPECT_EQ(back->trimSections().size(), before->trimSections().size());
    EXPECT_FLOAT_EQ(back->trimBegin(), before->trimBegin()); // trims are stored as floats
    EXPECT_TRUE(sameBlock(back->effect(), before->effect()));
    EXPECT_TRUE(sameBlock(back->watermarkEffect(), before->watermarkEffect()));
    EXPECT_TRUE(sameBlock(back->externalSubtitle(), before->externalSubtitle()));
    // The video inside the group has to get its item back as well, not just the one at the top
    // level.
    EXPECT_TRUE(nodeAt(nodes, 1)->childAtIndex(1)->mediaItem());
}

TEST_F(ProjectPackage, DamagedAndMissingMediaInsideThePackageKeepTheirPlaceOnSave)
{
    const QString damagedSource = makeMediaFile(media, QStringLiteral("damaged.mp4"), "no video in here");
    const QString goneSource = makeMediaFile(media, QStringLiteral("gone.mp4"));
    const MediaNodeRef damaged = videoNode(damagedSource);
    // Gives the damaged title an edit, so that there is something to lose when it is saved without
    // having been loaded.
    damaged->mediaItem()->addTrimSectionStart(2, 3);
    document().setMediaNodes(Host::Array::fromVariantList(
        {mediaNodeValue(damaged), mediaNodeValue(videoNode(goneSource)),
         mediaNodeValue(videoNode(makeMediaFile(media, QStringLiteral("fine.mp4"))))}));
    const QString package = root + QStringLiteral("/Inside.vorelproj");
    ASSERT_TRUE(document().saveAs(package));
    const QString damagedPath = package + QStringLiteral("/damaged.mp4");
    const QString gonePath = package + QStringLiteral("/gone.mp4");
    const QByteArray damagedSum = checksum(damagedPath);
    ASSERT_TRUE(QFile::remove(gonePath));
    // The link in the package and the source are two names of one file. Both have to go, or a save
    // could bring the file back from the other name.
    ASSERT_TRUE(QFile::remove(goneSource));
    // Read after the files were removed. The archive is unchanged by that, and its records are the
    // reference for both rounds.
    const QMap<QString, QString> saved = titleRecordsByPath(package);
    ASSERT_TRUE(saved.contains(damagedPath) && saved.contains(gonePath));
    ASSERT_TRUE(saved.value(damagedPath).contains(QLatin1String("trimArry")));

    // Only the fine file loads; saved in place, then reopened.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        document().newOne();
        ASSERT_TRUE(document().open(package)) << document().lastError().toString().toStdString();
        QList<Pelliform::OY_MediaItemRef> loaded;
        for (const Pelliform::OY_MediaItemRef& item : itemsOfPresentFiles(document().mediaNodes())) {
            // The damaged file exists and gets through the check for presence, so it is taken out
            // here to stand for a load that failed.
            if (item->mediaPath() != damagedPath)
                loaded.append(item);
        }
        MediaNodeManager::share().refreshDocMediaNodeByArray(loaded);
        const Host::Array nodes = document().mediaNodes();
        ASSERT_EQ(nodes.count(), 3);
        // The two titles lack their items for different reasons, and the reason has to tell the
        // user whether the file is gone or is there and unreadable.
        EXPECT_EQ(nodeAt(nodes, 0)->unavailableReason(), QStringLiteral("The file cannot be read."));
        EXPECT_EQ(nodeAt(nodes, 1)->unavailableReason(), QStringLiteral("The file is missing."));
        EXPECT_TRUE(nodeAt(nodes, 2)->mediaItem());
        const Host::Result<void> result = document().save();
        ASSERT_TRUE(result) << result.error().message.toStdString();
        // A save links the media it knows and clears out those no longer used. The damaged file
        // did not load, but a title still names it, so neither its bytes nor its name may change.
        EXPECT_EQ(checksum(damagedPath), damagedSum);
        EXPECT_EQ(nodeAt(nodes, 0)->videoPath(), damagedPath);
        const QMap<QString, QString> resaved = titleRecordsByPath(package);
        for (const QString& path : {damagedPath, gonePath})
            EXPECT_EQ(resaved.value(path), saved.value(path)) << path.toStdString();
    }
}
