/*
 * Holds one media source and its edits in a flat tagMediaInfo block, with stream descriptions,
 * trims, children and subtitle paths beside it. An item starts from a bare block, from probed
 * descriptions or from an archive. The first way rebuilds the descriptions from the block, the
 * second fills the block from the descriptions, and the third rebuilds them and then prefers
 * archived ones. Most accessors work directly on the block, while choosing a stream by ID copies
 * its figures there from the program description. Archives store the block as raw bytes.
 */
#include "Pelliform/OY_MediaItem.h"
#include "PelliformInternal.h"

#include "DvdTitles.h"

#include "Quillon/QuillonUtilities.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Pelliform {

namespace {

// The class name and the keys are part of the archive format. encodeWithCoder and initWithCoder
// share them, so a changed key no longer finds its entry in archives already written.
const QString kClassName = QStringLiteral("OY_MediaItem");
const QString kVersionKey = QStringLiteral("version");
const QString kMediaInfoKey = QStringLiteral("mediaInfo");
const QString kProgramInfoKey = QStringLiteral("programInfo");
const QString kFileInfoKey = QStringLiteral("fileInfo");
const QString kDisplayNameKey = QStringLiteral("displayName");
const QString kDstTitleKey = QStringLiteral("dstTitle");
const QString kThumbnailPathKey = QStringLiteral("thumbnailPath");
const QString kTrimSectionsKey = QStringLiteral("trimSections");
const QString kChildrenKey = QStringLiteral("children");
const QString kSubtitlePathsKey = QStringLiteral("externalSubtitlePathArray");
const QString kValuesKey = QStringLiteral("values");
// The reader refuses versions below 1 and does not compare with this constant, so raising it alone
// does not make initWithCoder turn an archive away.
constexpr int kArchiveVersion = 1;

// Narrows 64-bit bit rates to the block's 32-bit fields. Limiting comes before the cast, so
// 3000000000 becomes 2147483647 instead of wrapping to a negative rate, and negative input becomes
// 0.
int32_t toInt32(qint64 value)
{
    return int32_t(std::clamp<qint64>(value, 0, std::numeric_limits<int32_t>::max()));
}

// QColor turns invalid when a component lies outside 0 to 255, and a block may carry any 32-bit
// number there. A stored 300 is read as 255.
int clampComponent(int32_t value)
{
    return std::clamp<int32_t>(value, 0, 255);
}

QColor toColor(const RGBCOLOR& c)
{
    return QColor(clampComponent(c.red), clampComponent(c.green), clampComponent(c.blue),
                  clampComponent(c.alpha));
}

void fromColor(RGBCOLOR& c, const QColor& color)
{
    // An invalid colour is stored as opaque black, so the block still ends up with four usable
    // components.
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    c.red = rgb.red();
    c.green = rgb.green();
    c.blue = rgb.blue();
    c.alpha = rgb.alpha();
}

// The FourCC a pixel format is known by in the encode parameters; 0 when
// it has none.
uint32_t compressionFourCC(const QString& pixelFormat)
{
    // The second name is the full-range form of the same planar layout, so both share one code.
    if (pixelFormat == QLatin1String("yuv420p") || pixelFormat == QLatin1String("yuvj420p"))
        return Quillon::fourCC("YV12");
    if (pixelFormat == QLatin1String("nv12"))
        return Quillon::fourCC("NV12");
    if (pixelFormat == QLatin1String("yuyv422"))
        return Quillon::fourCC("YUY2");
    if (pixelFormat == QLatin1String("uyvy422"))
        return Quillon::fourCC("UYVY");
    return 0;
}

int bitsPerPixel(const QString& pixelFormat)
{
    if (pixelFormat.isEmpty())
        return 0;
    // A name FFmpeg does not know has no descriptor and gives 0. The result is an average per
    // pixel that counts shared chroma samples: yuv420p gives 12.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(av_get_pix_fmt(pixelFormat.toLatin1().constData()));
    return desc ? av_get_bits_per_pixel(desc) : 0;
}

bool isQuarterTurn(int rotation)
{
    // The remainder of a negative number is negative in C++, hence the added full turn: -90
    // becomes 270 and counts as a quarter turn, and 450 becomes 90.
    const int r = ((rotation % 360) + 360) % 360;
    return r == 90 || r == 270;
}

// Records the stream twice: losslessVideo keeps the frame as coded, video the frame as seen. A
// 1920x1080 stream with rotation 90 gives 1920x1080 in the first and 1080x1920 in the second,
// while nRotation is the same in both.
void fillVideoInfo(tagMediaInfo& b, const HXVideoStreamInfo& v)
{
    tagVideoInfo& coded = b.losslessVideo;
    coded.clear();
    coded.width = v.width;
    coded.height = v.height;
    coded.dFrameRate = finiteOrZero(v.frameRate);
    coded.dwFourCC = v.fourCC;
    coded.dwCompression = compressionFourCC(v.pixelFormat);
    coded.nBitrate = toInt32(v.bitRate);
    coded.nRotation = v.rotation;
    coded.nBitsDepth = bitsPerPixel(v.pixelFormat);
    // A missing or unusable aspect counts as square pixels, 1:1. Otherwise the number becomes a
    // fraction with terms of at most 65535, so four thirds is stored as 4 and 3.
    const AVRational sar = av_d2q(v.sampleAspect > 0 ? v.sampleAspect : 1.0, 65535);
    coded.nSampleAspectNum = sar.num;
    coded.nSampleAspectDen = sar.den;
    coded.nStreamID = v.ID;

    // The upright picture: what the user crops and what the output frame is
    // fitted to.
    b.video = coded;
    // A half turn leaves the sides as they are. With a quarter turn the pixel shape turns too, so
    // 4:3 pixels become 3:4; swapping the size alone would distort the shown picture.
    if (isQuarterTurn(v.rotation)) {
        std::swap(b.video.width, b.video.height);
        std::swap(b.video.nSampleAspectNum, b.video.nSampleAspectDen);
    }
}

void fillAudioInfo(tagAudioInfo& a, const HXAudioStreamInfo& s)
{
    a.clear();
    a.nSampleRate = s.sampleRate;
    a.nChannels = s.channels;
    // A stream that reports no sample width is treated as 16 bits here. The stream table keeps the
    // reported number, so the two can differ.
    a.nBitsPerSample = s.bitsPerSample > 0 ? s.bitsPerSample : 16;
    a.nBitrate = toInt32(s.bitRate);
    a.dwFourCC = s.fourCC;
    a.nStreamID = s.ID;
}

// Fills the fields the three stream kinds have in common. It clears the entry first, so
// writeStreamTable must call it before setting the fields whose meaning depends on the kind.
void fillStreamEntry(tagMediaStreamEntry& e, const HXStreamInfo& s, int kind)
{
    e.clear();
    e.nKind = kind;
    e.nID = s.ID;
    e.nIndex = s.index;
    e.dwFourCC = s.fourCC;
    e.nBitrate = s.bitRate;
    e.dMediaLength = finiteOrZero(s.mediaLength);
    writeText(e.szLanguage, s.language);
    writeText(e.szCodecName, s.codecName);
}

// Packs the streams without gaps: video, then audio, then subtitles. The three counts are what
// marks the borders between kinds, so this order must match rebuildInfoFromBlock. Null references
// take no entry, and streams beyond a limit are left out of the table but stay in the program
// description.
void writeStreamTable(tagMediaInfo& b, const HXProgramInfo& program)
{
    int n = 0;
    b.nVideoStreamCount = 0;
    for (const HXVideoStreamInfoRef& v : program.videoStreamInfos) {
        if (!v || b.nVideoStreamCount == tagMediaInfo::kMaxVideoStreams)
            continue;
        tagMediaStreamEntry& e = b.streams[n++];
        fillStreamEntry(e, *v, tagMediaStreamEntry::Video);
        e.nWidthOrSampleRate = v->width;
        e.nHeightOrChannels = v->height;
        e.dFrameRate = finiteOrZero(v->frameRate);
        e.nRotationOrBitsPerSample = v->rotation;
        e.nFlags = v->isAttachedPicture ? tagMediaStreamEntry::AttachedPicture : 0;
        e.dSampleAspect = finiteOrZero(v->sampleAspect);
        ++b.nVideoStreamCount;
    }
    b.nAudioStreamCount = 0;
    for (const HXAudioStreamInfoRef& a : program.audioStreamInfos) {
        // Video and audio are held to their own limits and not to kMaxStreams, so those two limits
        // together must not exceed the size of the table.
        if (!a || b.nAudioStreamCount == tagMediaInfo::kMaxAudioStreams)
            continue;
        tagMediaStreamEntry& e = b.streams[n++];
        fillStreamEntry(e, *a, tagMediaStreamEntry::Audio);
        e.nWidthOrSampleRate = a->sampleRate;
        e.nHeightOrChannels = a->channels;
        e.nRotationOrBitsPerSample = a->bitsPerSample;
        ++b.nAudioStreamCount;
    }
    b.nSubPicStreamCount = 0;
    for (const HXSubPicStreamInfoRef& s : program.subPicStreamInfos) {
        // Subtitles may use whatever room is left, the same rule sanitize applies to their count.
        if (!s || n == tagMediaInfo::kMaxStreams)
            continue;
        tagMediaStreamEntry& e = b.streams[n++];
        fillStreamEntry(e, *s, tagMediaStreamEntry::SubPicture);
        e.nFlags = s->isText ? tagMediaStreamEntry::TextSubtitle : 0;
        ++b.nSubPicStreamCount;
    }
}

// The reverse of fillStreamEntry. It does not look at nKind: rebuildInfoFromBlock picks the stream
// type from the entry's position, and the template serves all three types.
template <class T> void readStreamEntry(T& s, const tagMediaStreamEntry& e)
{
    s.ID = e.nID;
    s.index = e.nIndex;
    s.fourCC = e.dwFourCC;
    s.codecName = readText(e.szCodecName);
    s.bitRate = e.nBitrate;
    s.mediaLength = finiteOrZero(e.dMediaLength);
    s.language = readText(e.szLanguage);
}

// Gives the position in the list, with null entries counted but not matched. If two streams share
// an ID, the first one wins; -1 means no match.
template <class List> int indexOfID(const List& list, int streamID)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) && list.at(i)->ID == streamID)
            return i;
    }
    return -1;
}

// Seconds of a section that lie inside the media (the whole section while
// the media length is unknown).
double keptSeconds(const TrimSection& section, double mediaLength)
{
    // In a medium of 100 seconds, a section from 90 to 110 keeps 10 seconds. One from 120 to 130
    // has its end pulled back to 100, before its start, and so keeps 0.
    const double from = std::max(section.start(), 0.0);
    double to = section.end();
    if (mediaLength > 0)
        to = std::min(to, mediaLength);
    return to > from ? to - from : 0.0;
}

} // namespace

// The name registered for items is the one className() returns; the two must stay equal so that a
// stored item is matched to its class.
void registerArchivableClasses()
{
    Host::KeyedUnarchiver::registerClass<TrimSection>(QStringLiteral("TrimSection"));
    Host::KeyedUnarchiver::registerClass<OY_MediaItem>(kClassName);
}

namespace {

// Registration when the library loads, so an archive reader needs no set-up.
const struct Registrar
{
    // Runs during static initialization, which follows the order of definition within a source
    // file. This object must therefore stay below kClassName, or the class would be registered
    // before its name is constructed.
    Registrar() { registerArchivableClasses(); }
} registrar;

} // namespace

// ---- making items ------------------------------------------------------------

OY_MediaItemRef OY_MediaItem::clone() const
{
    // Copies the whole tree below this item, as children are cloned by this same method. Null
    // trims and children are dropped on the way.
    auto item = std::make_shared<OY_MediaItem>(PrivateTag{});
    *item->m_info = *m_info;
    // The two descriptions are shared with the original, not copied. Replace them with new objects
    // instead of changing them in place, or the change shows in both items.
    item->m_program = m_program;
    item->m_fileInfo = m_fileInfo;
    item->m_displayName = m_displayName;
    item->m_dstTitle = m_dstTitle;
    item->m_thumbnailPath = m_thumbnailPath;
    for (const TrimSectionRef& section : m_trims) {
        // copy() returns a general object reference, so the section has to be cast back to its own
        // type before it can join the list.
        if (auto copy = section ? std::dynamic_pointer_cast<TrimSection>(section->copy()) : nullptr)
            item->m_trims.append(copy);
    }
    for (const OY_MediaItemRef& child : m_children) {
        if (child)
            item->m_children.append(child->clone());
    }
    // A null path array stays null in the clone, so archiving the clone leaves that entry out just
    // as it does for the original.
    item->m_subtitlePaths = m_subtitlePaths ? m_subtitlePaths.deepCopy() : Host::Array();
    item->m_values = m_values ? m_values.deepCopy() : Host::Dictionary();
    return item;
}

// Starts with a fresh block and with real, empty containers, so that paths and values can be added
// without creating a container first.
OY_MediaItem::OY_MediaItem(PrivateTag)
    : m_info(std::make_unique<tagMediaInfo>()), m_subtitlePaths(Host::Array::make()),
      m_values(Host::Dictionary::make())
{}

// Defined where tagMediaInfo is complete, which unique_ptr needs in order to delete the block.
OY_MediaItem::~OY_MediaItem() = default;

// Takes over a caller's block. sanitize has to run right after the copy, because
// rebuildInfoFromBlock uses the stream counts as loop bounds without checking them again.
void OY_MediaItem::adoptBlock(const tagMediaInfo& info)
{
    std::memcpy(static_cast<void*>(m_info.get()), &info, sizeof(tagMediaInfo));
    m_info->sanitize();
    // Without the mark, the edit fields were not prepared by resetEditDefaults and get their
    // defaults now. With it they are kept, so edits handed over in the block survive.
    if (m_info->dwEditDefaults != tagMediaInfo::kEditDefaultsMark)
        m_info->resetEditDefaults();
    rebuildInfoFromBlock();
    m_displayName = QFileInfo(mediaPath()).completeBaseName();
}

// Builds new program and file descriptions from the block alone and replaces the ones the item
// had. They can hold no more than the block does, for instance no streams that were left out of
// the table.
void OY_MediaItem::rebuildInfoFromBlock()
{
    const tagMediaInfo& b = *m_info;
    auto program = std::make_shared<HXProgramInfo>();
    program->ID = b.nProgramID;
    program->bitRate = b.nBitrate;
    // Goes through length(), so a negative or non-finite duration in the block appears as 0 in the
    // description.
    program->mediaLength = length();
    // One index runs on through the three loops because the kinds lie back to back. With 1 video
    // and 2 audio entries, video is at 0, audio at 1 and 2, and subtitles begin at 3.
    int n = 0;
    for (int i = 0; i < b.nVideoStreamCount; ++i, ++n) {
        const tagMediaStreamEntry& e = b.streams[n];
        auto v = std::make_shared<HXVideoStreamInfo>();
        readStreamEntry(*v, e);
        v->width = e.nWidthOrSampleRate;
        v->height = e.nHeightOrChannels;
        v->frameRate = finiteOrZero(e.dFrameRate);
        v->rotation = e.nRotationOrBitsPerSample;
        // The table stores an unknown aspect as 0; readers of the description get square pixels
        // instead.
        v->sampleAspect = e.dSampleAspect > 0 ? e.dSampleAspect : 1.0;
        v->isAttachedPicture = (e.nFlags & tagMediaStreamEntry::AttachedPicture) != 0;
        program->videoStreamInfos.append(v);
    }
    for (int i = 0; i < b.nAudioStreamCount; ++i, ++n) {
        const tagMediaStreamEntry& e = b.streams[n];
        auto a = std::make_shared<HXAudioStreamInfo>();
        readStreamEntry(*a, e);
        a->sampleRate = e.nWidthOrSampleRate;
        a->channels = e.nHeightOrChannels;
        a->bitsPerSample = e.nRotationOrBitsPerSample;
        program->audioStreamInfos.append(a);
    }
    for (int i = 0; i < b.nSubPicStreamCount; ++i, ++n) {
        const tagMediaStreamEntry& e = b.streams[n];
        auto s = std::make_shared<HXSubPicStreamInfo>();
        readStreamEntry(*s, e);
        s->isText = (e.nFlags & tagMediaStreamEntry::TextSubtitle) != 0;
        program->subPicStreamInfos.append(s);
    }
    m_program = program;

    auto file = std::make_shared<HXFileInfo>();
    file->mediaFilePath = mediaPath();
    file->mediaFileName = QFileInfo(file->mediaFilePath).fileName();
    file->containerFourCC = b.dwContainerFourCC;
    file->fileSize = b.nFileSize;
    file->bitrate = b.nBitrate;
    file->mediaLength = length();
    file->isPicture = b.bIsPicture != 0;
    // The block describes a single program, so the rebuilt file description lists just that one,
    // as the same object m_program refers to. m_program must be set before this point.
    file->programInfos.append(m_program);
    m_fileInfo = file;
}

// Gives null for a null block and for an encrypted disc image. An image in which no title is found
// is not refused: it falls through and becomes an ordinary item made from the block.
OY_MediaItemRef OY_MediaItem::initWithMediaInfo(const tagMediaInfo* info)
{
    if (!info)
        return nullptr;
    // An ISO image named by a block with nothing but its path stands for its
    // longest title.
    if (info->nVideoStreamCount == 0 && info->nAudioStreamCount == 0 && !(info->dDuration > 0)) {
        const QFileInfo image(readText(info->szMediaPath));
        if (image.isFile() && image.suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0) {
            const DvdTitles::Disc disc = DvdTitles::read(image.filePath());
            if (disc.encrypted)
                return nullptr;
            const int longest = DvdTitles::longestTitle(disc.titles);
            if (longest >= 0)
                return DvdTitles::makeItem(image.filePath(), disc.titles.at(longest), 2);
        }
    }
    auto item = std::make_shared<OY_MediaItem>(PrivateTag{});
    item->adoptBlock(*info);
    return item;
}

// The type is written after the item is made, so it also replaces the type of an item made from a
// disc image.
OY_MediaItemRef OY_MediaItem::initWithMediaInfo(const tagMediaInfo* info, int mediaType)
{
    OY_MediaItemRef item = initWithMediaInfo(info);
    if (item)
        item->m_info->nMediaType = mediaType;
    return item;
}

// Fills the block from probed descriptions. The program is required; without file information the
// path is empty and the size 0. The steps depend on each other: streams first, then the encode
// parameters copied from them, then the edit defaults.
OY_MediaItemRef OY_MediaItem::initMediaItemWithProgramInfo(const HXProgramInfoRef& program,
                                                           const HXFileInfoRef& fileInfo)
{
    if (!program)
        return nullptr;
    auto item = std::make_shared<OY_MediaItem>(PrivateTag{});
    tagMediaInfo& b = *item->m_info;

    const QString path = fileInfo ? fileInfo->mediaFilePath : QString();
    if (!fitsText(b.szMediaPath, path))
        return nullptr; // cut to fit, the item would play another file
    const bool picture = fileInfo && fileInfo->isPicture;
    writeText(b.szMediaPath, path);
    b.nFileSize = fileInfo ? std::max<qint64>(fileInfo->fileSize, 0) : 0;
    // The program's own length comes first and the file's is the fallback. A still picture gets a
    // fixed length whatever the probe says, and an unknown or non-finite length ends up as 0.
    double seconds = program->mediaLength > 0 ? program->mediaLength : (fileInfo ? fileInfo->mediaLength : 0);
    if (picture)
        seconds = kStillPictureSeconds;
    b.dDuration = seconds > 0 && std::isfinite(seconds) ? seconds : 0;
    b.dwContainerFourCC = fileInfo ? fileInfo->containerFourCC : 0;
    // The rate of the whole file is preferred to that of the program.
    // estimateDiskSpaceWithMediaInfo later falls back on this number when stream rates are
    // missing.
    b.nBitrate =
        fileInfo && fileInfo->bitrate > 0 ? fileInfo->bitrate : std::max<qint64>(program->bitRate, 0);
    b.nProgramID = program->ID;
    b.nMediaType = 0;
    b.bIsPicture = picture ? 1 : 0;

    // The first moving picture; cover art does not make audio a video. A
    // picture file's one frame is its picture whatever the probe calls it.
    HXVideoStreamInfoRef video;
    for (const HXVideoStreamInfoRef& v : program->videoStreamInfos) {
        if (v && (picture || !v->isAttachedPicture)) {
            video = v;
            break;
        }
    }
    HXAudioStreamInfoRef audio;
    for (const HXAudioStreamInfoRef& a : program->audioStreamInfos) {
        if (a) {
            audio = a;
            break;
        }
    }
    b.bHasVideo = video ? 1 : 0;
    b.bHasAudio = audio ? 1 : 0;
    // An ID of -1 means that no stream is selected.
    b.nSelectedVideoStreamID = video ? video->ID : -1;
    b.nSelectedAudioStreamID = audio ? audio->ID : -1;
    // The subtitle choice is a position counted from 1, not a stream ID, so 0 means none.
    b.nSelectedSubtitle = 0;
    if (video)
        fillVideoInfo(b, *video);
    if (audio)
        fillAudioInfo(b.audio, *audio);
    writeStreamTable(b, *program);

    // Encode parameters start as the source; the job that converts the item
    // writes its own targets over them.
    tagEncodeParamEx& p = b.encodeParam;
    // These come from the upright picture, so a 1920x1080 clip with rotation 90 starts with a
    // 1080x1920 output frame.
    p.video.nWidth = b.video.width;
    p.video.nHeight = b.video.height;
    p.video.dFrameRate = b.video.dFrameRate;
    p.video.nBitrate = b.video.nBitrate;
    p.video.nResizeStyle = 1;
    p.video.nInterpolation = 0;
    p.video.dwCompression = b.video.dwCompression;
    p.video.nBitsDepth = b.video.nBitsDepth;
    p.audio.nSampleRate = b.audio.nSampleRate;
    p.audio.nChannels = b.audio.nChannels;
    p.audio.nBitrate = b.audio.nBitrate;
    p.audio.nBitsPerSample = b.audio.nBitsPerSample;
    p.bVideoDisable = video ? 0 : 1;
    p.bAudioDisable = audio ? 0 : 1;

    // Has to come after fillVideoInfo, since the crop rectangle is taken from the upright size: a
    // 1920x1080 picture gets right 1920 and bottom 1080.
    b.resetEditDefaults();

    item->m_program = program;
    if (fileInfo) {
        item->m_fileInfo = fileInfo;
    } else {
        // Called for the file description it makes. It also replaces m_program with one rebuilt
        // from the block, so the caller's fuller program is put back afterwards.
        item->rebuildInfoFromBlock();
        item->m_program = program;
    }
    item->m_displayName = QFileInfo(path).completeBaseName();
    return item;
}

// Estimates the output size in units of 1024 * 1024 bytes. For 60 seconds at 4000000 bits of video
// and 128000 of audio per second: 4128000 * 60 / 8 is 30960000 bytes, or about 29.5. Target rates
// are preferred, then source rates.
double OY_MediaItem::estimateDiskSpaceWithMediaInfo(const tagMediaInfo* info, double lengthSeconds)
{
    // Written as a negated comparison so that a NaN length is turned away together with zero and
    // negative ones.
    if (!info || !(lengthSeconds > 0) || !std::isfinite(lengthSeconds))
        return 0;
    const tagEncodeParamEx& p = info->encodeParam;
    const double fileRate = double(std::max<int64_t>(info->nBitrate, 0));
    const double sourceAudioRate = std::max(info->audio.nBitrate, 0);
    double bitsPerSecond = 0;
    if (!p.bAudioDisable && info->bHasAudio) {
        if (p.audio.nBitrate > 0)
            bitsPerSecond += p.audio.nBitrate;
        else
            bitsPerSecond += sourceAudioRate;
    }
    // When neither the target nor the stream has a rate, the source audio is taken off the file's
    // rate: 5000000 less 128000 leaves 4872000 for video. It is the source audio rate, even if the
    // target differs, because that is what the file's rate includes.
    if (!p.bVideoDisable && info->bHasVideo) {
        if (p.video.nBitrate > 0)
            bitsPerSecond += p.video.nBitrate;
        else if (info->video.nBitrate > 0)
            bitsPerSecond += info->video.nBitrate;
        else // containers that give no stream rate: what the file spends beside its audio
            bitsPerSecond += std::max(fileRate - sourceAudioRate, 0.0);
    }
    // Reached when no part has a known rate and also when both are switched off; the rate of the
    // whole source file then stands in.
    if (bitsPerSecond <= 0)
        bitsPerSecond = fileRate;
    return bitsPerSecond * lengthSeconds / 8.0 / (1024.0 * 1024.0);
}

QStringList OY_MediaItem::arrayOfSupportedExternalSubtitleExtensions()
{
    // Text formats FFmpeg reads on its own (no companion index file needed).
    return {QStringLiteral("srt"), QStringLiteral("ass"), QStringLiteral("ssa"), QStringLiteral("vtt"),
            QStringLiteral("smi")};
}

// ---- description ---------------------------------------------------------------

QString OY_MediaItem::mediaPath() const
{
    return readText(m_info->szMediaPath);
}

// The fallback is worked out on reading. m_dstTitle itself stays empty, and that is what clone and
// the archive take over.
QString OY_MediaItem::dstTitle() const
{
    return m_dstTitle.isEmpty() ? m_displayName : m_dstTitle;
}

int OY_MediaItem::mediaType() const
{
    return m_info->nMediaType;
}

int OY_MediaItem::programID() const
{
    return m_info->nProgramID;
}

double OY_MediaItem::begin() const
{
    return finiteOrZero(m_info->dBegin);
}

bool OY_MediaItem::hasVideo() const
{
    return m_info->bHasVideo != 0;
}

bool OY_MediaItem::hasAudio() const
{
    return m_info->bHasAudio != 0;
}

bool OY_MediaItem::isPicture() const
{
    return m_info->bIsPicture != 0;
}

// Width and height are those of the upright picture; the coded size is in losslessVideo.
int OY_MediaItem::width() const
{
    return m_info->video.width;
}

int OY_MediaItem::height() const
{
    return m_info->video.height;
}

// A result of 0 means the length is unknown, and keptSeconds then does not cut sections at the end
// of the medium.
double OY_MediaItem::length() const
{
    const double seconds = m_info->dDuration;
    return seconds > 0 && std::isfinite(seconds) ? seconds : 0.0;
}

// ---- trims -------------------------------------------------------------------------

TrimSectionRef OY_MediaItem::trimSectionAtIndex(int index) const
{
    return index >= 0 && index < m_trims.size() ? m_trims.at(index) : nullptr;
}

void OY_MediaItem::addTrimSection(const TrimSectionRef& section)
{
    // Null must stay out of the list: the search below, trimBegin and trimLength use the entries
    // without testing them.
    if (!section)
        return;
    // Finds the place that keeps a list sorted by start, after sections with an equal start.
    // Adding a start of 10 to 0, 10, 10, 20 puts it at index 3. The section itself is stored, so
    // changing its start later does not move it.
    qsizetype at = 0;
    while (at < m_trims.size() && m_trims.at(at)->start() <= section->start())
        ++at;
    m_trims.insert(at, section);
}

void OY_MediaItem::addTrimSectionStart(double start, double length)
{
    addTrimSection(TrimSection::initWithStart(start, length));
}

// Puts the section exactly where asked, without regard to its start, so the list need not be
// sorted afterwards. An index equal to the size appends.
bool OY_MediaItem::insertTrimSection(const TrimSectionRef& section, int index)
{
    if (!section || index < 0 || index > m_trims.size())
        return false;
    m_trims.insert(index, section);
    return true;
}

void OY_MediaItem::removeTrimSectionAtIndex(int index)
{
    if (index >= 0 && index < m_trims.size())
        m_trims.removeAt(index);
}

void OY_MediaItem::removeAllTrimSections()
{
    m_trims.clear();
}

// Gives the start of the first section in list order, which is not the earliest one if
// insertTrimSection placed them differently.
double OY_MediaItem::trimBegin() const
{
    return m_trims.isEmpty() ? 0.0 : m_trims.first()->start();
}

// Without trims the whole medium counts. Otherwise the sections are summed one by one, so overlaps
// count twice: 0 to 10 and 5 to 15 in a 60 second medium give 20.
double OY_MediaItem::trimLength() const
{
    const double all = length();
    if (m_trims.isEmpty())
        return all;
    double kept = 0;
    for (const TrimSectionRef& section : m_trims)
        kept += keptSeconds(*section, all);
    return kept;
}

void OY_MediaItem::setTrimBegin(double seconds)
{
    if (m_trims.isEmpty()) {
        // The first trim made this way runs to the end of the medium: 20 in a 60 second medium
        // gives a section of 40 seconds. If the length is unknown or already passed, the section
        // has length 0.
        const double all = length();
        addTrimSectionStart(seconds, all > seconds ? all - seconds : 0.0);
        return;
    }
    // Changes the first section in place. The others are untouched and the list is not sorted
    // again.
    m_trims.first()->setStart(seconds);
}

// Without trims this makes a section that starts at 0. The length is passed on unchecked;
// trimLength leaves out what lies beyond a known end of the medium.
void OY_MediaItem::setTrimLength(double seconds)
{
    if (m_trims.isEmpty()) {
        addTrimSectionStart(0, seconds);
        return;
    }
    m_trims.first()->setLength(seconds);
}

// ---- children ------------------------------------------------------------------------

bool OY_MediaItem::isDescendant(const OY_MediaItem* item) const
{
    // Searches the whole tree below this item. The recursion ends because addChild keeps loops
    // out, and children are used without a null test.
    for (const OY_MediaItemRef& child : m_children) {
        if (child.get() == item || child->isDescendant(item))
            return true;
    }
    return false;
}

// Refuses null, the item itself and any item that already has this one below it. Such a loop would
// send isDescendant, clone and archiving into endless recursion and keep the shared references
// alive forever. Adding the same child twice is allowed.
bool OY_MediaItem::addChild(const OY_MediaItemRef& child)
{
    if (!child || child.get() == this || child->isDescendant(this))
        return false;
    m_children.append(child);
    return true;
}

// ---- selected streams ----------------------------------------------------------------

int OY_MediaItem::iDOfSelectedVideoStream() const
{
    return m_info->nSelectedVideoStreamID;
}

// The ID is stored even if the program has no such stream; the picture figures then stay those of
// the earlier stream. On a match both video and losslessVideo are rewritten, but not the crop or
// the encode parameters, which are the caller's to adjust.
void OY_MediaItem::setIDOfSelectedVideoStream(int streamID)
{
    m_info->nSelectedVideoStreamID = streamID;
    if (!m_program)
        return;
    const int index = indexOfID(m_program->videoStreamInfos, streamID);
    if (index >= 0)
        fillVideoInfo(*m_info, *m_program->videoStreamInfos.at(index));
}

int OY_MediaItem::iDOfSelectedAudioStream() const
{
    return m_info->nSelectedAudioStreamID;
}

// Follows the same rule as for video: the ID is stored in any case, and the audio figures change
// when the stream is found.
void OY_MediaItem::setIDOfSelectedAudioStream(int streamID)
{
    m_info->nSelectedAudioStreamID = streamID;
    if (!m_program)
        return;
    const int index = indexOfID(m_program->audioStreamInfos, streamID);
    if (index >= 0)
        fillAudioInfo(m_info->audio, *m_program->audioStreamInfos.at(index));
}

int OY_MediaItem::indexOfSelectedAudioStream() const
{
    return m_program ? indexOfID(m_program->audioStreamInfos, m_info->nSelectedAudioStreamID) : -1;
}

// Turns a list position into a stream ID. A position outside the list or on a null entry deselects
// audio, and the audio figures in the block are then left as they were.
void OY_MediaItem::setIndexOfSelectedAudioStream(int index)
{
    if (m_program && index >= 0 && index < m_program->audioStreamInfos.size() &&
        m_program->audioStreamInfos.at(index))
        setIDOfSelectedAudioStream(m_program->audioStreamInfos.at(index)->ID);
    else
        m_info->nSelectedAudioStreamID = -1;
}

// The stored number counts from 1, so a stored 3 gives index 2. It is checked against the present
// program, so a number too large for it, or 0, reads as -1.
int OY_MediaItem::indexOfSelectedSubtitle() const
{
    const int index = m_info->nSelectedSubtitle - 1;
    const int count = m_program ? int(m_program->subPicStreamInfos.size()) : 0;
    return index >= 0 && index < count ? index : -1;
}

// Stores index 2 as 3. An index outside the program's list is stored as 0, which clears the
// choice.
void OY_MediaItem::setIndexOfSelectedSubtitle(int index)
{
    const int count = m_program ? int(m_program->subPicStreamInfos.size()) : 0;
    m_info->nSelectedSubtitle = index >= 0 && index < count ? index + 1 : 0;
}

int OY_MediaItem::iDOfSelectedSubtitleStream() const
{
    // An index of 0 or more also proves that m_program is set, so it can be used below without a
    // test of its own.
    const int index = indexOfSelectedSubtitle();
    if (index < 0 || !m_program->subPicStreamInfos.at(index))
        return -1;
    return m_program->subPicStreamInfos.at(index)->ID;
}

// ---- edit blocks ----------------------------------------------------------------------

void OY_MediaItem::setEncodeParam(const tagEncodeParamEx* param)
{
    // Null leaves the parameters unchanged. The copy is byte for byte, so a pointer inside the
    // structure is copied as an address and not what it points to.
    if (param)
        std::memcpy(static_cast<void*>(&m_info->encodeParam), param, sizeof(tagEncodeParamEx));
}

void OY_MediaItem::setEffect(const tagEffectData* effect)
{
    if (effect)
        std::memcpy(static_cast<void*>(&m_info->effect), effect, sizeof(tagEffectData));
}

void OY_MediaItem::setRotation(const tagRotationData* rotation)
{
    if (rotation)
        std::memcpy(static_cast<void*>(&m_info->rotation), rotation, sizeof(tagRotationData));
}

int OY_MediaItem::imageResizeModel() const
{
    return m_info->nImageResizeModel;
}

void OY_MediaItem::setImageResizeModel(int model)
{
    // The range is the one sanitize accepts, but a value outside it is ignored here and the
    // earlier choice stays, whereas sanitize falls back to 1.
    if (model >= 0 && model <= 5)
        m_info->nImageResizeModel = model;
}

// ---- watermark ----------------------------------------------------------------------------

bool OY_MediaItem::enableWatermark() const
{
    return m_info->watermark.bEnable != 0;
}

void OY_MediaItem::setEnableWatermark(bool enable)
{
    m_info->watermark.bEnable = enable ? 1 : 0;
}

bool OY_MediaItem::useImageWatermark() const
{
    return m_info->watermark.bImageWatermark != 0;
}

void OY_MediaItem::setUseImageWatermark(bool useImage)
{
    m_info->watermark.bImageWatermark = useImage ? 1 : 0;
}

QString OY_MediaItem::watermarkImagePath() const
{
    return readText(m_info->watermark.szImagePath);
}

// A path that does not fit the field is refused and the old one stays, because a shortened path
// would name another file.
bool OY_MediaItem::setWatermarkImagePath(const QString& path)
{
    if (!fitsText(m_info->watermark.szImagePath, path))
        return false;
    writeText(m_info->watermark.szImagePath, path);
    return true;
}

QString OY_MediaItem::watermarkText() const
{
    return readText(m_info->watermark.textItem.szText);
}

// Unlike a path, the text is not tested for its fit and the caller gets no answer.
void OY_MediaItem::setWatermarkText(const QString& text)
{
    writeText(m_info->watermark.textItem.szText, text);
}

QString OY_MediaItem::watermarkTextFontName() const
{
    return readText(m_info->watermark.textItem.szFontName);
}

void OY_MediaItem::setWatermarkTextFontName(const QString& name)
{
    writeText(m_info->watermark.textItem.szFontName, name);
}

uint32_t OY_MediaItem::watermarkTextFontSize() const
{
    return m_info->watermark.textItem.nFontSize;
}

void OY_MediaItem::setWatermarkTextFontSize(uint32_t points)
{
    m_info->watermark.textItem.nFontSize = points;
}

QColor OY_MediaItem::watermarkTextColor() const
{
    return toColor(m_info->watermark.textItem.textColor);
}

void OY_MediaItem::setWatermarkTextColor(const QColor& color)
{
    fromColor(m_info->watermark.textItem.textColor, color);
}

int OY_MediaItem::watermarkOpacity() const
{
    return m_info->watermark.nOpacity;
}

// Stored on a scale of 0 to 100, where 100 is the default; 140 is stored as 100.
void OY_MediaItem::setWatermarkOpacity(int opacity)
{
    m_info->watermark.nOpacity = std::clamp(opacity, 0, 100);
}

// ---- subtitle files ------------------------------------------------------------------------

bool OY_MediaItem::loadExternalSubtitle(const QString& path, const QString& characterEncoding,
                                        const QString& language, bool reload)
{
    // A path too long for the block is not even listed, as setExternalSubtitlePathIndexInArray
    // could not select it later.
    if (path.isEmpty() || !fitsText(m_info->subtitle.szSubtitlePath, path))
        return false;
    if (m_subtitlePaths.isNull())
        m_subtitlePaths = Host::Array::make();
    // A path is listed once, however often it is loaded, so its index stays the same.
    if (!m_subtitlePaths.contains(path))
        m_subtitlePaths.append(path);
    // The block has one encoding field for the item, not one for each path, so the latest call
    // decides.
    writeLatin1(m_info->subtitle.szCharacterEncoding, characterEncoding);
    // If this path was chosen before it was listed, its index could not be known then; it is
    // filled in now. Loading does not select any other path.
    if (path == externalSubtitlePath())
        m_info->subtitle.nPathIndexInArray = m_subtitlePaths.indexOf(path);
    // The answer tells whether the file can be used, not whether it was listed: the path stays in
    // the array even when this is false. The suffix is compared in lower case, so SRT passes as
    // srt.
    const QFileInfo file(path);
    return file.isFile() && file.isReadable() &&
           arrayOfSupportedExternalSubtitleExtensions().contains(file.suffix().toLower());
}

QString OY_MediaItem::externalSubtitleCharacterEncoding() const
{
    return readLatin1(m_info->subtitle.szCharacterEncoding);
}

QString OY_MediaItem::externalSubtitlePath() const
{
    return readText(m_info->subtitle.szSubtitlePath);
}

// Neither adds the path to the array nor switches external subtitles on. An empty path clears the
// choice and sets the index to -1; loading the same path later brings the index up to date.
bool OY_MediaItem::setExternalSubtitlePath(const QString& path)
{
    if (!fitsText(m_info->subtitle.szSubtitlePath, path))
        return false;
    writeText(m_info->subtitle.szSubtitlePath, path);
    m_info->subtitle.nPathIndexInArray = path.isEmpty() ? -1 : m_subtitlePaths.indexOf(path);
    return true;
}

bool OY_MediaItem::useExternalSubtitle() const
{
    return m_info->subtitle.bUseExternalSubtitle != 0;
}

void OY_MediaItem::setUseExternalSubtitle(bool use)
{
    m_info->subtitle.bUseExternalSubtitle = use ? 1 : 0;
}

int OY_MediaItem::externalSubtitlePathIndexInArray() const
{
    return m_info->subtitle.nPathIndexInArray;
}

// Selects a listed path and switches external subtitles on with it. An index that yields no text,
// or an empty one, clears the path and switches them off, which still counts as success. False
// means the path did not fit, and then nothing has changed.
bool OY_MediaItem::setExternalSubtitlePathIndexInArray(int index)
{
    const QVariant path = m_subtitlePaths.at(index);
    if (path.typeId() == QMetaType::QString && !path.toString().isEmpty()) {
        if (!fitsText(m_info->subtitle.szSubtitlePath, path.toString()))
            return false;
        writeText(m_info->subtitle.szSubtitlePath, path.toString());
        m_info->subtitle.nPathIndexInArray = index;
        m_info->subtitle.bUseExternalSubtitle = 1;
    } else {
        writeText(m_info->subtitle.szSubtitlePath, QString());
        m_info->subtitle.nPathIndexInArray = -1;
        m_info->subtitle.bUseExternalSubtitle = 0;
    }
    return true;
}

QString OY_MediaItem::replaceAudioPath() const
{
    return readText(m_info->szReplaceAudioPath);
}

// Like the other paths, it is stored whole or not at all.
bool OY_MediaItem::setReplaceAudioPath(const QString& path)
{
    if (!fitsText(m_info->szReplaceAudioPath, path))
        return false;
    writeText(m_info->szReplaceAudioPath, path);
    return true;
}

QString OY_MediaItem::externalSubtitleFontName() const
{
    return readText(m_info->subtitle.szFontName);
}

void OY_MediaItem::setExternalSubtitleFontName(const QString& name)
{
    writeText(m_info->subtitle.szFontName, name);
}

int OY_MediaItem::externalSubtitleFontSize() const
{
    return m_info->subtitle.nFontSize;
}

void OY_MediaItem::setExternalSubtitleFontSize(int points)
{
    m_info->subtitle.nFontSize = points;
}

QColor OY_MediaItem::externalSubtitleColor() const
{
    return toColor(m_info->subtitle.fontColor);
}

void OY_MediaItem::setExternalSubtitleColor(const QColor& color)
{
    fromColor(m_info->subtitle.fontColor, color);
}

int OY_MediaItem::externalSubtitleTrans() const
{
    return m_info->subtitle.nTransparency;
}

// Kept within 0 to 100, so -5 is stored as 0.
void OY_MediaItem::setExternalSubtitleTrans(int transparency)
{
    m_info->subtitle.nTransparency = std::clamp(transparency, 0, 100);
}

float OY_MediaItem::externalSubtitleVerticalPosPercent() const
{
    return m_info->subtitle.fVerticalPosPercent;
}

void OY_MediaItem::setExternalSubtitleVerticalPosPercent(float fraction)
{
    // Clamping would let NaN through, as comparisons with it are false, so finiteness is tested
    // first. NaN and both infinities become 1, the value resetEditDefaults uses.
    m_info->subtitle.fVerticalPosPercent = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;
}

bool OY_MediaItem::useCustomSubPos() const
{
    return m_info->subtitle.bUseCustomPos != 0;
}

void OY_MediaItem::setUseCustomSubPos(bool custom)
{
    m_info->subtitle.bUseCustomPos = custom ? 1 : 0;
}

// ---- extra values ----------------------------------------------------------------------------

QVariant OY_MediaItem::valueForKey(const QString& key) const
{
    return m_values.value(key);
}

// Takes the value before the key, the other way round from m_values. The value is archived with
// the item, so it should be of a kind the archiver can store.
void OY_MediaItem::setValue(const QVariant& value, const QString& key)
{
    m_values.setValue(key, value);
}

// ---- archiving -------------------------------------------------------------------------------

QString OY_MediaItem::className() const
{
    return kClassName;
}

void OY_MediaItem::encodeWithCoder(Host::KeyedArchiver& coder) const
{
    coder.encodeInt(kArchiveVersion, kVersionKey);
    // The bytes go out as they lie in memory, so the order, types and size of the fields belong to
    // the archive format. initWithCoder notices a changed size, but not fields that trade places
    // within the same size.
    coder.encodeBytes(
        QByteArray(reinterpret_cast<const char*>(m_info.get()), qsizetype(sizeof(tagMediaInfo))),
        kMediaInfoKey);
    // Containers made here are handed over as plain Qt values: the archiver
    // tells shared containers apart by address, and a temporary handle freed
    // in the middle of the archive could share its address with a later one.
    if (m_program)
        coder.encodeObject(m_program->toDictionary().toPlainMap(), kProgramInfoKey);
    if (m_fileInfo)
        coder.encodeObject(m_fileInfo->toDictionary().toPlainMap(), kFileInfoKey);
    coder.encodeObject(m_displayName, kDisplayNameKey);
    coder.encodeObject(m_dstTitle, kDstTitleKey);
    coder.encodeObject(m_thumbnailPath, kThumbnailPathKey);

    QVariantList trims;
    for (const TrimSectionRef& section : m_trims)
        trims.append(Host::fromObject(section));
    coder.encodeObject(trims, kTrimSectionsKey);

    // The children are archived as whole items with children of their own, which is another reason
    // why the tree must be free of loops.
    QVariantList children;
    for (const OY_MediaItemRef& child : m_children)
        children.append(Host::fromObject(child));
    coder.encodeObject(children, kChildrenKey);

    // A null array is left out, and the reader then gets null back, so null and empty stay
    // distinct.
    if (!m_subtitlePaths.isNull())
        coder.encodeObject(QVariant::fromValue(m_subtitlePaths), kSubtitlePathsKey);
    coder.encodeObject(QVariant::fromValue(m_values), kValuesKey);
}

// Returns a complete item or null. The entries are decoded first and checked for errors together;
// the lists are then tested entry by entry, and one bad entry rejects the whole item.
Host::ObjectRef OY_MediaItem::initWithCoder(Host::KeyedUnarchiver& coder)
{
    const auto fail = [&coder](const QString& message) -> Host::ObjectRef {
        coder.failWithError(QStringLiteral("OY_MediaItem: ") + message);
        return nullptr;
    };

    const int version = coder.decodeIntForKey(kVersionKey);
    const QByteArray block = coder.decodeBytesForKey(kMediaInfoKey);
    // Tested before the version, so that an error the coder has already met is not replaced by a
    // message about a missing version.
    if (coder.hasError())
        return nullptr;
    if (version < 1)
        return fail(QStringLiteral("missing or bad version %1").arg(version));
    // The copy below reads exactly this many bytes, so a shorter block would be read past its end,
    // and a different size means a different layout.
    if (block.size() != qsizetype(sizeof(tagMediaInfo)))
        return fail(QStringLiteral("the media information block holds %1 bytes instead of %2")
                        .arg(block.size())
                        .arg(sizeof(tagMediaInfo)));

    auto item = std::make_shared<OY_MediaItem>(PrivateTag{});
    std::memcpy(static_cast<void*>(item->m_info.get()), block.constData(), sizeof(tagMediaInfo));
    // The counts come from the archive and must be in range before the rebuild loops over them.
    // Unlike adoptBlock, this path does not look at the mark and takes the edit fields as
    // archived.
    item->m_info->sanitize();
    item->rebuildInfoFromBlock(); // stands in for descriptions the archive lacks

    const Host::Dictionary program = coder.decodeDictionaryForKey(kProgramInfoKey);
    const Host::Dictionary file = coder.decodeDictionaryForKey(kFileInfoKey);
    item->m_displayName = coder.decodeStringForKey(kDisplayNameKey);
    item->m_dstTitle = coder.decodeStringForKey(kDstTitleKey);
    item->m_thumbnailPath = coder.decodeStringForKey(kThumbnailPathKey);
    const Host::Array trims = coder.decodeArrayForKey(kTrimSectionsKey);
    const Host::Array children = coder.decodeArrayForKey(kChildrenKey);
    const Host::Array subtitlePaths = coder.decodeArrayForKey(kSubtitlePathsKey);
    const Host::Dictionary values = coder.decodeDictionaryForKey(kValuesKey);
    // Covers the decoding calls since the first check; none of their results is examined before
    // this point.
    if (coder.hasError())
        return nullptr;

    // An absent description leaves the rebuilt one in place, but one that is present and
    // unreadable is an error. The file description follows the same rule.
    if (!program.isNull()) {
        HXProgramInfoRef decoded = HXProgramInfo::fromDictionary(program);
        if (!decoded)
            return fail(QStringLiteral("unreadable program information"));
        item->m_program = decoded;
    }
    if (!file.isNull()) {
        HXFileInfoRef decoded = HXFileInfo::fromDictionary(file);
        if (!decoded)
            return fail(QStringLiteral("unreadable file information"));
        item->m_fileInfo = decoded;
    }
    for (int i = 0; i < trims.count(); ++i) {
        TrimSectionRef section = trims.objectAt<TrimSection>(i);
        if (!section)
            return fail(QStringLiteral("trim section %1 is not a TrimSection").arg(i));
        // Appended directly and not through addTrimSection, so a list that was not sorted by start
        // keeps its archived order.
        item->m_trims.append(section);
    }
    for (int i = 0; i < children.count(); ++i) {
        OY_MediaItemRef child = children.objectAt<OY_MediaItem>(i);
        if (!child)
            return fail(QStringLiteral("child %1 is not an OY_MediaItem").arg(i));
        item->m_children.append(child);
    }
    // Checked here because the array is taken over as it is, and later code expects its entries to
    // be texts.
    for (int i = 0; i < subtitlePaths.count(); ++i) {
        if (subtitlePaths.at(i).typeId() != QMetaType::QString)
            return fail(QStringLiteral("subtitle path %1 is not a text").arg(i));
    }
    item->m_subtitlePaths = subtitlePaths; // null when the item had none
    // If the archive has no values, the empty dictionary from the constructor stays, so setValue
    // still has something to write to.
    if (!values.isNull())
        item->m_values = values;
    return item;
}

} // namespace Pelliform
