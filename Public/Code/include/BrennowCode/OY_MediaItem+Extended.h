#pragma once

// What the application adds to a media item to show and describe it: its
// preview picture, the subtitle choices of a subtitle menu and the selection
// among them, facts about the file, sizes and resolutions, and a few values
// kept on the item.
//
// Subtitle menu of a file (media type 0) without subtitle streams: "No
// Subtitle", "Load Subtitle", a separator when there are subtitle files, the
// files lying in the media's folder, a separator, the other files. A disc
// title (types 1, 2) or an item with subtitle streams: "No Subtitle", then
// one entry per stream. NSMenu+SubtitleIndex.h maps menu positions to list
// positions.
//
// A null item reads as no item: empty, false or zero answers, nothing
// changed. Main thread (pictures and menus).

#include "Pelliform/OY_MediaItem.h"

#include "Host/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace OY_MediaItemExtended {

using Pelliform::OY_MediaItem;

// ---- pictures --------------------------------------------------------------

// The item's own picture: items keep no snapshot here, so a merged item
// (isGroup) shows the picture at its thumbnailPath; null otherwise or when
// the file cannot be read.
QImage image(const OY_MediaItem* item);
// For an item with video that is converted with video: image(). Otherwise a
// picture of the file fitted to the size: its cover art for audio, else its
// first picture; image() when the file gives none.
QImage getImageWithMediaItemAndSize(const OY_MediaItem* item, const QSizeF& size);
// Disc import asks for it; there is nothing to prepare.
void initVideoImage(OY_MediaItem* item);

// ---- subtitles ---------------------------------------------------------------

// The menu texts: disc title or subtitle streams: "No Subtitle" and the
// stream descriptions; file: "No Subtitle" and "Load Subtitle"; other media
// types, or a disc title without program: empty.
QStringList generalSubtitleDescriptions(const OY_MediaItem* item);
// One text per subtitle stream of the item's program.
QStringList subtitleStreamDescriptions(const OY_MediaItem* item);
// The marker the editor's subtitle menu uses between groups.
QString subtitleGroupSperatorName();
// Selects by menu position: a stream (position - 1) of a disc title or an
// item with subtitle streams, a subtitle file of a file; position 0 (and
// below) selects none.
void setIndexOfSelectedGeneralSubtitle(OY_MediaItem* item, int menuIndex);
// The menu position of the current choice; 0 for none.
int indexOfSelectedGeneralSubtitle(const OY_MediaItem* item);
// A file's subtitle path at a menu position; null outside the list.
QString subtitlePathAtIndex(const OY_MediaItem* item, int menuIndex);
int numberOfSubtitles(const OY_MediaItem* item);
bool isDiscTitle(const OY_MediaItem* item);
// Neither a disc title nor an item with subtitle streams.
bool needLoadExternalSubtitleAction(const OY_MediaItem* item);
// For a file without subtitle streams: how many of its subtitle files lie in
// the media file's folder; else 0.
int externalSubtitleCountInTheSameDirOfMedia(const OY_MediaItem* item);
bool shouldEnableSubtitle(const OY_MediaItem* item);
int indexOfSelectedGeneralAudioTrack(const OY_MediaItem* item);

// ---- file facts ----------------------------------------------------------------

// Invalid when the file system does not tell.
QDateTime fileCreateDate(const OY_MediaItem* item);
// Bytes; 0 when unreadable.
qint64 getFileSize(const QString& path);
// Bytes: for ISO images and disc titles an estimate from the first video
// stream's rate; for files their size; 0 otherwise.
qint64 getMediaSize(const OY_MediaItem* item);
// The path's folder when that folder is named "VIDEO_TS", else the path.
QString getVideoTSFolder(const QString& path);
// "VideoStreamBitrate", "Video Encoder Description", "AudioStreamBitrate",
// "Audio Encoder Description" of the selected streams, where present.
Host::Dictionary sourceMediaStreamInfo(const OY_MediaItem* item);

// ---- sizes and resolutions -------------------------------------------------------

// Megabytes of the item converted to its output format: from the format's
// base rate and the record's picture size, frame rate and sound where the
// format has one, else the media library's own estimate; the sound-only
// "APE", "AIFF", "WAV" and "FLAC" formats from their fixed rates.
double estimatedSize(const OY_MediaItem* item);
// estimatedSize() as text: "%0.1f KB" below 1 MB, "%0.1f GB" above 1000 MB,
// else "%0.1f MB".
QString dstSize(const OY_MediaItem* item);
// The VR mode of the H.264 encoder: the two values for the "HTC Vive"
// format, 0 and 0 for any other.
void setVRModeForConvert(OY_MediaItem* item, int32_t mode, int32_t modeValue);
// Whether the output format wants its files named with a VR suffix.
bool shouldHandleVRSuffix(const OY_MediaItem* item);
// Megabytes of a DVD made of the item.
double estimatedSizeForCreateDVDWithQuality(const OY_MediaItem* item, int quality);
QString srcResolution(const OY_MediaItem* item); // "%d*%d"
QSizeF srcResolutionSize(const OY_MediaItem* item);
QString dstResolution(const OY_MediaItem* item);
QSizeF dstResolutionSize(const OY_MediaItem* item);
// Fits the output size to the source's shape along its longer side: a tall
// output gets its width from its height, any other its height from its
// width. A source without size changes nothing.
void specialAdjustVRResolution(OY_MediaItem* item);
QString dstVRTitle(const OY_MediaItem* item);
// Items name no output file of their own: null.
QString outputFilePath(const OY_MediaItem* item, const QString& folder);

// ---- values kept on the item ---------------------------------------------------------

QByteArray quickTimeProfileData(const OY_MediaItem* item);
void setQuickTimeProfileData(OY_MediaItem* item, const QByteArray& data);
bool useSourceResolution(const OY_MediaItem* item);
void setUseSourceResolution(OY_MediaItem* item, bool use);
bool useCompressorNativeResolution(const OY_MediaItem* item);
void setUseCompressorNativeResolution(OY_MediaItem* item, bool use);

} // namespace OY_MediaItemExtended

// Case-insensitive literal comparison: negative, 0 or positive.
int stringSort(const QString& a, const QString& b);
