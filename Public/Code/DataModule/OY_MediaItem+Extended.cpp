/*
 * Free functions that read an OY_MediaItem, and in a few cases write to it, to supply pictures,
 * subtitle choices, size estimates, resolutions and keyed settings. Nothing is cached here:
 * results come from the item, its media info, program info and encode parameters each time. The
 * general subtitle functions first ask whether the item chooses embedded streams or external
 * files, so a menu row must be read back under the same answer it was set with. Size text flows
 * from the format and trim length through the megabyte estimate to the formatted string.
 */
#include "BrennowCode/OY_MediaItem+Extended.h"

#include "BrennowCode/NSMenu+Subtitle.h"
#include "BrennowCode/OY_MediaItem+EncodeRules.h"
#include "BrennowCode/SlideRecord.h"

#include "Pelliform/VideoFrameReader.h"
#include "Quillon/OY_Logger.h"
#include "Quillon/QuillonUtilities.h"
#include "Tessarine/EncFormatMgr.h"

#include "Host/LocalizedString.h"
#include "Host/StringFormat.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace OY_MediaItemExtended {

namespace {

// These names are the link between each getter and setter below, which keep their values in the
// item itself. Changing a string cuts the getter off from values already stored under the old one.
const QString kQuickTimeProfileDataKey = QStringLiteral("QuickTimeProfileDataKey");
const QString kUseSourceResolutionKey = QStringLiteral("useSourceResolutionKey");
const QString kUseCompressorNativeResolutionKey = QStringLiteral("useCompressorNativeResolutionKey");

// Thumbnail pictures are small; anything larger is read scaled down.
constexpr int kMaxThumbnailSide = 4096;

QString noSubtitleText()
{
    return Host::localizedString(QStringLiteral("No Subtitle"));
}

bool hasSubtitleStreams(const OY_MediaItem* item)
{
    return numberOfSubtitles(item) > 0;
}

// Disc titles and items with subtitle streams choose streams, files choose
// subtitle files.
bool choosesStreams(const OY_MediaItem* item)
{
    return isDiscTitle(item) || hasSubtitleStreams(item);
}

// Returns the first stream with the given ID, skipping null entries. With no match the result is
// an empty value, so callers test it before use.
template <class List> auto streamWithID(const List& streams, int id) -> typename List::value_type
{
    for (const auto& stream : streams) {
        if (stream && stream->ID == id)
            return stream;
    }
    return {};
}

} // namespace

// Only a group item with a thumbnail path gets a picture here. A single file gets a null image
// even if it has a thumbnail path.
QImage image(const OY_MediaItem* item)
{
    if (!item || !item->isGroup() || item->thumbnailPath().isEmpty())
        return {};
    // An unreadable file is logged by the reader and leaves no picture.
    return SlideRecord::loadLimitedImage(item->thumbnailPath(), kMaxThumbnailSide);
}

QImage getImageWithMediaItemAndSize(const OY_MediaItem* item, const QSizeF& size)
{
    if (!item)
        return {};
    // An item whose video is kept is served by image() alone, so one that is not a group yields a
    // null picture and its media file is not opened. The reader below is for items without video
    // or with video switched off.
    if (item->hasVideo() && item->encodeParam()->bVideoDisable == 0)
        return image(item);
    // No desktop thumbnailer here: the file's own picture (an audio file's
    // cover art) stands in.
    Pelliform::VideoFrameReader reader;
    if (reader.open(item->mediaPath())) {
        // toSize() rounds, so a side under 0.5 becomes 0. Such a target is not passed on, and the
        // reader then keeps its own default size.
        const QSize target = size.toSize();
        if (target.width() > 0 && target.height() > 0)
            reader.setTargetSize(target);
        const QImage picture = reader.frameAt(0);
        if (!picture.isNull())
            return picture;
    }
    return image(item);
}

void initVideoImage(OY_MediaItem*)
{}

// Numbers the streams from 1 in list order. A null stream still gets its row, which keeps row n
// tied to stream n - 1: a stream with language "eng" followed by a null one gives "Subtitle 1
// (eng)" and "Subtitle 2" before translation.
QStringList subtitleStreamDescriptions(const OY_MediaItem* item)
{
    if (!item)
        return {};
    QStringList descriptions;
    if (!item->ProgramInfo())
        return descriptions;
    int number = 0;
    for (const auto& stream : item->ProgramInfo()->subPicStreamInfos) {
        ++number;
        QString text = Host::localizedFormat(QStringLiteral("Subtitle %d"), number);
        if (stream && !stream->language.isEmpty())
            text += QStringLiteral(" (") + stream->language + QStringLiteral(")");
        descriptions.append(text);
    }
    return descriptions;
}

// Row 0 is the "No Subtitle" choice whenever the list has rows, and the index functions below
// depend on that. A disc title without program info gets an empty list, not even that first row.
QStringList generalSubtitleDescriptions(const OY_MediaItem* item)
{
    if (!item)
        return {};
    if (choosesStreams(item)) {
        if (!item->ProgramInfo())
            return {};
        return QStringList{noSubtitleText()} + subtitleStreamDescriptions(item);
    }
    if (item->mediaType() == 0)
        return {noSubtitleText(), Host::localizedString(QStringLiteral("Load Subtitle"))};
    return {};
}

QString subtitleGroupSperatorName()
{
    return QStringLiteral("Group Sperator");
}

// Turns a menu row into the item's own index, where -1 means no subtitle. For streams, row 0
// becomes -1 and row 3 becomes 2; for files the row is converted by NSMenuSubtitleIndex, since it
// need not differ from the data index by one.
void setIndexOfSelectedGeneralSubtitle(OY_MediaItem* item, int menuIndex)
{
    if (!item)
        return;
    if (choosesStreams(item)) {
        item->setIndexOfSelectedSubtitle(menuIndex < 1 ? -1 : menuIndex - 1);
    } else if (item->mediaType() == 0) {
        item->setExternalSubtitlePathIndexInArray(
            menuIndex < 1 ? -1 : NSMenuSubtitleIndex::esMenuIndexToDataIndex(menuIndex, *item));
    }
}

// Reverse of the setter above: a stored stream index of -1 gives row 0 and 2 gives row 3. Values
// below -1 are held at row 0. For files, row 0 is also the answer while external subtitles are
// switched off, whatever path index is stored.
int indexOfSelectedGeneralSubtitle(const OY_MediaItem* item)
{
    if (!item)
        return {};
    if (choosesStreams(item))
        return std::max(0, item->indexOfSelectedSubtitle() + 1);
    if (item->mediaType() == 0 && item->useExternalSubtitle())
        return std::max(
            0, NSMenuSubtitleIndex::esDataIndexToMenuIndex(item->externalSubtitlePathIndexInArray(), *item));
    return 0;
}

QString subtitlePathAtIndex(const OY_MediaItem* item, int menuIndex)
{
    if (!item)
        return {};
    if (item->mediaType() != 0 || menuIndex <= 0)
        return {};
    const int index = NSMenuSubtitleIndex::esMenuIndexToDataIndex(menuIndex, *item);
    const Host::Array paths = item->externalSubtitlePathArray();
    // The converted index is checked against the list, so a row that stands for no stored path
    // gives an empty string instead of reading outside the array.
    if (index < 0 || index >= paths.count())
        return {};
    return Host::stringValue(paths.at(index));
}

int numberOfSubtitles(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return item->ProgramInfo() ? int(item->ProgramInfo()->subPicStreamInfos.size()) : 0;
}

// Media types 1 and 2 count as disc titles, while the subtitle and size code treats type 0 as a
// plain file. A new type value would match neither and needs its own handling in those functions.
bool isDiscTitle(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return (item->mediaType() == 1 || item->mediaType() == 2);
}

bool needLoadExternalSubtitleAction(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return !isDiscTitle(item) && !hasSubtitleStreams(item);
}

// Folders are compared as text, without resolving links or relative parts. For /a/b/film.mp4 the
// file /a/b/film.srt counts, but /a/b/subs/film.srt does not.
int externalSubtitleCountInTheSameDirOfMedia(const OY_MediaItem* item)
{
    if (!item)
        return {};
    if (item->mediaType() != 0 || hasSubtitleStreams(item))
        return 0;
    const QString mediaFolder = QFileInfo(item->mediaPath()).path();
    int count = 0;
    for (const QVariant& v : item->externalSubtitlePathArray().values()) {
        if (QFileInfo(Host::stringValue(v)).path() == mediaFolder)
            ++count;
    }
    return count;
}

bool shouldEnableSubtitle(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return item->hasVideo();
}

int indexOfSelectedGeneralAudioTrack(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return item->indexOfSelectedAudioStream();
}

// The result can be invalid even for an existing file, because not every file system records a
// creation time. Callers need to check isValid().
QDateTime fileCreateDate(const OY_MediaItem* item)
{
    if (!item)
        return {};
    const QFileInfo info(item->mediaPath());
    return info.exists() ? info.birthTime() : QDateTime();
}

qint64 getFileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// Plain files report their real size on disk. Disc titles and files with ISO in the suffix are
// estimated from the first video stream instead, and give 0 when that stream is absent.
qint64 getMediaSize(const OY_MediaItem* item)
{
    if (!item)
        return {};
    const QString path = item->mediaPath();
    if (QFileInfo(path).suffix().toUpper().contains(QStringLiteral("ISO")) || isDiscTitle(item)) {
        const Pelliform::HXProgramInfoRef program = item->ProgramInfo();
        if (!program || program->videoStreamInfos.isEmpty() || !program->videoStreamInfos.first())
            return 0;
        // The factor 0.125 turns bits into bytes and the result is then scaled by 0.7. A bit rate
        // of 8,000,000 over a length of 100 gives 70,000,000.
        const double bytes = double(program->videoStreamInfos.first()->bitRate) * item->length() * 0.125 * 0.7;
        // Infinity and NaN have no integer value and converting them is undefined, so they become
        // 0.
        return std::isfinite(bytes) ? static_cast<qint64>(bytes) : 0;
    }
    if (item->mediaType() == 0)
        return getFileSize(path);
    return 0;
}

// Only the direct parent folder is tested, with exact case. /m/VIDEO_TS/A.VOB gives /m/VIDEO_TS,
// while the path /m/VIDEO_TS itself comes back unchanged.
QString getVideoTSFolder(const QString& path)
{
    const QFileInfo info(path);
    if (QFileInfo(info.path()).fileName() == QStringLiteral("VIDEO_TS"))
        return info.path();
    return path;
}

// Entries are added only for selected streams that are found, so readers must expect either pair
// of keys to be absent. Without program info the dictionary is empty.
Host::Dictionary sourceMediaStreamInfo(const OY_MediaItem* item)
{
    if (!item)
        return {};
    Host::Dictionary info = Host::Dictionary::make();
    if (!item->ProgramInfo())
        return info;
    const Pelliform::HXProgramInfoRef program = item->ProgramInfo();
    if (const auto video = streamWithID(program->videoStreamInfos, item->iDOfSelectedVideoStream())) {
        info.setValue(QStringLiteral("VideoStreamBitrate"), video->bitRate);
        info.setValue(QStringLiteral("Video Encoder Description"), Quillon::FourCCToString(video->fourCC));
    }
    if (const auto audio = streamWithID(program->audioStreamInfos, item->iDOfSelectedAudioStream())) {
        info.setValue(QStringLiteral("AudioStreamBitrate"), audio->bitRate);
        info.setValue(QStringLiteral("Audio Encoder Description"), Quillon::FourCCToString(audio->fourCC));
    }
    return info;
}

// Works in megabytes and lets later steps replace earlier ones: first the general disk space
// estimate, then the format's base rate if it has one, and last the fixed rates for the named
// sound formats.
double estimatedSize(const OY_MediaItem* item)
{
    if (!item)
        return 0;
    const Tessarine::EncFormatItem* format = formatItem(item);
    const double baseRate = format ? format->baseEstimateBitrate : 0;
    double megabytes = OY_MediaItem::estimateDiskSpaceWithMediaInfo(item->mediaInfo(), item->trimLength());
    if (baseRate > 0 && item->mediaInfo()) {
        const tagEncodeParamEx& p = *item->encodeParam();
        double bits = 0;
        // The frame factor is 1 at 1280 x 720 and 25 frames per second, whose product is
        // 23,040,000, and 2.25 at 1920 x 1080 with the same rate. Starting with the double
        // baseRate keeps the whole product in floating point, so large frames cannot overflow an
        // int.
        if (!p.bVideoDisable)
            bits = baseRate * p.video.nWidth * p.video.nHeight * p.video.dFrameRate / 23'040'000 * item->trimLength();
        if (!p.bAudioDisable) // a 32-bit product, wrapping as the engine's does
            bits += static_cast<int32_t>(uint32_t(p.audio.nSampleRate) * uint32_t(p.audio.nChannels) * 16u);
        // 1 << 23 is the number of bits in 1,048,576 bytes.
        megabytes = bits / (1 << 23);
    }
    struct Lossless
    {
        const char* title;
        double rate;
        double factor;
    };
    static constexpr Lossless kSoundFormats[] = {
        {"APE", 52'500, 2}, {"AIFF", 87'500, 3}, {"WAV", 80'000, 2}, {"FLAC", 60'000, 2}};
    // The title must match exactly, including case. A WAV item with a trim length of 60 gives 60 *
    // 80,000 * 2 / 1,048,576, about 9.2 megabytes.
    for (const Lossless& sound : kSoundFormats) {
        if (format && format->title == QLatin1String(sound.title))
            megabytes = item->trimLength() * sound.rate * sound.factor / (1 << 20);
    }
    return megabytes;
}

// Units change by factors of 1000: 0.5 reads "500.0 KB", 1500 reads "1.5 GB", and exactly 1000
// still reads "1000.0 MB".
QString dstSize(const OY_MediaItem* item)
{
    const double megabytes = estimatedSize(item);
    if (megabytes < 1)
        return Host::stringWithFormat(QStringLiteral("%0.1f KB"), megabytes * 1000);
    if (megabytes > 1000)
        return Host::stringWithFormat(QStringLiteral("%0.1f GB"), megabytes / 1000);
    return Host::stringWithFormat(QStringLiteral("%0.1f MB"), megabytes);
}

void setVRModeForConvert(OY_MediaItem* item, int32_t mode, int32_t modeValue)
{
    if (!item)
        return;
    const QString name = formatName(item);
    OY_Logger::share().logInfo(QStringLiteral("setVRModeForConvert format name:%@"), name);
    const bool isVive = name == QStringLiteral("HTC Vive");
    int32_t* values = item->encodeParam()->video.VideoParamEx.video.m_h264ParamEx;
    // Both slots are written for other formats too, so a mode set earlier does not survive a
    // change of format.
    values[4] = isVive ? mode : 0;
    values[5] = isVive ? modeValue : 0;
}

bool shouldHandleVRSuffix(const OY_MediaItem* item)
{
    const Tessarine::EncFormatItem* format = formatItem(item);
    return format && format->shouldAddVRSuffix;
}

// The quality argument has no effect; the result depends on trim length alone. A length of 3600
// gives about 2712.
double estimatedSizeForCreateDVDWithQuality(const OY_MediaItem* item, int)
{
    if (!item)
        return {};
    return item->trimLength() * 6320 / 8388;
}

// The item must already have its media info, which is read here directly.
QSizeF srcResolutionSize(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return QSizeF(item->mediaInfo()->video.width, item->mediaInfo()->video.height);
}

QString srcResolution(const OY_MediaItem* item)
{
    if (!item)
        return {};
    const QSizeF size = srcResolutionSize(item);
    return Host::stringWithFormat(QStringLiteral("%d*%d"), int(size.width()), int(size.height()));
}

QSizeF dstResolutionSize(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return QSizeF(item->encodeParam()->video.nWidth, item->encodeParam()->video.nHeight);
}

QString dstResolution(const OY_MediaItem* item)
{
    if (!item)
        return {};
    const QSizeF size = dstResolutionSize(item);
    return Host::stringWithFormat(QStringLiteral("%d*%d"), int(size.width()), int(size.height()));
}

// Gives the output the source's shape by keeping its longer side and recomputing the other in
// place. A 3840 x 1920 source with a 1920 x 1080 output becomes 1920 x 960. Equal sides keep the
// width, and fractions are cut off, so the result may be odd.
void specialAdjustVRResolution(OY_MediaItem* item)
{
    if (!item)
        return;
    const int32_t srcWidth = item->mediaInfo()->video.width;
    const int32_t srcHeight = item->mediaInfo()->video.height;
    // A source without a size has no shape to follow.
    if (srcWidth <= 0 || srcHeight <= 0)
        return;
    int32_t& width = item->encodeParam()->video.nWidth;
    int32_t& height = item->encodeParam()->video.nHeight;
    if (width < height)
        width = static_cast<int32_t>(float(height) * float(srcWidth) / float(srcHeight));
    else
        height = static_cast<int32_t>(float(width) * float(srcHeight) / float(srcWidth));
}

QString dstVRTitle(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return item->dstTitle();
}

QString outputFilePath(const OY_MediaItem*, const QString&)
{
    return {};
}

QByteArray quickTimeProfileData(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return item->valueForKey(kQuickTimeProfileDataKey).toByteArray();
}

void setQuickTimeProfileData(OY_MediaItem* item, const QByteArray& data)
{
    if (!item)
        return;
    // A null array is stored as an invalid variant, which the getter reads back as empty bytes. An
    // empty but non-null array is stored as a real value.
    item->setValue(data.isNull() ? QVariant() : QVariant(data), kQuickTimeProfileDataKey);
}

bool useSourceResolution(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return Host::boolValue(item->valueForKey(kUseSourceResolutionKey));
}

void setUseSourceResolution(OY_MediaItem* item, bool use)
{
    if (!item)
        return;
    item->setValue(use, kUseSourceResolutionKey);
}

bool useCompressorNativeResolution(const OY_MediaItem* item)
{
    if (!item)
        return {};
    return Host::boolValue(item->valueForKey(kUseCompressorNativeResolutionKey));
}

void setUseCompressorNativeResolution(OY_MediaItem* item, bool use)
{
    if (!item)
        return;
    item->setValue(use, kUseCompressorNativeResolutionKey);
}

} // namespace OY_MediaItemExtended

// Three-way comparison: negative, zero or positive, with zero for strings that differ only in
// case. It is not a less-than test, so it cannot serve directly as a std::sort predicate.
int stringSort(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}
