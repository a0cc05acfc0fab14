/*
 * Keeps the ordered list of titles and carries out the edits on it: import, grouping, moving,
 * removal and the matching of reloaded media to a document's titles. Import sources become nodes
 * through createMediaNode, which yields null for what it cannot use, and the callers skip those.
 * Titles are located by identity, and positions are looked up again after an edit because inserts
 * and removals shift them. On a reload, refreshDocMediaNodeByArray first hands out the items and
 * then has the titles left without media marked. The single shared instance holds the list, so
 * every caller of share() works on the same titles.
 */
#include "BrennowCode/MediaNodeManager.h"

#include "BrennowCode/OY_MediaItem+PJDocument.h"
#include "BrennowCode/SlideRecord.h"

#include "Quillon/OY_Logger.h"

#include "Host/LocalizedString.h"
#include "Host/StringFormat.h"

#include <QFileInfo>

namespace {

QVariant nodeValue(const MediaNodeRef& node)
{
    return mediaNodeValue(node);
}

int indexIn(const Host::Array& list, const MediaNodeRef& node)
{
    // A null node gives -1 just like an unlisted one, so a caller's test for a negative index
    // covers both.
    return node ? list.indexOfIdentical(nodeValue(node)) : -1;
}

QStringList pathsOf(const QVariant& source)
{
    if (source.typeId() == QMetaType::QStringList)
        return source.toStringList();
    QStringList paths;
    const Host::Array array = Host::toArray(source);
    for (const QVariant& v : array.values())
        paths.append(Host::stringValue(v));
    return paths;
}

// Moves the entry at `from` to `to` as the list edits do: insert at the
// target, then remove the old entry (shifted by one when it lay behind).
void moveEntry(Host::Array& list, int from, int to)
{
    // The value is read before the insert shifts the positions. With A, B, C, D, moving 3 to 1
    // gives A, D, B, C, D and then drops position 4, leaving A, D, B, C. Moving 0 to 2 gives A, B,
    // A, C, D and drops position 0, leaving B, A, C, D: the entry lands before the one that stood
    // at the target. Equal positions change nothing.
    const QVariant value = list.at(from);
    list.insert(to, value);
    list.removeAt(from > to ? from + 1 : from);
}

} // namespace

MediaNodeManager& MediaNodeManager::share()
{
    // Built on the first call and kept until the program ends; C++ guarantees that concurrent
    // first calls build it once.
    static MediaNodeManager manager;
    return manager;
}

MediaNodeManager::MediaNodeManager()
    : m_arrFile(Host::Array::make()), m_arrImgs(Host::Array::make()), m_arrVideos(Host::Array::make()),
      m_arrImgType({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("tiff"),
                    QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("jpeg")})
{}

MediaNodeRef MediaNodeManager::createMediaNode(const QVariant& source)
{
    // A media item is tried first, then a list of paths as either list type. Any other source
    // falls through to a null node.
    if (const auto item = Host::toObject<Pelliform::OY_MediaItem>(source))
        return createMediaNode(item);
    if (source.typeId() == QMetaType::QStringList || source.typeId() == qMetaTypeId<Host::Array>())
        return createMediaNode(pathsOf(source));
    return {};
}

MediaNodeRef MediaNodeManager::createMediaNode(const Pelliform::OY_MediaItemRef& item)
{
    if (!item)
        return {};
    MediaNodeRef node = MediaNode::initWithMediaItem(item);
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

MediaNodeRef MediaNodeManager::createMediaNode(const QStringList& picturePaths)
{
    // An empty list makes no node, which also guarantees that slide 0 exists when the cover is
    // taken from it below.
    if (picturePaths.isEmpty())
        return {};
    MediaNodeRef node = MediaNode::initSliderShowNode();
    node->setIFlag_(MediaNode::KindSlideshow);
    Host::Array slides = node->arrSlide();
    for (const QString& path : picturePaths)
        slides.append(QVariant::fromValue(SlideRecord::newSlide(path)));
    // The name is chosen while the node is not yet in m_arrFile, so the search cannot collide with
    // the new node itself.
    node->setStrSlideName_(getSliderShowDisplayName());
    node->setImgCover_(slides.dictionaryAt(0).value(QStringLiteral("Image")).value<QImage>());
    return node;
}

void MediaNodeManager::addVideosToArray(const QVariantList& sources)
{
    for (const QVariant& source : sources) {
        if (const MediaNodeRef node = createMediaNode(source))
            m_arrFile.append(nodeValue(node));
    }
}

void MediaNodeManager::addVideosToArray(const QVariantList& sources, qint32 index)
{
    // Inserted only before the last title. Decided once for the whole batch,
    // from the list as it was: asking again after each node would append the
    // first and insert the rest ahead of it. An empty list (and any negative
    // index) appends rather than inserting past the end.
    const bool inserts = index >= 0 && index < m_arrFile.count() - 1;
    // Counts the nodes placed, not the sources read, so a source that yields no node leaves no
    // gap.
    int k = 0;
    for (const QVariant& source : sources) {
        const MediaNodeRef node = createMediaNode(source);
        if (!node)
            continue;
        // With A, B, C and index 1, the new x and y go to 1 and 2 and give A, x, y, B, C. Index 2
        // is the last title, so there they are appended after C.
        if (inserts)
            m_arrFile.insert(index + k, nodeValue(node));
        else
            m_arrFile.append(nodeValue(node));
        ++k;
    }
}

void MediaNodeManager::addVideosToArray(const QVariantList& sources, const MediaNodeRef& dragToItem)
{
    QList<MediaNodeRef> nodes;
    for (const QVariant& source : sources) {
        if (const MediaNodeRef node = createMediaNode(source))
            nodes.append(node);
    }
    // The nodes are all made before the list is touched. Position 0 puts them ahead of dragToItem
    // in the new group; if that title is not in the list, nothing is added.
    buildGroupByItems(nodes, dragToItem, 0);
}

QString MediaNodeManager::getSliderShowDisplayName() const
{
    const QString base = Host::localizedString(QStringLiteral("Slideshow"));
    QString candidate = base;
    int suffix = 0;
    bool taken = true;
    while (taken) {
        taken = false;
        for (const QVariant& v : m_arrFile.values()) {
            const MediaNodeRef node = mediaNodeFromValue(v);
            if (node && node->iFlag_() == MediaNode::KindSlideshow && node->strSlideName_() == candidate) {
                // A new candidate may match a title already passed, so the search starts over.
                // With the base "Slideshow" and titles named "Slideshow" and "Slideshow(1)", the
                // first two passes each find a match and the third accepts "Slideshow(2)". The
                // suffix only grows, so a finite list ends the loop.
                candidate = base + Host::stringWithFormat(QStringLiteral("(%d)"), ++suffix);
                taken = true;
                break;
            }
        }
    }
    return candidate;
}

MediaNodeRef MediaNodeManager::findVideoMediaNodeByFilePath(const QString& path) const
{
    const auto matches = [&path](const MediaNodeRef& node) {
        OY_Logger::share().logDebug(QStringLiteral("file Path = %@"), node->filePath());
        const QString nodePath = node->filePath();
        // Qt finds a null string equal to an empty one, so without the null test a title that has
        // no path would match an empty search path.
        return !nodePath.isNull() && nodePath == path;
    };
    for (const QVariant& v : m_arrFile.values()) {
        const MediaNodeRef node = mediaNodeFromValue(v);
        if (!node)
            continue;
        if (node->iFlag_() == MediaNode::KindVideo && matches(node))
            return node;
        // Groups are searched one level down, and the first match in list order wins.
        if (node->iFlag_() == MediaNode::KindGroup) {
            for (const QVariant& c : node->childrenMedias().values()) {
                const MediaNodeRef child = mediaNodeFromValue(c);
                if (child && child->iFlag_() == MediaNode::KindVideo && matches(child))
                    return child;
            }
        }
    }
    return {};
}

MediaNodeRef MediaNodeManager::firstNodeWithoutMedia(const QString& path) const
{
    const auto wants = [&path](const MediaNodeRef& node) {
        // Without a media item, filePath() answers from the title's dictionary, so this compares
        // the path stored with the title.
        return node && node->iFlag_() == MediaNode::KindVideo && !node->mediaItem() &&
               !node->filePath().isNull() && node->filePath() == path;
    };
    for (const QVariant& v : m_arrFile.values()) {
        const MediaNodeRef node = mediaNodeFromValue(v);
        if (wants(node))
            return node;
        if (node && node->iFlag_() == MediaNode::KindGroup) {
            for (const QVariant& c : node->childrenMedias().values()) {
                if (const MediaNodeRef child = mediaNodeFromValue(c); wants(child))
                    return child;
            }
        }
    }
    return {};
}

void MediaNodeManager::refreshDocMediaNodeByArray(const QList<Pelliform::OY_MediaItemRef>& items)
{
    for (const Pelliform::OY_MediaItemRef& item : items) {
        if (!item)
            continue;
        // Two titles of one file each get their own reloaded item; only when
        // every title of the path has one does the first match take it.
        MediaNodeRef node = firstNodeWithoutMedia(item->mediaPath());
        if (!node)
            node = findVideoMediaNodeByFilePath(item->mediaPath());
        if (!node)
            continue;
        // Once it has its item, the title is no longer found by firstNodeWithoutMedia. That is how
        // a second item of the same path reaches the next title instead of this one.
        node->setMediaItem(item);
        node->setUnavailableReason({});
        // The edits are read through the media item, as MediaNode::isEqualTo does, so the new item
        // is given the title's dictionary.
        OY_MediaItemPJDocument::setVideoEditDict(*item, node->videoDict());
    }
    // Has to follow the whole loop: a title still waiting for its item would otherwise be marked
    // as failed.
    deleteFailedMediaNode();
}

void MediaNodeManager::deleteFailedMediaNode()
{
    // A title whose media did not load stays, marked: its file may sit on a
    // drive that is not plugged in, and a save must not lose it.
    const auto mark = [](const MediaNodeRef& node) {
        // Slideshows and groups carry no media item of their own, so the kind is tested before a
        // missing item counts as a failure.
        if (!node || node->iFlag_() != MediaNode::KindVideo || node->mediaItem())
            return;
        const QString path = node->filePath();
        const bool isThere = !path.isEmpty() && QFileInfo::exists(path);
        node->setUnavailableReason(Host::localizedString(isThere ? QStringLiteral("The file cannot be read.")
                                                                 : QStringLiteral("The file is missing.")));
        OY_Logger::share().logError(QStringLiteral("Title kept without its media (%@): %@"),
                                    isThere ? QStringLiteral("unreadable") : QStringLiteral("missing"), path);
    };
    // Empty groups are the only entries this removes. They are gathered during the walk and taken
    // out after it, so the list does not change while it is being read.
    QList<MediaNodeRef> empty;
    for (const QVariant& v : m_arrFile.values()) {
        const MediaNodeRef node = mediaNodeFromValue(v);
        if (!node)
            continue;
        mark(node);
        if (node->iFlag_() == MediaNode::KindGroup) {
            for (const QVariant& c : node->childrenMedias().values())
                mark(mediaNodeFromValue(c));
            if (node->childrenCount() == 0)
                empty.append(node);
        }
    }
    for (const MediaNodeRef& node : empty)
        removeData(node);
}

bool MediaNodeManager::buildGroupByItems(const QList<MediaNodeRef>& nodes, const MediaNodeRef& dragToItem,
                                         qint32 dstItemIndex)
{
    // A target outside the list would leave the new group nowhere while the
    // dragged titles are already taken out: refuse before touching anything.
    if (indexIn(m_arrFile, dragToItem) < 0)
        return false;
    MediaNodeRef group = MediaNode::init();
    // Any position other than 0 puts dragToItem first in the group; for 0 it is added after the
    // loop and comes last.
    if (dstItemIndex != 0)
        group->addChild(dragToItem);
    int span = 1;
    int k = 0;
    for (const MediaNodeRef& node : nodes) {
        // The target must stay in m_arrFile until the end, since its position decides where the
        // group goes. Were it dropped on itself and removed here, that position would be lost.
        if (!node || node == dragToItem) {
            ++k;
            continue;
        }
        if (node->childrenCount() > 0)
            span = node->childrenCount();
        // Leaves the top level before joining the group, so a title is not listed in both places.
        removeData(node);
        if (dstItemIndex != 0)
            group->insertChild(node, dstItemIndex + span * k);
        else
            group->addChild(node);
        ++k;
    }
    if (dstItemIndex == 0)
        group->addChild(dragToItem);
    // Looked up again because the removals above may have shifted it. Dragging A onto C in A, B, C
    // leaves B, C with the target at 1; the group goes in at 1 and C is removed, giving B and the
    // group.
    const int target = indexIn(m_arrFile, dragToItem);
    m_arrFile.insert(target, nodeValue(group));
    m_arrFile.removeIdentical(nodeValue(dragToItem));
    return true;
}

void MediaNodeManager::splitData(const MediaNodeRef& group)
{
    const int index = indexIn(m_arrFile, group);
    // The index test comes first because a null group gives -1, and the group must not be read in
    // that case.
    if (index < 0 || group->childrenCount() == 0)
        return;
    m_arrFile.insert(index, nodeValue(group->childAtIndex(0)));
    m_arrFile.removeIdentical(nodeValue(group));
}

void MediaNodeManager::moveDataByItems(const QList<MediaNodeRef>& nodes, qint32 toIndex)
{
    for (const MediaNodeRef& node : nodes) {
        // Looked up anew for each node, since the move before it may have shifted the rest.
        const int from = indexIn(m_arrFile, node);
        // The count itself is a valid target and means the end: moving A to 3 in A, B, C gives B,
        // C, A.
        if (from < 0 || toIndex < 0 || toIndex > m_arrFile.count())
            continue;
        moveEntry(m_arrFile, from, toIndex);
    }
}

void MediaNodeManager::moveDataByItem(const MediaNodeRef& node, int step)
{
    const int index = indexIn(m_arrFile, node);
    const int other = index + step;
    // The index needs its own test: an unlisted node gives -1, and with a step of 1 the other
    // position would be 0 and pass as valid.
    if (index < 0 || other < 0 || other >= m_arrFile.count())
        return;
    m_arrFile.exchange(index, other);
}

bool MediaNodeManager::moveChildDataByItems(const QList<MediaNodeRef>& nodes, const MediaNodeRef& group,
                                            qint32 index)
{
    if (!group)
        return false;
    // A target without children is a plain title, so the drop makes a new group in its place, and
    // index decides whether that title comes last (0) or first.
    if (group->childrenCount() == 0)
        return buildGroupByItems(nodes, group, index);
    if (nodes.isEmpty())
        return false;
    Host::Array children = group->childrenMedias();
    bool cameIn = false;
    int k = 0;
    for (const MediaNodeRef& node : nodes) {
        // Tells a reorder within the group from a node coming in from outside; only the latter
        // makes the result true.
        const int from = group->indexOfItem(node);
        if (from >= 0) {
            // The count is allowed and moves the child to the end; any index outside the range
            // leaves the child where it is.
            if (index >= 0 && index <= children.count())
                moveEntry(children, from, index);
        } else if (node && node != group) {
            // The offset keeps incoming nodes in their given order: two nodes dropped at 1 go to 1
            // and 2. A position out of range appends instead. The test above keeps null nodes out
            // and stops a group from becoming its own child.
            const int at = index + k;
            if (at >= 0 && at <= children.count())
                children.insert(at, nodeValue(node));
            else
                children.append(nodeValue(node));
            cameIn = true;
        }
        ++k;
    }
    // Incoming nodes are not taken out of m_arrFile here; the result tells the caller that some
    // came in.
    return cameIn;
}

void MediaNodeManager::moveChildDataByItem(const MediaNodeRef& child, const MediaNodeRef& group, int step)
{
    if (!group)
        return;
    const int index = group->indexOfItem(child);
    // The stepped position is not tested here because exchangeItemAtIndex refuses one out of
    // range: the first child with a step of -1 gives -1 and stays put.
    if (index >= 0)
        group->exchangeItemAtIndex(index, index + step);
}

void MediaNodeManager::insertData(const MediaNodeRef& node, int index)
{
    // An index equal to the count appends; a larger or negative one is ignored.
    if (node && index >= 0 && index <= m_arrFile.count())
        m_arrFile.insert(index, nodeValue(node));
}

void MediaNodeManager::removeData(const MediaNodeRef& node)
{
    // Works on the top level only, so a title inside a group is not found here.
    if (node)
        m_arrFile.removeIdentical(nodeValue(node));
}

void MediaNodeManager::removeAllData()
{
    // Empties the title list alone; m_arrImgs and m_arrVideos are left as they are.
    m_arrFile.clear();
}

void MediaNodeManager::composeArr(const Host::Dictionary&)
{
    // Nothing ever fills the pending picture list.
}

void MediaNodeManager::addWrongFiles(const QVariant&)
{}

void MediaNodeManager::removeWrongFiles()
{}

bool MediaNodeManager::isRightAudio(const QString&)
{
    return true;
}

double MediaNodeManager::getMediaLong(const QString&)
{
    return 0;
}

QString MediaNodeManager::getVideoLength(const QString&)
{
    return {};
}

QImage MediaNodeManager::changeImgByVideo(const QString&, double)
{
    return {};
}

Host::Dictionary MediaNodeManager::videoSize(const QString&)
{
    return Host::Dictionary::make();
}
