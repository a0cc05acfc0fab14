/*
 * Lays faded, repeated music under a movie by building the whole sound track in memory first.
 * composeAudioTrack() measures both inputs, has planMusic() cut the time line into pieces and
 * ramps, and calls decodeMusic() once for the range that the pieces share. The samples are copied
 * to each piece's place, scaled by volumeAt() and encoded to a list of packets, which is then
 * merged by time with the movie's video packets. One Deadline, started on entry, is polled in the
 * decoding, encoding and merging loops. The movie is replaced only after the new file has been
 * completed and closed.
 */
#include "MusicStep.h"
#include "LumivaneInternal.h"

#include "Pelliform/FFmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Lumivane {

namespace {

// These share the error domain with the movie writer, whose code is 1, so the values must stay
// distinct. The time limit has its own code so that callers can tell it from other failures.
enum { kMusicError = 2, kTimeLimit = 3 };
constexpr int kRate = 48'000;
constexpr int kChannels = 2;

Host::Error musicError(const QString& message)
{
    return Host::makeError(kDomain, kMusicError, message);
}

Host::Error musicFfError(const QString& what, int rc)
{
    return musicError(QStringLiteral("%1: %2").arg(what, Pelliform::errorText(rc)));
}

// Cuts to whole milliseconds toward zero, so 2.0459 becomes 2.045 and a length is not rounded up
// past its source.
double msTime(double seconds)
{
    return std::trunc(seconds * 1000.0) / 1000.0;
}

// The timer must be started before passed() is asked. The limit is only polled between steps, so a
// single long FFmpeg call is not interrupted.
struct Deadline
{
    QElapsedTimer timer;
    double limitSeconds;
    bool passed() const { return timer.elapsed() > limitSeconds * 1000.0; }
};

Host::Error timeLimitError()
{
    return Host::makeError(kDomain, kTimeLimit, QStringLiteral("the music step ran past its time limit"));
}

// Prefers the stream's own duration, then the container's, and gives 0 when neither is known. A
// movie length of 0 leads to an empty plan and an error; a music length of 0 does so only without
// a trim length.
double streamSeconds(const AVFormatContext* fmt, const AVStream* st)
{
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
        return st->duration * av_q2d(st->time_base);
    if (fmt->duration > 0)
        return double(fmt->duration) / AV_TIME_BASE;
    return 0;
}

// Decodes `count` stereo 48 kHz samples of audio stream `stream` of the
// opened music (`path` names it in messages) from skipSeconds on (fewer when
// the file ends first) into two planes. It skips by counting samples and
// never seeks, so a freshly opened input is read from its first packet.
Host::Result<void> decodeMusic(AVFormatContext* fmt, int stream, const QString& path, double skipSeconds,
                               qint64 count, std::vector<float>& left, std::vector<float>& right,
                               const Deadline& deadline)
{
    auto decoder = Pelliform::openDecoder(fmt, stream, 1);
    if (!decoder)
        return decoder.error();
    AVCodecContext* dec = decoder->get();
    // Some inputs give a channel count without saying which speaker each channel feeds. The
    // resampler needs a definite layout to mix down to stereo, so the usual one for that count is
    // assumed.
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&dec->ch_layout, std::max(1, dec->ch_layout.nb_channels));

    SwrContext* raw = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLTP, kRate, &dec->ch_layout, dec->sample_fmt,
                                 dec->sample_rate, 0, nullptr);
    Pelliform::SwrPtr swr(raw);
    if (rc < 0 || swr_init(swr.get()) < 0)
        return musicError(QStringLiteral("cannot resample %1").arg(path));

    // Counted at the output rate because skipping happens after resampling: 1.5 s is 72000 samples
    // whatever the file's own rate.
    qint64 skip = qint64(std::llround(std::max(0.0, skipSeconds) * kRate));
    left.clear();
    right.clear();
    left.reserve(size_t(count));
    right.reserve(size_t(count));
    std::vector<float> bufL(8192), bufR(8192);
    // Drops what is still to be skipped, then keeps at most what is missing from count. With skip
    // at 10000 and blocks of 8192, the first block is dropped whole and leaves 1808; the second
    // loses its first 1808 samples and yields up to 6384.
    auto take = [&](int got) {
        int from = 0;
        if (skip > 0) {
            from = int(std::min<qint64>(skip, got));
            skip -= from;
        }
        const qint64 room = count - qint64(left.size());
        const int n = int(std::min<qint64>(got - from, room));
        if (n > 0) {
            left.insert(left.end(), bufL.begin() + from, bufL.begin() + from + n);
            right.insert(right.end(), bufR.begin() + from, bufR.begin() + from + n);
        }
    };
    // Resamples one frame into the scratch planes, or with a null frame pulls out what the
    // resampler still holds. The planes grow to its upper estimate first, since it can return
    // earlier leftovers along with the new samples.
    auto convert = [&](const AVFrame* frame) {
        const int inSamples = frame ? frame->nb_samples : 0;
        const int outMax = int(swr_get_out_samples(swr.get(), inSamples)) + 32;
        if (outMax > int(bufL.size())) {
            bufL.resize(size_t(outMax));
            bufR.resize(size_t(outMax));
        }
        uint8_t* out[2] = {reinterpret_cast<uint8_t*>(bufL.data()), reinterpret_cast<uint8_t*>(bufR.data())};
        const int got =
            swr_convert(swr.get(), out, outMax,
                        frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
        if (got > 0)
            take(got);
        return got;
    };

    auto packet = Pelliform::makePacket();
    auto frame = Pelliform::makeFrame();
    bool inputDone = false;
    // Asks the decoder for a frame first and reads a packet only when it answers EAGAIN, as one
    // packet may yield several frames or none.
    while (qint64(left.size()) < count) {
        if (deadline.passed())
            return timeLimitError();
        rc = avcodec_receive_frame(dec, frame.get());
        if (rc == 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
            continue;
        }
        if (rc == AVERROR_EOF)
            break;
        if (rc != AVERROR(EAGAIN))
            return musicFfError(QStringLiteral("cannot decode %1").arg(path), rc);
        // The decoder already has its end signal, so asking for more input again would loop
        // forever.
        if (inputDone)
            break;
        rc = av_read_frame(fmt, packet.get());
        if (rc < 0) {
            // The null packet switches the decoder to draining: the frames it still holds come out
            // on the next rounds, followed by EOF.
            inputDone = true;
            avcodec_send_packet(dec, nullptr);
            continue;
        }
        if (packet->stream_index == stream) {
            const int sent = avcodec_send_packet(dec, packet.get());
            // Invalid data costs only the damaged packet; other errors end the step.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet.get());
                return musicFfError(QStringLiteral("cannot decode %1").arg(path), sent);
            }
        }
        av_packet_unref(packet.get());
    }
    // The resampler's filter delays its output, so the last samples appear only when it is
    // flushed.
    while (qint64(left.size()) < count && convert(nullptr) > 0) {
    }
    return {};
}

} // namespace

float MusicPlan::volumeAt(double seconds) const
{
    // Every piece starts at full volume unless a ramp of its own says
    // otherwise. A mix that keeps the last ramp's volume would leave every piece
    // after a fade-out silent when there is no fade-in to lift it again.
    double pieceStart = 0;
    for (const MusicPiece& piece : pieces) {
        if (piece.startSeconds <= seconds)
            pieceStart = piece.startSeconds;
    }
    float volume = 1;
    for (const VolumeRamp& ramp : ramps) {
        // Skips ramps of earlier pieces. A ramp's start can be a sum such as start + g - fo2,
        // which may land a hair below the piece's start, hence the tolerance.
        if (ramp.beginSeconds < pieceStart - 1e-9)
            continue;
        // Stopping here relies on the ramps being in time order.
        if (ramp.beginSeconds > seconds)
            break;
        // Linear inside the ramp: from 1 to 0 over 8 s to 10 s, a time of 9 s gives 0.5. A ramp
        // already passed leaves its end volume for the ramps after it to override.
        if (seconds < ramp.endSeconds && ramp.endSeconds > ramp.beginSeconds) {
            const double f = (seconds - ramp.beginSeconds) / (ramp.endSeconds - ramp.beginSeconds);
            return float(ramp.fromVolume + (ramp.toVolume - ramp.fromVolume) * f);
        }
        volume = ramp.toVolume;
    }
    return volume;
}

MusicPlan planMusic(float videoSeconds, double musicSeconds, const MusicSettings& s)
{
    MusicPlan plan;
    const double v = videoSeconds;
    const double p = s.trimLength > 0.01f ? double(s.trimLength) : musicSeconds;
    // Compared in single precision, so a movie of 0.1f seconds gets none. A
    // piece shorter than a millisecond would never cover the movie.
    if (!(videoSeconds > 0.1f) || !(msTime(p) >= 0.001))
        return plan;
    const double fi = s.fadeIn;
    const double fo = s.fadeOut;
    double a = 0;
    // A 25 s movie with 10 s of music gets pieces at 0, 10 and 20 s, the last one 5 s long. A
    // remainder of 0.1 s or less gets no piece. Each round advances by at least a millisecond,
    // thanks to the check above, so the loop ends.
    do {
        const double g = msTime(std::min(p, v - a));
        const double start = msTime(a);
        plan.pieces.push_back({start, g, msTime(s.trimStart)});
        double fi2 = fi, fo2 = fo;
        bool fadeOutFromStart = false;
        // Shares the piece in the ratio of the fades. Fades of 3 s and 2 s in a 4 s piece become
        // 2.4 s and 1.6 s; the ramps below then rise to 0.8 and fall from 0.8, so both keep their
        // slope and meet at the same volume.
        if (fi > 0.1 && fo > 0.1 && fi + fo > g) {
            fi2 = fi / (fi + fo) * g;
            fo2 = fo / (fi + fo) * g;
        } else if (fo > 0.1 && fo > g && fi <= 0.1) {
            // A 5 s fade-out on a 4 s piece fills it and starts at 4/5 of full volume, as if its
            // first second had been cut off.
            fo2 = g;
            fadeOutFromStart = true;
        }
        if (fi2 > 0.1) {
            VolumeRamp ramp{start, start + fi2, 0.0f, float(fi2 / fi)};
            if (ramp.endSeconds > start + g) { // a lone long fade-in: cut at the piece's end
                ramp.toVolume = float(g / fi);
                ramp.endSeconds = start + g;
            }
            plan.ramps.push_back(ramp);
        }
        if (fo2 > 0.1) {
            const double begin = fadeOutFromStart ? start : start + g - fo2;
            plan.ramps.push_back({begin, start + g, float(fo2 / fo), 0.0f});
        }
        a = start + g;
    } while (v > a + 0.1);
    return plan;
}

Host::Result<void> composeAudioTrack(const QString& moviePath, const MusicSettings& settings,
                                     double timeLimitSeconds)
{
    Deadline deadline{{}, timeLimitSeconds};
    deadline.timer.start();
    const QString exportPath = moviePath + QStringLiteral(".mp4");

    // Wrapped in a lambda so that every early return reaches the cleanup at the end, after the
    // output held inside has been released.
    auto run = [&]() -> Host::Result<void> {
        // The movie and its video stream.
        auto movie = Pelliform::openLocalInput(moviePath);
        if (!movie)
            return movie.error();
        AVFormatContext* in = movie->get();
        const int videoIndex = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0)
            return musicError(QStringLiteral("no video in %1").arg(moviePath));
        AVStream* inVideo = in->streams[videoIndex];
        const float v = float(streamSeconds(in, inVideo));

        // The music's length and the plan; the opened music is decoded below.
        auto music = Pelliform::openLocalInput(settings.musicPath);
        if (!music)
            return music.error();
        const int musicStream = av_find_best_stream(music->get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (musicStream < 0)
            return musicError(QStringLiteral("no audio in %1").arg(settings.musicPath));
        const double m = streamSeconds(music->get(), music->get()->streams[musicStream]);
        const MusicPlan plan = planMusic(v, m, settings);
        if (plan.pieces.empty())
            return musicError(QStringLiteral("no music fits a movie of %1 s").arg(v));

        // Every piece plays the same source range; decode it once.
        double longest = 0;
        for (const MusicPiece& piece : plan.pieces)
            longest = std::max(longest, piece.lengthSeconds);
        std::vector<float> srcL, srcR;
        if (auto decoded =
                decodeMusic(music->get(), musicStream, settings.musicPath, plan.pieces.front().sourceSeconds,
                            qint64(std::llround(longest * kRate)), srcL, srcR, deadline);
            !decoded)
            return decoded;
        music = Host::makeError(kDomain, 0, {}); // not read again

        const MusicPiece& last = plan.pieces.back();
        const qint64 total = std::llround((last.startSeconds + last.lengthSeconds) * kRate);
        // Zero-filled, so where the music file ends before its piece does, the rest of the piece
        // is silence.
        std::vector<float> outL(size_t(total), 0.0f), outR(size_t(total), 0.0f);
        for (const MusicPiece& piece : plan.pieces) {
            // At 48 samples per millisecond, whole-millisecond times fall on exact samples: 10 s
            // is sample 480000. The minimum below keeps the copy within both the decoded music and
            // the track.
            const qint64 at = std::llround(piece.startSeconds * kRate);
            const qint64 n = std::min<qint64>(
                {std::llround(piece.lengthSeconds * kRate), qint64(srcL.size()), total - at});
            std::copy_n(srcL.begin(), n, outL.begin() + at);
            std::copy_n(srcR.begin(), n, outR.begin() + at);
        }
        for (qint64 i = 0; i < total; ++i) {
            const float gain = plan.volumeAt(double(i) / kRate);
            outL[size_t(i)] *= gain;
            outR[size_t(i)] *= gain;
        }

        // The output: video copied, AAC encoded.
        auto output = Pelliform::makeOutput(QStringLiteral("mov"), exportPath);
        if (!output)
            return musicError(output.error().message);
        Pelliform::OutputContextPtr out = std::move(output).value();
        auto copied = Pelliform::addCopiedStream(out.get(), inVideo);
        if (!copied)
            return musicError(copied.error().message);
        AVStream* outVideo = copied.value();
        const auto setup = [](AVCodecContext& enc, const AVCodec&) {
            enc.sample_rate = kRate;
            enc.sample_fmt = AV_SAMPLE_FMT_FLTP;
            av_channel_layout_default(&enc.ch_layout, kChannels);
            enc.bit_rate = 192'000;
            enc.time_base = {1, kRate};
        };
        auto aac = Pelliform::addEncodedStream(out.get(), QStringLiteral("aac"), setup);
        if (!aac)
            return musicError(aac.error().message);
        Pelliform::CodecContextPtr encoder = std::move(aac.value().encoder);
        AVCodecContext* enc = encoder.get();
        AVStream* outAudio = aac->stream;

        AVDictionary* options = nullptr;
        // Has the muxer move the movie's index to the front of the file while the trailer is
        // written, so that playback can start before the whole file has arrived.
        av_dict_set(&options, "movflags", "+faststart", 0);
        auto started = Pelliform::startOutput(out.get(), &options);
        av_dict_free(&options);
        if (!started)
            return musicError(started.error().message);
        int rc = 0;

        // Audio packets, encoded up front so they can be interleaved by time.
        std::vector<Pelliform::PacketPtr> audio;
        auto frame = Pelliform::makeFrame();
        auto packet = Pelliform::makePacket();
        // Serves both encoding and flushing, so EAGAIN and EOF alike end it normally. Each
        // packet's data moves into an entry of its own, leaving the shared packet blank for the
        // next round.
        auto collect = [&]() -> Host::Result<void> {
            for (;;) {
                const int r = avcodec_receive_packet(enc, packet.get());
                if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                    return {};
                if (r < 0)
                    return musicFfError(QStringLiteral("cannot encode the music"), r);
                av_packet_rescale_ts(packet.get(), enc->time_base, outAudio->time_base);
                packet->stream_index = outAudio->index;
                audio.emplace_back(av_packet_alloc());
                av_packet_move_ref(audio.back().get(), packet.get());
            }
        };
        const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
        // The last frame may be short: 25 s is 1200000 samples, which at 1024 a frame makes 1171
        // full frames and one of 896.
        for (qint64 pos = 0; pos < total; pos += frameSize) {
            if (deadline.passed())
                return timeLimitError();
            const int n = int(std::min<qint64>(frameSize, total - pos));
            // Each round gets a fresh buffer, since the encoder may still refer to the previous
            // one.
            av_frame_unref(frame.get());
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = kRate;
            frame->nb_samples = n;
            av_channel_layout_default(&frame->ch_layout, kChannels);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return musicError(QStringLiteral("out of memory"));
            std::copy_n(outL.begin() + pos, n, reinterpret_cast<float*>(frame->data[0]));
            std::copy_n(outR.begin() + pos, n, reinterpret_cast<float*>(frame->data[1]));
            // The encoder's time base is 1/48000, so the sample position is the timestamp.
            frame->pts = pos;
            if ((rc = avcodec_send_frame(enc, frame.get())) < 0)
                return musicFfError(QStringLiteral("cannot encode the music"), rc);
            if (auto got = collect(); !got)
                return got;
        }
        avcodec_send_frame(enc, nullptr);
        if (auto got = collect(); !got)
            return got;

        // Interleave the copied video with the music by time.
        size_t next = 0;
        // Writes the waiting audio packets due no later than the given video packet, comparing
        // across the two time bases; null writes all that remain. Feeding the muxer nearly in
        // order keeps it from queuing much.
        auto writeAudioUpTo = [&](const AVPacket* video) -> Host::Result<void> {
            while (next < audio.size() && (!video || av_compare_ts(audio[next]->dts, outAudio->time_base,
                                                                   video->dts, outVideo->time_base) <= 0)) {
                const int r = av_interleaved_write_frame(out.get(), audio[next].get());
                ++next;
                if (r < 0)
                    return musicFfError(QStringLiteral("cannot write the music"), r);
            }
            return {};
        };
        for (;;) {
            if (deadline.passed())
                return timeLimitError();
            rc = av_read_frame(in, packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0)
                return musicFfError(QStringLiteral("cannot read %1").arg(moviePath), rc);
            // Only the chosen video stream is carried over, so sound already in the movie is
            // dropped.
            if (packet->stream_index != videoIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            av_packet_rescale_ts(packet.get(), inVideo->time_base, outVideo->time_base);
            packet->stream_index = outVideo->index;
            // The byte position in the source file means nothing in the new one.
            packet->pos = -1;
            if (auto wrote = writeAudioUpTo(packet.get()); !wrote)
                return wrote;
            if ((rc = av_interleaved_write_frame(out.get(), packet.get())) < 0)
                return musicFfError(QStringLiteral("cannot write the video"), rc);
        }
        if (auto wrote = writeAudioUpTo(nullptr); !wrote)
            return wrote;
        if ((rc = av_write_trailer(out.get())) < 0)
            return musicFfError(QStringLiteral("cannot finish %1").arg(exportPath), rc);
        if ((rc = avio_closep(&out->pb)) < 0)
            return musicFfError(QStringLiteral("cannot close %1").arg(exportPath), rc);
        out.reset();
        movie = Host::makeError(kDomain, 0, {}); // close the movie before replacing it

        // rename() replaces the movie in one step, so a failure keeps it.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(exportPath.toUtf8().toStdString()),
                                std::filesystem::path(moviePath.toUtf8().toStdString()), error);
        if (error)
            return musicError(QStringLiteral("cannot move %1 over the movie: %2")
                                  .arg(exportPath, QString::fromStdString(error.message())));
        return {};
    };

    auto result = run();
    // After a successful rename nothing is left under this name, so this matters only after a
    // failure.
    QFile::remove(exportPath);
    return result;
}

} // namespace Lumivane
