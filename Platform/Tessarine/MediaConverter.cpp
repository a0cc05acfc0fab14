/*
 * Converts a media item into one output file. The public calls go through convertWith, which
 * derives an OutputProfile from the item's settings and runs a Conversion made for that one call.
 * Its run() opens the edit pipeline, settles the formats, opens the encoders, builds the pipeline
 * and starts the muxer, in that order because later steps use what earlier ones fixed. Frames then
 * cross a FrameQueue to a second thread that encodes and writes them. Once that thread is joined,
 * the calling thread flushes the encoders and closes the file.
 */
#include "Tessarine/MediaConverter.h"
#include "TessarineErrors.h"

#include "EditPipeline.h"
#include "EncodedOutput.h"
#include "FrameQueue.h"
#include "OutputProfile.h"

#include "Tessarine/SubtitleText.h"

#include "Pelliform/FFmpegSupport.h"
#include "Pelliform/OY_MediaItem.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Tessarine {

namespace {

using WriteErrors::kEncoderError;
using WriteErrors::kOutputError;

// Filtered frames (pictures and sound chunks together) waiting for the
// encoder: enough to ride out uneven frame costs, a few MB at DVD size.
constexpr std::size_t kQueuedFrames = 16;

Host::Error cancelledError()
{
    return Host::makeError(kDomain, MediaConverter::kCancelled,
                           QStringLiteral("the conversion was cancelled"));
}

// Output picture numbers at which the merged children of item begin, the
// first 0; children too short to reach another picture share one.
QList<int64_t> memberStartPictures(const Pelliform::OY_MediaItem& item, AVRational rate)
{
    QList<int64_t> pictures{0};
    const auto children = item.children();
    double start = 0;
    // The last child is left out because its end starts nothing. At 25 pictures a second, children
    // of 10 s, 0.01 s and 5 s begin at 0, 10 and 10.01 s, which is pictures 0, 250 and 250; the
    // repeat is dropped and {0, 250} remains. A null child adds no length.
    for (qsizetype i = 0; i + 1 < children.size(); ++i) {
        if (children[i])
            start += children[i]->trimLength();
        // The running total is rounded, not each length, so rounding errors do not add up over
        // many children.
        const int64_t picture = std::llround(start * rate.num / rate.den);
        if (picture > pictures.last())
            pictures.append(picture);
    }
    return pictures;
}

// One encoder and the stream it writes.
struct EncodedStream : Pelliform::EncodedStream
{
    AVRational frameTimeBase{1, 1}; // of the frames the pipeline gives
};

// The conversion of one item: pipeline, encoders and muxer. Removes a
// partial output unless finished.
class Conversion
{
public:
    Conversion(const QString& outputFile) : m_outputFile(outputFile) {}
    ~Conversion()
    {
        // Every early return from run() ends here. The muxer is let go before its file is removed,
        // and m_opened keeps a failure that came before the file was opened from deleting an older
        // file of that name.
        if (!m_finished) {
            m_output.reset();
            if (m_opened)
                QFile::remove(m_outputFile);
        }
    }

    Host::Result<void> run(const Pelliform::OY_MediaItem& item, OutputProfile profile,
                           ConvertControl& control, const ProgressCallback& progress,
                           const SubtitleTrackFor& subtitles);

private:
    Host::Result<void> openVideo(const OutputProfile& profile, PipelineFormat& format);
    Host::Result<void> openAudio(const OutputProfile& profile, PipelineFormat& format);
    Host::Result<void> encode(EncodedStream& s, AVFrame* frame);
    Host::Result<void> encodeQueued(FrameQueue& queue, const ConvertControl& control);

    QString m_outputFile;
    Pelliform::OutputContextPtr m_output;
    std::unique_ptr<EditPipeline> m_pipeline;
    EncodedStream m_video;
    EncodedStream m_audio;
    Pelliform::PacketPtr m_packet;
    // Counted in samples, the audio encoder's ticks: the lowest pts the next sound frame may have.
    int64_t m_nextAudioPts = 0;
    QList<int64_t> m_keyPictures; // pictures that start a closed GOP, ascending
    // Index of the first entry in m_keyPictures that no frame has reached yet; it only moves
    // forward.
    qsizetype m_nextKeyPicture = 0;
    bool m_opened = false;
    bool m_finished = false;
};

AVRational outputFrameRate(const OutputProfile& profile, const EditPipeline& pipeline)
{
    // A rate fixed by the profile wins, then the first one the pipeline reports, then 25.
    if (profile.frameRateNum > 0)
        return {profile.frameRateNum, profile.frameRateDen};
    int num = 0, den = 1;
    pipeline.firstFrameRate(num, den);
    // Limits both parts of the fraction to 60000; 30000/1001 fits and stays exact.
    if (num > 0 && den > 0)
        return av_d2q(av_q2d({num, den}), 60000);
    return {25, 1};
}

int threadCount()
{
    return 0; // the codec's own choice: one thread per core
}

// A failure of the shared FFmpeg set-up, reported as the converter's.
Host::Error converterError(int code, const Host::Error& error)
{
    return Host::makeError(kDomain, code, error.message);
}

Host::Result<void> Conversion::openVideo(const OutputProfile& profile, PipelineFormat& format)
{
    const AVRational rate{format.frameRateNum, format.frameRateDen};
    AVDictionary* options = nullptr;
    const bool dvd = profile.kind == OutputProfile::Kind::Dvd;
    if (dvd) {
        // The encoder takes closed GOPs (set below) only without scene-change cuts.
        av_dict_set(&options, "sc_threshold", "1000000000", 0);
    } else {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "profile", "high", 0);
        // Constant quality is used only when no bit rate is set, so the two ways of rate control
        // do not compete.
        if (profile.videoBitrate <= 0)
            av_dict_set(&options, "crf", "21", 0);
    }
    // Profile values of 0 mean unset and are skipped, which leaves the encoder's own defaults in
    // place.
    const auto setup = [&](AVCodecContext& enc, const AVCodec&) {
        enc.width = format.width;
        enc.height = format.height;
        enc.pix_fmt = AVPixelFormat(format.pixelFormat);
        // One tick per picture, so a video pts is a picture number. encode() depends on this when
        // it compares pts with m_keyPictures.
        enc.time_base = av_inv_q(rate);
        enc.framerate = rate;
        enc.sample_aspect_ratio = {format.sampleAspectNum, format.sampleAspectDen};
        enc.thread_count = threadCount();
        if (profile.videoBitrate > 0)
            enc.bit_rate = profile.videoBitrate;
        if (profile.maxVideoBitrate > 0)
            enc.rc_max_rate = profile.maxVideoBitrate;
        if (profile.vbvBufferBits > 0) {
            enc.rc_buffer_size = profile.vbvBufferBits;
            // Starts the rate control buffer three quarters full: a buffer of 1,000,000 bits
            // begins with 750,000.
            enc.rc_initial_buffer_occupancy = profile.vbvBufferBits * 3 / 4;
        }
        if (profile.gopSize > 0)
            enc.gop_size = profile.gopSize;
        if (dvd) {
            enc.max_b_frames = 2;
            enc.rc_min_rate = 0;
            enc.thread_type = FF_THREAD_SLICE;
            // DVD-Video wants an interlaced sequence; our frames are whole
            // pictures, so each says progressive_frame with the top field first.
            if (profile.interlacedSequence)
                enc.flags |= AV_CODEC_FLAG_INTERLACED_DCT;
            // A GOP that needs none before it can start a chapter or a cell.
            enc.flags |= AV_CODEC_FLAG_CLOSED_GOP;
            enc.field_order = AV_FIELD_PROGRESSIVE;
            // A rate of 25 is taken as PAL and any other as NTSC; the colour tags follow from
            // that.
            const bool pal = format.frameRateNum == 25;
            enc.color_primaries = pal ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
            enc.color_trc = pal ? AVCOL_TRC_GAMMA28 : AVCOL_TRC_SMPTE170M;
            enc.colorspace = pal ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
        }
    };
    auto video = Pelliform::addEncodedStream(m_output.get(), profile.videoEncoder, setup, &options);
    // Freed before the result is looked at, so success and failure both release it.
    av_dict_free(&options);
    if (!video)
        return converterError(kEncoderError, video.error());
    m_video.encoder = std::move(video.value().encoder);
    m_video.stream = video->stream;
    return {};
}

Host::Result<void> Conversion::openAudio(const OutputProfile& profile, PipelineFormat& format)
{
    auto audio = addAudioEncoder(m_output.get(), profile.audioEncoder, profile.sampleRate, format.channels,
                                 profile.audioBitrate);
    if (!audio)
        return audio.error();
    m_audio.encoder = std::move(audio.value().encoder);
    m_audio.stream = audio->stream;
    // The encoder may run at another rate than the one asked for, and it brings its own sample
    // format. Writing both back lets the pipeline deliver sound the encoder accepts, which is why
    // this has to happen before pipeline.build().
    format.sampleRate = m_audio.encoder->sample_rate;
    format.sampleFormat = m_audio.encoder->sample_fmt;
    return {};
}

Host::Result<void> Conversion::encode(EncodedStream& s, AVFrame* frame)
{
    AVCodecContext* enc = s.encoder.get();
    if (frame) {
        // Turns pipeline ticks into encoder ticks: a pts of 7200 in 1/90000 s becomes picture 2 at
        // 25 pictures a second.
        if (frame->pts != AV_NOPTS_VALUE)
            frame->pts = av_rescale_q(frame->pts, s.frameTimeBase, enc->time_base);
        // A pts that is missing or too early moves to the end of the sound already sent, since the
        // encoder needs rising timestamps; a later one is kept. After 1024 samples from 0, a frame
        // marked 1000 is sent as 1024, and with 1024 samples of its own it sets the next limit to
        // 2048.
        if (&s == &m_audio) {
            // Samples follow each other without gaps or overlaps.
            if (frame->pts == AV_NOPTS_VALUE || frame->pts < m_nextAudioPts)
                frame->pts = m_nextAudioPts;
            m_nextAudioPts = frame->pts + frame->nb_samples;
        } else {
            bool startsGop = false;
            while (m_nextKeyPicture < m_keyPictures.size() && frame->pts >= m_keyPictures[m_nextKeyPicture]) {
                startsGop = true;
                ++m_nextKeyPicture;
            }
            frame->pict_type = startsGop ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            frame->interlaced_frame = 0;
            frame->top_field_first = 1;
        }
    }
    return encodeAndWrite(m_output.get(), s, m_packet.get(), frame, m_outputFile);
}

// On the encoding thread: encodes and writes the queued frames in order
// until the queue ends. A failure stops the queue, which stops the pipeline.
Host::Result<void> Conversion::encodeQueued(FrameQueue& queue, const ConvertControl& control)
{
    FrameQueue::Item item;
    while (queue.pop(item)) {
        // Pause is the pipeline's to honour: a paused pipeline leaves this
        // thread waiting on an empty queue. A cancel stops at once.
        if (control.isCancelled()) {
            // Returning alone is not enough: the pipeline's thread may be waiting in push() on a
            // full queue, and with no consumer left it would wait forever.
            queue.stop();
            return cancelledError();
        }
        auto result = encode(item.isVideo ? m_video : m_audio, item.frame.get());
        // Released before the next pop(), which may wait, so that a finished frame does not hold
        // its memory meanwhile.
        item.frame.reset();
        if (!result) {
            queue.stop();
            return result;
        }
    }
    return {};
}

using SubtitleTracksRead = std::vector<std::pair<const Pelliform::OY_MediaItem*, std::shared_ptr<const SubtitleTrack>>>;

// The subtitles each source item (the item, or each merged child) chooses.
Host::Result<SubtitleTracksRead> subtitleTracksOf(const Pelliform::OY_MediaItem& item, ConvertControl& control)
{
    std::vector<const Pelliform::OY_MediaItem*> sources;
    if (item.isGroup()) {
        for (const auto& child : item.children())
            if (child)
                sources.push_back(child.get());
    } else {
        sources.push_back(&item);
    }
    SubtitleTracksRead read;
    for (const Pelliform::OY_MediaItem* source : sources) {
        auto track = subtitleTrackFor(*source, [&control] { return control.isCancelled(); });
        if (!track)
            return track.error();
        // Tracks without events get no entry, and the lookup in run() then answers null for that
        // source. The item's address is the key, so the items must outlive the list.
        if (!track->events.empty())
            read.emplace_back(source, std::make_shared<const SubtitleTrack>(std::move(track).value()));
    }
    return read;
}

Host::Result<void> Conversion::run(const Pelliform::OY_MediaItem& item, OutputProfile profile,
                                   ConvertControl& control, const ProgressCallback& progress,
                                   const SubtitleTrackFor& subtitles)
{
    Pelliform::OpenLimits limits;
    limits.isCancelled = [&control] { return control.isCancelled(); };
    auto opened = EditPipeline::open(item, limits);
    if (!opened) {
        // A cancel can make opening fail with some other error, so the flag is asked first and the
        // caller sees kCancelled.
        if (control.isCancelled())
            return cancelledError();
        return opened.error();
    }
    m_pipeline = std::move(opened).value();
    EditPipeline& pipeline = *m_pipeline;

    // Streams the output gets from what the sources hold.
    if (profile.hasVideo && !pipeline.anySourceHasVideo() && profile.kind != OutputProfile::Kind::Dvd)
        profile.hasVideo = false;
    // When no source has sound, the stream stays only if the profile wants silence in its place.
    // Otherwise it is dropped, except for MP3, which has nothing else to write and fails.
    if (profile.hasAudio && !pipeline.anySourceHasAudio() && !profile.silentAudioWhenMissing) {
        if (profile.kind == OutputProfile::Kind::Mp3)
            return Host::makeError(kDomain, 2, QStringLiteral("%1 has no sound").arg(item.mediaPath()));
        profile.hasAudio = false;
    }
    if (!profile.hasVideo && !profile.hasAudio)
        return Host::makeError(kDomain, 2, QStringLiteral("the media has nothing the output can hold"));

    PipelineFormat format;
    format.hasVideo = profile.hasVideo;
    format.hasAudio = profile.hasAudio;
    // Burned in on every output, a disc's too: unless the caller gives them,
    // each source item's own choice, read here (a subtitle file that cannot
    // be used fails the conversion, naming it and why).
    format.subtitles = subtitles;
    if (!format.subtitles && profile.hasVideo) {
        auto tracks = subtitleTracksOf(item, control);
        if (!tracks)
            return control.isCancelled() ? cancelledError() : tracks.error();
        // Sources are found by address, so only the very objects gathered above match. The
        // function owns the tracks it read, which keeps them alive after this block ends.
        format.subtitles = [read = std::move(tracks).value()](const Pelliform::OY_MediaItem& source) {
            for (const auto& [known, track] : read)
                if (known == &source)
                    return track;
            return std::shared_ptr<const SubtitleTrack>();
        };
    }
    if (profile.hasVideo) {
        const AVRational rate = outputFrameRate(profile, pipeline);
        format.frameRateNum = rate.num;
        format.frameRateDen = rate.den;
        format.pixelFormat = AV_PIX_FMT_YUV420P;
        const EditPipeline::ShownPicture shown = pipeline.firstShownPicture();
        if (profile.width > 0 && profile.height > 0) {
            format.width = profile.width;
            format.height = profile.height;
        } else {
            // Square pixels at the shown picture's height.
            const int h = std::max(2, shown.height & ~1);
            // An unknown aspect counts as 16:9.
            const double aspect = shown.displayAspect > 0 ? shown.displayAspect : 16.0 / 9.0;
            format.height = h;
            // Width and height are kept even because 4:2:0 pictures store colour at half size in
            // both directions. A 16:9 picture of 481 lines gets height 480; 480 * 16 / 9 is 853.3,
            // its half rounds to 427, and the width becomes 854.
            format.width = std::max(2, int(std::lround(h * aspect / 2)) * 2);
        }
        if (profile.aspectFromSource) {
            // Nearest of 4:3 and 16:9 (their geometric middle decides).
            const bool wide = shown.displayAspect > std::sqrt(4.0 / 3.0 * 16.0 / 9.0);
            // The dividing value is about 1.54, so a shown aspect of 1.5 gives 4:3 and 1.6 gives
            // 16:9. An unknown aspect of 0 gives 4:3.
            profile.displayAspectNum = wide ? 16 : 4;
            profile.displayAspectDen = wide ? 9 : 3;
        }
        if (profile.displayAspectNum > 0) {
            AVRational sar;
            // Pixel shape is display aspect times height over width. For 16:9 at 720x576 that is
            // 9216/6480, reduced to 64/45; the products are 64-bit, and both parts of the result
            // stay within 65536.
            av_reduce(&sar.num, &sar.den, int64_t(profile.displayAspectNum) * format.height,
                      int64_t(profile.displayAspectDen) * format.width, 1 << 16);
            format.sampleAspectNum = sar.num;
            format.sampleAspectDen = sar.den;
        }
    }
    format.channels = profile.channels;

    auto output = Pelliform::makeOutput(profile.muxer, m_outputFile);
    if (!output)
        return converterError(kOutputError, output.error());
    m_output = std::move(output).value();
    m_packet = Pelliform::makePacket();

    if (profile.hasVideo) {
        auto v = openVideo(profile, format);
        if (!v)
            return v;
    }
    if (profile.hasAudio) {
        auto a = openAudio(profile, format);
        if (!a)
            return a;
    }

    // Needs the final frame rate, so it comes after the format is settled. It must be filled
    // before the encoding thread starts, because encode() reads it there.
    if (profile.kind == OutputProfile::Kind::Dvd && profile.hasVideo)
        m_keyPictures = memberStartPictures(item, {format.frameRateNum, format.frameRateDen});

    auto built = pipeline.build(format, profile);
    if (!built)
        return built;
    // An encoder without this capability takes frames of exactly frame_size samples, only the last
    // may be shorter, so the pipeline is told to cut the sound to that size.
    if (m_audio.encoder && !(m_audio.encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        pipeline.setAudioFrameSize(m_audio.encoder->frame_size);
    int num = 1, den = 1;
    pipeline.videoTimeBase(num, den);
    // Both time bases are set before the encoding thread starts. From then on both threads read
    // them and neither writes, so no lock is needed.
    m_video.frameTimeBase = {num, den};
    pipeline.audioTimeBase(num, den);
    m_audio.frameTimeBase = {num, den};

    AVDictionary* muxOptions = nullptr;
    if (profile.kind == OutputProfile::Kind::Dvd) {
        m_output->packet_size = DvdRules::kPackBytes;
        av_dict_set_int(&muxOptions, "muxrate", DvdRules::kMuxRate, 0);
        // The command line's default mux delay; less makes the muxer
        // complain of buffer underflow at the video's peaks.
        m_output->max_delay = int(0.7 * AV_TIME_BASE);
    }
    auto started = Pelliform::startOutput(m_output.get(), &muxOptions);
    av_dict_free(&muxOptions);
    // Noted before the result is checked, so a start that fails with the file already open still
    // gets its partial output removed.
    m_opened = m_output->pb != nullptr;
    if (!started)
        return converterError(kOutputError, started.error());

    const double total = pipeline.totalSeconds();
    // Below any real position, so the first report of 0 passes the test for a step of 0.1 s.
    double lastReported = -1;
    auto report = [&](double done) {
        if (!progress)
            return;
        done = std::clamp(done, 0.0, total);
        // Limits calls to one for each 0.1 s of media, but a position at the end always gets
        // through.
        if (done - lastReported >= 0.1 || done >= total) {
            lastReported = done;
            progress(done, total);
        }
    };
    report(0);

    // The pipeline runs on this thread and hands its frames to an encoding
    // thread, so decoding and filtering overlap encoding and muxing. From
    // here the encoders, the muxer and m_packet are that thread's until the
    // join.
    FrameQueue queue(kQueuedFrames);
    Host::Result<void> encoded; // the encoding thread's; read after the join
    std::thread encoding;
    try {
        // Starting a thread can throw. Nothing is queued yet at this point, so returning is
        // enough, and the destructor removes the opened file.
        encoding = std::thread([&] { encoded = encodeQueued(queue, control); });
    } catch (const std::system_error&) {
        return Host::makeError(kDomain, kEncoderError, QStringLiteral("cannot start the encoding thread"));
    }
    // Covers leaving run() before the join below, for instance by an exception: destroying a
    // thread that is still joinable ends the program. The queue is stopped first so that the
    // thread cannot wait on it forever. Being declared after the queue, the result and the thread,
    // this guard is destroyed before them. After the normal join it does nothing.
    struct JoinOnExit
    {
        FrameQueue& queue;
        std::thread& thread;
        ~JoinOnExit()
        {
            if (thread.joinable()) {
                queue.stop();
                thread.join();
            }
        }
    } joinOnExit{queue, encoding};

    const bool progressByVideo = profile.hasVideo;
    // Length of one picture. A picture counts as done at its end, so at 25 pictures a second pts 0
    // reports 0.04 s.
    const double frameSeconds = m_video.encoder ? av_q2d(m_video.encoder->time_base) : 0;
    auto receive = [&](AVFrame* frame, bool isVideo) -> Host::Result<void> {
        // Only one stream drives progress, pictures where there are any, so the position does not
        // jump between the two.
        if (frame->pts != AV_NOPTS_VALUE && isVideo == progressByVideo) {
            const AVRational tb = isVideo ? m_video.frameTimeBase : m_audio.frameTimeBase;
            report(frame->pts * av_q2d(tb) + (isVideo ? frameSeconds : 0));
        }
        FrameQueue::Item item{Pelliform::makeFrame(), isVideo};
        if (!item.frame)
            return ffError(kEncoderError, QStringLiteral("cannot pass a frame on"), AVERROR(ENOMEM));
        // Moves the data without copying and leaves the pipeline's frame empty, so its pts has to
        // be read before this.
        av_frame_move_ref(item.frame.get(), frame);
        if (!queue.push(item)) // the encoding thread's error says why
            return Host::makeError(kDomain, kEncoderError, QStringLiteral("the encoder stopped"));
        return {};
    };
    auto ran = pipeline.run(control, receive);
    // After a good run the encoding thread must still get what is queued; after a failed one the
    // rest is dropped so that the join comes soon.
    if (ran)
        queue.finish();
    else
        queue.stop();
    encoding.join();
    // The encoding thread's result goes first. When encoding fails, the pipeline ends only with
    // "the encoder stopped", while the real cause is here. When the pipeline itself fails, the
    // encoding thread sees a stopped queue and returns success, so the pipeline's error follows.
    if (!encoded)
        return encoded;
    if (!ran)
        return ran;
    // The join gave the encoders and the packet back to this thread. A null frame makes each
    // encoder give up the packets it still holds, which must be written before the trailer.
    for (EncodedStream* s : {&m_video, &m_audio}) {
        if (!s->encoder)
            continue;
        auto flushed = encode(*s, nullptr);
        if (!flushed)
            return flushed;
    }
    int rc = av_write_trailer(m_output.get());
    if (rc < 0)
        return ffError(kOutputError, QStringLiteral("cannot finish %1").arg(m_outputFile), rc);
    // Closing writes out buffered data, so a full disk may show only now. That is why the result
    // is checked before the output counts as finished.
    rc = avio_closep(&m_output->pb);
    if (rc < 0)
        return ffError(kOutputError, QStringLiteral("cannot finish %1").arg(m_outputFile), rc);
    // From here on the destructor leaves the file in place.
    m_finished = true;
    if (progress)
        progress(total, total);
    return {};
}

Host::Result<void> convertWith(const Pelliform::OY_MediaItem& item, const QString& outputFile, bool forMp3,
                               ConvertControl& control, const ProgressCallback& progress,
                               const SubtitleTrackFor& subtitles = {})
{
    if (outputFile.isEmpty())
        return Host::makeError(kDomain, 1, QStringLiteral("no output file"));
    auto profile = OutputProfile::fromEncodeParam(*item.encodeParam(), forMp3);
    if (!profile)
        return profile.error();
    // Asked before the Conversion exists, so a cancel at this point touches no file.
    if (!control.checkpoint())
        return cancelledError();
    Conversion conversion(outputFile);
    return conversion.run(item, profile.value(), control, progress, subtitles);
}

} // namespace

// Passes no subtitle callback, so each source item's own choice is read and burned in.
Host::Result<void> MediaConverter::convert(const Pelliform::OY_MediaItem& item, const QString& outputFile,
                                           ConvertControl& control, const ProgressCallback& progress)
{
    return convertWith(item, outputFile, false, control, progress);
}

// A callback given here replaces the items' own subtitle choices altogether. An empty one counts
// as none, and the items' choices are read as in the shorter overload.
Host::Result<void> MediaConverter::convert(const Pelliform::OY_MediaItem& item, const QString& outputFile,
                                           ConvertControl& control, const ProgressCallback& progress,
                                           const SubtitleTrackFor& subtitles)
{
    return convertWith(item, outputFile, false, control, progress, subtitles);
}

QList<double> MediaConverter::memberStartSeconds(const Pelliform::OY_MediaItem& item)
{
    const auto profile = OutputProfile::fromEncodeParam(*item.encodeParam(), false);
    // Only DVD video gets forced picture starts, and without a fixed rate they cannot be known in
    // advance, so every other case reports a single start at 0.
    if (!profile || profile->kind != OutputProfile::Kind::Dvd || profile->frameRateNum <= 0)
        return {0.0};
    const AVRational rate{profile->frameRateNum, profile->frameRateDen};
    QList<double> seconds;
    // Goes through the same picture numbers that run() forces, so each time is that of a real GOP
    // start and not the plain sum of lengths. At 30000/1001, a child beginning at 10 s lands on
    // picture 300, which is shown at 10.01 s.
    for (int64_t picture : memberStartPictures(item, rate))
        seconds.append(double(picture) * rate.den / rate.num);
    return seconds;
}

// Takes the same path as convert() with forMp3 set, and each item's own subtitles are read only if
// the resulting profile has video.
Host::Result<void> MediaConverter::convertToMP3(const Pelliform::OY_MediaItem& item,
                                                const QString& outputFile, ConvertControl& control,
                                                const ProgressCallback& progress)
{
    return convertWith(item, outputFile, true, control, progress);
}

} // namespace Tessarine
