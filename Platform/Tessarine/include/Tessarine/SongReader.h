#pragma once

// Reads a song as 48 kHz stereo float samples from any time on, pulled a
// piece at a time: the sound of a movie made in the process (a slideshow's
// song), mixed by the caller. Decoding and resampling are the players' own
// pipeline, on a thread of the reader's that stays a few frames ahead.
//
// Used by one thread at a time.

#include "Host/Result.h"

#include <QString>

#include <memory>

namespace Tessarine {

class SongReader
{
public:
    static constexpr int kSampleRate = 48'000;
    static constexpr int kChannels = 2;

    ~SongReader();

    // Opens a local sound (or movie) file with sound. Error domain
    // "Tessarine" for a file that cannot be read or holds no sound.
    static Host::Result<std::unique_ptr<SongReader>> open(const QString& path);

    // All seconds of the song.
    double lengthSeconds() const;

    // Reading continues at `seconds` from the song's start.
    Host::Result<void> seek(double seconds);

    // Fills `interleaved` with up to `frames` stereo samples; fewer only at
    // the song's end (0 there).
    Host::Result<int> read(float* interleaved, int frames);

private:
    SongReader();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Tessarine
