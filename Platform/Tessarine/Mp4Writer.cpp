/*
 * Encodes pictures with x264 and, when asked, stereo float sound with AAC into one MP4 file.
 * open() checks the parameters, adds the streams and starts the output; pushPicture() and
 * pushSound() then bring their input into the encoders' formats and send it on with timestamps
 * counted from zero. finish() encodes the sound left over, drains the encoders and writes the
 * trailer. Until finish() succeeds the file is provisional: cancel(), the destructor and a failure
 * inside finish() go through Impl::discard(), which removes it.
 */
#include "Tessarine/Mp4Writer.h"
#include "TessarineErrors.h"

#include "EncodedOutput.h"

#include "Pelliform/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QImage>

#include <algorithm>
#include <vector>

namespace Tessarine {

namespace {

constexpr int kBadMovieParameters = 1;

// x264's quality for a movie converted again: far above what the eye
// notices, so the second encode starts from the pictures as rendered. Its
// colours keep full resolution (4:4:4): halving them costs sharp coloured
// edges more than the encoder does.
constexpr char kNearLosslessCrf[] = "8";

} // namespace

struct Mp4Writer::Impl
{
    QString path;
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    Pelliform::OutputContextPtr output;
    Pelliform::EncodedStream video;
    Pelliform::EncodedStream sound;
    Pelliform::PacketPtr packet;
    Pelliform::FramePtr picture; // the last picture converted, shared with the encoder
    qint64 pictureKey = 0;       // QImage::cacheKey() of its source
    Pelliform::SwsPtr scaler;
    // Source size the scaler was built for; a picture of another size makes pushPicture() build a
    // new one.
    QSize scalerSource;
    std::vector<float> pendingSound; // interleaved, less than one encoder frame
    // Pictures sent without error so far, and so the timestamp of the next one.
    int64_t pictures = 0;
    int64_t soundFrames = 0;  // pushed
    int64_t soundEncoded = 0; // sent to the encoder
    bool isOpened = false;    // the file exists
    bool isDone = false;      // finished or cancelled

    Host::Result<void> encodeSound(int frames);
    // Ends the writer without a movie. A second call does nothing, so a cancel() followed by the
    // destructor is harmless. The output context is let go before the file is removed, because
    // some platforms refuse to delete a file that is still open.
    void discard()
    {
        if (isDone)
            return;
        isDone = true;
        output.reset();
        if (isOpened)
            QFile::remove(path);
    }
};

Mp4Writer::Mp4Writer() : m_impl(std::make_unique<Impl>())
{}

// A writer dropped without finish() leaves no half-written movie behind. After a successful
// finish() isDone is set, so the completed file stays.
Mp4Writer::~Mp4Writer()
{
    m_impl->discard();
}

Host::Result<std::unique_ptr<Mp4Writer>> Mp4Writer::open(const QString& path, int width, int height,
                                                         int framesPerSecond, const Settings& settings)
{
    // The last bit of width | height is set if either size is odd: 1920 | 1081 is odd, so that
    // size is refused. 4:2:0 stores one colour sample for 2 x 2 pixels and needs even sizes; the
    // rule is applied to 4:4:4 as well.
    if (path.isEmpty() || width < 2 || height < 2 || width > 8192 || height > 8192 || (width | height) & 1 ||
        framesPerSecond < 1 || framesPerSecond > 240)
        return Host::makeError(
            kDomain, kBadMovieParameters,
            QStringLiteral("cannot write a %1 x %2 movie at %3 frames per second to \"%4\"")
                .arg(width)
                .arg(height)
                .arg(framesPerSecond)
                .arg(path));
    // From here on an early return destroys the writer, and its destructor releases what was set
    // up so far.
    std::unique_ptr<Mp4Writer> writer(new Mp4Writer);
    Impl& d = *writer->m_impl;
    d.path = path;
    d.width = width;
    d.height = height;
    d.pixelFormat = settings.nearLossless ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;

    auto output = Pelliform::makeOutput(QStringLiteral("mp4"), path);
    if (!output)
        return Host::makeError(kDomain, WriteErrors::kOutputError, output.error().message);
    d.output = std::move(output).value();

    const AVRational rate{framesPerSecond, 1};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "medium", 0);
    av_dict_set(&options, "crf", settings.nearLossless ? kNearLosslessCrf : "23", 0);
    const auto setup = [&](AVCodecContext& enc, const AVCodec&) {
        enc.width = width;
        enc.height = height;
        enc.pix_fmt = d.pixelFormat;
        // One tick is one picture: at 25 frames per second the time base is 1/25, so picture 50 is
        // shown at 50/25 = 2 seconds, and the plain picture count serves as timestamp.
        enc.time_base = av_inv_q(rate);
        enc.framerate = rate;
        enc.sample_aspect_ratio = {1, 1};
        // The scaler's matrix (BT.601, limited range), said in the stream.
        enc.colorspace = AVCOL_SPC_SMPTE170M;
        enc.color_range = AVCOL_RANGE_MPEG;
    };
    auto video = Pelliform::addEncodedStream(d.output.get(), QStringLiteral("libx264"), setup, &options);
    // Freed before the result is looked at, so the failure path does not leak it.
    av_dict_free(&options);
    if (!video)
        return Host::makeError(kDomain, WriteErrors::kEncoderError, video.error().message);
    d.video = std::move(video).value();

    if (settings.hasSound) {
        auto sound = addAudioEncoder(d.output.get(), QStringLiteral("aac"), kSoundRate, kSoundChannels,
                                     settings.soundBitsPerSecond);
        if (!sound)
            return sound.error();
        d.sound = std::move(sound).value();
        // encodeSound() fills planar float frames marked kSoundRate and does no resampling, so an
        // encoder that settled on another rate or format could not take them.
        if (d.sound.encoder->sample_rate != kSoundRate || d.sound.encoder->sample_fmt != AV_SAMPLE_FMT_FLTP)
            return Host::makeError(kDomain, WriteErrors::kEncoderError,
                                   QStringLiteral("the AAC encoder does not take 48 kHz float sound"));
    }

    d.packet = Pelliform::makePacket();
    d.picture = Pelliform::makeFrame();
    if (!d.packet || !d.picture)
        return ffError(WriteErrors::kEncoderError, QStringLiteral("cannot start the movie"), AVERROR(ENOMEM));

    AVDictionary* muxOptions = nullptr;
    // faststart moves the index in front of the media data when the trailer is written, so a
    // player can begin before it has the whole file. The price is a second pass over the data in
    // finish().
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    auto started = Pelliform::startOutput(d.output.get(), &muxOptions);
    av_dict_free(&muxOptions);
    // Set before the result is checked: the start may fail after the file was created, and
    // discard() must then still remove it. When no file was opened, whatever already stood at the
    // path is left alone.
    d.isOpened = d.output->pb != nullptr;
    if (!started)
        return Host::makeError(kDomain, WriteErrors::kOutputError, started.error().message);
    return writer;
}

// Stretches the picture to the movie's size, whatever its own size and proportions, and encodes it
// as the next frame. The count moves on only after the frame was sent without error.
Host::Result<void> Mp4Writer::pushPicture(const QImage& source)
{
    Impl& d = *m_impl;
    if (d.isDone || source.isNull())
        return Host::makeError(kDomain, kBadMovieParameters,
                               d.isDone ? QStringLiteral("the movie is closed")
                                        : QStringLiteral("no picture"));
    // Both are the scaler's BGRA bytes, premultiplied colours being the
    // picture over black; any other format is made one of them.
    const QImage image =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32_Premultiplied
            ? source
            : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Size is all that needs checking, as the source format is settled above. If the scaler cannot
    // be built it stays null, so the next call tries again even at the same size.
    if (!d.scaler || d.scalerSource != image.size()) {
        d.scaler.reset(sws_getContext(image.width(), image.height(), AV_PIX_FMT_BGRA, d.width, d.height,
                                      d.pixelFormat, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr,
                                      nullptr));
        d.scalerSource = image.size();
        if (!d.scaler)
            return Host::makeError(
                kDomain, WriteErrors::kEncoderError,
                QStringLiteral("cannot scale a %1 x %2 picture").arg(image.width()).arg(image.height()));
    }
    // A still slide hands over one picture for many frames: it is converted
    // once, and the encoder gets new references to the same planes.
    if (image.cacheKey() != d.pictureKey || !d.picture->buf[0]) {
        // A new frame each time instead of writing over the last one: the encoder may still hold
        // references to the old planes while it looks ahead or reorders.
        Pelliform::FramePtr converted = Pelliform::makeFrame();
        if (!converted)
            return ffError(WriteErrors::kEncoderError, QStringLiteral("cannot make a picture"),
                           AVERROR(ENOMEM));
        converted->format = d.pixelFormat;
        converted->width = d.width;
        converted->height = d.height;
        converted->colorspace = AVCOL_SPC_SMPTE170M;
        converted->color_range = AVCOL_RANGE_MPEG;
        // Format and size have to be set before this call, as they decide how many planes are
        // allocated and how large they are.
        int rc = av_frame_get_buffer(converted.get(), 0);
        if (rc < 0)
            return ffError(WriteErrors::kEncoderError, QStringLiteral("cannot make a picture"), rc);
        const uint8_t* planes[1] = {image.constBits()};
        const int strides[1] = {int(image.bytesPerLine())};
        sws_scale(d.scaler.get(), planes, strides, 0, image.height(), converted->data, converted->linesize);
        d.picture = std::move(converted);
        // Stored only once the conversion is through, so after a failure the earlier picture and
        // its key still belong together. A source that needed convertToFormat() is a new QImage
        // with a new key each time, so the reuse helps only the two formats taken directly.
        d.pictureKey = image.cacheKey();
    }
    // A second frame object on the same buffers: each push needs its own timestamp, while
    // d.picture stays as it is for the next one.
    Pelliform::FramePtr frame = Pelliform::makeFrame();
    if (!frame || av_frame_ref(frame.get(), d.picture.get()) < 0)
        return ffError(WriteErrors::kEncoderError, QStringLiteral("cannot make a picture"), AVERROR(ENOMEM));
    frame->pts = d.pictures;
    auto sent = encodeAndWrite(d.output.get(), d.video, d.packet.get(), frame.get(), d.path);
    if (!sent)
        return sent;
    ++d.pictures;
    return {};
}

// Encodes the first frames sample pairs of pendingSound and takes them off the buffer. The caller
// makes sure that many are there; it passes the encoder's own frame size, except for the shorter
// last block from finish().
Host::Result<void> Mp4Writer::Impl::encodeSound(int frames)
{
    Pelliform::FramePtr frame = Pelliform::makeFrame();
    if (!frame)
        return ffError(WriteErrors::kEncoderError, QStringLiteral("cannot make sound"), AVERROR(ENOMEM));
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->nb_samples = frames;
    frame->sample_rate = kSoundRate;
    av_channel_layout_copy(&frame->ch_layout, &sound.encoder->ch_layout);
    // The sample count, format and channel layout set above decide the buffers: one plane of
    // floats for each channel.
    int rc = av_frame_get_buffer(frame.get(), 0);
    if (rc < 0)
        return ffError(WriteErrors::kEncoderError, QStringLiteral("cannot make sound"), rc);
    auto* left = reinterpret_cast<float*>(frame->data[0]);
    auto* right = reinterpret_cast<float*>(frame->data[1]);
    // Splits left, right, left, right into two planes: frame 3 comes from elements 6 and 7. For
    // the same reason a block of 1024 frames takes 2048 elements off the front below.
    for (int i = 0; i < frames; ++i) {
        left[i] = pendingSound[2 * i];
        right[i] = pendingSound[2 * i + 1];
    }
    pendingSound.erase(pendingSound.begin(), pendingSound.begin() + 2 * frames);
    // Sound timestamps count sample frames, so a block starts at the number of frames encoded
    // before it: 0, 1024, 2048 for blocks of 1024.
    frame->pts = soundEncoded;
    soundEncoded += frames;
    return encodeAndWrite(output.get(), sound, packet.get(), frame.get(), path);
}

// Buffers the samples and encodes every whole encoder frame they make up; the rest waits for the
// next call or for finish(). With a frame size of 1024, pushing 1500 frames into an empty buffer
// encodes 1024 and keeps 476. Zero frames are accepted even with a null pointer, but a movie
// opened without sound refuses the call.
Host::Result<void> Mp4Writer::pushSound(const float* interleaved, int frames)
{
    Impl& d = *m_impl;
    if (d.isDone || !d.sound.encoder || frames < 0 || (frames > 0 && !interleaved))
        return Host::makeError(kDomain, kBadMovieParameters, QStringLiteral("the movie takes no sound here"));
    d.pendingSound.insert(d.pendingSound.end(), interleaved, interleaved + 2 * std::size_t(frames));
    d.soundFrames += frames;
    const int frameSize = d.sound.encoder->frame_size;
    while (int64_t(d.pendingSound.size()) >= 2 * int64_t(frameSize)) {
        auto sent = d.encodeSound(frameSize);
        if (!sent)
            return sent;
    }
    return {};
}

int64_t Mp4Writer::picturesWritten() const
{
    return m_impl->pictures;
}

int64_t Mp4Writer::soundFramesWritten() const
{
    return m_impl->soundFrames;
}

Host::Result<void> Mp4Writer::finish()
{
    Impl& d = *m_impl;
    if (d.isDone)
        return Host::makeError(kDomain, kBadMovieParameters, QStringLiteral("the movie is closed"));
    // Relies on isDone still being false: discard() would otherwise return at once and leave the
    // incomplete file in place.
    auto fail = [&](Host::Result<void> result) {
        d.discard();
        return result;
    };
    // The remainder is shorter than an encoder frame, which the encoder takes only as its last
    // input, so it has to go in before the draining below. Samples arrive in pairs, so the
    // division by two leaves nothing over.
    if (d.sound.encoder && !d.pendingSound.empty()) {
        auto sent = d.encodeSound(int(d.pendingSound.size() / 2));
        if (!sent)
            return fail(sent);
    }
    // A null frame says that no more input comes, and the encoder gives out the packets it was
    // holding back. A movie without sound has no second encoder to drain.
    for (const Pelliform::EncodedStream* s : {&d.video, &d.sound}) {
        if (!s->encoder)
            continue;
        auto flushed = encodeAndWrite(d.output.get(), *s, d.packet.get(), nullptr, d.path);
        if (!flushed)
            return fail(flushed);
    }
    // No packet may follow the trailer, hence its place after both drains.
    int rc = av_write_trailer(d.output.get());
    // Closed here and not left to the context's release, because buffered bytes may be written
    // only now and a full disk would otherwise go unreported.
    if (rc >= 0)
        rc = avio_closep(&d.output->pb);
    if (rc < 0)
        return fail(ffError(WriteErrors::kOutputError, QStringLiteral("cannot finish %1").arg(d.path), rc));
    d.output.reset();
    d.isDone = true;
    return {};
}

void Mp4Writer::cancel()
{
    m_impl->discard();
}

} // namespace Tessarine
