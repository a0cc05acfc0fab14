#pragma once

// The renderer's music step: the background music laid under a finished
// silent movie. The music is cut into pieces laid back to back over the
// movie's length, each piece faded in and out by volume ramps, decoded,
// resampled to 48 kHz stereo, ramped per sample, encoded to AAC and muxed
// with the movie's video stream copied (not re-encoded) into
// movie + ".mp4", which then replaces the movie.
//
// Threads: any thread; the functions share no state.

#include "Host/Result.h"

#include <QString>

#include <vector>

namespace Lumivane {

struct MusicSettings
{
    QString musicPath;
    float trimStart = 0;  // seconds into the music file where every piece starts
    float trimLength = 0; // piece length; 0.01 or less: the music's whole length
    float fadeIn = 0;     // seconds at the start of every piece
    float fadeOut = 0;    // seconds at the end of every piece
};

// A linear volume change over [beginSeconds, endSeconds) of the movie.
struct VolumeRamp
{
    double beginSeconds = 0;
    double endSeconds = 0;
    float fromVolume = 1;
    float toVolume = 1;
};

// One piece: the music from sourceSeconds on, lasting lengthSeconds, placed
// at startSeconds of the movie.
struct MusicPiece
{
    double startSeconds = 0;
    double lengthSeconds = 0;
    double sourceSeconds = 0;
};

struct MusicPlan
{
    std::vector<MusicPiece> pieces;
    std::vector<VolumeRamp> ramps; // in time order

    // The volume at a movie time: interpolated inside a ramp, the end volume
    // of the piece's last ramp after it, and 1 where no ramp of the piece has
    // begun (each piece starts afresh, also after a fade-out).
    float volumeAt(double seconds) const;
};

// Lays the pieces for a movie of videoSeconds and music of musicSeconds.
// Times are whole milliseconds. A movie of 0.1 s or less gets no pieces.
// Fades longer than their piece shrink in proportion (both set) or become
// the piece (a lone fade-out); a lone fade-in longer than its piece is cut
// at the piece's end, keeping its slope, so it never reaches into the next.
MusicPlan planMusic(float videoSeconds, double musicSeconds, const MusicSettings& settings);

// Puts the music under the movie at moviePath and replaces the movie with
// the result. On any failure, or when timeLimitSeconds pass first, the
// movie is left as it was, the ".mp4" file is removed and the error is
// returned (error domain "Lumivane").
Host::Result<void> composeAudioTrack(const QString& moviePath, const MusicSettings& settings,
                                     double timeLimitSeconds);

} // namespace Lumivane
