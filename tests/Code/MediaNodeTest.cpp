// Title nodes and the node manager: naming, insertion, grouping, moves,
// splitting, reattaching reloaded media and dropping titles that failed.

#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/OY_MediaItem+PJDocument.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <memory>
#include <ostream>

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;

// Readable failure messages for the list descriptions.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << text.toStdString();
}

namespace {

// The record is filled in directly instead of being probed, so titles can have any length and
// paths such as /media/A.mp4 need not exist.
OY_MediaItemRef makeItem(const QString& path, double seconds = 10)
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    Pelliform::writeText(info->szMediaPath, path);
    info->dDuration = seconds;
    return OY_MediaItem::initWithMediaInfo(info.get());
}

// The kind is set by hand because describe() chooses how to print a node by it, and the manager
// tests expect these nodes to be treated as videos.
MediaNodeRef videoNode(const QString& path, double seconds = 10)
{
    MediaNodeRef node = MediaNode::initWithMediaItem(makeItem(path, seconds));
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

// A node as a reopened package holds it: its edit dictionary, no media.
MediaNodeRef reopenedNode(const QString& path)
{
    MediaNodeRef node = MediaNode::alloc();
    node->setIFlag_(MediaNode::KindVideo);
    Host::Dictionary dict = Host::Dictionary::make();
    dict.setValue(QStringLiteral("path"), path);
    node->setVideoDict(dict);
    return node;
}

// The children go in as the same nodes, not stand-alone duplicates, so tests can later compare
// them with the references they kept. An empty list gives a group without children, which the
// reload test needs.
MediaNodeRef groupOf(const QList<MediaNodeRef>& children)
{
    MediaNodeRef group = MediaNode::init();
    for (const MediaNodeRef& child : children)
        group->addChild(child);
    return group;
}

// Names of a list's nodes: the file name of videos, "[a b]" for groups,
// the slideshow name for slideshows.
QString describe(const Host::Array& list)
{
    QStringList parts;
    for (const QVariant& v : list.values()) {
        const MediaNodeRef node = mediaNodeFromValue(v);
        if (node->iFlag_() == MediaNode::KindGroup) {
            QStringList children;
            // Children are printed by file name whatever their kind. That is enough because
            // inserting a group into a group adds its children, so groups do not nest here.
            for (const QVariant& c : node->childrenMedias().values())
                children.append(mediaNodeFromValue(c)->fileName());
            parts.append(QStringLiteral("[") + children.join(QLatin1Char(' ')) + QStringLiteral("]"));
        } else if (node->iFlag_() == MediaNode::KindSlideshow) {
            parts.append(node->strSlideName_());
        } else {
            parts.append(node->fileName());
        }
    }
    return parts.join(QLatin1Char(' '));
}

// The list and the lookup hold the same nodes, so titles["A"] can be passed to manager calls that
// search the list for that very node. A node stays reachable by name after it has left the list,
// and an unknown name gives a null reference.
struct Titles
{
    // A manager of its own for each test or row, so nothing carries over through the shared one.
    MediaNodeManager manager;
    QHash<QString, MediaNodeRef> byName;

    explicit Titles(const QStringList& names)
    {
        for (const QString& name : names) {
            byName[name] = videoNode(QStringLiteral("/media/%1.mp4").arg(name));
            manager.arrFile_().append(mediaNodeValue(byName[name]));
        }
    }
    MediaNodeRef operator[](const QString& name) { return byName.value(name); }
    QString list() const { return describe(manager.arrFile_()); }
};

// These are media items, not nodes: addVideosToArray has to build the title nodes itself, as it
// does for newly imported files.
QVariantList itemsNamed(const QStringList& names)
{
    QVariantList items;
    for (const QString& name : names)
        items.append(Host::fromObject(makeItem(QStringLiteral("/media/%1.mp4").arg(name))));
    return items;
}

} // namespace

TEST(MediaNode, InitialStatesFollowTheirKind)
{
    // Each kind has just the array it uses, and the other one is null, not merely empty: a group
    // has children and no slides, a slideshow the reverse. A plain video has no child array
    // either.
    const MediaNodeRef group = MediaNode::init();
    EXPECT_EQ(group->iFlag_(), MediaNode::KindGroup);
    EXPECT_EQ(group->strSlideName_(), QStringLiteral("Slideshow"));
    EXPECT_FALSE(group->arrChildren_().isNull());
    EXPECT_TRUE(group->arrSlide().isNull());

    const MediaNodeRef show = MediaNode::initSliderShowNode();
    EXPECT_TRUE(show->arrChildren_().isNull());
    EXPECT_EQ(show->arrSlide().count(), 0);
    EXPECT_EQ(show->dicSlideMusic().integer(QStringLiteral("MusicVolume")), 100);
    EXPECT_EQ(show->dicSlideMusic().string(QStringLiteral("MusicPath")), QString(""));
    EXPECT_EQ(show->dicSlideMusic().string(QStringLiteral("MusicTime")), QString(""));

    const MediaNodeRef video = videoNode(QStringLiteral("/media/holiday.final.mp4"));
    // Only the last suffix is removed, so a dot inside the name survives.
    EXPECT_EQ(video->fileName(), QStringLiteral("holiday.final"));
    EXPECT_EQ(video->filePath(), QStringLiteral("/media/holiday.final.mp4"));
    EXPECT_TRUE(video->arrChildren_().isNull());
    EXPECT_EQ(video->className(), QStringLiteral("MediaNode"));

    // Without media the stored path answers; without either nothing does.
    EXPECT_EQ(reopenedNode(QStringLiteral("/pkg/a.mp4"))->filePath(), QStringLiteral("/pkg/a.mp4"));
    EXPECT_TRUE(MediaNode::alloc()->filePath().isNull());

    show->setThumbailIndex_(3);
    show->setImgCover_(QImage(4, 4, QImage::Format_ARGB32));
    // The stored index 3 is not what is read back: with no slides in the list the answer is 0,
    // even though a cover image is set.
    EXPECT_EQ(show->getThumbailIndex(), 0);
}

TEST(MediaNode, ChildrenFlattenAndStayInRange)
{
    const MediaNodeRef a = videoNode(QStringLiteral("/m/a.mp4"), 3);
    const MediaNodeRef b = videoNode(QStringLiteral("/m/b.mp4"), 4);
    const MediaNodeRef c = videoNode(QStringLiteral("/m/c.mp4"), 5);
    const MediaNodeRef d = videoNode(QStringLiteral("/m/d.mp4"), 6);
    MediaNodeRef group = groupOf({a, d});
    // Inserting [b c] at 1 in [a d] puts b at 1 and c at 2, ahead of d. The length is then the sum
    // over the children, 3 + 4 + 5 + 6 = 18.
    group->insertChild(groupOf({b, c}), 1); // a group's children go in one by one
    Host::Array list = Host::Array::make();
    // The list refers to the group itself, so the later describe(list) calls show each change
    // without adding it again.
    list.append(mediaNodeValue(group));
    EXPECT_EQ(describe(list), QStringLiteral("[a b c d]"));
    EXPECT_DOUBLE_EQ(group->fileLenght(), 18);

    group->insertChild(videoNode(QStringLiteral("/m/e.mp4")), 99); // past the end appends
    group->insertChild(videoNode(QStringLiteral("/m/x.mp4")), -1); // negative: nothing
    group->insertChild(nullptr, 0);
    EXPECT_EQ(describe(list), QStringLiteral("[a b c d e]"));

    EXPECT_EQ(group->indexOfItem(c), 2);
    EXPECT_EQ(group->indexOfItem(nullptr), -1);
    EXPECT_EQ(videoNode(QStringLiteral("/m/y.mp4"))->indexOfItem(a), -1);
    EXPECT_FALSE(group->childAtIndex(-1));
    EXPECT_FALSE(group->childAtIndex(5));
    EXPECT_EQ(group->childAtIndex(4)->fileName(), QStringLiteral("e"));

    // Swapping 0 and 3 turns [a b c d e] into [d b c a e]; removing b then leaves [d c a e]. The
    // stranger in the removal list is passed over and does not stop b from being removed.
    group->exchangeItemAtIndex(0, 3);
    group->exchangeItemAtIndex(0, 9); // invalid: nothing
    group->removeItems({b, videoNode(QStringLiteral("/m/stranger.mp4"))});
    EXPECT_EQ(describe(list), QStringLiteral("[d c a e]"));
    EXPECT_TRUE(group->containsItem(a));
    EXPECT_FALSE(group->containsItem(b));
}

TEST(MediaNode, EqualityComparesContentNotIdentity)
{
    const OY_MediaItemRef item = makeItem(QStringLiteral("/m/a.mp4"));
    MediaNodeRef one = MediaNode::initWithMediaItem(item);
    // A second item for the same path: equality has to come from path and edits, since neither the
    // nodes nor their items are shared.
    MediaNodeRef two = MediaNode::initWithMediaItem(makeItem(QStringLiteral("/m/a.mp4")));
    EXPECT_TRUE(one->isEqualTo(two));
    // The trim is made on the item, not on the node, and still makes the nodes differ. A
    // comparison of the paths alone would miss it.
    two->mediaItem()->addTrimSectionStart(1, 2);
    EXPECT_FALSE(one->isEqualTo(two)); // the edit dictionaries differ

    MediaNodeRef show = MediaNode::initSliderShowNode();
    MediaNodeRef other = MediaNode::initSliderShowNode();
    EXPECT_TRUE(show->isEqualTo(other));
    other->dicSlideMusic().setValue(QStringLiteral("MusicVolume"), 50);
    EXPECT_FALSE(show->isEqualTo(other));
    EXPECT_FALSE(show->isEqualTo(MediaNodeRef()));
    EXPECT_TRUE(show->isEqualTo(show));
}

TEST(MediaNodeManager, SlideshowNamesReuseTheFreedSuffix)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("names"));
    const QString picture = dir + QStringLiteral("/p.png");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A real picture file, because the slideshow's cover and its 64 x 48 size are read from it
    // below.
    ASSERT_TRUE(image.save(picture));

    MediaNodeManager manager;
    // One list of paths makes one slideshow, however many pictures it has; three calls therefore
    // give three titles.
    for (int i = 0; i < 3; ++i)
        manager.addVideosToArray({QVariant(QStringList{picture, picture})});
    EXPECT_EQ(describe(manager.arrFile_()), QStringLiteral("Slideshow Slideshow(1) Slideshow(2)"));

    const MediaNodeRef first = manager.arrFile_().objectAt<MediaNode>(0);
    EXPECT_EQ(first->iFlag_(), MediaNode::KindSlideshow);
    EXPECT_EQ(first->arrSlide().count(), 2);
    EXPECT_EQ(first->imgCover_().size(), QSize(64, 48));
    EXPECT_EQ(first->fileLenght(), 8);

    // Removing the middle title frees "(1)". The next slideshow takes that lowest free suffix
    // although it goes to the end of the list, so suffixes do not show the order.
    manager.removeData(manager.arrFile_().objectAt<MediaNode>(1));
    manager.addVideosToArray({QVariant(QStringList{picture})});
    EXPECT_EQ(describe(manager.arrFile_()), QStringLiteral("Slideshow Slideshow(2) Slideshow(1)"));

    // Only top-level slideshows count: a video named alike does not.
    manager.arrFile_().append(mediaNodeValue(videoNode(QStringLiteral("/m/Slideshow(3).mp4"))));
    EXPECT_EQ(manager.getSliderShowDisplayName(), QStringLiteral("Slideshow(3)"));
}

TEST(MediaNodeManager, InsertingAtAPosition)
{
    struct Case
    {
        QStringList list;
        int index;
        QString expected;
    };
    // Insertion happens only for an index from 0 to the count minus 2; all other values append.
    // With three titles, 0 and 1 insert while 2, 7 and -1 append. With a single title even 0
    // appends.
    const Case cases[] = {
        {{"A", "B", "C"}, 1, "A X Y B C"},
        {{"A", "B", "C"}, 0, "X Y A B C"},
        {{"A", "B", "C"}, 2, "A B C X Y"}, // the last title's place appends
        {{"A", "B", "C"}, 7, "A B C X Y"},
        {{"A", "B", "C"}, -1, "A B C X Y"},
        {{"A", "B", "C"}, -5, "A B C X Y"},
        // An empty list appends instead of inserting past its end.
        {{}, 0, "X Y"},
        {{}, 3, "X Y"},
        {{"A"}, 0, "A X Y"},
        {{"A", "B"}, 0, "X Y A B"},
        {{"A", "B"}, 1, "A B X Y"}, // appended in order, not the second ahead of the first
    };
    for (const Case& c : cases) {
        Titles titles(c.list);
        titles.manager.addVideosToArray(itemsNamed({"X", "Y"}), c.index);
        EXPECT_EQ(titles.list(), c.expected) << c.list.join(' ').toStdString() << " at " << c.index;
    }
}

TEST(MediaNodeManager, GroupingOntoATitle)
{
    struct Case
    {
        QStringList dragged;
        int index;
        QString expected;
    };
    // The group takes the target's place, and the dragged titles leave theirs. The index only
    // decides the target's side: A and C onto B give [B A C] for 1 and [A C B] for 0.
    const Case cases[] = {
        {{"A", "C"}, 1, "[B A C] D"}, // target first for a non-zero index
        {{"A", "C"}, 0, "[A C B] D"}, // and last for zero
        {{"D"}, 2, "A [B D] C"},
    };
    for (const Case& c : cases) {
        Titles titles({"A", "B", "C", "D"});
        QList<MediaNodeRef> nodes;
        for (const QString& name : c.dragged)
            nodes.append(titles[name]);
        EXPECT_TRUE(titles.manager.buildGroupByItems(nodes, titles["B"], c.index));
        EXPECT_EQ(titles.list(), c.expected) << c.dragged.join(' ').toStdString() << " at " << c.index;
    }

    // A dragged group gives its children; new media dropped on a title
    // groups them after it.
    Titles titles({"A", "B", "C"});
    MediaNodeRef group = groupOf({videoNode("/media/P.mp4"), videoNode("/media/Q.mp4")});
    // With three titles, 3 is the end, so the list is A B C [P Q]. Grouping onto A then moves P
    // and Q over, and the emptied group does not stay behind.
    titles.manager.insertData(group, 3);
    titles.manager.buildGroupByItems({group}, titles["A"], 0);
    EXPECT_EQ(titles.list(), QStringLiteral("[P Q A] B C"));
    // Given a title in place of an index, the new media go ahead of it, the same order that an
    // index of 0 gives when grouping.
    titles.manager.addVideosToArray(itemsNamed({"X"}), titles["C"]);
    EXPECT_EQ(titles.list(), QStringLiteral("[P Q A] B [X C]"));
}

TEST(MediaNodeManager, GroupingOntoATitleOutsideTheListChangesNothing)
{
    Titles titles({"A", "B", "C"});
    MediaNodeRef child = videoNode("/media/K.mp4");
    MediaNodeRef group = groupOf({child, videoNode("/media/L.mp4")});
    titles.manager.insertData(group, 3);
    const QString before = titles.list();

    // The child is in the list only through its group, so it is no top-level title and cannot
    // become a group itself. A null target and a node that was never listed are refused in the
    // same way.
    EXPECT_FALSE(titles.manager.buildGroupByItems({titles["A"], titles["B"]}, child, 1));
    EXPECT_FALSE(titles.manager.buildGroupByItems({titles["A"]}, nullptr, 0));
    EXPECT_FALSE(titles.manager.moveChildDataByItems({titles["A"]}, videoNode("/media/Z.mp4"), 0));
    // The list has to be compared as well: moveChildDataByItems also returns false after a
    // successful move inside a group, so its result alone does not prove that nothing changed.
    EXPECT_EQ(titles.list(), before);
}

TEST(MediaNodeManager, MovingTitles)
{
    struct Case
    {
        QStringList moved;
        int to;
        QString expected;
    };
    // The index counts positions before the title is taken out: A to 3 goes in front of D, giving
    // B C A D, and 4 is the end. Several titles are put at the same index one after another, so C
    // and D at 1 come out as D C. An index past the end changes nothing.
    const Case cases[] = {
        {{"D"}, 0, "D A B C"},      {{"A"}, 3, "B C A D"}, {{"A"}, 4, "B C D A"},
        {{"C", "D"}, 1, "A D C B"}, {{"B"}, 1, "A B C D"}, {{"A"}, 9, "A B C D"},
    };
    for (const Case& c : cases) {
        Titles titles({"A", "B", "C", "D"});
        QList<MediaNodeRef> nodes;
        for (const QString& name : c.moved)
            nodes.append(titles[name]);
        titles.manager.moveDataByItems(nodes, c.to);
        EXPECT_EQ(titles.list(), c.expected) << c.moved.join(' ').toStdString() << " to " << c.to;
    }

    Titles titles({"A", "B", "C"});
    titles.manager.moveDataByItems({videoNode("/media/stranger.mp4")}, 0);
    // Here the number is an offset, not a position, and the two titles change places: A at 0 with
    // offset 2 swaps with C, giving C B A. From place 2 an offset of 1 would reach 3, which is
    // outside the list.
    titles.manager.moveDataByItem(titles["A"], 2);
    EXPECT_EQ(titles.list(), QStringLiteral("C B A"));
    titles.manager.moveDataByItem(titles["A"], 1); // past the end: nothing
    EXPECT_EQ(titles.list(), QStringLiteral("C B A"));
}

TEST(MediaNodeManager, MovingIntoAndInsideGroups)
{
    Titles titles({"A", "B"});
    MediaNodeRef p = videoNode("/media/P.mp4");
    MediaNodeRef q = videoNode("/media/Q.mp4");
    MediaNodeRef r = videoNode("/media/R.mp4");
    MediaNodeRef group = groupOf({p, q, r});
    titles.manager.insertData(group, 2);

    // False means that no title came from outside the group, so the caller has nothing to take out
    // of the list. The move itself is still done.
    EXPECT_FALSE(titles.manager.moveChildDataByItems({r}, group, 0)); // inside only
    EXPECT_EQ(titles.list(), QStringLiteral("A B [R P Q]"));
    EXPECT_FALSE(titles.manager.moveChildDataByItems({}, group, 0));

    // From outside: in at the index, and the caller takes it out of the list.
    EXPECT_TRUE(titles.manager.moveChildDataByItems({titles["A"]}, group, 1));
    // Until this call A is both in the list and in the group. Only the top-level entry is removed;
    // the group keeps its child.
    titles.manager.removeData(titles["A"]);
    EXPECT_EQ(titles.list(), QStringLiteral("B [R A P Q]"));

    // An offset again: Q is at 3 in [R A P Q], and -3 makes it swap with R at 0. P and A keep
    // their places, unlike in an insertion.
    titles.manager.moveChildDataByItem(q, group, -3);
    EXPECT_EQ(titles.list(), QStringLiteral("B [Q A P R]"));

    // Onto a single video: it becomes a group.
    MediaNodeRef x = videoNode("/media/X.mp4");
    titles.manager.insertData(x, 0);
    // B leaves the list without a removeData call, unlike A above: dropping onto a single video
    // forms a new group, which takes the dragged titles out itself.
    EXPECT_TRUE(titles.manager.moveChildDataByItems({titles["B"]}, x, 0));
    EXPECT_EQ(titles.list(), QStringLiteral("[B X] [Q A P R]"));
}

TEST(MediaNodeManager, SplittingAGroupLeftWithOneChild)
{
    Titles titles({"A", "C"});
    MediaNodeRef b = videoNode("/media/B.mp4");
    MediaNodeRef gone = videoNode("/media/G.mp4");
    MediaNodeRef group = groupOf({b, gone});
    titles.manager.insertData(group, 1);
    group->removeItem(gone);
    // The remaining child takes the group's own place between A and C. It is the same node as
    // before, so references held elsewhere stay valid.
    titles.manager.splitData(group);
    EXPECT_EQ(titles.list(), QStringLiteral("A B C"));
    EXPECT_EQ(titles.manager.arrFile_().objectAt<MediaNode>(1), b);

    titles.manager.splitData(group); // no longer listed: nothing
    EXPECT_EQ(titles.list(), QStringLiteral("A B C"));
}

TEST(MediaNodeManager, ReloadedMediaFindTheirTitles)
{
    MediaNodeManager manager;
    Host::Array list = manager.arrFile_();
    const MediaNodeRef a = reopenedNode("/pkg/a.mp4");
    // A handle on the node's own dictionary, so the trims set through it belong to a and not to
    // its twin, which has the same path but a separate dictionary.
    Host::Dictionary edits = a->videoDict();
    Host::Array trims = Host::Array::make();
    // Left 1.5 and right 4.0 must become a section that begins at 1.5 and is 2.5 long. Both are
    // exact as floats, so they can be compared as doubles later.
    trims.append(
        QVariant::fromValue(Host::Dictionary::fromVariantMap({{"trimLeft", 1.5f}, {"trimRight", 4.0f}})));
    edits.setValue(QStringLiteral("trimArry"), QVariant::fromValue(trims));
    // Two titles of one file, a group whose only child's file is gone, a
    // title whose file is there but did not load, and an empty group.
    const MediaNodeRef twin = reopenedNode("/pkg/a.mp4");
    const MediaNodeRef lost = reopenedNode("/pkg/lost.mp4");
    const MediaNodeRef group = groupOf({lost});
    const MediaNodeRef show = MediaNode::initSliderShowNode();
    show->setIFlag_(MediaNode::KindSlideshow);
    const MediaNodeRef b = reopenedNode("/pkg/b.mp4");
    const MediaNodeRef gone = reopenedNode("/pkg/gone.mp4");
    // One child loads and the other does not, which shows that a failed child neither drops out
    // nor takes its group with it.
    const MediaNodeRef keptGroup = groupOf({reopenedNode("/pkg/c.mp4"), gone});
    const QString scratch = TestEnvironment::makeScratchDir(QStringLiteral("reloaded-media"));
    const QString damagedPath = scratch + QStringLiteral("/damaged.mp4");
    // The file exists but holds no video, so this title must get the "cannot be read" reason and
    // not the "missing" one.
    TestEnvironment::writeFile(damagedPath, "not a video");
    const MediaNodeRef damaged = reopenedNode(damagedPath);
    const MediaNodeRef emptyGroup = groupOf({});
    for (const MediaNodeRef& node : {a, twin, group, show, b, keptGroup, damaged, emptyGroup})
        list.append(mediaNodeValue(node));

    // The search goes into groups: c.mp4 is found although it is only a child.
    EXPECT_EQ(manager.findVideoMediaNodeByFilePath("/pkg/c.mp4"), keptGroup->childAtIndex(0));
    EXPECT_FALSE(manager.findVideoMediaNodeByFilePath("/pkg/none.mp4"));

    const OY_MediaItemRef first = makeItem("/pkg/a.mp4", 20);
    const OY_MediaItemRef second = makeItem("/pkg/a.mp4", 20);
    // Items are handed out in order, one to each title: the first a.mp4 goes to a, the second to
    // twin. Were a title with media matched again, both would end up on the same node. The
    // unmatched item and the null entry are ignored.
    manager.refreshDocMediaNodeByArray(
        {first, second, makeItem("/pkg/c.mp4"), makeItem("/pkg/b.mp4"), makeItem("/elsewhere.mp4"), nullptr});

    // Each title of the shared file keeps its own item; nothing is lost.
    EXPECT_EQ(a->mediaItem(), first);
    EXPECT_EQ(twin->mediaItem(), second);
    ASSERT_EQ(first->trimSections().size(), 1);
    EXPECT_DOUBLE_EQ(first->trimBegin(), 1.5);
    EXPECT_DOUBLE_EQ(first->trimLength(), 2.5);
    EXPECT_DOUBLE_EQ(second->trimLength(), 20); // the twin's own (empty) record

    // Titles without media stay, marked with why; only the empty group goes.
    QList<MediaNodeRef> left;
    for (const QVariant& v : manager.arrFile_().values())
        left.append(mediaNodeFromValue(v));
    EXPECT_EQ(left, (QList<MediaNodeRef>{a, twin, group, show, b, keptGroup, damaged}));
    EXPECT_EQ(group->childAtIndex(0), lost);
    EXPECT_EQ(keptGroup->childrenCount(), 2);
    // The array is still the same one, so any other holder of it sees the result of the reload.
    EXPECT_TRUE(manager.arrFile_().isSame(list)); // edited in place
    const QString missing = QStringLiteral("The file is missing.");
    for (const auto& [node, reason] : {std::pair{lost, missing}, std::pair{gone, missing},
                                       std::pair{damaged, QStringLiteral("The file cannot be read.")}}) {
        EXPECT_TRUE(node->isUnavailable()) << node->filePath().toStdString();
        EXPECT_EQ(node->unavailableReason(), reason);
    }
    // The group with the lost child is in this list too: a title that cannot be used marks only
    // itself, not its parent.
    for (const MediaNodeRef& node : {a, twin, b, keptGroup->childAtIndex(0), show, group})
        EXPECT_FALSE(node->isUnavailable());

    // The file back at the next reload: the title works again with its edits.
    manager.refreshDocMediaNodeByArray({makeItem("/pkg/gone.mp4", 30)});
    EXPECT_TRUE(gone->mediaItem());
    EXPECT_FALSE(gone->isUnavailable());
    EXPECT_TRUE(gone->unavailableReason().isEmpty());
}

TEST(MediaNodeManager, SharedManagerAndFixedAnswers)
{
    MediaNodeManager& shared = MediaNodeManager::share();
    EXPECT_EQ(&shared, &MediaNodeManager::share());
    Host::Array documentList = Host::Array::make();
    // The manager takes over the array itself. Titles added or removed through it appear in
    // documentList at once, and removeAllData empties that array instead of replacing it.
    shared.setArrFile_(documentList);
    shared.addVideosToArray(itemsNamed({"A"}));
    EXPECT_EQ(documentList.count(), 1); // the document sees the manager's edits
    shared.removeAllData();
    EXPECT_TRUE(documentList.isEmpty());
    // This does replace the array, so a handle taken earlier no longer follows the manager. It
    // also leaves the shared manager without this test's list for the tests after it.
    shared.forceRefresh(Host::Array::make());
    EXPECT_FALSE(shared.arrFile_().isSame(documentList));

    EXPECT_EQ(shared.arrImgType_(), (QStringList{"png", "jpg", "tiff", "bmp", "tif", "jpeg"}));
    EXPECT_TRUE(MediaNodeManager::isRightAudio("/x"));
    EXPECT_EQ(MediaNodeManager::getMediaLong("/x"), 0);
    EXPECT_TRUE(MediaNodeManager::videoSize("/x").isEmpty());
    // Empty but not null, so callers that test for null still see an answer.
    EXPECT_FALSE(MediaNodeManager::videoSize("/x").isNull());
    // A value of a type that is no media, and a picture list without pictures, both give a null
    // node and no empty title.
    EXPECT_FALSE(shared.createMediaNode(QVariant(42)));
    EXPECT_FALSE(shared.createMediaNode(QStringList{}));
}
