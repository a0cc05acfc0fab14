/*
 * Turns a local media file into a tree of plain descriptions, file over programs over streams, and
 * converts that tree to and from archive dictionaries. Probing opens the file with FFmpeg, picks
 * the usable streams, groups them by program and then settles bit rates and lengths. Writing nests
 * one dictionary per object, and reading walks the same keys through Reader, where one bad value
 * makes the whole result null. Both directions share the limits below and the key names, so a
 * change to either must be made on both sides.
 */
#include "Pelliform/HXMediaFileInfo.h"

#include "Pelliform/FFmpegSupport.h"

#include "Quillon/QuillonUtilities.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace Pelliform {

namespace {

// Bounds of believable values. A probe reads a value beyond them as unknown
// (0), and reading a dictionary refuses it, so every probed description
// survives an archive.
constexpr qint64 kMaxBitRate = 1'000'000'000'000; // 1 Tbit/s
constexpr double kMaxSeconds = 1e9;
constexpr int kMaxDimension = 65535;
constexpr double kMaxFrameRate = 1e6;
constexpr int kMaxSampleRate = 10'000'000;
constexpr int kMaxChannels = 1024;
constexpr int kMaxBitsPerSample = 64;
// The lower bound is above zero, so an accepted ratio can be used as a divisor.
constexpr double kMinSampleAspect = 1e-3;
constexpr double kMaxSampleAspect = 1e3;
// Counted in QString units. Tags are cut to this length when probed, while Reader::text refuses
// anything longer instead of cutting it.
constexpr int kMaxShortText = 256;
constexpr int kMaxPathText = 65536;

// value when it lies in [0, max], else 0.
template <class T> T bounded(T value, T max)
{
    // NaN fails both comparisons and infinity fails the second, so both become 0 for
    // floating-point types.
    return value >= 0 && value <= max ? value : 0;
}

// ---- probing -----------------------------------------------------------------

bool isPrintableFourCC(quint32 tag)
{
    // All four bytes must be printable ASCII. A WAVE format number such as 0x55 has a printable
    // low byte, but its next byte is 0, so it is refused and the codec table is used instead.
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 byte = (tag >> shift) & 0xFF;
        if (byte < 0x20 || byte > 0x7E)
            return false;
    }
    return true;
}

// The codes of codecs whose container gives no printable tag (Matroska,
// MPEG program and transport streams, WAVE format numbers in AVI). The
// program's own codes where it has them ("mp2v", "H264", "MP2A", "AAC ",
// "MP3 ", "AC3 "), the usual ones otherwise.
quint32 fourCCForCodec(AVCodecID id)
{
    struct Entry
    {
        AVCodecID id;
        char code[5];
    };
    static constexpr Entry table[] = {
        {AV_CODEC_ID_MPEG1VIDEO, "mp1v"},
        {AV_CODEC_ID_MPEG2VIDEO, "mp2v"},
        {AV_CODEC_ID_MPEG4, "MP4V"},
        {AV_CODEC_ID_H264, "H264"},
        {AV_CODEC_ID_HEVC, "HEVC"},
        {AV_CODEC_ID_H263, "H263"},
        {AV_CODEC_ID_MSMPEG4V3, "DIV3"},
        {AV_CODEC_ID_FLV1, "FLV1"},
        {AV_CODEC_ID_VP8, "VP80"},
        {AV_CODEC_ID_VP9, "VP90"},
        {AV_CODEC_ID_AV1, "AV01"},
        {AV_CODEC_ID_THEORA, "theo"},
        {AV_CODEC_ID_MJPEG, "MJPG"},
        {AV_CODEC_ID_PRORES, "apcn"},
        {AV_CODEC_ID_DVVIDEO, "dvsd"},
        {AV_CODEC_ID_WMV1, "WMV1"},
        {AV_CODEC_ID_WMV2, "WMV2"},
        {AV_CODEC_ID_WMV3, "WMV3"},
        {AV_CODEC_ID_VC1, "WVC1"},
        {AV_CODEC_ID_RV30, "RV30"},
        {AV_CODEC_ID_RV40, "RV40"},
        {AV_CODEC_ID_PNG, "png "},
        {AV_CODEC_ID_BMP, "BMP "},
        {AV_CODEC_ID_GIF, "gif "},
        {AV_CODEC_ID_TIFF, "tiff"},
        {AV_CODEC_ID_WEBP, "WEBP"},
        {AV_CODEC_ID_RAWVIDEO, "raw "},
        {AV_CODEC_ID_MP2, "MP2A"},
        {AV_CODEC_ID_MP3, "MP3 "},
        {AV_CODEC_ID_AAC, "AAC "},
        {AV_CODEC_ID_AC3, "AC3 "},
        {AV_CODEC_ID_EAC3, "EAC3"},
        {AV_CODEC_ID_DTS, "DTS "},
        {AV_CODEC_ID_OPUS, "Opus"},
        {AV_CODEC_ID_VORBIS, "vorb"},
        {AV_CODEC_ID_FLAC, "fLaC"},
        {AV_CODEC_ID_ALAC, "alac"},
        {AV_CODEC_ID_WMAV2, "WMA2"},
        {AV_CODEC_ID_AMR_NB, "samr"},
        {AV_CODEC_ID_PCM_S16LE, "sowt"},
        {AV_CODEC_ID_PCM_S16BE, "twos"},
        {AV_CODEC_ID_PCM_DVD, "LPCM"},
        {AV_CODEC_ID_SUBRIP, "SRT "},
        {AV_CODEC_ID_ASS, "ASS "},
        {AV_CODEC_ID_SSA, "SSA "},
        {AV_CODEC_ID_MOV_TEXT, "tx3g"},
        {AV_CODEC_ID_WEBVTT, "WVTT"},
        {AV_CODEC_ID_DVD_SUBTITLE, "DVDS"},
        {AV_CODEC_ID_HDMV_PGS_SUBTITLE, "PGS "},
        {AV_CODEC_ID_DVB_SUBTITLE, "DVBS"},
    };
    // The first match wins, so an id must be listed once. The table comes before the PCM rule
    // below so that 16-bit PCM keeps its own codes.
    for (const Entry& entry : table) {
        if (entry.id == id)
            return Quillon::fourCC(entry.code);
    }
    // PCM variants outside the table share one code: pcm_s24le, for example, gives "lpcm" and not
    // the first four letters of its name.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    if (descriptor && (descriptor->type == AVMEDIA_TYPE_AUDIO) &&
        QByteArray(descriptor->name).startsWith("pcm_"))
        return Quillon::fourCC("lpcm");
    // Anything else: the first four letters of FFmpeg's name.
    return Quillon::StringToFourCC(QString::fromUtf8(avcodec_get_name(id)).left(4));
}

// Picks the code for the container from the demuxer name, helped by the major brand or the file
// suffix where one demuxer serves several formats. The picture test comes first, so a still image
// gets the same code whichever demuxer read it. An unlisted format gives 0.
quint32 containerFourCC(const AVFormatContext* input, const QString& path, bool isPicture)
{
    const QByteArray name = input->iformat->name;
    if (isPicture)
        return Quillon::fourCC("IMG ");
    // FFmpeg's name for this demuxer is a comma-separated list, hence the prefix test. A file
    // without a major brand leaves major empty and falls through to "MP4 ".
    if (name.startsWith("mov,")) {
        const AVDictionaryEntry* brand = av_dict_get(input->metadata, "major_brand", nullptr, 0);
        const QByteArray major = brand ? QByteArray(brand->value) : QByteArray();
        if (major.startsWith("qt"))
            return Quillon::fourCC("MOV ");
        if (major.startsWith("M4A"))
            return Quillon::fourCC("M4A ");
        return Quillon::fourCC("MP4 ");
    }
    // One demuxer reads both Matroska and WebM, so only the suffix tells them apart here; case is
    // ignored, so "clip.WEBM" counts as WebM.
    if (name.startsWith("matroska"))
        return QFileInfo(path).suffix().compare(QLatin1String("webm"), Qt::CaseInsensitive) == 0
                   ? Quillon::fourCC("WEBM")
                   : Quillon::fourCC("MKV ");
    static const struct
    {
        const char* name;
        char code[5];
    } table[] = {{"mpeg", "mpg2"}, {"mpegvideo", "mpg2"}, {"mpegts", "TS1 "}, {"avi", "AVI "},
                 {"mp3", "MP3 "},  {"wav", "WAV "},       {"flv", "FLV "},    {"asf", "ASF "},
                 {"ogg", "OGG "},  {"aac", "AAC "},       {"ac3", "AC3 "},    {"flac", "FLAC"},
                 {"dv", "DV  "},   {"rm", "RM  "}};
    // The comparison must be exact: with a prefix test, "mpegts" would match the "mpeg" entry and
    // get the wrong code.
    for (const auto& entry : table) {
        if (name == entry.name)
            return Quillon::fourCC(entry.code);
    }
    return 0;
}

// Converts a tick count to seconds, with 0 for unknown. 450000 ticks in a 1/90000 base give 5.0; a
// missing or negative duration, an invalid base or a result above kMaxSeconds gives 0.
double seconds(int64_t value, AVRational base)
{
    if (value == AV_NOPTS_VALUE || value <= 0 || base.num <= 0 || base.den <= 0)
        return 0;
    const double result = double(value) * av_q2d(base);
    return std::isfinite(result) ? bounded(result, kMaxSeconds) : 0;
}

// Looks the key up without regard to case, as av_dict_get does when no flags are given. A missing
// tag gives a null QString, and a long one is cut to what Reader::text will accept.
QString tag(const AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    return entry ? QString::fromUtf8(entry->value).left(kMaxShortText) : QString();
}

// Degrees clockwise, snapped to quarter turns; older files carry a "rotate"
// tag instead of a display matrix.
int displayRotation(const AVStream* stream)
{
    // The display matrix wins even when it says 0; the tag is consulted only if the stream has no
    // matrix.
    if (const std::optional<int> rotation = displayMatrixRotation(stream))
        return *rotation;
    bool ok = false;
    const double clockwise = tag(stream->metadata, "rotate").toDouble(&ok);
    if (!ok || !std::isfinite(clockwise))
        return 0;
    return snapToQuarterTurns(clockwise);
}

// Decides which streams exist for the rest of the probe. Data and attachment streams, and streams
// whose codec FFmpeg could not identify, are left out of every program.
bool isUsable(const AVStream* stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE) &&
           stream->codecpar->codec_id != AV_CODEC_ID_NONE;
}

// Fills the fields shared by all stream kinds. fileLength stands in for a missing stream duration
// and may itself be 0.
void fillCommon(HXStreamInfo& info, const AVStream* stream, bool useIds, double fileLength)
{
    const AVCodecParameters* par = stream->codecpar;
    info.index = stream->index;
    // Container ids are used only when the caller found them distinct across the file; otherwise
    // the stream index serves as ID. The index field keeps FFmpeg's number either way.
    info.ID = useIds ? stream->id : stream->index;
    // The container's own tag is preferred, so two files with the same codec can report different
    // codes; the table answers only for a zero or unprintable tag.
    info.fourCC = par->codec_tag != 0 && isPrintableFourCC(par->codec_tag) ? par->codec_tag
                                                                           : fourCCForCodec(par->codec_id);
    info.codecName = QString::fromUtf8(avcodec_get_name(par->codec_id));
    info.bitRate = bounded<qint64>(par->bit_rate, kMaxBitRate);
    info.mediaLength = seconds(stream->duration, stream->time_base);
    if (info.mediaLength <= 0)
        info.mediaLength = fileLength;
    info.language = tag(stream->metadata, "language");
}

// Starts from the shared fields and adds picture geometry and timing. Values that are unknown or
// out of bounds become 0 or keep the default of the info type.
std::shared_ptr<HXVideoStreamInfo> videoInfo(const AVStream* stream, bool useIds, double fileLength)
{
    auto info = std::make_shared<HXVideoStreamInfo>();
    fillCommon(*info, stream, useIds, fileLength);
    const AVCodecParameters* par = stream->codecpar;
    info->width = bounded(par->width, kMaxDimension);
    info->height = bounded(par->height, kMaxDimension);
    info->isAttachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    // Cover art is a single image, so any rate FFmpeg reports for it has no meaning and frameRate
    // keeps its default.
    if (!info->isAttachedPicture) {
        // The average rate is preferred and r_frame_rate is the fallback. A rate of 30000/1001 is
        // stored as about 29.97.
        const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0
                                    ? stream->avg_frame_rate
                                    : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            info->frameRate = bounded(av_q2d(rate), kMaxFrameRate);
    }
    info->rotation = displayRotation(stream);
    // The container's aspect overrides the codec's; a numerator of 0 means unknown.
    const AVRational aspect =
        stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio : par->sample_aspect_ratio;
    // The range is the one readVideo accepts, so a strange ratio is dropped here and the default
    // kept, rather than making the archived description unreadable. 32:27 is stored as about
    // 1.185.
    if (aspect.num > 0 && aspect.den > 0 && av_q2d(aspect) >= kMinSampleAspect &&
        av_q2d(aspect) <= kMaxSampleAspect)
        info->sampleAspect = av_q2d(aspect);
    // format is a plain int in the codec parameters, hence the cast. The name is null when the
    // pixel format is unknown, and pixelFormat then keeps its default.
    if (const char* format = av_get_pix_fmt_name(AVPixelFormat(par->format)))
        info->pixelFormat = QString::fromUtf8(format);
    return info;
}

// Adds the sample layout to the shared fields; an unknown rate or channel count is stored as 0.
std::shared_ptr<HXAudioStreamInfo> audioInfo(const AVStream* stream, bool useIds, double fileLength)
{
    auto info = std::make_shared<HXAudioStreamInfo>();
    fillCommon(*info, stream, useIds, fileLength);
    const AVCodecParameters* par = stream->codecpar;
    info->sampleRate = bounded(par->sample_rate, kMaxSampleRate);
    info->channels = bounded(par->ch_layout.nb_channels, kMaxChannels);
    // This depends on the codec id alone: 16 for pcm_s16le, and 0 for codecs such as FLAC or AAC
    // that have no fixed sample size.
    info->bitsPerSample = av_get_bits_per_sample(par->codec_id);
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id);
    // Lossless codecs still have a true source depth, so 24-bit FLAC reports 24. For lossy codecs
    // such a depth would mean little, and the value stays 0.
    if (info->bitsPerSample == 0 && descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS))
        info->bitsPerSample = bounded(par->bits_per_raw_sample, kMaxBitsPerSample);
    return info;
}

std::shared_ptr<HXSubPicStreamInfo> subtitleInfo(const AVStream* stream, bool useIds, double fileLength)
{
    auto info = std::make_shared<HXSubPicStreamInfo>();
    fillCommon(*info, stream, useIds, fileLength);
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
    // Separates text formats such as SubRip from bitmap formats such as DVD subtitles. A codec
    // without a descriptor counts as not text.
    info->isText = descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
    return info;
}

// Builds one program from stream indexes the caller has already checked against nb_streams and
// isUsable. The program's bitRate and mediaLength are left for probeFile, which fills them once it
// knows how many programs there are.
std::shared_ptr<HXProgramInfo> programOf(const AVFormatContext* input, const QList<unsigned>& streams, int id,
                                         bool useIds, double fileLength)
{
    auto program = std::make_shared<HXProgramInfo>();
    program->ID = id;
    // Cover art is held back and appended after the real video streams, so the first video entry
    // is a cover only when there is no other video.
    QList<HXVideoStreamInfoRef> covers;
    for (const unsigned index : streams) {
        const AVStream* stream = input->streams[index];
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            auto info = videoInfo(stream, useIds, fileLength);
            (info->isAttachedPicture ? covers : program->videoStreamInfos).append(info);
            break;
        }
        case AVMEDIA_TYPE_AUDIO:
            program->audioStreamInfos.append(audioInfo(stream, useIds, fileLength));
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            program->subPicStreamInfos.append(subtitleInfo(stream, useIds, fileLength));
            break;
        default:
            break;
        }
    }
    program->videoStreamInfos += covers;
    return program;
}

// Sums and maxima over a program's own streams, for files with several programs.
void measureProgram(HXProgramInfo& program)
{
    // Unknown bit rates count as 0, so the sum covers just the streams that report one. Video at
    // 5,000,000 and audio at 192,000 give 5,192,000; lengths of 60 s and 59.5 s give 60 s.
    const auto add = [&program](const HXStreamInfo& info) {
        program.bitRate += info.bitRate;
        program.mediaLength = std::max(program.mediaLength, info.mediaLength);
    };
    for (const auto& info : program.videoStreamInfos)
        add(*info);
    for (const auto& info : program.audioStreamInfos)
        add(*info);
    for (const auto& info : program.subPicStreamInfos)
        add(*info);
}

// ---- reading archived values ----------------------------------------------------

// Values of a dictionary from a keyed archive, which is outside input. A
// missing key keeps the default; a value of the wrong kind or out of range
// fails the whole read.
class Reader
{
public:
    explicit Reader(const Host::Dictionary& dict) : m_dict(dict) {}

    // Failure is sticky: a later good value does not clear it. Fields read before the failure are
    // already filled, so callers must test this after their last read and drop the object if it is
    // false.
    bool ok() const { return m_ok; }
    bool has(const char* key) const { return m_dict.contains(QLatin1String(key)); }

    // Accepts integer types and whole-number doubles: 48000.0 is taken, 48000.5 fails. The caller
    // must pass limits that fit T, since the final cast to T is not checked again.
    template <class T> void integer(const char* key, T& out, qint64 min, qint64 max)
    {
        const QVariant v = m_dict.value(QLatin1String(key));
        if (!v.isValid())
            return;
        qint64 value = 0;
        if (Host::isIntegerTypeId(v.typeId())) {
            bool converted = false;
            value = v.toLongLong(&converted);
            if (!converted)
                return fail();
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            // The range test is written in negated form because NaN fails both comparisons and
            // must be refused too.
            if (!(d >= double(min) && d <= double(max)) || d != std::floor(d))
                return fail();
            value = qint64(d);
        } else {
            return fail();
        }
        if (value < min || value > max)
            return fail();
        out = T(value);
    }

    void real(const char* key, double& out, double min, double max)
    {
        const QVariant v = m_dict.value(QLatin1String(key));
        if (!v.isValid())
            return;
        // Bool is ruled out by name, so true cannot be read as 1.0.
        if (!Host::isNumber(v) || v.typeId() == QMetaType::Bool)
            return fail();
        const double value = v.toDouble();
        if (!std::isfinite(value) || value < min || value > max)
            return fail();
        out = value;
    }

    void flag(const char* key, bool& out)
    {
        const QVariant v = m_dict.value(QLatin1String(key));
        if (!v.isValid())
            return;
        // No conversion is tried: a number 1 or the text "true" fails the read.
        if (v.typeId() != QMetaType::Bool)
            return fail();
        out = v.toBool();
    }

    void text(const char* key, QString& out, int maxLength)
    {
        const QVariant v = m_dict.value(QLatin1String(key));
        if (!v.isValid())
            return;
        if (v.typeId() != QMetaType::QString || v.toString().size() > maxLength)
            return fail();
        out = v.toString();
    }

    // The dictionaries of an array, each read by make (null: refused).
    template <class T, class Make> void list(const char* key, QList<T>& out, Make make)
    {
        // Unlike the scalar readers, this one does not treat an absent key as a default: a null
        // array fails the read. An empty array is accepted and leaves out as it was.
        const Host::Array array = Host::toArray(m_dict.value(QLatin1String(key)));
        if (array.isNull() || array.count() > kMaxEntries)
            return fail();
        // If an earlier key has already failed, the loop does not run, so no nested entries are
        // built for a result that will be discarded.
        for (int i = 0; i < array.count() && m_ok; ++i) {
            const Host::Dictionary entry = array.dictionaryAt(i);
            // make reads each entry with a Reader of its own and reports failure only by a null
            // pointer, which the next test turns into a failure of this reader.
            T item = entry.isNull() ? nullptr : make(entry);
            if (!item)
                return fail();
            out.append(std::move(item));
        }
    }

private:
    // Applies to each list separately and is tested before the first entry is read.
    static constexpr int kMaxEntries = 4096;

    void fail() { m_ok = false; }

    Host::Dictionary m_dict;
    bool m_ok = true;
};

// Reads the keys HXStreamInfo::toDictionary writes. A key renamed on one side only would not fail;
// the field would quietly keep its default.
void readCommon(Reader& in, HXStreamInfo& info)
{
    in.integer("ID", info.ID, INT_MIN, INT_MAX);
    in.integer("index", info.index, 0, INT_MAX);
    // The code is an unsigned 32-bit value, so its upper limit lies beyond INT_MAX and needs the
    // 64-bit range of integer().
    in.integer("fourCC", info.fourCC, 0, 0xFFFFFFFFLL);
    in.text("codecName", info.codecName, kMaxShortText);
    in.integer("bitRate", info.bitRate, 0, kMaxBitRate);
    in.real("mediaLength", info.mediaLength, 0, kMaxSeconds);
    in.text("language", info.language, kMaxShortText);
}

std::shared_ptr<const HXVideoStreamInfo> readVideo(const Host::Dictionary& dict)
{
    Reader in(dict);
    auto info = std::make_shared<HXVideoStreamInfo>();
    readCommon(in, *info);
    in.integer("width", info->width, 0, kMaxDimension);
    in.integer("height", info->height, 0, kMaxDimension);
    in.real("frameRate", info->frameRate, 0, kMaxFrameRate);
    in.integer("rotation", info->rotation, 0, 270);
    in.real("sampleAspect", info->sampleAspect, kMinSampleAspect, kMaxSampleAspect);
    in.flag("isAttachedPicture", info->isAttachedPicture);
    in.text("pixelFormat", info->pixelFormat, kMaxShortText);
    // The range check alone would let 45 through, so quarter turns are enforced here: 0, 90, 180
    // and 270 remain.
    if (!in.ok() || info->rotation % 90 != 0)
        return nullptr;
    return info;
}

std::shared_ptr<const HXAudioStreamInfo> readAudio(const Host::Dictionary& dict)
{
    Reader in(dict);
    auto info = std::make_shared<HXAudioStreamInfo>();
    readCommon(in, *info);
    in.integer("sampleRate", info->sampleRate, 0, kMaxSampleRate);
    in.integer("channels", info->channels, 0, kMaxChannels);
    in.integer("bitsPerSample", info->bitsPerSample, 0, kMaxBitsPerSample);
    return in.ok() ? info : nullptr;
}

std::shared_ptr<const HXSubPicStreamInfo> readSubtitle(const Host::Dictionary& dict)
{
    Reader in(dict);
    auto info = std::make_shared<HXSubPicStreamInfo>();
    readCommon(in, *info);
    in.flag("isText", info->isText);
    return in.ok() ? info : nullptr;
}

// Dereferences each entry, so the lists must not hold null pointers; both the probe and
// Reader::list append only non-null ones.
template <class T> Host::Array arrayOf(const QList<T>& infos)
{
    Host::Array array = Host::Array::make();
    for (const auto& info : infos)
        array.append(QVariant::fromValue(info->toDictionary()));
    return array;
}

} // namespace

// ---- stream, program and file information ----------------------------------------

Host::Dictionary HXStreamInfo::toDictionary() const
{
    // Integers are widened to qint64 before storing, so a fourCC above INT_MAX keeps its value
    // instead of turning negative.
    Host::Dictionary dict = Host::Dictionary::make();
    dict.setValue(QStringLiteral("ID"), QVariant::fromValue(qint64(ID)));
    dict.setValue(QStringLiteral("index"), QVariant::fromValue(qint64(index)));
    dict.setValue(QStringLiteral("fourCC"), QVariant::fromValue(qint64(fourCC)));
    dict.setValue(QStringLiteral("codecName"), codecName);
    dict.setValue(QStringLiteral("bitRate"), QVariant::fromValue(bitRate));
    dict.setValue(QStringLiteral("mediaLength"), mediaLength);
    dict.setValue(QStringLiteral("language"), language);
    return dict;
}

Host::Dictionary HXVideoStreamInfo::toDictionary() const
{
    // The qualified call writes the shared keys into a new dictionary, and the video keys are
    // added to that same one. Calling toDictionary() unqualified would recurse without end.
    Host::Dictionary dict = HXStreamInfo::toDictionary();
    dict.setValue(QStringLiteral("width"), QVariant::fromValue(qint64(width)));
    dict.setValue(QStringLiteral("height"), QVariant::fromValue(qint64(height)));
    dict.setValue(QStringLiteral("frameRate"), frameRate);
    dict.setValue(QStringLiteral("rotation"), QVariant::fromValue(qint64(rotation)));
    dict.setValue(QStringLiteral("sampleAspect"), sampleAspect);
    dict.setValue(QStringLiteral("isAttachedPicture"), isAttachedPicture);
    dict.setValue(QStringLiteral("pixelFormat"), pixelFormat);
    return dict;
}

Host::Dictionary HXAudioStreamInfo::toDictionary() const
{
    Host::Dictionary dict = HXStreamInfo::toDictionary();
    dict.setValue(QStringLiteral("sampleRate"), QVariant::fromValue(qint64(sampleRate)));
    dict.setValue(QStringLiteral("channels"), QVariant::fromValue(qint64(channels)));
    dict.setValue(QStringLiteral("bitsPerSample"), QVariant::fromValue(qint64(bitsPerSample)));
    return dict;
}

Host::Dictionary HXSubPicStreamInfo::toDictionary() const
{
    Host::Dictionary dict = HXStreamInfo::toDictionary();
    dict.setValue(QStringLiteral("isText"), isText);
    return dict;
}

// The stream lists are written even when they are empty, because Reader::list refuses a null array
// on the way back.
Host::Dictionary HXProgramInfo::toDictionary() const
{
    Host::Dictionary dict = Host::Dictionary::make();
    dict.setValue(QStringLiteral("ID"), QVariant::fromValue(qint64(ID)));
    dict.setValue(QStringLiteral("bitRate"), QVariant::fromValue(bitRate));
    dict.setValue(QStringLiteral("mediaLength"), mediaLength);
    dict.setValue(QStringLiteral("videoStreamInfos"), QVariant::fromValue(arrayOf(videoStreamInfos)));
    dict.setValue(QStringLiteral("audioStreamInfos"), QVariant::fromValue(arrayOf(audioStreamInfos)));
    dict.setValue(QStringLiteral("subPicStreamInfos"), QVariant::fromValue(arrayOf(subPicStreamInfos)));
    return dict;
}

// Rebuilds a program, or returns null if anything in it is refused. ID must be present, while a
// missing bitRate or mediaLength keeps its default.
std::shared_ptr<HXProgramInfo> HXProgramInfo::fromDictionary(const Host::Dictionary& dict)
{
    Reader in(dict);
    if (dict.isNull() || !in.has("ID"))
        return nullptr;
    auto program = std::make_shared<HXProgramInfo>();
    in.integer("ID", program->ID, INT_MIN, INT_MAX);
    in.integer("bitRate", program->bitRate, 0, kMaxBitRate);
    in.real("mediaLength", program->mediaLength, 0, kMaxSeconds);
    in.list("videoStreamInfos", program->videoStreamInfos, readVideo);
    in.list("audioStreamInfos", program->audioStreamInfos, readAudio);
    in.list("subPicStreamInfos", program->subPicStreamInfos, readSubtitle);
    return in.ok() ? program : nullptr;
}

Host::Dictionary HXFileInfo::toDictionary() const
{
    Host::Dictionary dict = Host::Dictionary::make();
    dict.setValue(QStringLiteral("mediaFilePath"), mediaFilePath);
    dict.setValue(QStringLiteral("mediaFileName"), mediaFileName);
    dict.setValue(QStringLiteral("formatName"), formatName);
    dict.setValue(QStringLiteral("containerFourCC"), QVariant::fromValue(qint64(containerFourCC)));
    dict.setValue(QStringLiteral("fileSize"), QVariant::fromValue(fileSize));
    dict.setValue(QStringLiteral("bitrate"), QVariant::fromValue(bitrate));
    dict.setValue(QStringLiteral("mediaLength"), mediaLength);
    dict.setValue(QStringLiteral("isPicture"), isPicture);
    Host::Array programs = Host::Array::make();
    for (const auto& program : programInfos)
        programs.append(QVariant::fromValue(program->toDictionary()));
    dict.setValue(QStringLiteral("programInfos"), QVariant::fromValue(programs));
    return dict;
}

// Rebuilds a whole file description; only the path and the program list have to be present.
// Refusal travels upward: one stream with width 70000 makes readVideo return null, which fails its
// program and then the file.
std::shared_ptr<HXFileInfo> HXFileInfo::fromDictionary(const Host::Dictionary& dict)
{
    Reader in(dict);
    if (dict.isNull() || !in.has("mediaFilePath"))
        return nullptr;
    auto file = std::make_shared<HXFileInfo>();
    in.text("mediaFilePath", file->mediaFilePath, kMaxPathText);
    in.text("mediaFileName", file->mediaFileName, kMaxPathText);
    in.text("formatName", file->formatName, kMaxShortText);
    in.integer("containerFourCC", file->containerFourCC, 0, 0xFFFFFFFFLL);
    // Sizes have no plausible upper bound here, so only negative values are out of range.
    in.integer("fileSize", file->fileSize, 0, std::numeric_limits<qint64>::max());
    in.integer("bitrate", file->bitrate, 0, kMaxBitRate);
    in.real("mediaLength", file->mediaLength, 0, kMaxSeconds);
    in.flag("isPicture", file->isPicture);
    in.list("programInfos", file->programInfos, [](const Host::Dictionary& entry) -> HXProgramInfoRef {
        return HXProgramInfo::fromDictionary(entry);
    });
    return in.ok() ? file : nullptr;
}

// ---- probing ---------------------------------------------------------------------

HXFileInfoRef HXMediaFileInfo::probeFile(const QString& path, QString* error, const OpenLimits& limits)
{
    auto opened = openLocalInput(path, limits);
    if (!opened) {
        if (error)
            *error = opened.error().message;
        return nullptr;
    }
    // opened keeps ownership of the context, so this pointer is valid only until the function
    // returns. The result holds copies of names and numbers, never pointers into FFmpeg's data.
    const AVFormatContext* input = opened.value().get();

    // Indexes into input->streams, in file order. They decide whether the file is accepted at all
    // and serve as the single program when the container defines none.
    QList<unsigned> usable;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (isUsable(input->streams[i]))
            usable.append(i);
    }
    if (usable.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 has no video, audio or subtitle stream").arg(path);
        return nullptr;
    }

    const QFileInfo fileInfo(path);
    auto file = std::make_shared<HXFileInfo>();
    file->mediaFilePath = fileInfo.absoluteFilePath();
    file->mediaFileName = fileInfo.fileName();
    file->formatName = QString::fromUtf8(input->iformat->name);
    file->fileSize = fileInfo.size();
    // FFmpeg counts the container's duration in microseconds, so 5,000,000 becomes 5 s.
    file->mediaLength = seconds(input->duration, AVRational{1, AV_TIME_BASE});
    file->bitrate = bounded<qint64>(input->bit_rate, kMaxBitRate);
    // Without a reported rate, the average is derived from size and length: 10,000,000 bytes over
    // 40 s give 2,000,000 bit/s. The length test prevents a division by zero, and the double keeps
    // the multiplication by 8 from overflowing.
    if (file->bitrate == 0 && file->mediaLength > 0)
        file->bitrate = bounded(qint64(double(file->fileSize) * 8 / file->mediaLength), kMaxBitRate);
    // The image demuxers (image2 and the per-format pipes) read one still picture.
    file->isPicture =
        (file->formatName == QLatin1String("image2") || file->formatName.endsWith(QLatin1String("_pipe"))) &&
        usable.size() == 1 && input->streams[usable.first()]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // Must follow the isPicture assignment, because that flag overrides the demuxer name.
    file->containerFourCC = containerFourCC(input, path, file->isPicture);

    // Decided once for the whole file, so that all streams use the same kind of ID.
    const bool useIds = hasDistinctStreamIds(input);
    QList<std::shared_ptr<HXProgramInfo>> programs;
    for (unsigned p = 0; p < input->nb_programs; ++p) {
        const AVProgram* avProgram = input->programs[p];
        QList<unsigned> streams;
        for (unsigned i = 0; i < avProgram->nb_stream_indexes; ++i) {
            const unsigned index = avProgram->stream_index[i];
            // Guards the array access against an index past the stream table and keeps a stream
            // listed twice from appearing twice in one program. The range test must stay first.
            if (index < input->nb_streams && isUsable(input->streams[index]) && !streams.contains(index))
                streams.append(index);
        }
        // A program with only unusable streams is dropped, so the number of programs here can be
        // lower than nb_programs.
        if (!streams.isEmpty())
            programs.append(programOf(input, streams, avProgram->id, useIds, file->mediaLength));
    }
    // Most containers define no programs; their usable streams are gathered under one with ID 0.
    // After this, programs has at least one entry, which the first() calls below depend on.
    if (programs.isEmpty())
        programs.append(programOf(input, usable, 0, useIds, file->mediaLength));
    if (programs.size() == 1) {
        // The whole file is that program.
        programs.first()->bitRate = file->bitrate;
        programs.first()->mediaLength = file->mediaLength;
    } else {
        // With several programs the file's totals describe none of them alone, so each is measured
        // from its own streams.
        for (const auto& program : programs) {
            measureProgram(*program);
            if (program->mediaLength <= 0)
                program->mediaLength = file->mediaLength;
        }
    }
    for (const auto& program : programs)
        file->programInfos.append(program);
    return file;
}

// The result is non-null even when probing fails: the child entry is then null and m_error holds
// the reason.
std::shared_ptr<HXMediaFileInfo> HXMediaFileInfo::initWithMediaFilePath(const QString& path, void* delegate)
{
    auto info = std::make_shared<HXMediaFileInfo>();
    info->m_path = path;
    // A plain file is its own single child.
    info->m_children.append(probeFile(path, &info->m_error));
    return info;
}

HXFileInfoRef HXMediaFileInfo::mediafileInfoAtchildFileIndex(int index) const
{
    // Null can mean an index out of range or, at index 0, a file whose probe failed.
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index);
}

} // namespace Pelliform
