#pragma once

// Reads the picture a video shows at an exact time: the one frame reader of
// the media layers, shared by thumbnails, the menu renderer (looping
// background videos) and the engine's composition.
//
// Times are seconds on the file's own timeline: 0 is the start of the file
// (the earliest start of its streams), as players and ffmpeg's -ss count.
// frameAt(t) gives the frame whose presentation interval [pts, next pts)
// contains t:
//  - before the first frame: the first frame;
//  - at or after the end: the last frame (a looping or trimmed caller asking
//    just past the end wants the picture that stayed on screen, not nothing);
//  - negative times count as 0; NaN and infinities are refused.
// Reading forward (t growing, as a renderer does frame by frame) decodes on
// from where the last call stopped and never seeks; asking for a time behind
// the current frame, or far ahead past a key frame, seeks to the key frame at
// or before the time and decodes forward from there.
//
// Still pictures (png, jpeg, ... files) and cover art (attached pictures of
// audio files) give their one picture at any time. Pictures larger than
// kMaxFrameSide pixels on a side or kMaxFramePixels in all are refused before
// decoding, and the decoders are held to the same limit.
//
// Pictures are QImage::Format_RGB32 for opaque sources and
// QImage::Format_ARGB32_Premultiplied for sources with an alpha channel,
// turned by the stream's display rotation (90, 180 or 270 degrees clockwise,
// from its display matrix), stretched by the sample aspect ratio when asked
// (setApplySampleAspect), and scaled to fit a target size when one is set
// (setTargetSize; the picture keeps its shape, it is never padded).
//
// Media are outside input: a broken or hostile file gives an error, never a
// crash. Only local files are opened (see openLocalInput).
//
// Threads: one instance is not thread-safe; use it from one thread at a time.
// Instances are independent, so several may run in parallel on different
// threads.

#include "Host/Result.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace Pelliform {

class VideoFrameReader
{
public:
    static constexpr int kBestStream = -1;
    static constexpr int kMaxFrameSide = 32768;
    static constexpr qint64 kMaxFramePixels = 100'000'000;

    VideoFrameReader();
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    // Opens a local file and picks its video stream: kBestStream for the
    // best moving picture (cover art only when the file has nothing else),
    // otherwise the stream whose HXStreamInfo::ID is streamID. Closes what was
    // open first. Error domain "Pelliform".
    Host::Result<void> open(const QString& path, int streamID = kBestStream);
    // The same for title titleNumber (1-based) of a DVD-Video source, read
    // as its cells' program stream (see openDvdTitleInput); times count from
    // the title's start.
    Host::Result<void> openDvdTitle(const QString& path, int titleNumber, int streamID = kBestStream);
    void close();
    bool isOpen() const;
    QString path() const;

    // Facts of the open stream; 0 or empty when nothing is open.
    int streamID() const;           // as HXStreamInfo::ID
    bool isStill() const;           // a picture file or cover art
    double durationSeconds() const; // end of the video on the file's timeline; 0 for stills
    double frameRate() const;       // frames per second; 0 for stills
    QSize frameSize() const;        // stored picture size, before rotation and sample aspect
    int rotation() const;           // display rotation applied, degrees clockwise
    double sampleAspect() const;    // pixel aspect ratio (1 when unknown)
    // Size of the pictures frameAt gives with the current options (from the
    // stream's parameters; a stream that changes size mid-way gives frames
    // of their own size).
    QSize displaySize() const;

    // Output options; they apply from the next frameAt.
    void setApplySampleAspect(bool apply); // default false: stored pixels
    bool applySampleAspect() const;
    void setTargetSize(const QSize& size); // an empty size: natural size (default)
    QSize targetSize() const;

    // The picture shown at `seconds`; null on failure, with errorString().
    QImage frameAt(double seconds);
    // Presentation time of the frame frameAt gave last; -1 when none.
    double lastFrameTime() const;
    // The last error (open or frameAt); empty after a success.
    QString errorString() const;

    // Seeks done since open, for tests and diagnostics.
    int seekCount() const;

private:
    Host::Result<void> openSource(const QString& path, int streamID, int titleNumber);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Pelliform
