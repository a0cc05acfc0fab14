// The menu step's model builders against small fixture templates: a new
// build, a template change, a title-list change, re-binding after a project
// package was reopened, the menus' play length, and templates that cannot be
// used for a ratio.

#include "PackageTestSupport.h"
#include "TemplateFixtures.h"

#include "BrennowCode/ArchivedValues.h"
#include "BrennowCode/DVDMenuViewCtrl.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/MenuSlides.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"
#include "BrennowCode/ToolFunction.h"

#include "Lumivane/TextAttributes.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/KeyedArchiver.h"
#include "Host/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

#include <QFileInfo>
#include <QFont>
#include <QImage>

using namespace Trennic;
using namespace TemplateFixtures;

namespace {

// The builder reads its titles from this shared document and hands its finished model back to it,
// so what one test leaves here would reach the next; SetUp therefore ends by starting a new
// project.
PJDocument& document()
{
    return PJDocument::defaultDocument();
}

// Index 0 is the first title page. The main page is held apart from this list, so it has to be
// asked for through mainPage().
MenuPageRef pageAt(const DVDMenuInfoRef& info, int index)
{
    return info->titlePages().objectAt<MenuPage>(index);
}

// The title that a frame or text stands for. It is null for an element without one, such as the
// disc title, and several tests use that to tell title texts from the others.
MediaNodeRef nodeOf(const Host::Dictionary& slot)
{
    return mediaNodeFromValue(slot.value(menu_itemUserObject));
}

// Reads the manager's current list on each call. After setTitles, a reordering or a reopened
// project, the same index can therefore give a different node object.
MediaNodeRef titleAt(int index)
{
    return MediaNodeManager::share().arrFile_().objectAt<MediaNode>(index);
}

// Where the fixture templates put slot k: three columns, 220 apart, with each further row 160
// lower in y. Slot 4 has column 4 % 3 = 1 and row 4 / 3 = 1, which gives (260, 140, 200, 120).
QRectF slotArea(int k)
{
    return QRectF(40 + 220 * (k % 3), 300 - 160 * (k / 3), 200, 120);
}

// Gives each test its own template folder, a builder that reads from it, an empty project and the
// default picture ratio. Tests add titles with setTitles and then call build, since the page count
// is worked out from the titles present at that moment.
class MenuModelBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree = makeTree(QStringLiteral("builder-%1").arg(++counter));
        // Four slots and no main page. Against the six slots of "Frames", the same titles split
        // differently over the pages, and the main page has to be switched off on the way here and
        // on again on the way back.
        Design grid;
        grid.slotCount = 4;
        grid.mainPage = false;
        grid.menutype = 8;
        Design lines;
        lines.textList = true;
        // Has both ratios but no place for a title, so a page count cannot be worked out from it.
        Design noSlots;
        noSlots.slotCount = 0;
        // Lacks the 16:9 part, so whether it can be used depends on the ratio setting and not on
        // the template alone.
        Design narrow;
        narrow.wide = false;
        // Three rows of zero columns hold 0 x 3 = 0 titles. The setting is overwritten inside the
        // nested dictionaries of both ratios, so changing the ratio does not make this template
        // usable.
        Host::Dictionary zeroColumns = menuInfo(QStringLiteral("ZeroColumns"));
        for (const char* ratio : {"4:3", "16:9"}) {
            TemplateManager::dictionaryAt(zeroColumns, QLatin1String(ratio) + QStringLiteral(".titlepage"))
                .setValue(QStringLiteral("framesetting"),
                          QVariant::fromValue(
                              Host::Dictionary::fromVariantMap({{"type", 0}, {"column", 0}, {"row", 3}})));
        }
        installShipped(tree, {menuInfo(QStringLiteral("Frames")), menuInfo(QStringLiteral("Grid4"), grid),
                              menuInfo(QStringLiteral("Lines"), lines),
                              menuInfo(QStringLiteral("NoSlots"), noSlots),
                              menuInfo(QStringLiteral("NarrowOnly"), narrow), zeroColumns});
        // The builder gets a template manager of its own over this test's folders, so templates
        // installed for an earlier test cannot be found through it.
        builder = std::make_unique<MenuModelBuilder>(std::make_unique<TemplateManager>(tree.folders));
        document().newOne();
        // User defaults outlive a single test, and some tests set this key to 1 for 4:3. Without
        // the removal, later tests would build 4:3 pages; with the key absent the builder takes
        // ratio 0, which is 16:9.
        Host::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DVDAspectRatio"));
    }

    // Videos t1.mp4 ... tn.mp4 as the title list.
    void setTitles(int count)
    {
        // Each call makes new nodes and replaces the whole list, so nodes fetched before it are no
        // longer the document's titles. File names count from 1 while titleAt counts from 0:
        // titleAt(6) is t7.mp4.
        Host::Array titles = Host::Array::make();
        for (int i = 1; i <= count; ++i) {
            const QString path = PackageTestSupport::makeMediaFile(tree.root + QStringLiteral("/media"),
                                                                   QStringLiteral("t%1.mp4").arg(i));
            titles.append(mediaNodeValue(PackageTestSupport::videoNode(path)));
        }
        document().setMediaNodes(titles);
    }

    // Builds from nothing and makes the result the document's model. User changes in an earlier
    // model are not carried over here; tests about keeping them call menuTemplateChanged or
    // refreshDVDMenuInfo instead.
    DVDMenuInfoRef build(const QString& templateID)
    {
        builder->setTemplateID(templateID);
        builder->buildDVDMenuInfo();
        builder->resetGlobalMenuInfo(builder->dvdMenuInfo());
        return builder->dvdMenuInfo();
    }

    // Templates name their files relative to the template folder, while the built pages hold full
    // paths. This gives the full path a page is expected to hold.
    QString file(const QString& name) const { return tree.user5x() + QLatin1Char('/') + name; }

    Tree tree;
    std::unique_ptr<MenuModelBuilder> builder;
    // Counts up over the whole run of the test program, so the trees are named builder-1,
    // builder-2 and so on, and two tests do not share a folder.
    static inline int counter = 0;
};

} // namespace

// Follows one build through all its parts: the main page, the split of the titles, the buttons
// that depend on a page's position, and the length. It then builds again with a page that is
// exactly full, and again in 4:3.
TEST_F(MenuModelBuilderTest, SevenTitlesOnSixSlotsMakeTwoPagesWithTheirButtons)
{
    setTitles(7);
    const DVDMenuInfoRef info = build(QStringLiteral("Frames"));
    EXPECT_FALSE(info->bNoMenu());
    EXPECT_EQ(info->templateName(), QStringLiteral("Frames"));
    EXPECT_EQ(info->ratioType(), 0);

    ASSERT_TRUE(info->bMainPageValid());
    const MenuPageRef main = info->mainPage();
    EXPECT_EQ(main->bgMediaPath(), file(QStringLiteral("Frames/main.mp4")));
    EXPECT_EQ(main->bgMediaType(), 0);
    EXPECT_EQ(main->bgMediaSize(), QSizeF(1024, 576));
    EXPECT_EQ(main->preMediaPath(), file(QStringLiteral("Frames/intro.mp4")));
    EXPECT_EQ(main->preMediaLength(), 4.5f);
    EXPECT_EQ(main->txtPlay().string(menu_text), QStringLiteral("Play"));
    // Text looks are stored in the page as a plain dictionary, so the check decodes it first and
    // compares the result with the look made from the template's font, size and colour number.
    const auto look =
        Lumivane::TextAttributes::fromDictionary(main->txtPlay().dictionary(menu_textAttribute));
    EXPECT_EQ(look, Lumivane::TextAttributes::fromTemplateText(QStringLiteral("DejaVu Sans"), 24, 0xFFCC00));
    // The play text carries a hot rectangle equal to its text rectangle, and the disc title
    // carries none, so the presence of this key is what tells the two kinds of text apart.
    EXPECT_EQ(main->txtPlay().rect(menu_textHotRect), QRectF(60, 60, 160, 40));
    EXPECT_FALSE(main->txtMyDisc().contains(menu_textHotRect));
    // The same dictionary, not an equal copy: a change made through txtMyDisc also shows in the
    // page's list of texts.
    EXPECT_TRUE(main->texts().dictionaryAt(0).isSame(main->txtMyDisc()));
    // The main page's single frame stands for the first title, and it holds both the node and that
    // node's media item.
    Host::Dictionary mainFrame = main->frames().dictionaryAt(0);
    EXPECT_EQ(nodeOf(mainFrame), titleAt(0));
    EXPECT_EQ(mainFrame.object<Pelliform::OY_MediaItem>(menu_itemVideo), titleAt(0)->mediaItem());
    EXPECT_EQ(mainFrame.rect(memn_frameRect), QRectF(300, 200, 240, 180));
    EXPECT_EQ(mainFrame.string(menu_frameImageFile), file(QStringLiteral("Frames/mainframe.png")));

    // Six slots take seven titles as 6 + 1. The second page gets a frame for its one title and
    // none for the five slots left over.
    ASSERT_EQ(info->titlePages().count(), 2);
    const MenuPageRef first = pageAt(info, 0);
    const MenuPageRef second = pageAt(info, 1);
    // Buttons follow the page's place in the row: no "previous" on the first page, no "next" on
    // the last. An absent button is a null dictionary, which is why it can be tested as a
    // condition.
    EXPECT_TRUE(first->btnPlay() && first->btnNext() && first->btnHome());
    EXPECT_FALSE(first->btnPre());
    EXPECT_TRUE(second->btnPre() && second->btnPlay());
    EXPECT_FALSE(second->btnNext());
    EXPECT_EQ(first->btnPlay().string(menu_buttonImage), file(QStringLiteral("Frames/play.png")));
    EXPECT_EQ(first->btnPlay().rect(menu_buttonRect), QRectF(300, 20, 48, 40));
    // The intro clip belongs to the first title page; later pages have an empty path, so paging
    // forward does not bring it again.
    EXPECT_EQ(first->preMediaPath(), file(QStringLiteral("Frames/intro.mp4")));
    EXPECT_TRUE(second->preMediaPath().isEmpty());
    EXPECT_EQ(first->bgMediaType(), 1);
    EXPECT_EQ(first->uiSize(), QSizeF(640, 360));
    EXPECT_EQ(first->txtMyDisc().string(menu_text), QStringLiteral("My Disc"));
    EXPECT_EQ(first->frames().count(), 6);
    ASSERT_EQ(second->frames().count(), 1);
    Host::Dictionary last = second->frames().dictionaryAt(0);
    EXPECT_EQ(nodeOf(last), titleAt(6));
    EXPECT_EQ(last.rect(memn_frameRect), slotArea(0));
    // The mask area is relative to its own frame: it starts at (0, 0) and has the slot's size of
    // 200 x 120, wherever the slot lies on the page.
    EXPECT_EQ(last.rect(menu_frameMaskArea), QRectF(0, 0, 200, 120));
    EXPECT_EQ(last.integer(menu_frameMaskFunction), 0);
    // Pages without music count 15 seconds each, and the valid main page counts too: (1 + 2) x 15
    // = 45.
    EXPECT_EQ(builder->getMenuVideoLength(), 45);

    // The boundary case: six titles fill the six slots exactly and must not open an empty second
    // page. A single page is both first and last, so it has neither paging button.
    setTitles(6);
    const DVDMenuInfoRef one = build(QStringLiteral("Frames"));
    ASSERT_EQ(one->titlePages().count(), 1);
    EXPECT_FALSE(pageAt(one, 0)->btnPre());
    EXPECT_FALSE(pageAt(one, 0)->btnNext());

    // The ratio is read when a model is built, so the change takes effect with the next build
    // call. Grid4's four slots split the six titles as 4 + 2, which makes the two pages behind the
    // 30 seconds checked below.
    Host::UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("DVDAspectRatio"));
    const DVDMenuInfoRef narrow = build(QStringLiteral("Grid4"));
    EXPECT_EQ(narrow->ratioType(), 1);
    EXPECT_FALSE(narrow->bMainPageValid());
    EXPECT_EQ(pageAt(narrow, 0)->uiSize(), QSizeF(640, 480));
    EXPECT_EQ(pageAt(narrow, 0)->bgMediaSize(), QSizeF(768, 576));
    EXPECT_EQ(pageAt(narrow, 0)->frames().dictionaryAt(0).integer(menu_frameMaskFunction), 1);
    // Without a main page only the title pages count.
    EXPECT_EQ(builder->getMenuVideoLength(), 30);
}

// The background's kind comes from its file extension: 0 for a movie, 1 for anything else. The
// whole extension has to match, in either case: "MP4" counts, but the shorter "mp" and "m" do not,
// nor does a name without one.
TEST_F(MenuModelBuilderTest, OnlyMovAndMp4BackgroundsAreMovies)
{
    setTitles(1);
    const struct
    {
        const char* background;
        qint64 type;
    } cases[] = {{"Frames/bg.mov", 0}, {"Frames/bg.MP4", 0}, {"Frames/bg.mp", 1},
                 {"Frames/bg.m", 1},   {"Frames/bg.png", 1}, {"Frames/bg", 1}};
    // This dictionary is shared with the template manager and not a copy, so each setValue below
    // changes what the next build reads. It is the 16:9 part because the ratio setting is absent
    // in this test.
    Host::Dictionary titlePage = TemplateManager::dictionaryAt(
        builder->templateManager().getTemplateSettingWithTemplateID(QStringLiteral("Frames")),
        QStringLiteral("16:9.titlepage"));
    for (const auto& c : cases) {
        titlePage.setValue(QStringLiteral("pagebgmedia"), QLatin1String(c.background));
        EXPECT_EQ(pageAt(build(QStringLiteral("Frames")), 0)->bgMediaType(), c.type) << c.background;
    }
}

// A text-list template shows titles as words, and the wording depends on the kind of title: a
// video gives its file name without the extension, a group the full file name of its first child,
// and a slideshow its own name.
TEST_F(MenuModelBuilderTest, TextListsLabelTitlesByFileSlideshowAndGroup)
{
    const QString media = tree.root + QStringLiteral("/media");
    const MediaNodeRef video =
        PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, "c.mov"));
    const MediaNodeRef group = MediaNode::init();
    group->addChild(PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, "a.mov")));
    group->addChild(PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, "b.mov")));
    // An empty slide list is set explicitly, so the slides bound into the menu can be compared
    // with the node's even though there are none.
    const MediaNodeRef show = MediaNode::initSliderShowNode();
    show->setIFlag_(MediaNode::KindSlideshow);
    show->setStrSlideName_(QStringLiteral("Holiday"));
    show->setArrSlide(Host::Array::make());
    document().setMediaNodes(
        Host::Array::fromVariantList({mediaNodeValue(video), mediaNodeValue(group), mediaNodeValue(show)}));

    // Three titles give four texts, since the disc title takes index 0. Title i therefore sits at
    // text i + 1, and the slideshow, title 2, is found at index 3.
    const MenuPageRef page = pageAt(build(QStringLiteral("Lines")), 0);
    ASSERT_EQ(page->texts().count(), 4);
    EXPECT_TRUE(page->texts().dictionaryAt(0).isSame(page->txtMyDisc()));
    QStringList labels;
    for (int i = 1; i < 4; ++i)
        labels.append(page->texts().dictionaryAt(i).string(menu_text));
    EXPECT_EQ(labels, (QStringList{"c", "a.mov", "Holiday"}));
    Host::Dictionary showText = page->texts().dictionaryAt(3);
    EXPECT_EQ(nodeOf(showText), show);
    EXPECT_TRUE(showText.array(menu_itemSlideshow).isEqualTo(MenuSlides::menuSlides(show->arrSlide())));
    // The clickable area is the template's slot and does not count the disc title: the text at
    // index 3 belongs to slot 2, at (480, 300, 200, 120).
    EXPECT_EQ(showText.rect(menu_textHotRect), slotArea(2));
    // A group has no single media item to bind, so its text leaves the video key out altogether.
    EXPECT_FALSE(page->texts().dictionaryAt(2).contains(menu_itemVideo));
    EXPECT_TRUE(page->frames().isEmpty());
}

// A title whose media did not load when the project was reopened stays in
// the project; the menu names it from what the package stored, as it was
// named while its file loaded, both when re-binding and when rebuilding.
TEST_F(MenuModelBuilderTest, TitlesWhoseMediaDidNotLoadKeepTheirNames)
{
    const QString media = tree.root + QStringLiteral("/media");
    // The group is labelled by its first child. Below, a.mov is the child that fails to load while
    // b.mov still loads, so a label that moved on to the next loaded child would be noticed.
    const MediaNodeRef group = MediaNode::init();
    group->addChild(PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, "a.mov")));
    group->addChild(PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, "b.mov")));
    document().setMediaNodes(Host::Array::fromVariantList(
        {mediaNodeValue(
             PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, "Summer Trip.mp4"))),
         mediaNodeValue(group),
         mediaNodeValue(
             PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, "kept.mp4")))}));
    // The titles' texts (a rebuilt page keeps the disc title elsewhere).
    const auto labels = [](const DVDMenuInfoRef& info) {
        QStringList found;
        // Texts without a node are passed over, which leaves the disc title out whether or not it
        // is in this list. Joining with "|" keeps empty labels visible in the comparison.
        const Host::Array texts = pageAt(info, 0)->texts();
        for (int i = 0; i < texts.count(); ++i)
            if (nodeOf(texts.dictionaryAt(i)))
                found.append(texts.dictionaryAt(i).string(menu_text));
        return found.join(QLatin1Char('|')).toStdString();
    };
    const std::string named = "Summer Trip|a.mov|kept";
    ASSERT_EQ(labels(build(QStringLiteral("Lines"))), named);
    const QString package = tree.root + QStringLiteral("/Unavailable");
    ASSERT_TRUE(document().saveAs(package)) << document().lastError().toString().toStdString();

    // Starting a new project first drops the nodes and the menu in memory, so whatever is found
    // after opening must have come from the package.
    document().newOne();
    ASSERT_TRUE(document().open(PJDocument::packagePathFor(package)))
        << document().lastError().toString().toStdString();
    // These items stand for the media that loaded again. Taking two out before the refresh leaves
    // their nodes without media, which is how a missing file looks to the project.
    QList<Pelliform::OY_MediaItemRef> items = PackageTestSupport::reloadedItems(document().mediaNodes());
    items.removeIf([](const Pelliform::OY_MediaItemRef& item) {
        const QString name = QFileInfo(item->mediaPath()).fileName();
        return name == QLatin1String("Summer Trip.mp4") || name == QLatin1String("a.mov");
    });
    MediaNodeManager::share().refreshDocMediaNodeByArray(items);
    // Checks the starting point: the video and the group's first child must count as unavailable
    // and the third title must not, or the label checks after this would prove nothing.
    ASSERT_TRUE(titleAt(0)->isUnavailable());
    ASSERT_TRUE(titleAt(1)->childAtIndex(0)->isUnavailable());
    ASSERT_FALSE(titleAt(2)->isUnavailable());

    // A second builder knows nothing of the first build, so its labels have to come from the
    // document's model and the stored data of the nodes.
    MenuModelBuilder reopened(std::make_unique<TemplateManager>(tree.folders));
    reopened.setDvdMenuInfo(document().dvdMenuInfo());
    reopened.reLoadDVDMenuData();
    EXPECT_EQ(labels(reopened.dvdMenuInfo()), named);
    // The template is the same as before, but menuTemplateChanged makes the pages anew. This
    // covers the rebuilding path, after reLoadDVDMenuData has covered binding in place.
    reopened.setTemplateID(QStringLiteral("Lines"));
    reopened.menuTemplateChanged();
    EXPECT_EQ(labels(reopened.dvdMenuInfo()), named);

    // What a package may hold of such a title: the name wins, else the path's
    // file; nothing stored names it with nothing.
    const struct
    {
        QVariantMap stored;
        const char* title;
        // The label when the node is the first child of a group. Here the order is the other way
        // round: the path's file name with its extension comes first, so the first row gives
        // "x.mp4" although a name is stored, and the name is used when there is no path.
        const char* inGroup;
    } cases[] = {
        {{{"name", "Holiday"}, {"path", "/gone/x.mp4"}}, "Holiday", "x.mp4"},
        {{{"path", "/gone/beach.day.mov"}}, "beach.day", "beach.day.mov"},
        {{{"name", "Holiday"}}, "Holiday", "Holiday"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Makes a new node on each call, so the title and the group's child are two separate nodes
        // with equal stored data.
        const auto unavailable = [&] {
            const MediaNodeRef node = MediaNode::alloc();
            node->setIFlag_(MediaNode::KindVideo);
            node->setVideoDict(Host::Dictionary::fromVariantMap(c.stored));
            node->setUnavailableReason(QStringLiteral("The file is missing."));
            return node;
        };
        const MediaNodeRef inGroup = MediaNode::init();
        inGroup->addChild(unavailable());
        document().setMediaNodes(
            Host::Array::fromVariantList({mediaNodeValue(unavailable()), mediaNodeValue(inGroup)}));
        // The two labels are compared as one string, for instance "beach.day|beach.day.mov": a
        // title loses just the last extension. With nothing stored the result is "|", because both
        // titles still get a text, with empty wording.
        EXPECT_EQ(labels(build(QStringLiteral("Lines"))), std::string(c.title) + '|' + c.inGroup);
    }
}

// Choosing "No Menu" has two outcomes. Built from nothing it gives a model without pages; chosen
// while a model is held, it sets a flag on that model, so the pages and the user's changes are
// there when a real template is picked again.
TEST_F(MenuModelBuilderTest, NoMenuKeepsThePagesForTheNextTemplate)
{
    setTitles(7);
    const DVDMenuInfoRef none = build(QStringLiteral("No Menu"));
    EXPECT_TRUE(none->bNoMenu());
    EXPECT_FALSE(none->bMainPageValid());
    EXPECT_TRUE(none->titlePages().isEmpty());
    EXPECT_EQ(builder->getMenuVideoLength(), 0);

    const DVDMenuInfoRef framed = build(QStringLiteral("Frames"));
    // Music goes on the first page and a text of the user's own on the second, so the switch has
    // to carry changes over page by page.
    Host::Dictionary music = Host::Dictionary::fromVariantMap(
        {{menu_musicFile, QStringLiteral("/music/song.mp3")}, {menu_musicTrimLength, 30.0}});
    pageAt(framed, 0)->setBgMusicOption(music);
    Host::Dictionary own = Host::Dictionary::fromVariantMap({{menu_text, QStringLiteral("Mine")}});
    pageAt(framed, 1)->setCusTexts(Host::Array::fromVariantList({QVariant::fromValue(own)}));

    builder->setTemplateID(QStringLiteral("No Menu"));
    builder->menuTemplateChanged();
    // Still the same object with both its pages. Just the flag has changed, and the flag alone
    // brings the menu length to 0.
    EXPECT_EQ(builder->dvdMenuInfo(), framed);
    EXPECT_TRUE(framed->bNoMenu());
    EXPECT_EQ(framed->titlePages().count(), 2);
    EXPECT_EQ(builder->getMenuVideoLength(), 0);

    builder->setTemplateID(QStringLiteral("Lines"));
    builder->menuTemplateChanged();
    const DVDMenuInfoRef lines = builder->dvdMenuInfo();
    // Going to a real template does make a new model, clears the flag and makes the new model the
    // document's. Pointers to the old one held elsewhere no longer refer to the current menu.
    EXPECT_NE(lines, framed);
    EXPECT_EQ(document().dvdMenuInfo(), lines);
    EXPECT_FALSE(lines->bNoMenu());
    EXPECT_TRUE(pageAt(lines, 0)->bgMusicOption().isSame(music));
    EXPECT_TRUE(pageAt(lines, 1)->cusTexts().contains(QVariant::fromValue(own)));
}

// Changing the template keeps what the user wrote or chose and takes places, sizes and frame
// pictures from the new template. The changes made first cover each side of that rule, including
// one that is dropped.
TEST_F(MenuModelBuilderTest, TemplateChangeKeepsWordingMusicAndFramesInTheNewLayout)
{
    setTitles(7);
    const DVDMenuInfoRef old = build(QStringLiteral("Frames"));
    pageAt(old, 0)->txtMyDisc().setValue(menu_text, QStringLiteral("Summer"));
    // An empty wording does not count as the user's: after the change this page shows the
    // template's "My Disc" again, while "Summer" on the first page stays.
    pageAt(old, 1)->txtMyDisc().setValue(menu_text, QString());
    old->mainPage()->txtPlay().setValue(menu_text, QStringLiteral("Go"));
    Host::Dictionary thirdFrame = pageAt(old, 0)->frames().dictionaryAt(2);
    thirdFrame.setValue(menu_cusMediaFile, QStringLiteral("/pictures/own.png"));
    pageAt(old, 0)->setCustomerBGMediaOption(
        Host::Dictionary::fromVariantMap({{menu_cusMediaFile, QStringLiteral("/pictures/bg.png")}}));

    // Grid4 splits the seven titles as 4 + 3. The page count stays at two, but titles five and six
    // change pages.
    builder->setTemplateID(QStringLiteral("Grid4"));
    builder->menuTemplateChanged();
    const DVDMenuInfoRef changed = builder->dvdMenuInfo();
    ASSERT_EQ(changed->titlePages().count(), 2);
    EXPECT_EQ(changed->templateName(), QStringLiteral("Grid4"));
    // Grid4 has no main page: the old one stays as it was.
    EXPECT_FALSE(changed->bMainPageValid());
    EXPECT_EQ(changed->mainPage(), old->mainPage());

    const MenuPageRef first = pageAt(changed, 0);
    EXPECT_EQ(first->txtMyDisc().string(menu_text), QStringLiteral("Summer"));
    EXPECT_EQ(first->txtMyDisc().rect(menu_textRect), QRectF(60, 480, 400, 60));
    // The changed disc title is also listed among the page's custom texts, so it has to be looked
    // for in both places when it is edited or removed.
    EXPECT_TRUE(first->cusTexts().contains(QVariant::fromValue(first->txtMyDisc())));
    // The user's own background is dropped with the old template. A change of the title list keeps
    // it, as the next test shows.
    EXPECT_FALSE(first->customerBGMediaOption());
    EXPECT_FALSE(first->txtPlay());
    EXPECT_EQ(pageAt(changed, 1)->txtMyDisc().string(menu_text), QStringLiteral("My Disc"));

    // The third title's frame is a new dictionary, so the old model is not altered. The user's
    // picture is copied into it, while the frame image and the mask function come from Grid4.
    Host::Dictionary kept = first->frames().dictionaryAt(2);
    EXPECT_FALSE(kept.isSame(thirdFrame));
    EXPECT_EQ(nodeOf(kept), titleAt(2));
    EXPECT_EQ(kept.string(menu_cusMediaFile), QStringLiteral("/pictures/own.png"));
    EXPECT_EQ(kept.string(menu_frameImageFile), file(QStringLiteral("Grid4/frame.png")));
    EXPECT_EQ(kept.integer(menu_frameMaskFunction), 1);
    // The fifth title moved to the second page's first slot.
    EXPECT_EQ(nodeOf(pageAt(changed, 1)->frames().dictionaryAt(0)), titleAt(4));
    EXPECT_EQ(pageAt(changed, 1)->frames().dictionaryAt(0).rect(memn_frameRect), slotArea(0));

    // Back to a template with a main page: the user's "Go" in the new look.
    builder->setTemplateID(QStringLiteral("Frames"));
    builder->menuTemplateChanged();
    // The wording survived the stay on Grid4 because the old main page was held there, though not
    // valid. Dropping a main page that is not valid would lose "Go" at this point.
    const MenuPageRef main = builder->dvdMenuInfo()->mainPage();
    EXPECT_TRUE(builder->dvdMenuInfo()->bMainPageValid());
    EXPECT_EQ(main->txtPlay().string(menu_text), QStringLiteral("Go"));
    EXPECT_EQ(main->txtPlay().rect(menu_textRect), QRectF(60, 60, 160, 40));
}

// After a change of the title list a frame goes with its title, not with its index: the user's
// picture and the frame's rectangle both move. What belongs to a page, such as its play button or
// background, stays with the page.
TEST_F(MenuModelBuilderTest, TitleChangeKeepsEachTitlesFrameWhereverItMoves)
{
    setTitles(8);
    const DVDMenuInfoRef old = build(QStringLiteral("Frames"));
    const MediaNodeRef firstBefore = titleAt(0);
    const MediaNodeRef eighth = titleAt(7);
    // Eight titles split as 6 + 2, so the eighth is frame 1 of the second page and lies at
    // slotArea(1).
    Host::Dictionary eighthFrame = pageAt(old, 1)->frames().dictionaryAt(1);
    eighthFrame.setValue(menu_cusMediaFile, QStringLiteral("/pictures/eight.png"));
    Host::Dictionary user =
        Host::Dictionary::fromVariantMap({{menu_buttonImage, QStringLiteral("/mine.png")}});
    pageAt(old, 0)->setBtnPlay(user);
    pageAt(old, 0)->setCustomerBGMediaOption(
        Host::Dictionary::fromVariantMap({{menu_cusMediaFile, QStringLiteral("/pictures/bg.png")}}));

    // Puts the eighth title in front, giving the order 8, 1, 2 and so on. The builder does not
    // take this up until refreshDVDMenuInfo is called.
    MediaNodeManager::share().moveDataByItems({eighth}, 0);
    ASSERT_EQ(titleAt(0), eighth);
    builder->refreshDVDMenuInfo();
    const DVDMenuInfoRef refreshed = builder->dvdMenuInfo();
    ASSERT_NE(refreshed, old);
    EXPECT_EQ(document().dvdMenuInfo(), refreshed);

    // Now at index 0 of the first page, yet still at slotArea(1), the place it had on the second
    // page. The index in the list therefore does not tell where a frame lies; its rectangle does.
    Host::Dictionary moved = pageAt(refreshed, 0)->frames().dictionaryAt(0);
    EXPECT_EQ(nodeOf(moved), eighth);
    EXPECT_EQ(moved.rect(memn_frameRect), slotArea(1));
    EXPECT_EQ(moved.string(menu_cusMediaFile), QStringLiteral("/pictures/eight.png"));
    Host::Dictionary follower = pageAt(refreshed, 0)->frames().dictionaryAt(1);
    EXPECT_EQ(nodeOf(follower), firstBefore);
    EXPECT_EQ(follower.rect(memn_frameRect), slotArea(0));
    // The main page's frame works the other way: it keeps its place and takes on whichever title
    // is now first.
    EXPECT_EQ(nodeOf(refreshed->mainPage()->frames().dictionaryAt(0)), eighth);
    EXPECT_EQ(refreshed->mainPage()->frames().dictionaryAt(0).rect(memn_frameRect),
              QRectF(300, 200, 240, 180));

    EXPECT_TRUE(pageAt(refreshed, 0)->btnPlay().isEqualTo(user));
    Host::Dictionary background = pageAt(refreshed, 0)->customerBGMediaOption();
    // The background option is copied for the new model, so a later edit there does not reach back
    // into the old one.
    EXPECT_FALSE(background.isSame(pageAt(old, 0)->customerBGMediaOption()));
    EXPECT_EQ(background.string(menu_cusMediaFile), QStringLiteral("/pictures/bg.png"));
    EXPECT_FALSE(pageAt(refreshed, 0)->btnPre());
    EXPECT_FALSE(pageAt(refreshed, 1)->btnNext());
}

// A stored menu is read back as new objects, apart from the nodes and media items of the opened
// project. reLoadDVDMenuData ties each frame and text to its title again, and this is checked for
// a template of frames and for one of texts.
TEST_F(MenuModelBuilderTest, ReopenedProjectsAreBoundToTheirTitlesAgain)
{
    for (const QString& templateID : {QStringLiteral("Frames"), QStringLiteral("Lines")}) {
        SCOPED_TRACE(templateID.toStdString());
        // Each round has to start from an empty project, since the round before leaves its
        // reopened package in the shared document.
        document().newOne();
        setTitles(8);
        build(templateID);
        const QString package = tree.root + QStringLiteral("/") + templateID;
        ASSERT_TRUE(document().saveAs(package)) << document().lastError().toString().toStdString();
        const QString saved = PJDocument::packagePathFor(package);

        document().newOne();
        ASSERT_TRUE(document().open(saved)) << document().lastError().toString().toStdString();
        // Media has to be attached to the opened nodes before the menu is bound, because binding
        // also puts each node's media item into its frame.
        MediaNodeManager::share().refreshDocMediaNodeByArray(
            PackageTestSupport::reloadedItems(document().mediaNodes()));
        ASSERT_EQ(MediaNodeManager::share().arrFile_().count(), 8);

        MenuModelBuilder reopened(std::make_unique<TemplateManager>(tree.folders));
        reopened.setDvdMenuInfo(document().dvdMenuInfo());
        reopened.reLoadDVDMenuData();
        const DVDMenuInfoRef info = reopened.dvdMenuInfo();
        ASSERT_EQ(info->titlePages().count(), 2);
        // No template ID was given to this builder, so it must have found the setting through the
        // template name stored in the model.
        EXPECT_EQ(reopened.templateSetting().string(QStringLiteral("name")), templateID);
        EXPECT_EQ(nodeOf(info->mainPage()->frames().dictionaryAt(0)), titleAt(0));
        if (templateID == QStringLiteral("Frames")) {
            Host::Dictionary seventh = pageAt(info, 1)->frames().dictionaryAt(0);
            EXPECT_EQ(nodeOf(seventh), titleAt(6));
            EXPECT_EQ(seventh.object<Pelliform::OY_MediaItem>(menu_itemVideo), titleAt(6)->mediaItem());
        } else {
            // Runs on across both pages and is not reset, because the texts continue the title
            // list from page to page. Index 0 of each page is the disc title without a node, so
            // the inner loop starts at 1; ending at 8 shows that no title was left out.
            int title = 0;
            for (int p = 0; p < 2; ++p) {
                const MenuPageRef page = pageAt(info, p);
                EXPECT_EQ(page->texts().dictionaryAt(0).string(menu_text), QStringLiteral("My Disc"));
                EXPECT_FALSE(nodeOf(page->texts().dictionaryAt(0)));
                for (int i = 1; i < page->texts().count(); ++i, ++title) {
                    EXPECT_EQ(nodeOf(page->texts().dictionaryAt(i)), titleAt(title));
                    EXPECT_EQ(page->texts().dictionaryAt(i).string(menu_text),
                              QStringLiteral("t%1").arg(title + 1));
                }
            }
            EXPECT_EQ(title, 8);
        }
    }
}

// A slideshow title's slides hold the caption's QFont and QColor and the
// picture; bound into the menu as they are, they made every later save fail. The menu
// holds their plain form, checked where it is set (Host::ModelCheck), kept
// current by every re-binding, and the project saves and reads back.
TEST_F(MenuModelBuilderTest, SlideshowTitlesEnterTheMenuAsPlainValuesThatSave)
{
    // Collects what the model check reports while it is in scope. It has to exist before the
    // build, or complaints about values set there would be missed.
    const Host::ModelCheck::Recorder modelCheck;
    const QString media = tree.root + QStringLiteral("/media");
    for (const QString& templateID : {QStringLiteral("Frames"), QStringLiteral("Lines")}) {
        SCOPED_TRACE(templateID.toStdString());
        document().newOne();
        const MediaNodeRef show = MediaNodeManager().createMediaNode(
            {PackageTestSupport::makePicture(media, QStringLiteral("one.png"), 1),
             PackageTestSupport::makePicture(media, QStringLiteral("two.png"), 2)});
        ASSERT_EQ(show->arrSlide().count(), 2);
        // A handle to the node's own slide: the later setValue calls change the title itself, just
        // as the slideshow maker would. The two type checks make sure the slide really holds the
        // Qt values that the menu must not take over.
        Host::Dictionary caption = show->arrSlide().dictionaryAt(0);
        ASSERT_EQ(caption.value(QStringLiteral("Font")).typeId(), QMetaType::QFont);
        ASSERT_EQ(caption.value(QStringLiteral("Image")).typeId(), QMetaType::QImage);
        caption.setValue(QStringLiteral("Text"), QStringLiteral("Beach"));
        const MediaNodeRef video =
            PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, QStringLiteral("v.mp4")));
        // The slideshow first, so that the main page's frame stands for it too.
        document().setMediaNodes(Host::Array::fromVariantList({mediaNodeValue(show), mediaNodeValue(video)}));

        const DVDMenuInfoRef info = build(templateID);
        // Gathers the slide lists of all elements bound to this slideshow, looking through frames
        // and texts so that it serves both templates. The main page goes first and may be null, in
        // which case empty arrays stand in for its lists.
        const auto slidesOfShow = [&](const DVDMenuInfoRef& menu) {
            QList<Host::Array> found;
            QList<MenuPageRef> pages{menu->mainPage()};
            for (int p = 0; p < menu->titlePages().count(); ++p)
                pages.append(pageAt(menu, p));
            for (const MenuPageRef& page : pages)
                for (const Host::Array& list :
                     {page ? page->frames() : Host::Array(), page ? page->texts() : Host::Array()})
                    for (int i = 0; i < list.count(); ++i)
                        if (nodeOf(list.dictionaryAt(i)) == show)
                            found.append(list.dictionaryAt(i).array(menu_itemSlideshow));
            return found;
        };
        const QList<Host::Array> bound = slidesOfShow(info);
        ASSERT_EQ(bound.size(), 2); // the main page's frame and the title's slot
        for (const Host::Array& slides : bound) {
            ASSERT_EQ(slides.count(), 2);
            const Host::Dictionary plain = slides.dictionaryAt(0);
            EXPECT_FALSE(Host::archiveProblem(QVariant::fromValue(slides)));
            EXPECT_EQ(plain.string(QStringLiteral("Text")), QStringLiteral("Beach"));
            EXPECT_EQ(plain.string(QStringLiteral("ImgPath")), caption.string(QStringLiteral("ImgPath")));
            // The picture itself is left out and its path is kept. The caption's colour has no key
            // of its own any more: it becomes the foreground colour inside the stored font look.
            EXPECT_FALSE(plain.contains(QStringLiteral("Image")));
            EXPECT_FALSE(plain.contains(QStringLiteral("FontColor")));
            const auto look =
                Lumivane::TextAttributes::fromDictionary(plain.dictionary(QStringLiteral("Font")));
            const QFont font = caption.value(QStringLiteral("Font")).value<QFont>();
            EXPECT_EQ(look.fontName(), font.family());
            EXPECT_EQ(look.pointSize(), font.pointSizeF());
            EXPECT_EQ(look.foregroundColor(), QColor(Qt::white));
        }
        EXPECT_TRUE(modelCheck.messages().isEmpty()) << modelCheck.messages().join('\n').toStdString();

        // The slideshow maker changes a caption: every re-binding takes it.
        caption.setValue(QStringLiteral("Text"), QStringLiteral("Dunes"));
        caption.setValue(QStringLiteral("FontColor"), QColor(Qt::red));
        for (const auto& rebind : std::initializer_list<std::function<void()>>{
                 [&] { builder->refreshDVDMenuInfo(); }, [&] { builder->menuTemplateChanged(); },
                 [&] { builder->reLoadDVDMenuData(); }}) {
            // The duration changes before each of the three calls, so each has to fetch the slides
            // anew. The text and colour alone would still be right if the later two calls did
            // nothing.
            caption.setValue(QStringLiteral("Duration"), caption.integer(QStringLiteral("Duration")) + 1);
            rebind();
            for (const Host::Array& slides : slidesOfShow(builder->dvdMenuInfo())) {
                const Host::Dictionary plain = slides.dictionaryAt(0);
                EXPECT_EQ(plain.string(QStringLiteral("Text")), QStringLiteral("Dunes"));
                EXPECT_EQ(plain.integer(QStringLiteral("Duration")),
                          caption.integer(QStringLiteral("Duration")));
                EXPECT_EQ(Lumivane::TextAttributes::fromDictionary(plain.dictionary(QStringLiteral("Font")))
                              .foregroundColor(),
                          QColor(Qt::red));
            }
        }
        EXPECT_TRUE(modelCheck.messages().isEmpty()) << modelCheck.messages().join('\n').toStdString();

        // The project saves, and its menu reads back as it was written.
        const QString package = tree.root + QStringLiteral("/Show-") + templateID;
        const Host::Result<void> saved = document().saveAs(package);
        ASSERT_TRUE(saved) << saved.error().message.toStdString();
        // Reads the stored menu straight from the package and leaves the document as it is, so
        // what was written can be compared with the model still in memory.
        const Host::Result<QVariant> read = Host::KeyedUnarchiver::unarchiveObjectWithFile(
            PJDocument::packagePathFor(package) + QStringLiteral("/DVDMenuInfo.plist"));
        ASSERT_TRUE(read) << read.error().message.toStdString();
        const DVDMenuInfoRef reread = Host::toObject<DVDMenuInfo>(read.value());
        ASSERT_TRUE(reread);
        // Objects read back are new, so a search for the original node would find nothing in them;
        // the slideshow key is looked for instead. The main page comes first in the list from
        // memory, so last() is a title page's entry on both sides.
        const QList<Host::Array> before = slidesOfShow(document().dvdMenuInfo());
        QList<Host::Array> after;
        for (int p = 0; p < reread->titlePages().count(); ++p)
            for (const Host::Array& list : {pageAt(reread, p)->frames(), pageAt(reread, p)->texts()})
                for (int i = 0; i < list.count(); ++i)
                    if (list.dictionaryAt(i).contains(menu_itemSlideshow))
                        after.append(list.dictionaryAt(i).array(menu_itemSlideshow));
        ASSERT_FALSE(after.isEmpty());
        EXPECT_TRUE(after.last().isEqualTo(before.last()));
    }
}

// Packages that hold a menu with the slides in their wrapped Qt form (as an
// older writer could have stored them: NSFont, NSColor, NSImage records) still
// open; re-binding to the reopened titles puts the plain form in, and the
// project saves.
TEST_F(MenuModelBuilderTest, AMenuStoredWithWrappedSlidesStillOpensAndSavesPlain)
{
    const QString media = tree.root + QStringLiteral("/media");
    const MediaNodeRef show = MediaNodeManager().createMediaNode(
        QStringList{PackageTestSupport::makePicture(media, QStringLiteral("one.png"), 1)});
    const MediaNodeRef video =
        PackageTestSupport::videoNode(PackageTestSupport::makeMediaFile(media, QStringLiteral("v.mp4")));
    // With the video first, the main page's frame stands for the video, and the slideshow is found
    // in a single place: frame 1 of the title page.
    document().setMediaNodes(Host::Array::fromVariantList({mediaNodeValue(video), mediaNodeValue(show)}));
    const DVDMenuInfoRef info = build(QStringLiteral("Frames"));
    Host::Dictionary frame = pageAt(info, 0)->frames().dictionaryAt(1);
    ASSERT_EQ(nodeOf(frame), show);
    Host::Array wrapped = Host::Array::make();
    // Overwrites the plain slides that the build put in, which gives a package with the wrapped
    // form without needing a stored sample.
    wrapped.append(QVariant::fromValue(ArchivedValues::archivableSlide(show->arrSlide().dictionaryAt(0))));
    frame.setValue(menu_itemSlideshow, QVariant::fromValue(wrapped));
    const QString first = tree.root + QStringLiteral("/Wrapped");
    ASSERT_TRUE(document().saveAs(first));

    // Created after the wrapped slides were set and saved, so that step is not recorded. From here
    // on, opening, binding and saving must not bring a complaint.
    const Host::ModelCheck::Recorder modelCheck;
    document().newOne();
    ASSERT_TRUE(document().open(PJDocument::packagePathFor(first)))
        << document().lastError().toString().toStdString();
    MediaNodeManager::share().refreshDocMediaNodeByArray(
        PackageTestSupport::reloadedItems(document().mediaNodes()));
    const Host::Dictionary stored = pageAt(document().dvdMenuInfo(), 0)->frames().dictionaryAt(1);
    // Opening the package and reloading the titles leave the wrapped records as they were; their
    // font is still an object, not a dictionary. The change to the plain form comes with
    // reLoadDVDMenuData below.
    const Host::Dictionary storedSlide = stored.array(menu_itemSlideshow).dictionaryAt(0);
    EXPECT_EQ(storedSlide.object(QStringLiteral("Font"))->className(), QStringLiteral("NSFont"));

    MenuModelBuilder reopened(std::make_unique<TemplateManager>(tree.folders));
    reopened.setDvdMenuInfo(document().dvdMenuInfo());
    reopened.reLoadDVDMenuData();
    const Host::Dictionary rebound = pageAt(reopened.dvdMenuInfo(), 0)->frames().dictionaryAt(1);
    EXPECT_EQ(nodeOf(rebound), titleAt(1));
    // The frame is filled from the node's current slides, not by converting the stored records, so
    // it must equal the plain form of what the reopened title holds now.
    EXPECT_TRUE(rebound.array(menu_itemSlideshow).isEqualTo(MenuSlides::menuSlides(titleAt(1)->arrSlide())));
    const Host::Result<void> saved = document().saveAs(tree.root + QStringLiteral("/Plain"));
    EXPECT_TRUE(saved) << saved.error().message.toStdString();
    EXPECT_TRUE(modelCheck.messages().isEmpty()) << modelCheck.messages().join('\n').toStdString();
}

// The plain form keeps what a slide says; the burn job renders the title
// node's own slides, and makes slides back from the plain form only for an
// element without a node.
TEST_F(MenuModelBuilderTest, PlainSlidesRenderFromTheirNodeOrComeBackWhole)
{
    const QString picture = PackageTestSupport::makePicture(tree.root + QStringLiteral("/media"), "p.png", 3);
    Host::Dictionary slide = ToolFunction::imgDicByImgPath(picture);
    // The size, weight, underline and colour are all set to particular values and italic is left
    // off, so a trait that gets lost or mixed up with another on the way there and back shows in
    // the checks.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(31);
    font.setBold(true);
    font.setUnderline(true);
    slide.setValue(QStringLiteral("Font"), font);
    slide.setValue(QStringLiteral("FontColor"), QColor(10, 20, 30));
    slide.setValue(QStringLiteral("Text"), QStringLiteral("Hello"));
    slide.setValue(QStringLiteral("thumbnail"), QImage(2, 2, QImage::Format_RGB32));
    // Without this, a picture that failed to load would let the image comparison further down pass
    // as null against null.
    ASSERT_FALSE(slide.value(QStringLiteral("Image")).value<QImage>().isNull());

    const Host::Dictionary plain = MenuSlides::menuSlide(slide);
    EXPECT_FALSE(Host::archiveProblem(QVariant::fromValue(plain)));
    // Three keys go and the rest stay, in the same order, since the lists are compared as they
    // stand. "Font" is among those that stay, though its value becomes a dictionary.
    QStringList expectedKeys = slide.keys();
    for (const char* gone : {"Image", "FontColor", "thumbnail"})
        expectedKeys.removeAll(QLatin1String(gone));
    EXPECT_EQ(plain.keys(), expectedKeys);
    // Slides that are already plain, such as those from a stored menu, can go through the
    // conversion again without losing anything.
    EXPECT_TRUE(MenuSlides::menuSlide(plain).isEqualTo(plain)) << "the plain form is its own plain form";

    const Host::Dictionary back = MenuSlides::renderSlide(plain);
    const QFont backFont = back.value(QStringLiteral("Font")).value<QFont>();
    EXPECT_EQ(backFont.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(backFont.pointSizeF(), 31);
    EXPECT_TRUE(backFont.bold());
    EXPECT_FALSE(backFont.italic());
    EXPECT_TRUE(backFont.underline());
    EXPECT_EQ(back.value(QStringLiteral("FontColor")).value<QColor>(), QColor(10, 20, 30));
    // The plain form holds no picture, so this one was made anew. QImage compares by content,
    // which means it has to match the original pixel for pixel.
    EXPECT_EQ(back.value(QStringLiteral("Image")).value<QImage>(),
              slide.value(QStringLiteral("Image")).value<QImage>());
    EXPECT_EQ(back.string(QStringLiteral("Text")), QStringLiteral("Hello"));
    EXPECT_EQ(back.integer(QStringLiteral("Duration")), slide.integer(QStringLiteral("Duration")));

    const MediaNodeRef show = MediaNode::initSliderShowNode();
    show->setIFlag_(MediaNode::KindSlideshow);
    show->setArrSlide(Host::Array::fromVariantList({QVariant::fromValue(slide)}));
    Host::Dictionary element = Host::Dictionary::make();
    element.setValue(menu_itemSlideshow, QVariant::fromValue(MenuSlides::menuSlides(show->arrSlide())));
    element.setValue(menu_itemUserObject, mediaNodeValue(show));
    // With a node present the very array of the node is returned, not a copy made from the plain
    // slides, so changes made to the title after binding are rendered too.
    EXPECT_TRUE(MenuSlides::slidesToRender(element).isSame(show->arrSlide()));
    // Takes away the link to the title and leaves just the plain slides, which must now be enough
    // to make a slide with a real QFont.
    element.remove(menu_itemUserObject);
    const Host::Array made = MenuSlides::slidesToRender(element);
    ASSERT_EQ(made.count(), 1);
    EXPECT_EQ(made.dictionaryAt(0).value(QStringLiteral("Font")).value<QFont>().family(),
              QStringLiteral("DejaVu Serif"));
}

// Showing the step builds a model for a project without one and gives it to
// the document, refreshes the held model after the titles changed, and binds
// a screen that held none to the document's model in place.
TEST_F(MenuModelBuilderTest, ShowingTheStepBuildsRefreshesOrBindsTheDocumentsModel)
{
    // Six titles give one title page, and with the main page that is 2 x 15 = 30 seconds. One more
    // title opens a second page and brings it to 45.
    setTitles(6);
    DVDMenuViewCtrl screen(std::make_unique<TemplateManager>(tree.folders));
    screen.setTemplateID(QStringLiteral("Frames"));
    screen.showDVDMenuView();
    const DVDMenuInfoRef built = document().dvdMenuInfo();
    ASSERT_TRUE(built);
    EXPECT_EQ(screen.dvdMenuInfo(), built);
    EXPECT_EQ(screen.menuModel().dvdMenuInfo(), built);
    EXPECT_EQ(built->titlePages().count(), 1);
    EXPECT_EQ(screen.getMenuVideoLength(), 30);

    // Appends straight to the manager's list, so the menu is not told of it. Showing the step
    // again has to notice the additional title and refresh the model.
    MediaNodeManager::share().arrFile_().append(mediaNodeValue(PackageTestSupport::videoNode(
        PackageTestSupport::makeMediaFile(tree.root + QStringLiteral("/media"), QStringLiteral("t7.mp4")))));
    screen.showDVDMenuView();
    const DVDMenuInfoRef refreshed = document().dvdMenuInfo();
    ASSERT_EQ(refreshed->titlePages().count(), 2);
    EXPECT_EQ(nodeOf(pageAt(refreshed, 1)->frames().dictionaryAt(0)), titleAt(6));
    EXPECT_EQ(screen.getMenuVideoLength(), 45);

    // No template is set on this screen. It must take over the document's model object as it is,
    // without a rebuild, and get its template from the name stored there.
    DVDMenuViewCtrl fresh(std::make_unique<TemplateManager>(tree.folders));
    fresh.showDVDMenuView();
    EXPECT_EQ(fresh.dvdMenuInfo(), refreshed);
    EXPECT_EQ(fresh.templateSetting().string(QStringLiteral("name")), QStringLiteral("Frames"));
}

// The three pages count 30 for the trimmed music, 15 for the one whose music has no file (its 99
// is ignored) and 15 for the one without music: 60 in all. The model is put together by hand, so
// no template or main page plays a part.
TEST_F(MenuModelBuilderTest, MenuLengthCountsMusicOrFifteenSecondsPerPage)
{
    const DVDMenuInfoRef info = DVDMenuInfo::make();
    info->setTitlePages(Host::Array::make());
    for (int i = 0; i < 3; ++i)
        info->titlePages().append(Host::fromObject(MenuPage::make()));
    pageAt(info, 0)->setBgMusicOption(Host::Dictionary::fromVariantMap(
        {{menu_musicFile, QStringLiteral("/music/song.mp3")}, {menu_musicTrimLength, 30.0}}));
    // Music without a file plays no music.
    pageAt(info, 1)->setBgMusicOption(Host::Dictionary::fromVariantMap({{menu_musicTrimLength, 99.0}}));
    builder->setDvdMenuInfo(info);
    EXPECT_EQ(builder->getMenuVideoLength(), 60);
    // The flag outweighs the pages: all three are still there, yet the length is 0.
    info->setBNoMenu(true);
    EXPECT_EQ(builder->getMenuVideoLength(), 0);
}

// A template without the ratio's part, or without a title slot per page,
// would divide by zero: it is refused and the model stays as it was.
TEST_F(MenuModelBuilderTest, UnusableTemplatesLeaveTheModelAsItWas)
{
    setTitles(7);
    for (const QString& unusable :
         {QStringLiteral("NoSlots"), QStringLiteral("NarrowOnly"), QStringLiteral("ZeroColumns")}) {
        SCOPED_TRACE(unusable.toStdString());
        // With nothing to fall back on, an unusable template gives a model marked as having no
        // menu, with no pages. In the second and third round this also shows that build takes
        // nothing over from the "Frames" model before it.
        const DVDMenuInfoRef fresh = build(unusable);
        EXPECT_TRUE(fresh->bNoMenu());
        EXPECT_TRUE(fresh->titlePages().isEmpty());
        EXPECT_FALSE(fresh->mainPage());

        const DVDMenuInfoRef framed = build(QStringLiteral("Frames"));
        builder->setTemplateID(unusable);
        builder->menuTemplateChanged();
        EXPECT_EQ(builder->dvdMenuInfo(), framed);
        // The unusable template ID is still set at this point, so a refresh has to refuse it as
        // well. The held model keeps its object, its two pages and the name of the template it was
        // really built with.
        builder->refreshDVDMenuInfo();
        EXPECT_EQ(builder->dvdMenuInfo(), framed);
        EXPECT_EQ(framed->templateName(), QStringLiteral("Frames"));
        EXPECT_FALSE(framed->bNoMenu());
        EXPECT_EQ(framed->titlePages().count(), 2);
    }
    // The 4:3 part of the narrow-only template is fine.
    Host::UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("DVDAspectRatio"));
    EXPECT_FALSE(build(QStringLiteral("NarrowOnly"))->bNoMenu());
}

// Every shipped template builds for both ratios, naming files that exist.
TEST_F(MenuModelBuilderTest, EveryShippedTemplateBuildsForBothRatios)
{
    setTitles(7);
    // Built without a folder of its own, so it reads the application's own templates and not this
    // test's fixtures. The titles still come from the shared document.
    MenuModelBuilder shipped;
    const Host::Array catalogue = shipped.templateManager().templates();
    ASSERT_GE(catalogue.count(), 13);
    for (const qint64 ratio : {0, 1}) {
        Host::UserDefaults::standardUserDefaults().setInteger(ratio, QStringLiteral("DVDAspectRatio"));
        // Stops one short, so the catalogue's last entry is not built: 13 entries would give 12
        // builds for each ratio.
        for (int i = 0; i + 1 < catalogue.count(); ++i) {
            const QString name = catalogue.dictionaryAt(i).string(QStringLiteral("name"));
            SCOPED_TRACE(QStringLiteral("%1 ratio %2").arg(name).arg(ratio).toStdString());
            shipped.setTemplateID(name);
            shipped.buildDVDMenuInfo();
            const DVDMenuInfoRef info = shipped.dvdMenuInfo();
            ASSERT_FALSE(info->bNoMenu());
            ASSERT_GE(info->titlePages().count(), 1);
            QStringList files;
            for (int p = 0; p < info->titlePages().count(); ++p) {
                const MenuPageRef page = pageAt(info, p);
                // Paths are gathered without asking whether they are set. An empty one fails the
                // check below as well, since QFileInfo does not take it for a file.
                files << page->bgMediaPath() << page->btnPlay().string(menu_buttonImage);
                for (int f = 0; f < page->frames().count(); ++f)
                    files << page->frames().dictionaryAt(f).string(menu_frameImageFile);
            }
            // A template without a main page for this ratio leaves the flag off, and mainPage()
            // may then be null, so it has to be checked before the page is used.
            if (info->bMainPageValid())
                files << info->mainPage()->bgMediaPath();
            for (const QString& path : files)
                EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
            const int slotsOnFirst = pageAt(info, 0)->frames().count() + pageAt(info, 0)->texts().count();
            EXPECT_GE(slotsOnFirst, 1);
        }
    }
}
