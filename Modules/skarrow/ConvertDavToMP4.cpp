#include "Skarrow/Skarrow.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kIoBufferBytes = 32768;
constexpr int64_t kProbeBytes = 10485760;
constexpr uint32_t kNoPercentYet = 1000;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBytes = const uint8_t*;
#else
using WriteBytes = uint8_t*;
#endif

// The source as FFmpeg sees it: the file from baseOffset on.
struct SourceWindow
{
    FILE* file = nullptr;
    int64_t sizeBytes = 0; // the whole file's size
    int64_t baseOffset = 0;
};

int ff_io_read(void* opaque, uint8_t* buffer, int count)
{
    auto* window = static_cast<SourceWindow*>(opaque);
    const size_t got = std::fread(buffer, 1, size_t(count), window->file);
    return got > 0 ? int(got) : AVERROR_EOF;
}

int64_t ff_io_seek(void* opaque, int64_t position, int whence)
{
    auto* window = static_cast<SourceWindow*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return window->sizeBytes;
    if (whence != SEEK_SET)
        return AVERROR(EINVAL); // FFmpeg asks for nothing else
    const int64_t target = position + window->baseOffset;
    if (position < 0 || fseeko(window->file, target, SEEK_SET) != 0)
        return AVERROR(EIO);
    return target;
}

int ff_io_write(void* opaque, WriteBytes bytes, int count)
{
    const size_t put = std::fwrite(bytes, 1, size_t(count), static_cast<FILE*>(opaque));
    return put > 0 || count == 0 ? int(put) : AVERROR(EIO);
}

// The MP4 muxer seeks back to finish the media box and asks for the size.
int64_t destinationSeek(void* opaque, int64_t position, int whence)
{
    auto* file = static_cast<FILE*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        struct stat status = {};
        if (std::fflush(file) != 0 || fstat(fileno(file), &status) != 0)
            return AVERROR(EIO);
        return status.st_size;
    }
    if (fseeko(file, position, whence) != 0)
        return AVERROR(EIO);
    return ftello(file);
}

// UTF-32 to UTF-8; false when the result would pass maxBytes.
bool toUtf8(const wchar_t* path, std::string& out)
{
    out.clear();
    if (!path)
        return true;
    for (const wchar_t* p = path; *p; ++p) {
        uint32_t c = uint32_t(*p);
        if (c > 0x10ffff)
            c = 0xfffd;
        char bytes[4];
        size_t n = 0;
        if (c < 0x80) {
            bytes[n++] = char(c);
        } else if (c < 0x800) {
            bytes[n++] = char(0xc0 | (c >> 6));
            bytes[n++] = char(0x80 | (c & 0x3f));
        } else if (c >= 0x10000) {
            bytes[n++] = char(0xf0 | (c >> 18));
            bytes[n++] = char(0x80 | ((c >> 12) & 0x3f));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3f));
            bytes[n++] = char(0x80 | (c & 0x3f));
        } else {
            bytes[n++] = char(0xe0 | (c >> 12));
            bytes[n++] = char(0x80 | ((c >> 6) & 0x3f));
            bytes[n++] = char(0x80 | (c & 0x3f));
        }
        if (out.size() + n > SKARROW_MAX_PATH_BYTES)
            return false;
        out.append(bytes, n);
    }
    return true;
}

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens the source without blocking (a FIFO would wait for a writer) and
// keeps it only when it is a regular file.
FilePtr openRegularSource(const std::string& name, struct stat& status)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE* file = nullptr;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && fcntl(fd, F_SETFL, 0) == 0)
        file = fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return FilePtr(file);
}

// The MP4 while it is written: a new file beside the destination, renamed
// over it only when the conversion succeeded, so that a failed conversion
// leaves the destination as it was.
class PendingDestination
{
public:
    PendingDestination() = default;
    PendingDestination(const PendingDestination&) = delete;
    PendingDestination& operator=(const PendingDestination&) = delete;
    ~PendingDestination() { discard(); }

    // False when the destination exists and is no regular file (nothing is
    // opened, so a FIFO cannot block) or is the source, or when no file can
    // be made in its folder. A symbolic link stays: its target is replaced.
    bool create(const std::string& destination, const struct stat* source)
    {
        if (destination.empty() || destination.back() == '/')
            return false; // no file name
        struct stat existing = {};
        const bool exists = ::stat(destination.c_str(), &existing) == 0;
        if (exists && (!S_ISREG(existing.st_mode) ||
                       (source && existing.st_dev == source->st_dev && existing.st_ino == source->st_ino)))
            return false;
        final_ = destination;
        if (exists) {
            char* resolved = ::realpath(destination.c_str(), nullptr);
            if (!resolved)
                return false;
            final_ = resolved;
            std::free(resolved);
        }
        const size_t slash = final_.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : final_.substr(0, slash + 1);
        static std::atomic<unsigned> serial{0};
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary_ =
                folder + ".skarrow-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".part";
            fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            temporary_.clear();
            return false;
        }
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777); // as truncating it would have kept
        file_.reset(fdopen(fd, "wb"));
        if (!file_) {
            ::close(fd);
            discard();
            return false;
        }
        return true;
    }

    FILE* file() const { return file_.get(); }

    // Closes the file and puts it in the destination's place; false, with
    // the destination untouched, when the file could not be written whole.
    bool commit()
    {
        FILE* file = file_.release();
        if (!file || std::fclose(file) != 0 || ::rename(temporary_.c_str(), final_.c_str()) != 0) {
            discard();
            return false;
        }
        temporary_.clear();
        return true;
    }

    // Closes and removes the file; the destination stays as it was.
    void discard()
    {
        file_.reset();
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
    }

private:
    FilePtr file_;
    std::string temporary_;
    std::string final_;
};

struct IoContextFree
{
    void operator()(AVIOContext* io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFree>;

struct InputClose
{
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;

struct OutputFree
{
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

IoContextPtr makeIo(void* opaque, bool writable)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer)
        return nullptr;
    AVIOContext* io =
        writable
            ? avio_alloc_context(buffer, kIoBufferBytes, 1, opaque, nullptr, ff_io_write, destinationSeek)
            : avio_alloc_context(buffer, kIoBufferBytes, 0, opaque, ff_io_read, nullptr, ff_io_seek);
    if (!io)
        av_free(buffer);
    return IoContextPtr(io);
}

// An opened source stream. The input context goes before the byte reader it
// reads through.
struct Input
{
    IoContextPtr io;
    InputPtr format;

    void close()
    {
        format.reset();
        io.reset();
    }
};

bool openInput(Input& input, SourceWindow& window, const std::string& name)
{
    input.close();
    input.io = makeIo(&window, false);
    AVFormatContext* context = avformat_alloc_context();
    if (!input.io || !context) {
        avformat_free_context(context);
        return false;
    }
    context->pb = input.io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->probesize = kProbeBytes;
    if (avformat_open_input(&context, name.c_str(), nullptr, nullptr) < 0)
        return false; // FFmpeg freed the context
    input.format.reset(context);
    return true;
}

bool isFormat(const AVFormatContext* context, const char* name)
{
    return context->iformat && std::strcmp(context->iformat->name, name) == 0;
}

// The one stream to copy, or -1: a raw H.264 input's only stream, or a DHAV
// recording's only video stream when it is H.264.
int usableStream(AVFormatContext* context)
{
    if (avformat_find_stream_info(context, nullptr) < 0)
        return -1;
    if (isFormat(context, "h264"))
        return context->nb_streams == 1 && context->streams[0]->codecpar->codec_id == AV_CODEC_ID_H264 ? 0
                                                                                                       : -1;
    if (!isFormat(context, "dhav"))
        return -1;
    int video = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (video >= 0)
            return -1;
        video = int(i);
    }
    return video >= 0 && context->streams[video]->codecpar->codec_id == AV_CODEC_ID_H264 ? video : -1;
}

bool isUsableRate(AVRational rate)
{
    return rate.num > 0 && rate.den > 0;
}

// Reads the next packet of the chosen stream; false at the end of the source.
bool readPacket(AVFormatContext* context, AVPacket* packet, int streamIndex)
{
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == streamIndex)
            return true;
        av_packet_unref(packet);
    }
    return false;
}

class Conversion
{
public:
    Conversion(SkarrowCallback callback, void* context) : callback_(callback), context_(context) {}

    int run(const wchar_t* sourcePath, const wchar_t* destinationPath, int32_t rateNum, int32_t rateDen);

private:
    void send(uint32_t event, uint32_t parameter)
    {
        if (callback_)
            callback_(event, parameter, 0, context_);
    }
    int fail(uint32_t code)
    {
        closeAll();
        send(SKARROW_EVENT_ERROR, code);
        return 0;
    }
    void closeAll()
    {
        packet_.reset();
        output_.reset();
        outputIo_.reset();
        input_.close();
        destination_.discard();
        source_.reset();
    }
    bool openFiles(const wchar_t* sourcePath, const wchar_t* destinationPath);
    int openSource(); // a stream index, or -1

    SkarrowCallback callback_;
    void* context_;
    std::string sourceName_;
    std::string destinationName_;
    FilePtr source_;
    PendingDestination destination_;
    SourceWindow window_;
    Input input_;
    IoContextPtr outputIo_;
    OutputPtr output_;
    PacketPtr packet_;
};

bool Conversion::openFiles(const wchar_t* sourcePath, const wchar_t* destinationPath)
{
    // Over-long paths are refused outright: a shortened path may name some
    // other file, which would then be replaced.
    struct stat sourceStatus = {};
    if (toUtf8(sourcePath, sourceName_))
        source_ = openRegularSource(sourceName_, sourceStatus);
    if (!source_)
        send(SKARROW_EVENT_ERROR, SKARROW_ERROR_SOURCE_OPEN);

    if (!toUtf8(destinationPath, destinationName_) ||
        !destination_.create(destinationName_, source_ ? &sourceStatus : nullptr))
        send(SKARROW_EVENT_ERROR, SKARROW_ERROR_DESTINATION_OPEN);

    if (source_ && destination_.file()) {
        window_ = SourceWindow{source_.get(), int64_t(sourceStatus.st_size), 0};
        return true;
    }
    closeAll();
    return false;
}

int Conversion::openSource()
{
    int stream = -1;
    if (openInput(input_, window_, sourceName_)) {
        stream = usableStream(input_.format.get());
        // A DHAV demuxer that found no stream at all matched only the *.dav
        // name: the file holds no DHAV chunk.
        if (stream >= 0 || !isFormat(input_.format.get(), "dhav") || input_.format->nb_streams > 0)
            return stream;
    }
    input_.close();
    if (fseeko(window_.file, 0, SEEK_SET) != 0)
        return -1;
    const int64_t start = FindSPSPPSStart(window_.file);
    if (start < 0 || fseeko(window_.file, start, SEEK_SET) != 0)
        return -1;
    window_.baseOffset = start;
    if (!openInput(input_, window_, sourceName_))
        return -1;
    return usableStream(input_.format.get());
}

int Conversion::run(const wchar_t* sourcePath, const wchar_t* destinationPath, int32_t rateNum,
                    int32_t rateDen)
{
    if (!openFiles(sourcePath, destinationPath))
        return 0;

    const int streamIndex = openSource();
    if (streamIndex < 0)
        return fail(SKARROW_ERROR_NO_STREAM);
    const AVStream* inStream = input_.format->streams[streamIndex];

    packet_.reset(av_packet_alloc());
    if (!packet_ || !readPacket(input_.format.get(), packet_.get(), streamIndex))
        return fail(SKARROW_ERROR_NO_STREAM);

    AVRational rate = inStream->r_frame_rate;
    if (!isUsableRate(rate))
        rate = inStream->avg_frame_rate;
    if (!isUsableRate(rate))
        rate = AVRational{25, 1};
    const AVRational sourceRate = rate;
    if (rateNum >= 1 && rateDen >= 1)
        rate = AVRational{rateNum, rateDen};

    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "mp4", destinationName_.c_str()) < 0 || !output)
        return fail(SKARROW_ERROR_OUTPUT_CONTEXT);
    output_.reset(output);
    outputIo_ = makeIo(destination_.file(), true);
    if (!outputIo_)
        return fail(SKARROW_ERROR_DESTINATION_OPEN);
    output->pb = outputIo_.get();
    output->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVStream* outStream = avformat_new_stream(output, nullptr);
    if (!outStream || avcodec_parameters_copy(outStream->codecpar, inStream->codecpar) < 0)
        return fail(SKARROW_ERROR_OUTPUT_CONTEXT);
    outStream->id = 0;
    outStream->codecpar->codec_tag = 0;
    // The parameter sets of the first packet describe the stream; the
    // demuxer's own extra data stays when that packet carries none.
    const int32_t packetBytes = packet_->size;
    auto* extraData =
        static_cast<uint8_t*>(av_mallocz(size_t(packetBytes) + 1 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!extraData)
        return fail(SKARROW_ERROR_OUTPUT_CONTEXT);
    int32_t extraBytes = 0;
    ParseExtraData(packet_->data, packetBytes, extraData, extraBytes);
    if (extraBytes > 0) {
        av_freep(&outStream->codecpar->extradata);
        outStream->codecpar->extradata = extraData;
        outStream->codecpar->extradata_size = extraBytes;
    } else {
        av_free(extraData);
    }
    outStream->avg_frame_rate = sourceRate;
    outStream->r_frame_rate = sourceRate;
    outStream->time_base = av_inv_q(rate);

    if (avformat_write_header(output, nullptr) < 0)
        return fail(SKARROW_ERROR_HEADER);

    send(SKARROW_EVENT_START, 0);
    uint32_t lastPercent = kNoPercentYet;
    const AVRational frameDuration{rate.den, rate.num};
    int64_t n = 0;
    do {
        const int64_t position = packet_->pos;
        AVPacket* packet = packet_.get();
        packet->stream_index = 0;
        packet->pts = av_rescale_q(n, frameDuration, outStream->time_base);
        packet->dts = packet->pts;
        packet->duration = av_rescale_q(n + 1, frameDuration, outStream->time_base) - packet->pts;
        packet->pos = -1;
        av_write_frame(output, packet); // a packet that cannot be written is dropped
        ++n;
        if (position >= 0 && window_.sizeBytes > 0) {
            const int64_t percent = position * 100 / window_.sizeBytes;
            const uint32_t clamped = uint32_t(percent < 0 ? 0 : percent > 100 ? 100 : percent);
            if (clamped != lastPercent) {
                lastPercent = clamped;
                send(SKARROW_EVENT_PROGRESS, clamped);
            }
        }
        av_packet_unref(packet);
    } while (readPacket(input_.format.get(), packet_.get(), streamIndex));

    av_write_trailer(output);
    avio_flush(output->pb);
    output_.reset();
    outputIo_.reset();
    if (!destination_.commit())
        return fail(SKARROW_ERROR_DESTINATION_OPEN);
    send(SKARROW_EVENT_PROGRESS, 100);
    closeAll();
    send(SKARROW_EVENT_FINISHED, 0);
    return 1;
}

} // namespace

extern "C" SKARROW_EXPORT int ConvertDavToMP4(const wchar_t* sourcePath, const wchar_t* destinationPath,
                                              int32_t frameRateNum, int32_t frameRateDen,
                                              SkarrowCallback callback, void* context)
{
    try {
        Conversion conversion(callback, context);
        return conversion.run(sourcePath, destinationPath, frameRateNum, frameRateDen);
    } catch (...) {
        return 0; // out of memory in a path string; nothing else throws
    }
}
