#include "Pelliform/FFmpegSupport.h"
#include "PelliformInternal.h"

#include "DvdTitles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace Pelliform {

namespace {
}

namespace {

// Reads one opened file for FFmpeg, and tells it when to give up. Owned by
// the input's context (its `opaque`) from a successful opening on.
struct InputFile
{
    enum class Stop { None, Cancelled, TimedOut };

    int fd = -1;
    // A disc title is read through libdvdread instead of fd.
    std::unique_ptr<DvdTitles::TitleBytes> title;
    // Text already in memory (a decoded subtitle file) instead of fd.
    std::optional<QByteArray> memory;
    int64_t position = 0; // in the title or the memory
    AVIOContext* io = nullptr;
    // Bounds of the opening; cleared once it has succeeded.
    std::function<bool()> isCancelled;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    Stop stop = Stop::None;

    ~InputFile()
    {
        if (io)
            av_freep(&io->buffer); // FFmpeg may have replaced the buffer given to it
        avio_context_free(&io);
        if (fd >= 0)
            ::close(fd);
    }

    bool shouldStop()
    {
        if (stop == Stop::None && isCancelled && isCancelled())
            stop = Stop::Cancelled;
        if (stop == Stop::None && std::chrono::steady_clock::now() >= deadline)
            stop = Stop::TimedOut;
        return stop != Stop::None;
    }

    void endOpening()
    {
        isCancelled = nullptr;
        deadline = std::chrono::steady_clock::time_point::max();
    }
};

} // namespace

void FormatContextClose::operator()(AVFormatContext* ctx) const
{
    auto* file = ctx ? static_cast<InputFile*>(ctx->opaque) : nullptr;
    avformat_close_input(&ctx);
    delete file;
}

void OutputContextClose::operator()(AVFormatContext* ctx) const
{
    if (!ctx)
        return;
    if (ctx->pb && !(ctx->oformat->flags & AVFMT_NOFILE))
        avio_closep(&ctx->pb);
    avformat_free_context(ctx);
}

void CodecContextFree::operator()(AVCodecContext* ctx) const
{
    avcodec_free_context(&ctx);
}

void FrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void PacketFree::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void SwsFree::operator()(SwsContext* ctx) const
{
    sws_freeContext(ctx);
}

void SwrFree::operator()(SwrContext* ctx) const
{
    swr_free(&ctx);
}

FramePtr makeFrame()
{
    return FramePtr(av_frame_alloc());
}

PacketPtr makePacket()
{
    return PacketPtr(av_packet_alloc());
}

QString errorText(int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return QString::fromUtf8(text);
}

namespace {

// Demuxers that read nothing but the one file they are given, for the kinds
// of files the program takes in (movies, sounds, pictures). Left out on
// purpose: playlists and lists of files (concat, hls, dash, ...) and
// everything else, so a title cannot make FFmpeg open a file it names.
// image2 is in because it is handed the opened file: then it reads that one
// picture, whatever patterns the name holds. mov's references to other files
// stay off (enable_drefs).
constexpr const char* kAcceptedFormats =
    "mov,matroska,avi,mpeg,mpegts,mpegvideo,flv,asf,nsv,rm,dv,mxf,m4v,h264,hevc,"
    "mp3,wav,aiff,aac,ac3,eac3,flac,ogg,ape,amr,wv,mpc,mpc8,tta,"
    "image2,png_pipe,jpeg_pipe,bmp_pipe,tiff_pipe,webp_pipe,gif";

// Subtitle text held in memory: the formats that read their cues from the
// text alone.
constexpr const char* kSubtitleTextFormats = "srt,ass,webvtt,sami";

constexpr int kReadBufferBytes = 32 * 1024;

int readInput(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<InputFile*>(opaque);
    if (file->shouldStop())
        return AVERROR_EXIT;
    if (file->memory) {
        const int64_t left = file->memory->size() - file->position;
        const int n = int(std::min<int64_t>(left, size));
        if (n <= 0)
            return AVERROR_EOF;
        std::memcpy(buffer, file->memory->constData() + file->position, size_t(n));
        file->position += n;
        return n;
    }
    if (file->title) {
        const int n = file->title->read(file->position, buffer, size);
        if (n < 0)
            return AVERROR(EIO);
        file->position += n;
        return n > 0 ? n : AVERROR_EOF;
    }
    for (;;) {
        const ssize_t n = ::read(file->fd, buffer, size_t(size));
        if (n > 0)
            return int(n);
        if (n == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t seekInput(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<InputFile*>(opaque);
    if (file->title || file->memory) {
        const int64_t size = file->memory ? int64_t(file->memory->size()) : file->title->size();
        if (whence & AVSEEK_SIZE)
            return size;
        const int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? file->position
                             : (whence & ~AVSEEK_FORCE) == SEEK_END ? size
                                                                    : 0;
        if (offset > size - base || offset < -base)
            return AVERROR(EINVAL);
        file->position = base + offset;
        return file->position;
    }
    if (whence & AVSEEK_SIZE) {
        struct stat st = {};
        return ::fstat(file->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(file->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

int interruptOpening(void* opaque)
{
    return static_cast<InputFile*>(opaque)->shouldStop() ? 1 : 0;
}

// A demuxer asking for another file (a playlist entry, a referenced track,
// the next picture of a sequence) gets none.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

Host::Error openError(int code, const QString& message)
{
    return Host::makeError(kDomain, code, message);
}

// The file opened for reading, refused unless it is a regular file: a pipe
// would block the opening for ever and a device is no media file. The name
// is checked before opening (opening some devices has effects), the opened
// file again (the name may have been replaced meanwhile); O_NONBLOCK keeps a
// pipe put there from blocking the open itself.
Host::Result<std::unique_ptr<InputFile>> openRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0)
        return openError(kNotARegularFile, QStringLiteral("%1 is not a file").arg(path));
    if (!S_ISREG(st.st_mode))
        return openError(kNotARegularFile, QStringLiteral("%1 is not a regular file").arg(path));
    auto file = std::make_unique<InputFile>();
    file->fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file->fd < 0)
        return openError(
            kCannotOpen,
            QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    if (::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode))
        return openError(kNotARegularFile, QStringLiteral("%1 is not a regular file").arg(path));
    if (st.st_size == 0)
        return openError(kNotARegularFile, QStringLiteral("%1 is empty").arg(path));
    ::fcntl(file->fd, F_SETFL, ::fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

// An error of the opening, unless it was given up: then that is the news.
Host::Error openingFailure(const InputFile& file, const QString& path, int code, const QString& message)
{
    if (file.stop == InputFile::Stop::Cancelled)
        return openError(kOpenCancelled, QStringLiteral("opening %1 was cancelled").arg(path));
    if (file.stop == InputFile::Stop::TimedOut)
        return openError(kOpenTimedOut, QStringLiteral("%1 took too long to open").arg(path));
    return openError(code, message);
}

// Damaged files are expected input: their problems come back as errors,
// not as FFmpeg's own lines on stderr.
void quietFFmpeg()
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}

// Opens the input FFmpeg reads through `file`, in one of acceptedFormats.
// url only guides the probe (by its extension) and names the input.
Host::Result<FormatContextPtr> openInput(std::unique_ptr<InputFile> file, const QString& path,
                                         const QByteArray& url, const OpenLimits& limits,
                                         const char* acceptedFormats);

// The name only guides the probe (by its extension); reading goes through
// the file opened before. "file:" keeps a colon in the name from reading as
// a protocol.
QByteArray probeUrl(const QString& path)
{
    return "file:" + QFileInfo(path).absoluteFilePath().toUtf8();
}

} // namespace

Host::Result<FormatContextPtr> openLocalInput(const QString& path, const OpenLimits& limits)
{
    quietFFmpeg();

    auto opened = openRegularFile(path);
    if (!opened)
        return opened.error();
    return openInput(std::move(opened).value(), path, probeUrl(path), limits, kAcceptedFormats);
}

Host::Result<FormatContextPtr> openDvdTitleInput(const QString& path, int titleNumber, const OpenLimits& limits)
{
    quietFFmpeg();
    QString error;
    auto file = std::make_unique<InputFile>();
    file->title = DvdTitles::TitleBytes::open(path, titleNumber, &error);
    if (!file->title)
        return openError(kCannotOpen, error);
    // A title is a program stream and nothing else.
    return openInput(std::move(file), path, probeUrl(path), limits, "mpeg");
}

Host::Result<FormatContextPtr> openMemoryInput(const QByteArray& text, const QString& name,
                                               const OpenLimits& limits)
{
    quietFFmpeg();
    if (text.isEmpty())
        return openError(kNotARegularFile, QStringLiteral("%1 is empty").arg(name));
    auto file = std::make_unique<InputFile>();
    file->memory = text;
    // No "file:" and no path: nothing here may be taken for a place to read from.
    const QByteArray url = "memory:" + QFileInfo(name).fileName().toUtf8();
    return openInput(std::move(file), name, url, limits, kSubtitleTextFormats);
}

namespace {

Host::Result<FormatContextPtr> openInput(std::unique_ptr<InputFile> file, const QString& path,
                                         const QByteArray& url, const OpenLimits& limits,
                                         const char* acceptedFormats)
{
    file->isCancelled = limits.isCancelled;
    file->deadline = std::chrono::steady_clock::now() + limits.timeLimit;

    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBufferBytes));
    if (buffer)
        file->io = avio_alloc_context(buffer, kReadBufferBytes, 0, file.get(), readInput, nullptr, seekInput);
    if (!file->io) {
        av_free(buffer);
        return openError(kCannotOpen, QStringLiteral("out of memory"));
    }

    const AVInputFormat* format = nullptr;
    int rc = av_probe_input_buffer2(file->io, &format, url.constData(), nullptr, 0, 0);
    if (rc < 0)
        return openingFailure(*file, path, kCannotOpen,
                              QStringLiteral("cannot open %1: %2").arg(path, errorText(rc)));
    if (av_match_list(format->name, acceptedFormats, ',') <= 0)
        return openError(kFormatNotAccepted, QStringLiteral("%1 is in a format that is not accepted (%2)")
                                                 .arg(path, QString::fromUtf8(format->name)));

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return openError(kCannotOpen, QStringLiteral("out of memory"));
    raw->pb = file->io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->interrupt_callback = {interruptOpening, file.get()};
    raw->io_open = refuseOtherFiles;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", acceptedFormats, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    // On failure FFmpeg frees the context; the file stays ours.
    rc = avformat_open_input(&raw, url.constData(), format, &options);
    av_dict_free(&options);
    if (rc < 0)
        return openingFailure(*file, path, kCannotOpen,
                              QStringLiteral("cannot open %1: %2").arg(path, errorText(rc)));
    raw->opaque = file.release();
    FormatContextPtr input(raw);
    auto* owned = static_cast<InputFile*>(raw->opaque);

    // Probing decodes a first frame at whatever size the file claims: bound it.
    std::vector<AVDictionary*> streamOptions(input->nb_streams, nullptr);
    for (AVDictionary*& o : streamOptions)
        av_dict_set_int(&o, "max_pixels", kMaxPixels, 0);
    rc = avformat_find_stream_info(input.get(), streamOptions.empty() ? nullptr : streamOptions.data());
    for (AVDictionary*& o : streamOptions)
        av_dict_free(&o);
    if (rc >= 0 && owned->shouldStop())
        rc = AVERROR_EXIT;
    if (rc < 0)
        return openingFailure(*owned, path, kNoStreamInformation,
                              QStringLiteral("cannot read the streams of %1: %2").arg(path, errorText(rc)));
    owned->endOpening();
    return input;
}

} // namespace

Host::Result<CodecContextPtr> openDecoder(AVFormatContext* input, int stream, int threads)
{
    if (!input || stream < 0 || stream >= static_cast<int>(input->nb_streams))
        return Host::makeError(kDomain, 4, QStringLiteral("no such stream"));
    const AVCodecParameters* par = input->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return Host::makeError(
            kDomain, 5,
            QStringLiteral("no decoder for %1").arg(QString::fromUtf8(avcodec_get_name(par->codec_id))));
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx)
        return Host::makeError(kDomain, 6, QStringLiteral("out of memory"));
    int rc = avcodec_parameters_to_context(ctx.get(), par);
    if (rc >= 0) {
        ctx->pkt_timebase = input->streams[stream]->time_base;
        ctx->thread_count = threads;
        ctx->max_pixels = kMaxPixels;
        rc = avcodec_open2(ctx.get(), codec, nullptr);
    }
    if (rc < 0)
        return Host::makeError(kDomain, 7, QStringLiteral("cannot open the decoder: %1").arg(errorText(rc)));
    return ctx;
}

Host::Result<OutputContextPtr> makeOutput(const QString& muxer, const QString& path)
{
    // The muxer reopens this name itself when it moves its index to the front.
    const QByteArray url = QByteArray("file:") + QFile::encodeName(path);
    AVFormatContext* raw = nullptr;
    const int rc =
        avformat_alloc_output_context2(&raw, nullptr, muxer.toLatin1().constData(), url.constData());
    if (rc < 0 || !raw)
        return Host::makeError(kDomain, 8, QStringLiteral("no %1 writer: %2").arg(muxer, errorText(rc)));
    return OutputContextPtr(raw);
}

Host::Result<EncodedStream> addEncodedStream(AVFormatContext* output, const QString& encoderName,
                                             const EncoderSetup& setup, AVDictionary** options)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName.toLatin1().constData());
    if (!codec)
        return Host::makeError(kDomain, 9, QStringLiteral("no %1 encoder").arg(encoderName));
    EncodedStream s;
    s.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = s.encoder.get();
    if (!enc)
        return Host::makeError(kDomain, 6, QStringLiteral("out of memory"));
    if (setup)
        setup(*enc, *codec);
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(enc, codec, options);
    if (rc < 0)
        return Host::makeError(
            kDomain, 10, QStringLiteral("cannot open the %1 encoder: %2").arg(encoderName, errorText(rc)));

    s.stream = avformat_new_stream(output, nullptr);
    if (!s.stream || avcodec_parameters_from_context(s.stream->codecpar, enc) < 0)
        return Host::makeError(kDomain, 6, QStringLiteral("out of memory"));
    s.stream->time_base = enc->time_base;
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        s.stream->avg_frame_rate = enc->framerate;
        s.stream->sample_aspect_ratio = enc->sample_aspect_ratio;
    }
    return s;
}

Host::Result<AVStream*> addCopiedStream(AVFormatContext* output, const AVStream* source)
{
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
        return Host::makeError(kDomain, 6, QStringLiteral("out of memory"));
    // The source container's tag may mean nothing in the output's.
    stream->codecpar->codec_tag = 0;
    stream->time_base = source->time_base;
    stream->avg_frame_rate = source->avg_frame_rate;
    return stream;
}

Host::Result<void> startOutput(AVFormatContext* output, AVDictionary** muxOptions)
{
    const QString path = QFile::decodeName(QByteArray(output->url).mid(5)); // after "file:"
    int rc = avio_open(&output->pb, output->url, AVIO_FLAG_WRITE);
    if (rc < 0)
        return Host::makeError(kDomain, 11, QStringLiteral("cannot write %1: %2").arg(path, errorText(rc)));
    rc = avformat_write_header(output, muxOptions);
    if (rc < 0)
        return Host::makeError(kDomain, 11, QStringLiteral("cannot start %1: %2").arg(path, errorText(rc)));
    return {};
}

bool hasDistinctStreamIds(const AVFormatContext* input)
{
    QSet<int> seen;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const int id = input->streams[i]->id;
        if (id == 0 || seen.contains(id))
            return false;
        seen.insert(id);
    }
    return true;
}

std::optional<int> displayMatrixRotation(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return std::nullopt;
    // FFmpeg gives the angle counter-clockwise; NaN for a degenerate matrix.
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(counterClockwise))
        return 0;
    return snapToQuarterTurns(-counterClockwise);
}

int snapToQuarterTurns(double clockwise)
{
    const long quarterTurns = std::lround(clockwise / 90.0) % 4;
    return int((quarterTurns + 4) % 4) * 90;
}

} // namespace Pelliform
