#pragma once

// Thumbnail pictures of media files, made in the background.
//
// A caller asks for the thumbnail of (media path, time) with a target; the
// picture is made on a small worker pool (at most kWorkerThreads at a time,
// requests served in order) and written as a PNG file into this run's
// private temporary tree (Host::TemporaryFolders, job folder "Thumbnails").
// Then the target's onThumbnailEnd() runs on the main thread, and the caller
// fetches the file's path with pickThumbnailWithMediaPath(), empty when no
// thumbnail could be made. Every request gets its one callback, also when it
// fails, unless the target was cancelled or destroyed before.
//
// What a thumbnail shows:
//  - a video: its frame at the time (VideoFrameReader: the last frame past
//    the end), with display rotation and pixel aspect applied;
//  - a picture file: the picture itself, as a scaled copy (so that callers
//    always get a PNG of the size they asked for, kept in the private tree);
//  - an audio file: its cover art (attached picture), else no thumbnail.
// With a size, the PNG has exactly that size: the picture scaled to fit,
// centred, the rest transparent. Without one (zero size, and a zero
// thumbnailSize()), the picture keeps its shape and is scaled down to fit
// kDefaultBound, never up.
//
// Times are whole seconds. Each (media path, time, program) has one current
// thumbnail; asking again for it with the same size, while the media file is
// unchanged and the PNG still exists, reuses the file without decoding, and
// asking while it is being made joins that work. A new size makes a new file;
// files once handed out are never overwritten or removed while the run lasts.
//
// Media paths are used as given: the callback and the picker see the same
// text the request carried.
//
// Threads: requests, pickThumbnailWithMediaPath and the size and time
// setters may be called from any thread. Callbacks run on the main thread
// only. Targets are made, cancelled and destroyed on the main thread.

#include <QSize>
#include <QString>

#include <memory>

class QThreadPool;

namespace Pelliform {

class ThumbnailCenter;

namespace detail {
struct ThumbnailTargetToken;
}

// The receiver of finished thumbnails. Not owned by the center: a target
// that goes away is forgotten at once (the destructor cancels its requests),
// and cancelThumbnails() drops them while it lives.
class ThumbnailTarget
{
public:
    ThumbnailTarget();
    // Cancels every request of this target. Main thread.
    virtual ~ThumbnailTarget();
    // A copy is a new target with no requests.
    ThumbnailTarget(const ThumbnailTarget&);
    ThumbnailTarget& operator=(const ThumbnailTarget&) { return *this; }

    // A requested thumbnail is finished, or could not be made. Main thread.
    // mediaPath and thumbnailTime are as requested; programID is the
    // program asked for (0 for media files). The picture's path comes from
    // ThumbnailCenter::pickThumbnailWithMediaPath(mediaPath, thumbnailTime,
    // programID). The target may make new requests, cancel, or destroy other
    // targets from here.
    virtual void onThumbnailEnd(const QString& mediaPath, int thumbnailTime, int programID) = 0;

private:
    friend class ThumbnailCenter;
    std::shared_ptr<detail::ThumbnailTargetToken> m_token;
};

class ThumbnailCenter
{
public:
    static constexpr int kWorkerThreads = 2;
    // Largest side of a requested size; larger sides are cut to this.
    static constexpr int kMaxThumbnailSide = 4096;
    // Bound of thumbnails made without a size.
    static constexpr QSize kDefaultBound{640, 360};

    // The process's center, made on first use. Its workers stop when the
    // application object is destroyed (queued work is dropped; no more
    // callbacks), and requests after that are ignored.
    static ThumbnailCenter& defaultThumbnailCenter();
    // Stops the process's center now, as at the application object's end:
    // for the end of a run, before the temporary folder its workers write
    // into goes. Running work is waited for.
    static void shutdownDefault();

    // The size used when a request gives none (zero: kDefaultBound rule).
    void setThumbnailSize(const QSize& size);
    QSize thumbnailSize() const;
    // The time used by thumbnailWithMediaPath(path, target, picSize), in
    // whole seconds (negative counts as 0). Default 0.
    void setThumbnailTime(int seconds);
    int thumbnailTime() const;

    // The thumbnail of a media file at thumbnailTime() with picSize (an
    // empty size: thumbnailSize()).
    void thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, const QSize& picSize = QSize());
    // The thumbnail of a media file at thumbnailTime seconds, of
    // thumbnailSize(). level is the detail level of the original interface;
    // every level gives the same picture.
    void thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, int level, int thumbnailTime);
    // The thumbnail of a media file at thumbnailTime seconds with picSize
    // (an empty size: thumbnailSize()), for callers that want a frame at the
    // video's own display size rather than a bounded preview.
    void thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, int thumbnailTime,
                                const QSize& picSize);
    // A DVD title's thumbnail: title programID of the DVD-Video source at
    // path (a VIDEO_TS folder or its parent, an ISO image), read as the
    // title's program stream (VideoFrameReader::openDvdTitle). A programID
    // below 1 is answered with no thumbnail (the callback comes, the picker
    // gives an empty path).
    void thumbnailWithDVDPath(const QString& path, ThumbnailTarget* target, int thumbnailTime, int programID,
                              int videoStreamID);

    // The PNG of the finished thumbnail of (path, time, program); empty when
    // none was made (not yet, or it failed).
    QString pickThumbnailWithMediaPath(const QString& path, int thumbnailTime, int programID) const;

    // Drops every request of target still waiting; it gets no callback for
    // them. Main thread.
    void cancelThumbnails(ThumbnailTarget* target);

    ~ThumbnailCenter();
    ThumbnailCenter(const ThumbnailCenter&) = delete;
    ThumbnailCenter& operator=(const ThumbnailCenter&) = delete;

private:
    struct State;

    ThumbnailCenter();
    void request(const QString& path, ThumbnailTarget* target, int seconds, int programID, QSize size,
                 bool isDVD);
    void shutdown();

    std::shared_ptr<State> m_state;      // shared with queued work and pending callbacks
    std::unique_ptr<QThreadPool> m_pool; // the workers
};

} // namespace Pelliform
