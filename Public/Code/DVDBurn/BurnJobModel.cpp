/*
 * Prepares the menu model that a burn works from. copyTmpDVDMenuInfo copies a menu info down to
 * the children of its groups and leaves out titles whose media did not load. processMergeItems
 * changes a menu info in place: it brings the main page's first group in line with the first title
 * page's, then stores each group's media items in its element. menulessInfo instead builds a
 * one-page model straight from the nodes. In all three, the node under menu_itemUserObject ties a
 * menu element to its media.
 */
#include "BrennowCode/BurnJobModel.h"

#include "BrennowCode/MenuSlides.h"

#include "Trennic/MenuPageKeys.h"

namespace BurnJobModel {

using Trennic::DVDMenuInfo;
using Trennic::DVDMenuInfoRef;
using Trennic::MenuPage;
using Trennic::MenuPageRef;

namespace {

// The copied child is a new node, so changing its flag or lists leaves the source node alone.
// Slides and music are copied for a slideshow; the media item of a video is handed on without a
// copy being made here.
MediaNodeRef copyChild(const MediaNodeRef& child)
{
    if (child->iFlag_() == MediaNode::KindSlideshow) {
        MediaNodeRef node = MediaNode::initSliderShowNode();
        node->setIFlag_(MediaNode::KindSlideshow);
        // A missing slide array becomes an empty one, while missing music stays a
        // default-constructed dictionary.
        node->setArrSlide(child->arrSlide() ? child->arrSlide().copy() : Host::Array::make());
        node->setDicSlideMusic(child->dicSlideMusic() ? child->dicSlideMusic().copy() : Host::Dictionary());
        node->setStrSlideName_(child->strSlideName_());
        return node;
    }
    // Every child that is not a slideshow takes this path and comes out as a video, so a group is
    // expected to hold just these two kinds.
    MediaNodeRef node = MediaNode::initWithMediaItem(child->mediaItem());
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

// Null and unavailable children are skipped, which shifts the indexes: of A, B and C with B
// unavailable, the copy holds A at 0 and C at 1.
MediaNodeRef copyGroup(const MediaNode& group)
{
    MediaNodeRef copy = MediaNode::init();
    copy->setStrSlideName_(group.strSlideName_());
    Host::Array children = Host::Array::make();
    const Host::Array source = group.childrenMedias();
    for (int i = 0; source && i < source.count(); ++i)
        if (const MediaNodeRef child = mediaNodeFromValue(source.at(i)); child && !child->isUnavailable())
            children.append(mediaNodeValue(copyChild(child)));
    copy->setArrChildren_(children);
    return copy;
}

// A title whose media did not load has no button or title on the disc; a
// group of such titles only is left out as a whole.
bool standsForUnavailableTitle(const Host::Dictionary& element)
{
    const MediaNodeRef node = mediaNodeFromValue(element.value(Trennic::menu_itemUserObject));
    if (!node)
        return false;
    if (node->isUnavailable())
        return true;
    // An empty group counts as available. Without this test the loop below would run zero times
    // and the group would be reported as unavailable.
    if (node->iFlag_() != MediaNode::KindGroup || node->childrenCount() == 0)
        return false;
    const Host::Array children = node->childrenMedias();
    for (int i = 0; i < children.count(); ++i) {
        const MediaNodeRef child = mediaNodeFromValue(children.at(i));
        // One child that is not marked unavailable keeps the whole group; copyGroup then leaves
        // out the ones that are.
        if (!child || !child->isUnavailable())
            return false;
    }
    return true;
}

Host::Array copyElements(const Host::Array& elements)
{
    if (!elements)
        return {};
    Host::Array copy = Host::Array::make();
    for (int i = 0; i < elements.count(); ++i) {
        const Host::Dictionary element = elements.dictionaryAt(i);
        if (!element) {
            // An entry that is not a dictionary can hold no node, so it goes over as it is and
            // keeps its place in the order.
            copy.append(elements.at(i));
            continue;
        }
        if (standsForUnavailableTitle(element))
            continue;
        Host::Dictionary dictionary = element.copy();
        // The copied element gets a group of its own, so that processMergeItems can rewrite the
        // children without changing the source's nodes.
        if (const MediaNodeRef group = groupOf(element))
            dictionary.setValue(Trennic::menu_itemUserObject, mediaNodeValue(copyGroup(*group)));
        copy.append(QVariant::fromValue(dictionary));
    }
    return copy;
}

MenuPageRef pageAt(const Host::Array& pages, int index)
{
    return pages ? pages.objectAt<MenuPage>(index) : nullptr;
}

// Every frame, then every text of the page.
template <class Fn> void forEachElement(const MenuPage& page, Fn fn)
{
    for (const Host::Array& elements : {page.frames(), page.texts()})
        for (int i = 0; elements && i < elements.count(); ++i)
            if (const Host::Dictionary element = elements.dictionaryAt(i))
                fn(element);
}

// Looks at the first frame alone. Null means there is nothing to merge, whether the page, its
// frames or the group is missing.
MediaNodeRef firstFrameGroup(const MenuPageRef& page)
{
    if (!page || !page->frames() || page->frames().isEmpty())
        return nullptr;
    return groupOf(page->frames().dictionaryAt(0));
}

} // namespace

// Gives null for a missing element, an element without a node and a node of another kind, so
// callers need to test just the result.
MediaNodeRef groupOf(const Host::Dictionary& element)
{
    const MediaNodeRef node = element ? mediaNodeFromValue(element.value(Trennic::menu_itemUserObject)) : nullptr;
    return node && node->iFlag_() == MediaNode::KindGroup ? node : nullptr;
}

// copyWithZone carries the page over, then both element lists are replaced by filtered copies. The
// new page can therefore hold fewer frames or texts than the source.
MenuPageRef copyMenuPage(const MenuPage& page)
{
    MenuPageRef copy = page.copyWithZone();
    copy->setFrames(copyElements(page.frames()));
    copy->setTexts(copyElements(page.texts()));
    return copy;
}

DVDMenuInfoRef copyTmpDVDMenuInfo(const DVDMenuInfoRef& menuInfo)
{
    if (!menuInfo)
        return nullptr;
    DVDMenuInfoRef copy = DVDMenuInfo::make();
    copy->setTemplateName(menuInfo->templateName());
    copy->setRatioType(menuInfo->ratioType());
    copy->setBMainPageValid(menuInfo->bMainPageValid());
    copy->setBNoMenu(menuInfo->bNoMenu());
    // The main page is copied whenever there is one, even if bMainPageValid is false; the flag
    // travels separately and is read by processMergeItems.
    if (menuInfo->mainPage())
        copy->setMainPage(copyMenuPage(*menuInfo->mainPage()));
    Host::Array pages = Host::Array::make();
    const Host::Array source = menuInfo->titlePages();
    for (int i = 0; source && i < source.count(); ++i)
        if (const MenuPageRef page = pageAt(source, i))
            pages.append(Host::fromObject(copyMenuPage(*page)));
    copy->setTitlePages(pages);
    return copy;
}

// Writes into the menu info it is given, so a caller that must keep its own model unchanged passes
// a copy. The merge of the two first groups has to come before the linking, because linkGroup
// reads the media items that the merge sets.
void processMergeItems(DVDMenuInfo& menuInfo)
{
    const MenuPageRef mainPage = menuInfo.bMainPageValid() ? menuInfo.mainPage() : nullptr;
    const MediaNodeRef mainGroup = firstFrameGroup(mainPage);
    const MediaNodeRef titleGroup = firstFrameGroup(pageAt(menuInfo.titlePages(), 0));
    if (mainGroup && titleGroup) {
        // Children are paired by index and the longer group keeps its surplus untouched: with 3
        // children on the main page and 2 on the title page, children 0 and 1 are overwritten and
        // child 2 stays.
        const int count = std::min(mainGroup->childrenCount(), titleGroup->childrenCount());
        for (int i = 0; i < count; ++i) {
            const MediaNodeRef to = mainGroup->childAtIndex(i);
            const MediaNodeRef from = titleGroup->childAtIndex(i);
            to->setIFlag_(from->iFlag_());
            to->setArrSlide(from->arrSlide());
            to->setDicSlideMusic(from->dicSlideMusic());
            to->setMediaItem(from->mediaItem());
        }
    }

    // The element arrives by value, so setValue reaches the page because copies of a
    // Host::Dictionary share their contents; copy() is what makes a separate one.
    const auto linkGroup = [](Host::Dictionary element) {
        const MediaNodeRef group = groupOf(element);
        if (!group)
            return;
        Host::Array items = Host::Array::make();
        const Host::Array children = group->childrenMedias();
        for (int i = 0; children && i < children.count(); ++i) {
            const MediaNodeRef child = mediaNodeFromValue(children.at(i));
            // Children without a media item are skipped, so positions in the merge array need not
            // match child indexes. A group with none gets an empty array.
            if (child && child->mediaItem())
                items.append(Host::fromObject(child->mediaItem()));
        }
        element.setValue(Trennic::menu_itemMergeArray, QVariant::fromValue(items));
    };
    if (mainPage)
        forEachElement(*mainPage, linkGroup);
    const Host::Array pages = menuInfo.titlePages();
    for (int i = 0; pages && i < pages.count(); ++i)
        if (const MenuPageRef page = pageAt(pages, i))
            forEachElement(*page, linkGroup);
}

// Puts one frame per node, in node order, on a single title page and sets no main page: four nodes
// give one page with four frames.
DVDMenuInfoRef menulessInfo(const Host::Array& nodes, qint32 ratioType)
{
    DVDMenuInfoRef info = DVDMenuInfo::make();
    info->setBNoMenu(true);
    info->setRatioType(ratioType);
    Host::Array frames = Host::Array::make();
    for (const MediaNodeRef& node : mediaNodesOf(nodes)) {
        Host::Dictionary frame = Host::Dictionary::make();
        // A node that is neither video nor slideshow, such as a group, gets no media entry; its
        // frame carries the node alone.
        if (node->iFlag_() == MediaNode::KindVideo) {
            frame.setValue(Trennic::menu_itemVideo, Host::fromObject(node->mediaItem()));
        } else if (node->iFlag_() == MediaNode::KindSlideshow) {
            // The menu model holds the slides' plain form (MenuSlides.h).
            frame.setValue(Trennic::menu_itemSlideshow,
                           QVariant::fromValue(MenuSlides::menuSlides(node->arrSlide())));
            frame.setValue(Trennic::menu_itemSlideMusic, QVariant::fromValue(node->dicSlideMusic()));
        }
        frame.setValue(Trennic::menu_itemUserObject, mediaNodeValue(node));
        frames.append(QVariant::fromValue(frame));
    }
    MenuPageRef page = MenuPage::make();
    page->setFrames(frames);
    Host::Array pages = Host::Array::make();
    pages.append(Host::fromObject(page));
    info->setTitlePages(pages);
    return info;
}

} // namespace BurnJobModel
