#pragma once

// The synthetic clips the benchmarks read: ffmpeg's test picture and a sine
// tone, H.264 + AAC stereo, made once into the benchmark cache. For the
// benchmarks; header-only, Qt Core.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace BenchClip {

struct ClipSpec
{
    const char* name; // the file's name in the cache; a new name for new settings
    const char* size;
    const char* rate; // as the test source takes it
    int seconds;
    int sampleRate;
    const char* videoBitrate;
};

// Changing these would change the clips already cached under their names.
inline QStringList ffmpegArguments(const ClipSpec& spec, const QString& outputPath)
{
    const auto words = [](const char* text) {
        return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    return QStringList{QStringLiteral("/usr/bin/ffmpeg")} + words("-y -v error -f lavfi -i") +
           QStringList{QStringLiteral("testsrc2=size=%1:rate=%2")
                           .arg(QLatin1String(spec.size), QLatin1String(spec.rate))} +
           words("-f lavfi -i") +
           QStringList{QStringLiteral("sine=frequency=440:sample_rate=%1").arg(spec.sampleRate)} +
           QStringList{QStringLiteral("-t"), QString::number(spec.seconds)} +
           words("-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -b:v") +
           QStringList{QLatin1String(spec.videoBitrate), outputPath};
}

// The clip's path in the cache, made first when missing; empty when it could
// not be made. make(arguments, logPath) runs ffmpeg and returns its exit
// code; the log is kept only when making fails.
template <typename Make> QString cachedClip(const ClipSpec& spec, Make&& make)
{
    const QString folder = QStringLiteral(BRENNOW_BENCH_CACHE);
    QDir().mkpath(folder);
    const QString clip = folder + QLatin1Char('/') + QLatin1String(spec.name);
    if (QFile::exists(clip))
        return clip;
    const QString partial = clip + QStringLiteral(".part.mp4");
    const QString log = clip + QStringLiteral(".log");
    std::fprintf(stderr, "making %s ...\n", qPrintable(clip));
    if (make(ffmpegArguments(spec, partial), log) != 0 || !QFile::rename(partial, clip))
        return {};
    QFile::remove(log);
    return clip;
}

} // namespace BenchClip
