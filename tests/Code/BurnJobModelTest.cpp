// The burn job's copy of the menu model and the merge lists of group titles:
// what the copy shares with the project, what it must not, and which items a
// group title is authored from.

#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/MediaNode.h"

#include "Pelliform/OY_MediaItem.h"
#include "Trennic/MenuPageKeys.h"

#include "fixtures/MediaFixtures.h"
#include "fixtures/MediaItems.h"

#include <gtest/gtest.h>

using Trennic::DVDMenuInfo;
using Trennic::MenuPage;

namespace {

Pelliform::OY_MediaItemRef videoItem(double seconds)
{
    MediaFixtures::VideoSpec spec;
    spec.durationSeconds = seconds;
    return MediaItems::itemFor(MediaFixtures::video(spec));
}

MediaNodeRef videoNode(const Pelliform::OY_MediaItemRef& item)
{
    MediaNodeRef node = MediaNode::initWithMediaItem(item);
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

MediaNodeRef slideshowNode()
{
    MediaNodeRef node = MediaNode::initSliderShowNode();
    node->setIFlag_(MediaNode::KindSlideshow);
    node->setArrSlide(Host::Array::fromVariantList({QVariant::fromValue(Host::Dictionary::make())}));
    return node;
}

MediaNodeRef group(const QList<MediaNodeRef>& children)
{
    MediaNodeRef node = MediaNode::init();
    for (const MediaNodeRef& child : children)
        node->childrenMedias().append(mediaNodeValue(child));
    return node;
}

Host::Dictionary frameWith(const MediaNodeRef& node)
{
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(Trennic::menu_itemUserObject, mediaNodeValue(node));
    return frame;
}

Trennic::MenuPageRef pageOf(const QList<Host::Dictionary>& frames)
{
    Trennic::MenuPageRef page = MenuPage::make();
    Host::Array array = Host::Array::make();
    for (const Host::Dictionary& frame : frames)
        array.append(QVariant::fromValue(frame));
    page->setFrames(array);
    page->setTexts(Host::Array::make());
    return page;
}

Trennic::DVDMenuInfoRef modelOf(const Trennic::MenuPageRef& mainPage, const Trennic::MenuPageRef& titlePage)
{
    Trennic::DVDMenuInfoRef info = DVDMenuInfo::make();
    info->setTemplateName(QStringLiteral("Basic"));
    info->setRatioType(1);
    info->setMainPage(mainPage);
    info->setBMainPageValid(mainPage != nullptr);
    info->setTitlePages(Host::Array::fromVariantList({Host::fromObject(titlePage)}));
    return info;
}

MediaNodeRef groupIn(const Trennic::DVDMenuInfoRef& info)
{
    return BurnJobModel::groupOf(info->titlePages().objectAt<MenuPage>(0)->frames().dictionaryAt(0));
}

} // namespace

// Rendering edits group children and frame dictionaries of the copy; the
// project's own nodes, dictionaries and pages must not see any of it.
TEST(BurnJobModel, CopyKeepsTheProjectUntouched)
{
    const auto item = videoItem(1);
    const MediaNodeRef show = slideshowNode();
    const MediaNodeRef projectGroup = group({videoNode(item), show});
    Host::Dictionary slideFrame = Host::Dictionary::make();
    slideFrame.setValue(Trennic::menu_itemSlideshow, QVariant::fromValue(show->arrSlide()));
    const auto project = modelOf(nullptr, pageOf({frameWith(projectGroup), slideFrame}));

    const auto copy = BurnJobModel::copyTmpDVDMenuInfo(project);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->templateName(), QStringLiteral("Basic"));
    EXPECT_EQ(copy->ratioType(), 1);
    const auto copyPage = copy->titlePages().objectAt<MenuPage>(0);
    EXPECT_NE(copyPage.get(), project->titlePages().objectAt<MenuPage>(0).get());

    const MediaNodeRef copyGroup = groupIn(copy);
    ASSERT_TRUE(copyGroup);
    ASSERT_EQ(copyGroup->childrenCount(), 2);
    EXPECT_NE(copyGroup.get(), projectGroup.get());
    EXPECT_EQ(copyGroup->childAtIndex(0)->mediaItem(), item); // media items are shared
    EXPECT_EQ(copyGroup->childAtIndex(1)->iFlag_(), MediaNode::KindSlideshow);

    // What a finished render does to the copy.
    copyGroup->childAtIndex(1)->setArrSlide(Host::Array::make());
    copyGroup->childAtIndex(1)->setIFlag_(MediaNode::KindVideo);
    Host::Dictionary copyFrame = copyPage->frames().dictionaryAt(1);
    copyFrame.remove(Trennic::menu_itemSlideshow);
    copyFrame.setValue(Trennic::menu_itemVideo, Host::fromObject(item));
    BurnJobModel::processMergeItems(*copy);

    EXPECT_EQ(show->arrSlide().count(), 1);
    EXPECT_EQ(show->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_EQ(projectGroup->childAtIndex(1).get(), show.get());
    EXPECT_TRUE(slideFrame.contains(Trennic::menu_itemSlideshow));
    EXPECT_FALSE(slideFrame.contains(Trennic::menu_itemVideo));
    EXPECT_FALSE(project->titlePages().objectAt<MenuPage>(0)->frames().dictionaryAt(0).contains(
        Trennic::menu_itemMergeArray));
}

// A group's merge list holds its children's items in order, a rendered
// slideshow child included; the main page's group takes over the rendered
// children of the first title's group.
TEST(BurnJobModel, MergeListsFollowTheRenderedChildren)
{
    const auto first = videoItem(1);
    const auto rendered = videoItem(2);
    const MediaNodeRef titleGroup = group({videoNode(first), slideshowNode()});
    const MediaNodeRef mainGroup = group({videoNode(first), slideshowNode(), videoNode(first)});
    const auto info = modelOf(pageOf({frameWith(mainGroup)}), pageOf({frameWith(titleGroup)}));

    titleGroup->childAtIndex(1)->setMediaItem(rendered);
    titleGroup->childAtIndex(1)->setIFlag_(MediaNode::KindVideo);
    titleGroup->childAtIndex(1)->setArrSlide(Host::Array::make());
    BurnJobModel::processMergeItems(*info);

    const Host::Array titleMerge = info->titlePages().objectAt<MenuPage>(0)->frames().dictionaryAt(0).array(
        Trennic::menu_itemMergeArray);
    ASSERT_EQ(titleMerge.count(), 2);
    EXPECT_EQ(titleMerge.objectAt<Pelliform::OY_MediaItem>(0), first);
    EXPECT_EQ(titleMerge.objectAt<Pelliform::OY_MediaItem>(1), rendered);

    // Copied up to the shorter list; the main group's third child keeps its own.
    EXPECT_EQ(mainGroup->childAtIndex(1)->mediaItem(), rendered);
    EXPECT_EQ(mainGroup->childAtIndex(1)->iFlag_(), MediaNode::KindVideo);
    const Host::Array mainMerge = info->mainPage()->frames().dictionaryAt(0).array(Trennic::menu_itemMergeArray);
    EXPECT_EQ(mainMerge.count(), 3);
}
