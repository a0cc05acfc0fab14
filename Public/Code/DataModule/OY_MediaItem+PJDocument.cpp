/*
 * Saves a media item's edits to a dictionary and applies such a dictionary back to an item. Flip,
 * crop, resize mode, trims and external subtitle paths travel both ways; the path, name and
 * thumbnail are written but not applied on reading. The reader also accepts effect numbers and raw
 * edit blocks that the writer here does not produce. Entries are optional: a missing key leaves
 * that part of the item as it was. Trims are nested as an array of small dictionaries, handled by
 * their own pair of functions.
 */
#include "BrennowCode/OY_MediaItem+PJDocument.h"

#include <cstring>

namespace OY_MediaItemPJDocument {

namespace {

const QString kTrimLeft = QStringLiteral("trimLeft");
const QString kTrimRight = QStringLiteral("trimRight");

// Only a null string is left out; an empty, non-null one is still stored.
void setIfPresent(Host::Dictionary& dict, const QString& key, const QString& value)
{
    if (!value.isNull())
        dict.setValue(key, value);
}

// Applies a number entry, read as a 32-bit integer, when present.
template <class T> void applyInt(const Host::Dictionary& dict, const QString& key, T& field)
{
    // The step through qint32 mirrors the cast used when writing. An unsigned 32-bit field holding
    // 0x80000000 is saved as -2147483648 and gets the same bits back here.
    if (dict.contains(key))
        field = static_cast<T>(static_cast<qint32>(dict.integer(key)));
}

// Copies a whole edit block from its bytes; anything but the block's exact
// size is ignored, so a damaged value never reaches the item.
template <class Block> void applyBlock(const Host::Dictionary& dict, const QString& key, Block* block)
{
    // The stored bytes are the block's memory layout. Changing the size of one of these structs
    // makes blocks saved earlier be skipped, and reordering its fields without changing the size
    // would load them into the wrong places.
    const QByteArray bytes = dict.data(key);
    if (bytes.size() == static_cast<qsizetype>(sizeof(Block)))
        std::memcpy(static_cast<void*>(block), bytes.constData(), sizeof(Block));
}

} // namespace

Host::Dictionary videoEditDict(const Pelliform::OY_MediaItem& item)
{
    Host::Dictionary dict = Host::Dictionary::make();
    setIfPresent(dict, QStringLiteral("path"), item.mediaPath());
    setIfPresent(dict, QStringLiteral("name"), item.displayName());
    // The writer has always stored the path under this key; nothing reads it.
    setIfPresent(dict, QStringLiteral("mediaLength"), item.mediaPath());
    setIfPresent(dict, QStringLiteral("thumbnail"), item.thumbnailPath());
    dict.setValue(QStringLiteral("flipFlag"), static_cast<qint32>(item.rotation()->dwFlipFlag));
    dict.setValue(QStringLiteral("flipAngle"), static_cast<qint32>(item.rotation()->nFlipAngle));
    const Pelliform::tagRECT* crop = item.cropRect();
    dict.setValue(QStringLiteral("videoCropRectleft"), static_cast<qint32>(crop->left));
    dict.setValue(QStringLiteral("videoCropRectbottom"), static_cast<qint32>(crop->bottom));
    dict.setValue(QStringLiteral("videoCropRectright"), static_cast<qint32>(crop->right));
    dict.setValue(QStringLiteral("videoCropRecttop"), static_cast<qint32>(crop->top));
    dict.setValue(QStringLiteral("zoomType"), static_cast<qint32>(item.imageResizeModel()));
    dict.setValue(QStringLiteral("trimArry"), QVariant::fromValue(trimDicts(item)));
    // A null array writes no key, so loading leaves the target's list alone. An empty array is
    // written, and loading it replaces the target's list with an empty one.
    const Host::Array subtitles = item.externalSubtitlePathArray();
    if (!subtitles.isNull())
        dict.setValue(QStringLiteral("externalSubtitlePathArray"), QVariant::fromValue(subtitles));
    return dict;
}

void setVideoEditDict(Pelliform::OY_MediaItem& item, const Host::Dictionary& dict)
{
    if (dict.isNull())
        return;
    applyInt(dict, QStringLiteral("flipFlag"), item.rotation()->dwFlipFlag);
    applyInt(dict, QStringLiteral("flipAngle"), item.rotation()->nFlipAngle);

    Pelliform::tagEffectData* effect = item.effect();
    applyInt(dict, QStringLiteral("brightness"), effect->nBrightness);
    applyInt(dict, QStringLiteral("contrast"), effect->nContrast);
    applyInt(dict, QStringLiteral("saturation"), effect->nSaturation);
    applyInt(dict, QStringLiteral("volume"), effect->nVolume);
    applyInt(dict, QStringLiteral("deinteriacing"), effect->nDeinterlace);

    Pelliform::tagRECT* crop = item.cropRect();
    applyInt(dict, QStringLiteral("videoCropRectleft"), crop->left);
    applyInt(dict, QStringLiteral("videoCropRectbottom"), crop->bottom);
    applyInt(dict, QStringLiteral("videoCropRectright"), crop->right);
    applyInt(dict, QStringLiteral("videoCropRecttop"), crop->top);

    if (dict.contains(QStringLiteral("zoomType")))
        item.setImageResizeModel(static_cast<qint32>(dict.integer(QStringLiteral("zoomType"))));
    // The key's presence matters: without it the item's present trims stay, while a stored empty
    // array resets them to one full-length section.
    if (dict.contains(QStringLiteral("trimArry")))
        setTrimDicts(item, dict.array(QStringLiteral("trimArry")));

    // After the single effect entries: a stored block wins.
    applyBlock(dict, QStringLiteral("effectData"), item.effect());
    applyBlock(dict, QStringLiteral("watermarkEffect"), item.watermarkEffect());
    applyBlock(dict, QStringLiteral("externalSubtitle"), item.externalSubtitle());

    if (dict.contains(QStringLiteral("externalSubtitlePathArray")))
        item.setExternalSubtitlePathArray(dict.array(QStringLiteral("externalSubtitlePathArray")));
}

// Times are narrowed to float, which is exact only to a few decimals: near 3600 neighbouring
// values lie about 0.00024 apart. A section can therefore shift very slightly after saving and
// loading.
Host::Array trimDicts(const Pelliform::OY_MediaItem& item)
{
    Host::Array trims = Host::Array::make();
    for (const Pelliform::TrimSectionRef& section : item.trimSections()) {
        Host::Dictionary trim = Host::Dictionary::make();
        trim.setValue(kTrimLeft, static_cast<float>(section->start()));
        trim.setValue(kTrimRight, static_cast<float>(section->end()));
        trims.append(QVariant::fromValue(trim));
    }
    return trims;
}

// Replaces all sections of the item. A null array changes nothing, while an empty one means
// untrimmed and leaves a single section from 0 over the item's whole length.
void setTrimDicts(Pelliform::OY_MediaItem& item, const Host::Array& trims)
{
    if (trims.isNull())
        return;
    item.removeAllTrimSections();
    if (trims.isEmpty()) {
        item.addTrimSectionStart(0, item.length());
        return;
    }
    for (int i = 0; i < trims.count(); ++i) {
        const Host::Dictionary trim = trims.dictionaryAt(i);
        const float left = trim.floatValue(kTrimLeft);
        const float right = trim.floatValue(kTrimRight);
        // The stored pair is start and end, but the item takes start and duration. Left 10.5 and
        // right 25 become a start of 10.5 and a duration of 14.5. Subtracting as doubles adds no
        // further float rounding.
        item.addTrimSectionStart(left, static_cast<double>(right) - static_cast<double>(left));
    }
}

} // namespace OY_MediaItemPJDocument
