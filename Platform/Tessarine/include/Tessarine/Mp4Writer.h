#pragma once

// Writes an H.264 MP4 file from pictures made in the process (and, when
// asked, AAC sound from float samples) in one pass: the slideshow exporter's
// writer. Pictures are frame after frame at a fixed rate; sound is 48 kHz
// stereo, sample after sample from the video's start. The index goes to the
// front of the file when it is finished, so players can start at once.
//
// Used by one thread at a time. A writer that is not finished removes its
// file when it is cancelled or destroyed.

#include "Host/Result.h"

#include <QString>

#include <cstdint>
#include <memory>

class QImage;

namespace Tessarine {

class Mp4Writer
{
public:
    struct Settings
    {
        // False: libx264's own defaults (preset medium, CRF 23). True: a
        // quality for a movie that is converted again later, whose pictures
        // must stay near the source's: CRF 8 with full-resolution colour
        // (High 4:4:4).
        bool nearLossless = false;
        // A sound track of 48 kHz stereo AAC at this rate.
        bool hasSound = false;
        int64_t soundBitsPerSecond = 192'000;
    };

    static constexpr int kSoundRate = 48'000;
    static constexpr int kSoundChannels = 2;

    ~Mp4Writer();

    // Creates `path` (an existing file is replaced) for width x height (even
    // numbers, at most 8192) pictures at framesPerSecond. Error domain
    // "Tessarine": bad sizes, an encoder that cannot start, a file that
    // cannot be written.
    static Host::Result<std::unique_ptr<Mp4Writer>> open(const QString& path, int width, int height,
                                                         int framesPerSecond, const Settings& settings);

    // The next picture, shown for one frame; scaled to the output size when
    // it has another size, transparent parts black. The same picture again
    // (RGB32 or premultiplied ARGB32 sharing its data) is not converted again.
    Host::Result<void> pushPicture(const QImage& picture);
    // The next `frames` stereo samples, interleaved (left, right, ...).
    // Fails without a sound track.
    Host::Result<void> pushSound(const float* interleaved, int frames);

    int64_t picturesWritten() const;
    int64_t soundFramesWritten() const;

    // Writes what the encoders hold and the index, and closes the file.
    // Once; a failure removes the file.
    Host::Result<void> finish();
    // Stops writing and removes the file. Nothing after finish().
    void cancel();

private:
    Mp4Writer();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Tessarine
