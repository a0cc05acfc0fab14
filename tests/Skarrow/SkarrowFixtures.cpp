/*
 * Builds the byte streams that the tests take as input. Real H.264 is encoded by ffmpeg and kept
 * on disk, one file per rate and length; the other inputs are put together in memory, from
 * arithmetic alone or by wrapping H.264 that already exists. The chunk framing reads its stream
 * from a path through libavformat, so the H.264 file has to be made first. Where ffmpeg or
 * libavformat fails, the running test gets a failure and the caller an empty value.
 */
#include "SkarrowFixtures.h"

#include "fixtures/MediaFixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace SkarrowFixtures {

QString rawH264(int rate, int seconds)
{
    const QString folder = MediaFixtures::cacheFolder();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/skarrow-raw-%1fps-%2s-v1.h264").arg(rate).arg(seconds);
    if (QFile::exists(path))
        return path;
    // Written aside and renamed, so that parallel test processes never see
    // half a file.
    const QString partial = path + QStringLiteral(".%1.part").arg(getpid());
    QProcess ffmpeg;
    // The output name ends in .part, which tells ffmpeg nothing about the format, so "-f h264"
    // must name it. One thread and the bitexact flags keep the encoded bytes repeatable. "-y"
    // overwrites a partial file left behind under the same process id.
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                 {QStringLiteral("-nostdin"),
                  QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-y"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=320x240:rate=%1").arg(rate),
                  QStringLiteral("-t"),
                  QString::number(seconds),
                  QStringLiteral("-c:v"),
                  QStringLiteral("libx264"),
                  QStringLiteral("-threads"),
                  QStringLiteral("1"),
                  QStringLiteral("-bf"),
                  QStringLiteral("0"),
                  QStringLiteral("-g"),
                  QStringLiteral("25"),
                  QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"),
                  QStringLiteral("-fflags"),
                  QStringLiteral("+bitexact"),
                  QStringLiteral("-flags:v"),
                  QStringLiteral("+bitexact"),
                  QStringLiteral("-f"),
                  QStringLiteral("h264"),
                  partial});
    const bool done = ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
    // QFile::rename refuses to replace an existing file, so a false result can also mean that
    // another process finished first. That is why the cached path is looked up again before a
    // failure is reported.
    if (!done || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        if (QFile::exists(path)) // another process won the race
            return path;
        ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
        return {};
    }
    return path;
}

QByteArray garbage(int sizeBytes)
{
    QByteArray bytes(sizeBytes, '\0');
    uint32_t state = 0x2545f491;
    for (char& byte : bytes) {
        // Unsigned overflow wraps modulo 2^32, which keeps the sequence the same on each platform.
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    // Bytes 100 to 103 become 00 00 01 ff, so a size below 104 gets no planted start code.
    if (sizeBytes >= 104) {
        const char forbidden[] = {0, 0, 1, char(0xff)};
        bytes.replace(100, 4, forbidden, 4);
    }
    return bytes;
}

QByteArray davLikeWrapped(const QByteArray& h264)
{
    QByteArray header(512, '\0');
    header.replace(0, 4, "XDAV");
    const char flags[] = {0, 0, 1, char(0xe0)};
    // The lengths are explicit because the data starts with zero bytes. Four bytes replace four,
    // so the header stays at 512 and the H.264 begins exactly there.
    header.replace(8, 4, flags, 4);
    return header + h264;
}

namespace {

void appendLe16(QByteArray& bytes, uint32_t value)
{
    // Low byte first: 0x1234 is stored as 34 12, and bits above the sixteenth are dropped.
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

void appendLe32(QByteArray& bytes, uint32_t value)
{
    appendLe16(bytes, value & 0xffff);
    appendLe16(bytes, value >> 16);
}

// One chunk: "DHAV", type, subtype, channel, sub-number, frame number,
// chunk length, date, time stamp (ms), extension length, checksum,
// extension, payload, then "dhav" and the chunk length again.
QByteArray dhavChunk(uint8_t type, uint32_t number, uint32_t milliseconds, const QByteArray& extension,
                     const QByteArray& payload)
{
    // The length covers the whole chunk: 24 bytes before the extension and 8 for the trailer. An
    // audio chunk with a 4-byte extension and 640 bytes of sound gives 676.
    const uint32_t length = uint32_t(24 + extension.size() + payload.size() + 8);
    const uint32_t date =
        (24u << 26) | (1u << 22) | (1u << 17) | (12u << 12) | ((milliseconds / 1000) & 0x3f);
    QByteArray chunk("DHAV");
    chunk.append(char(type));
    chunk.append(char(0));
    chunk.append(char(0));
    chunk.append(char(0));
    appendLe32(chunk, number);
    appendLe32(chunk, length);
    appendLe32(chunk, date);
    // The time stamp field has 16 bits and wraps: 65560 ms is stored as 24.
    appendLe16(chunk, milliseconds & 0xffff);
    chunk.append(char(extension.size()));
    chunk.append(char(0));
    chunk += extension + payload + QByteArray("dhav");
    appendLe32(chunk, length);
    return chunk;
}

} // namespace

QByteArray dhavFramed(const QString& h264Path)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, h264Path.toLocal8Bit().constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot read " << h264Path.toStdString();
        return {};
    }
    const char videoExtension[] = {char(0x81), 0, 0x02 /* H.264 */, 25 /* frames per second */};
    const char audioExtension[] = {char(0x83), 1 /* channel */, 0x0e /* A-law */, 0 /* 8000 Hz */};
    QByteArray out;
    AVPacket* packet = av_packet_alloc();
    uint32_t frame = 0;
    // The raw H.264 demuxer's parser returns one access unit per packet, so one packet becomes one
    // video chunk.
    while (av_read_frame(input, packet) >= 0) {
        const QByteArray payload(reinterpret_cast<const char*>(packet->data), packet->size);
        const uint8_t type = (packet->flags & AV_PKT_FLAG_KEY) ? 0xfd : 0xfc;
        out += dhavChunk(type, frame, frame * 40, QByteArray(videoExtension, 4), payload);
        // Frames 1, 3, 5 and so on are followed by sound. 640 A-law bytes at 8000 Hz last 80 ms,
        // the time of two 40 ms frames, so sound and picture stay level.
        if (frame % 2 == 1)
            out += dhavChunk(0xf0, frame, frame * 40, QByteArray(audioExtension, 4),
                             QByteArray(640, char(0xd5)));
        ++frame;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return out;
}

} // namespace SkarrowFixtures
