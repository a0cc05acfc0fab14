#pragma once

// The slideshow frame engine: a worker thread renders a slide list into a
// stream of 25 frames per second and puts them into a bounded queue, from
// which one consumer (the player on its timer, the exporter as fast as its
// writer goes) takes them.
//
// Timeline, frames numbered from 0 (S0 = 0): slide i stands still at frames
// [Si, Si + 25*Duration) and, when it is not the last slide and its
// "Transitions" is not 0, runs its transition at [Si + 25*Duration,
// Si + 25*(Duration + TransitionsDuration)); Si+1 follows. A part of 0 seconds
// has no frames. A still part is rendered once and its frames share one
// picture; only its first frame is a key frame. Every transition frame is a
// key frame.

#include "Host/Value.h"

#include <QImage>
#include <QSizeF>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One frame. Made by the engine's worker, then only read: safe to read on any
// thread once taken from the queue.
class PJSlideshowFrame
{
public:
    PJSlideshowFrame(const QImage& image, double timestamp, qint32 index = 0);
    static std::shared_ptr<PJSlideshowFrame> frameWithImage(const QImage& image, double timestamp,
                                                            qint32 index = 0);

    QImage image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }
    // Frame number * 0.04 s; the end frame carries the slideshow's length.
    double timestamp() const { return m_timestamp; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }
    // The slide the frame belongs to; a transition frame belongs to the slide
    // the transition starts from.
    qint32 index() const { return m_index; }
    // The picture differs from that of the frame before it.
    bool isKeyFrame() const { return m_isKeyFrame; }
    void setKeyFrame(bool isKeyFrame) { m_isKeyFrame = isKeyFrame; }
    // The last frame of the slideshow.
    bool isEndFrame() const { return m_isEndFrame; }
    void setEndFrame(bool isEndFrame) { m_isEndFrame = isEndFrame; }

private:
    QImage m_image;
    double m_timestamp = 0;
    qint32 m_index = 0;
    bool m_isKeyFrame = false;
    bool m_isEndFrame = false;
};

using PJSlideshowFrameRef = std::shared_ptr<PJSlideshowFrame>;

// A bounded first-in-first-out queue of frames. Thread-safe: every operation
// holds the queue's own lock.
class PJSlideshowQueue
{
public:
    explicit PJSlideshowQueue(qint64 capacity);
    static std::shared_ptr<PJSlideshowQueue> queueWithCapacity(qint64 capacity);

    qint64 capacity() const { return m_capacity; }
    // Appends when the queue holds fewer frames than its capacity; a full
    // queue and a null frame are left as they are.
    void enqueue(const PJSlideshowFrameRef& frame);
    // The oldest frame, removed; null when empty.
    PJSlideshowFrameRef dequeue();
    // The oldest frame, waiting at most timeout for one; null on time-out, or
    // at once when the queue is empty and closed.
    PJSlideshowFrameRef dequeue(std::chrono::milliseconds timeout);
    // The oldest frame without removing it; null when empty.
    PJSlideshowFrameRef topFrame() const;
    bool isEmpty() const;
    bool isFull() const;
    qint64 count() const;

    // Blocks the producer until the queue has room or is closed; false when
    // closed.
    bool waitUntilNotFull();
    // No frame follows: the producer stops waiting, consumers take what is
    // left and then stop waiting.
    void close();

private:
    const qint64 m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_notFull;        // m_mutex
    std::condition_variable m_notEmpty;       // m_mutex
    std::deque<PJSlideshowFrameRef> m_frames; // m_mutex
    bool m_isClosed = false;                  // m_mutex
};

// Main thread (or the exporter's thread): one starting and consuming thread
// per engine. The worker renders from a deep copy of the slides taken at
// start(), so the caller may edit its slides while a run is under way.
class PJSlideshowEngine
{
public:
    PJSlideshowEngine();
    ~PJSlideshowEngine(); // stops first

    PJSlideshowEngine(const PJSlideshowEngine&) = delete;
    PJSlideshowEngine& operator=(const PJSlideshowEngine&) = delete;

    static int frameRate() { return 25; }

    // Stores the caller's array and sets length() to its running time.
    void setArrSlides(const Host::Array& slides);
    Host::Array arrSlides() const { return m_arrSlides; }

    double length() const { return m_length; }
    // truncate(length * 25).
    qint64 frameCount() const;

    void setFrameSize(const QSizeF& size) { m_frameSize = size; }
    // The stored size, or 720 x 480 when it is empty.
    QSizeF frameSize() const;

    // Frame number of time t: 0 for t <= 0, truncate(25 t), and frameCount - 2
    // for a number above frameCount - 1 (never below 0).
    qint32 validOffset(double t) const;

    // Locates frame on the timeline: (i, -1) in slide i's still part,
    // (i, second of the transition) in its transition part, (last slide, -1)
    // beyond the timeline, (0, -1) for an empty list. Nothing is written when
    // either pointer is null.
    void getSlideIndex(qint32* index, qint32* animationIndex, qint32 frame) const;

    // Begins a run at time t on a new queue and worker thread. False, doing
    // nothing, while running or when the slideshow has no frames.
    bool start(double t);
    // Ends the run: returns once the worker has finished. Nothing when idle.
    void stop();

    // The next frame, or null when none is ready.
    PJSlideshowFrameRef frame();
    // The next frame waiting at most timeout; null on time-out, when not
    // running, or when every frame was taken.
    PJSlideshowFrameRef frame(std::chrono::milliseconds timeout);
    PJSlideshowFrameRef topFrame() const;

    // The picture of frame validOffset(t), rendered on the calling thread
    // from a copy of the slides; the run is left untouched. Null for a
    // slideshow without frames.
    QImage getFrameBytime(double t) const;

    // The slide of the frame last produced (-1 before a start).
    qint32 index() const { return m_index.load(); }
    void setIndex(qint32 index);
    bool isRun() const { return m_isRun.load(); }
    // Only a false value is taken: it ends the run as stop() does.
    void setIsRun(bool isRun);
    std::shared_ptr<PJSlideshowQueue> queue() const;
    // The current picture (frame dictionary "Image", "FrameRate").
    Host::Dictionary dic() const;

    // Worker's state, for observers: whether every frame of the run has been
    // produced.
    bool isFinished() const { return m_isFinished.load(); }

private:
    struct Part
    {
        qint32 slide = 0;
        qint32 begin = 0; // first frame
        qint32 end = 0;   // one past the last frame
        bool isTransition = false;
        bool isFilter = false; // a transition of an existing kind (1..9)
    };

    static std::vector<Part> timeline(const Host::Array& slides);
    // Index into parts of the part holding frame, or -1 beyond the timeline.
    static int partOf(const std::vector<Part>& parts, qint32 frame);
    // Picture of frame (frame dictionary), from slides.
    Host::Dictionary pictureOf(const Host::Array& slides, const std::vector<Part>& parts, qint32 frame) const;
    void run();
    // Produces frame m_frameOffset; returns the next frame number.
    qint32 forword(const std::vector<Part>& parts);

    Host::Array m_arrSlides; // the caller's
    double m_length = 0;
    QSizeF m_frameSize;

    // Owned by the worker while a run is under way, by the starting thread
    // otherwise.
    Host::Array m_runSlides; // deep copy of m_arrSlides
    qint32 m_frameOffset = 0;
    qint32 m_numDic = 0;
    int m_part = -1;
    qint32 m_indexOfAnimation = -1;

    std::atomic<qint32> m_index{-1};
    std::atomic<bool> m_isRun{false};
    std::atomic<bool> m_isFinished{false};
    mutable std::mutex m_dicMutex;
    Host::Dictionary m_dic;                    // m_dicMutex
    std::shared_ptr<PJSlideshowQueue> m_queue; // set and cleared by the starting thread
    std::thread m_thread;
};
