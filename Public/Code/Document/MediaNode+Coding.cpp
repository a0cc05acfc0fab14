/*
 * Stores and restores media nodes and converts the older FileItem tree into them. A node with a
 * media item writes its current edits as a dictionary plus three raw struct blocks; a node without
 * one writes back what was read. On loading, the blocks are checked before they join the edit
 * dictionary, while untouched copies are kept for the next save. Children are nodes themselves, so
 * loading and converting both work down the tree.
 */
#include "BrennowCode/MediaNode.h"

#include "BrennowCode/FileItem.h"
#include "BrennowCode/OY_MediaItem+PJDocument.h"

#include "PackageCoding.h"

#include "Pelliform/MediaRecords.h"

#include "Quillon/OY_Logger.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian,
              "edit blocks are stored as the machine's own little-endian bytes");
// The blocks are written as raw memory, so a changed field or packing would alter the stored
// format. These checks stop the build when a size moves.
static_assert(sizeof(Pelliform::tagEffectData) == 284);
static_assert(sizeof(Pelliform::tagWatermarkEffect) == 8844);
static_assert(sizeof(Pelliform::tagExternalSubtitle) == 9304);

namespace {

const QString kNodeCoverKey = QStringLiteral("imgCover");
const QString kNodeNameKey = QStringLiteral("strSlideName");
const QString kNodeChildrenKey = QStringLiteral("arrChildren");
const QString kNodeKindKey = QStringLiteral("iFlag");
const QString kNodeSlidePlayingKey = QStringLiteral("bSlidePlaying");
const QString kNodeSlidesKey = QStringLiteral("arrSlide");
const QString kNodeMusicKey = QStringLiteral("dicSlideMusic");
const QString kVideoDictKey = QStringLiteral("videoDict");
const QString kEffectKey = QStringLiteral("EffectData");
const QString kWatermarkKey = QStringLiteral("WatermarkEffect");
const QString kSubtitleKey = QStringLiteral("ExternalSubtitle");

template <class Block> QByteArray bytesOf(const Block* block)
{
    // Copies the struct's memory as it is, so the block must not be null and must hold no pointers
    // that matter after loading.
    return QByteArray(reinterpret_cast<const char*>(block), sizeof(Block));
}

template <class Char, size_t N> bool isTerminated(const Char (&field)[N])
{
    // The array reference carries its length N, so the search stays inside the field. Text without
    // a terminator would make a later string read run on into the fields behind it.
    return std::find(std::begin(field), std::end(field), Char(0)) != std::end(field);
}

bool isFinite(const Pelliform::tagFRECT& rect)
{
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
           std::isfinite(rect.bottom);
}

// The isSound() overloads check what a raw copy cannot guarantee: text fields must end within
// their arrays, and the listed coordinates must not be NaN or infinite.
bool isSound(const Pelliform::tagEffectData& block)
{
    return isTerminated(block.szEffectGuid);
}

bool isSound(const Pelliform::tagWatermarkEffect& block)
{
    return isTerminated(block.szImagePath) && isTerminated(block.textItem.szText) &&
           isTerminated(block.textItem.szFontName) && isFinite(block.rcWatermark) &&
           isFinite(block.rcReserved);
}

bool isSound(const Pelliform::tagExternalSubtitle& block)
{
    return isTerminated(block.szSubtitlePath) && isTerminated(block.szCharacterEncoding) &&
           isTerminated(block.szFontName) && isFinite(block.rcSubtitle) &&
           std::isfinite(block.fVerticalPosPercent) && std::isfinite(block.fHorizontalPosPercent);
}

// A stored block goes into the edit dictionary only at its exact size and
// with sound contents; anything else is passed over.
template <class Block>
void takeBlock(Host::KeyedUnarchiver& coder, const QString& key, Host::Dictionary& dict,
               const QString& dictKey)
{
    if (!coder.containsValueForKey(key))
        return;
    const QByteArray bytes = coder.decodeBytesForKey(key);
    // An effect block, for instance, must be exactly 284 bytes; 283 or 285 are skipped without
    // raising an error, and the rest of the node still loads.
    if (bytes.size() != qsizetype(sizeof(Block)))
        return;
    // The bytes are copied into a real struct because the byte array need not be aligned for it.
    // The heap is used since a block can take up to 9304 bytes.
    auto block = std::make_unique<Block>();
    std::memcpy(static_cast<void*>(block.get()), bytes.constData(), sizeof(Block));
    // The dictionary gets the original bytes; the struct served only for the check.
    if (isSound(*block))
        dict.setValue(dictKey, bytes);
}

} // namespace

void MediaNode::encodeWithCoder(Host::KeyedArchiver& coder) const
{
    PackageCoding::encodeCover(coder, m_cover, kNodeCoverKey);
    coder.encodeObject(m_name.isNull() ? QVariant() : QVariant(m_name), kNodeNameKey);
    coder.encodeObject(m_children.isNull() ? QVariant() : QVariant::fromValue(m_children), kNodeChildrenKey);
    coder.encodeInt32(m_kind, kNodeKindKey);
    coder.encodeBool(m_slidePlaying, kNodeSlidePlayingKey);
    PackageCoding::encodeSlides(coder, m_slides, kNodeSlidesKey);
    coder.encodeObject(m_music.isNull() ? QVariant() : QVariant::fromValue(m_music), kNodeMusicKey);
    if (!m_mediaItem) {
        // A record of the oldest generation has no stored form: its edit
        // dictionary is what there is to keep.
        const Host::Dictionary dict = m_storedVideoDict.isNull() ? m_videoDict : m_storedVideoDict;
        if (!dict.isNull())
            coder.encodeObject(QVariant::fromValue(dict), kVideoDictKey);
        // Written back byte for byte, including blocks that takeBlock() passed over, so loading
        // and saving does not lose them.
        for (const QString& key : {kEffectKey, kWatermarkKey, kSubtitleKey}) {
            if (m_storedBlocks.contains(key))
                coder.encodeBytes(m_storedBlocks.value(key), key);
        }
        return;
    }
    Host::Dictionary dict = OY_MediaItemPJDocument::videoEditDict(*m_mediaItem);
    // The node's own path replaces the one from the media item, but only when it is set.
    if (!m_videoPath.isEmpty())
        dict.setValue(QStringLiteral("path"), m_videoPath);
    coder.encodeObject(QVariant::fromValue(dict), kVideoDictKey);
    coder.encodeBytes(bytesOf(m_mediaItem->effect()), kEffectKey);
    coder.encodeBytes(bytesOf(m_mediaItem->watermarkEffect()), kWatermarkKey);
    coder.encodeBytes(bytesOf(m_mediaItem->externalSubtitle()), kSubtitleKey);
}

Host::ObjectRef MediaNode::initWithCoder(Host::KeyedUnarchiver& coder)
{
    MediaNodeRef node = alloc();
    node->m_cover = PackageCoding::decodeCover(coder, kNodeCoverKey);
    node->m_name = coder.decodeStringForKey(kNodeNameKey);
    node->m_children = PackageCoding::decodeArrayOf<MediaNode>(coder, kNodeChildrenKey);
    node->m_kind = PackageCoding::decodeKind(coder, kNodeKindKey);
    node->m_slidePlaying = coder.decodeBoolForKey(kNodeSlidePlayingKey);
    node->m_slides = PackageCoding::decodeSlides(coder, kNodeSlidesKey);
    node->m_music = coder.decodeDictionaryForKey(kNodeMusicKey);
    Host::Dictionary dict = coder.decodeDictionaryForKey(kVideoDictKey);
    // Stops before the edit data is touched if one of the reads so far has failed.
    if (coder.hasError())
        return nullptr;
    if (!dict.isNull()) {
        // Kept before the blocks go in and the checks take keys out.
        node->m_storedVideoDict = dict.deepCopy();
        // Kept whatever their size or contents; takeBlock() below decides separately which of them
        // are used.
        for (const QString& key : {kEffectKey, kWatermarkKey, kSubtitleKey}) {
            if (coder.containsValueForKey(key))
                node->m_storedBlocks.insert(key, coder.decodeBytesForKey(key));
        }
        takeBlock<Pelliform::tagEffectData>(coder, kEffectKey, dict, QStringLiteral("effectData"));
        takeBlock<Pelliform::tagWatermarkEffect>(coder, kWatermarkKey, dict,
                                                 QStringLiteral("watermarkEffect"));
        takeBlock<Pelliform::tagExternalSubtitle>(coder, kSubtitleKey, dict,
                                                  QStringLiteral("externalSubtitle"));
        // Runs last, so the checks also see the blocks that were just added.
        node->m_videoDict = PackageCoding::checkedVideoDict(dict);
    }
    // Needed a second time because reading the blocks can fail as well.
    if (coder.hasError())
        return nullptr;
    return node;
}

MediaNodeRef MediaNode::nodeWithFileItem(const FileItem& item)
{
    OY_Logger::share().logInfo(QStringLiteral("iFlag = %d"), item.iFlag_);
    MediaNodeRef node = alloc();
    node->m_kind = item.iFlag_;
    node->m_thumbailIndex = item.thumbailIndex_;
    // The containers are copied, so adding or removing entries in the node does not change the
    // item.
    node->m_videoDict = item.dicVideo_.copy();
    node->m_cover = item.imgCover();
    node->m_slides = item.arrSlide_.copy();
    node->m_music = item.dicSlideMusic_.copy();
    node->m_name = item.strSlideName_;
    // A null child array stays null in the node, while an empty one becomes an empty array;
    // encodeWithCoder() keeps the two apart.
    if (!item.arrChildren_.isNull()) {
        node->m_children = Host::Array::make();
        for (int i = 0; i < item.arrChildren_.count(); ++i) {
            const auto child = item.arrChildren_.objectAt<FileItem>(i);
            // An entry that is not a FileItem is left out, so the node may have fewer children
            // than the item, and their positions can shift.
            if (!child)
                continue;
            // Each child is converted with its whole subtree before it is appended, which keeps
            // the order.
            MediaNodeRef converted = nodeWithFileItem(*child);
            OY_Logger::share().logInfo(QStringLiteral("children Node %@"), converted->m_name);
            node->m_children.append(mediaNodeValue(converted));
        }
    }
    return node;
}
