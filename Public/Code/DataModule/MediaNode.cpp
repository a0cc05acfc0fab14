/*
 * Models one title as a node that holds a media item, the slides and music of a slideshow, or a
 * list of child nodes. The maker functions fill just the parts their kind needs, and the readers
 * choose by what is set: children come first for the length, the media item comes first for the
 * path. Children are looked up and removed by identity, while isEqualTo compares contents, so two
 * equal titles stay separate entries. Adding a node that has children adds those children in its
 * place instead of nesting the group.
 */
#include "BrennowCode/MediaNode.h"

#include "BrennowCode/OY_MediaItem+PJDocument.h"
#include "BrennowCode/SlideRecord.h"

#include "Quillon/OY_Logger.h"

#include <QFileInfo>

namespace {

const QString kSlideshowName = QStringLiteral("Slideshow");

// Strings compare as the model's optional strings: absent differs from empty.
bool sameString(const QString& a, const QString& b)
{
    // Qt's == treats a null and an empty QString as equal, so the null flags are compared as well.
    return a.isNull() == b.isNull() && a == b;
}

bool sameDictionary(const Host::Dictionary& a, const Host::Dictionary& b)
{
    if (a.isSame(b))
        return true;
    // A null handle on one side only counts as different, and isEqualTo is not asked about a null.
    return !a.isNull() && !b.isNull() && a.isEqualTo(b);
}

bool sameArray(const Host::Array& a, const Host::Array& b)
{
    if (a.isSame(b))
        return true;
    return !a.isNull() && !b.isNull() && a.isEqualTo(b);
}

Host::Dictionary editsOf(const Pelliform::OY_MediaItemRef& item)
{
    return item ? OY_MediaItemPJDocument::videoEditDict(*item) : Host::Dictionary();
}

} // namespace

MediaNodeRef mediaNodeFromValue(const QVariant& value)
{
    return Host::toObject<MediaNode>(value);
}

QVariant mediaNodeValue(const MediaNodeRef& node)
{
    return Host::fromObject(node);
}

QList<MediaNodeRef> mediaNodesOf(const Host::Array& list)
{
    // Entries that are not nodes are skipped, so the result can be shorter than the list and its
    // positions need not match.
    QList<MediaNodeRef> nodes;
    for (int i = 0; !list.isNull() && i < list.count(); ++i) {
        if (MediaNodeRef node = mediaNodeFromValue(list.at(i)))
            nodes.append(node);
    }
    return nodes;
}

// std::make_shared builds the object from library code, so alloc() needs a constructor that can be
// reached from outside the class; the tag marks that route.
MediaNode::MediaNode(PrivateTag)
{}

MediaNode::~MediaNode() = default;

MediaNodeRef MediaNode::alloc()
{
    return std::make_shared<MediaNode>(PrivateTag{});
}

MediaNodeRef MediaNode::init()
{
    MediaNodeRef node = alloc();
    node->m_name = kSlideshowName;
    node->m_children = Host::Array::make();
    return node;
}

MediaNodeRef MediaNode::initSliderShowNode()
{
    MediaNodeRef node = alloc();
    node->m_slides = Host::Array::make();
    node->m_music = Host::Dictionary::make();
    node->m_music.setValue(QStringLiteral("MusicPath"), QString(""));
    node->m_music.setValue(QStringLiteral("MusicVolume"), qint32(100));
    node->m_music.setValue(QStringLiteral("MusicTime"), QString(""));
    node->m_name = kSlideshowName;
    return node;
}

MediaNodeRef MediaNode::initWithMediaItem(const Pelliform::OY_MediaItemRef& item)
{
    MediaNodeRef node = alloc();
    node->m_mediaItem = item;
    return node;
}

QString MediaNode::fileName() const
{
    if (!m_mediaItem)
        return {};
    return QFileInfo(m_mediaItem->mediaPath()).completeBaseName();
}

QString MediaNode::filePath() const
{
    OY_Logger::share().logDebug(QStringLiteral("filePath..........."));
    if (m_mediaItem)
        return m_mediaItem->mediaPath();
    // A title whose media has not loaded still answers with the path in its dictionary.
    // MediaNodeManager matches reloaded items to their titles through this, so dropping the
    // fallback would leave such titles without media.
    if (m_videoDict.contains(QStringLiteral("path")))
        return m_videoDict.string(QStringLiteral("path"));
    return {};
}

double MediaNode::fileLenght() const
{
    // Children outrank the node's own media: a group's length is the sum of its children, found by
    // recursion, and its own item or slides are not added.
    if (childrenCount() == 0) {
        if (m_mediaItem)
            return m_mediaItem->trimLength();
        if (!m_slides.isNull())
            return SlideRecord::lengthSeconds(m_slides);
        return 0;
    }
    double total = 0;
    for (int i = 0; i < m_children.count(); ++i) {
        if (const MediaNodeRef child = m_children.objectAt<MediaNode>(i))
            total += child->fileLenght();
    }
    return total;
}

int MediaNode::indexOfItem(const MediaNodeRef& node) const
{
    if (!node || m_children.isNull())
        return -1;
    // Searches by identity, so an equal copy of a child is not found. The manager relies on -1 to
    // tell an outside node from a child.
    return m_children.indexOfIdentical(mediaNodeValue(node));
}

MediaNodeRef MediaNode::childAtIndex(qint32 index) const
{
    if (index < 0 || index >= m_children.count())
        return {};
    return m_children.objectAt<MediaNode>(index);
}

void MediaNode::addChild(const MediaNodeRef& node)
{
    if (!node)
        return;
    if (node->childrenCount() > 0) {
        // Taken as a list first: the node may be this one.
        const QVariantList children = node->m_children.values();
        for (const QVariant& child : children)
            m_children.append(child);
        return;
    }
    // Reached only by a node without children; the same node added twice would be listed twice.
    m_children.append(mediaNodeValue(node));
}

void MediaNode::insertChild(const MediaNodeRef& node, qint32 index)
{
    if (!node || index < 0)
        return;
    // An index at or past the end appends, so the inserts below start at a position that exists.
    if (index >= childrenCount()) {
        addChild(node);
        return;
    }
    if (node->childrenCount() == 0) {
        m_children.insert(index, mediaNodeValue(node));
        return;
    }
    const QVariantList children = node->m_children.values();
    // The index moves on with each child to keep their order: a and b inserted at 1 into x, y give
    // x, a, b, y. With a fixed index they would come out reversed.
    for (const QVariant& child : children)
        m_children.insert(index++, child);
}

bool MediaNode::containsItem(const MediaNodeRef& node) const
{
    return indexOfItem(node) >= 0;
}

void MediaNode::exchangeItemAtIndex(int a, int b)
{
    // Both positions are checked here, so callers may pass an index plus a step without testing it
    // first.
    const int count = childrenCount();
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    m_children.exchange(a, b);
}

void MediaNode::removeItem(const MediaNodeRef& node)
{
    if (node)
        m_children.removeIdentical(mediaNodeValue(node));
}

void MediaNode::removeItems(const QList<MediaNodeRef>& nodes)
{
    for (const MediaNodeRef& node : nodes)
        removeItem(node);
}

void MediaNode::setImgCover_(const QImage& cover)
{
    m_cover = cover;
    // A new cover also puts the thumbnail index back to 0, and isEqualTo compares both.
    m_thumbailIndex = 0;
}

QString MediaNode::className() const
{
    return QStringLiteral("MediaNode");
}

bool MediaNode::isEqualTo(const Host::Object& other) const
{
    if (&other == this)
        return true;
    const auto* node = dynamic_cast<const MediaNode*>(&other);
    if (!node)
        return false;
    if (!sameString(m_videoThunbailPath, node->m_videoThunbailPath))
        return false;
    if (m_cover != node->m_cover)
        return false;
    if (m_thumbailIndex != node->m_thumbailIndex || m_kind != node->m_kind)
        return false;
    // Only the edits of the two media items are compared, so separately loaded items with equal
    // edits do not make the nodes differ.
    if (!sameDictionary(editsOf(m_mediaItem), editsOf(node->m_mediaItem)))
        return false;
    if (!sameDictionary(m_music, node->m_music))
        return false;
    if (!sameArray(m_slides, node->m_slides))
        return false;
    return sameArray(m_children, node->m_children);
}
