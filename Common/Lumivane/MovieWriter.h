#pragma once

// Writes RGB frames as H.264 (libx264) into a QuickTime movie with explicit
// presentation times: frame i is stamped i * 1000 over a time scale of
// trunc(frames per second * 1000) (24 fps: 1/24000, 29.97 fps: 1/29970).
//
// Not thread-safe: one thread creates, appends and finishes.

#include "Host/Result.h"

#include <QImage>
#include <QString>

#include <memory>

namespace Lumivane {

class MovieWriter
{
public:
    // The time scale for a frame rate, computed in single precision as the
    // renderer stores its rate (29.97 gives 29970, not 29969).
    static qint64 timeScaleForFrameRate(float framesPerSecond);

    // Creates the file and the H.264 stream of width x height pixels. Odd
    // sizes are kept (4:4:4 chroma then, as 4:2:0 needs even sides).
    static Host::Result<std::unique_ptr<MovieWriter>> create(const QString& path, int width, int height,
                                                             float framesPerSecond);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Encodes `frame` (scaled when its size differs) as frame number `index`.
    Host::Result<void> append(const QImage& frame, qint64 index);
    // Flushes the encoder and writes the movie's index. Called once; the
    // destructor closes an unfinished file without finishing it.
    Host::Result<void> finish();

    qint64 timeScale() const;
    qint64 framesWritten() const;

private:
    MovieWriter();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Lumivane
