#pragma once

// A video title's edits as plain values: the edit dictionary a project
// stores per title ("videoDict") and puts back on the media item once the
// media is reloaded.
//
// Keys written, in order: "path", "name", "mediaLength" (the path again),
// "thumbnail", "flipFlag", "flipAngle", "videoCropRectleft",
// "videoCropRectbottom", "videoCropRectright", "videoCropRecttop",
// "zoomType", "trimArry" (dictionaries "trimLeft"/"trimRight", 32-bit
// floats) and "externalSubtitlePathArray". Applying also reads "brightness",
// "contrast", "saturation", "volume", "deinteriacing" and the whole blocks
// "effectData", "watermarkEffect", "externalSubtitle" (QByteArray of the
// block's exact size; other sizes are ignored).
//
// Thread of the item's owner.

#include "Pelliform/OY_MediaItem.h"

#include "Host/Value.h"

namespace OY_MediaItemPJDocument {

// The edit dictionary.
Host::Dictionary videoEditDict(const Pelliform::OY_MediaItem& item);
// Applies the entries present; a null dictionary: nothing.
void setVideoEditDict(Pelliform::OY_MediaItem& item, const Host::Dictionary& dict);
// One dictionary per trim section, in order.
Host::Array trimDicts(const Pelliform::OY_MediaItem& item);
// Replaces the trim sections; an empty array keeps the whole media as one
// section. A null array: nothing.
void setTrimDicts(Pelliform::OY_MediaItem& item, const Host::Array& trims);

} // namespace OY_MediaItemPJDocument
