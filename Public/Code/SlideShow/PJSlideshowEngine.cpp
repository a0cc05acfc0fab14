/*
 * Renders a slideshow ahead of time on a worker thread and hands it out as a stream of numbered,
 * timed frames. The timeline cuts the slides into still and transition parts; the worker walks it
 * frame by frame and puts the results into a bounded queue, which holds it back when full. The
 * consumer takes frames from the other end. Each run works on its own copy of the slides with a
 * new queue, and a run has to be stopped before the next can start.
 */
#include "BrennowCode/PJSlideshowEngine.h"

#include "BrennowCode/FashionAnimation.h"
#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/ToolFunction.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace SlideKey;

namespace {

constexpr qint64 kQueueCapacity = 100; // 4 s rendered ahead
// Turns a frame number into its time, frame 50 into 2 s, so it has to agree with frameRate().
constexpr double kSecondsPerFrame = 0.04;

// The engine's own copy: the caches of the caller's slides (its filters hold
// pictures of another size and must not be shared with the worker) are left
// out.
Host::Array runCopy(const Host::Array& slides)
{
    Host::Array copy = slides.deepCopy();
    for (int i = 0; i < copy.count(); ++i) {
        // The removals rely on dictionaryAt giving access to the array's own entry; the same holds
        // wherever filters are removed below.
        Host::Dictionary slide = copy.dictionaryAt(i);
        slide.remove(kFilter);
        slide.remove(kThumbnail);
    }
    return copy;
}

} // namespace

// ---------------------------------------------------------------- frame

PJSlideshowFrame::PJSlideshowFrame(const QImage& image, double timestamp, qint32 index)
    : m_image(image), m_timestamp(timestamp), m_index(index)
{}

std::shared_ptr<PJSlideshowFrame> PJSlideshowFrame::frameWithImage(const QImage& image, double timestamp,
                                                                   qint32 index)
{
    return std::make_shared<PJSlideshowFrame>(image, timestamp, index);
}

// ---------------------------------------------------------------- queue

PJSlideshowQueue::PJSlideshowQueue(qint64 capacity) : m_capacity(std::max<qint64>(0, capacity))
{}

std::shared_ptr<PJSlideshowQueue> PJSlideshowQueue::queueWithCapacity(qint64 capacity)
{
    return std::make_shared<PJSlideshowQueue>(capacity);
}

// Drops the frame when the queue is full instead of waiting. The worker calls waitUntilNotFull
// first and is the only one adding frames, so it still finds the room it was promised.
void PJSlideshowQueue::enqueue(const PJSlideshowFrameRef& frame)
{
    if (!frame)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (qint64(m_frames.size()) >= m_capacity)
            return;
        m_frames.push_back(frame);
    }
    m_notEmpty.notify_all();
}

PJSlideshowFrameRef PJSlideshowQueue::dequeue()
{
    return dequeue(std::chrono::milliseconds(0));
}

// Waits until a frame arrives, the queue closes or the time runs out. After closing, the remaining
// frames are still handed out; null means that none was left.
PJSlideshowFrameRef PJSlideshowQueue::dequeue(std::chrono::milliseconds timeout)
{
    PJSlideshowFrameRef frame;
    {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait_for(lock, timeout, [this] { return !m_frames.empty() || m_isClosed; });
        if (m_frames.empty())
            return nullptr;
        frame = std::move(m_frames.front());
        m_frames.pop_front();
    }
    m_notFull.notify_all();
    return frame;
}

PJSlideshowFrameRef PJSlideshowQueue::topFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.empty() ? nullptr : m_frames.front();
}

bool PJSlideshowQueue::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.empty();
}

bool PJSlideshowQueue::isFull() const
{
    std::lock_guard lock(m_mutex);
    return qint64(m_frames.size()) >= m_capacity;
}

qint64 PJSlideshowQueue::count() const
{
    std::lock_guard lock(m_mutex);
    return qint64(m_frames.size());
}

// Returns false once the queue is closed, even if there is room, which tells the worker to end.
bool PJSlideshowQueue::waitUntilNotFull()
{
    std::unique_lock lock(m_mutex);
    m_notFull.wait(lock, [this] { return qint64(m_frames.size()) < m_capacity || m_isClosed; });
    return !m_isClosed;
}

// Closing is final for a queue. The flag changes under the mutex so that a thread about to sleep
// cannot miss it, and both conditions are signalled because producer and consumer wait on
// different ones.
void PJSlideshowQueue::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_isClosed = true;
    }
    m_notFull.notify_all();
    m_notEmpty.notify_all();
}

// ---------------------------------------------------------------- engine

PJSlideshowEngine::PJSlideshowEngine() = default;

PJSlideshowEngine::~PJSlideshowEngine()
{
    // Destroying a std::thread that is still joinable would terminate the program; stop() joins
    // it.
    stop();
}

// Call it between runs only: the worker reads the length through frameCount() while it renders.
void PJSlideshowEngine::setArrSlides(const Host::Array& slides)
{
    m_arrSlides = slides;
    m_length = ToolFunction::slideLength(slides);
}

qint64 PJSlideshowEngine::frameCount() const
{
    return std::max<qint64>(0, qint64(m_length * frameRate()));
}

QSizeF PJSlideshowEngine::frameSize() const
{
    return m_frameSize.isEmpty() ? QSizeF(720, 480) : m_frameSize;
}

// Turns a time into a frame number. Zero, negative and NaN give 0; a time past the end gives the
// last frame but one. With 250 frames at 25 a second, 2 s give 50 and 60 s give 248.
qint32 PJSlideshowEngine::validOffset(double t) const
{
    if (!(t > 0))
        return 0;
    const qint64 count = frameCount();
    const double frame = std::floor(t * frameRate());
    // Compared as doubles, so a huge time cannot overflow the cast below.
    if (frame > double(count - 1))
        return qint32(std::max<qint64>(0, count - 2));
    return qint32(frame);
}

// Lists the parts in playing order without gaps, each with its end excluded. At 25 frames a
// second, a slide of 3 s, a transition of 1 s and a slide of 2 s give 0-75, 75-100 and 100-150. A
// part without a positive duration is left out.
std::vector<PJSlideshowEngine::Part> PJSlideshowEngine::timeline(const Host::Array& slides)
{
    // Frame numbers stay within 32 bits however large a corrupt duration is.
    constexpr qint64 kLastFrame = std::numeric_limits<qint32>::max();
    std::vector<Part> parts;
    qint64 at = 0;
    const auto add = [&](qint32 slide, qint64 seconds, bool isTransition, bool isFilter) {
        if (seconds <= 0 || at >= kLastFrame)
            return;
        // The seconds are capped before the multiplication, so the product fits into 64 bits, and
        // the sum is capped after it.
        const qint64 end = std::min(kLastFrame, at + std::min(seconds, kLastFrame) * frameRate());
        parts.push_back({slide, qint32(at), qint32(end), isTransition, isFilter});
        at = end;
    };
    const int count = slides.count();
    for (int i = 0; i < count; ++i) {
        const Host::Dictionary slide = slides.dictionaryAt(i);
        add(i, slide.integer(kDuration), false, false);
        const qint64 kind = slide.integer(kTransitions);
        // The last slide has nothing to change into, so its transition is ignored. Kinds outside 1
        // to 9 still take up their time but are shown as a still.
        if (i < count - 1 && kind != 0)
            add(i, slide.integer(kTransitionsDuration), true, kind >= 1 && kind <= 9);
    }
    return parts;
}

// The ends ascend, so a binary search finds the first part ending after the frame: with ends 75,
// 100 and 150, frame 75 belongs to the second part. Returns -1 past the last end.
int PJSlideshowEngine::partOf(const std::vector<Part>& parts, qint32 frame)
{
    const auto it = std::upper_bound(parts.begin(), parts.end(), frame,
                                     [](qint32 f, const Part& part) { return f < part.end; });
    if (it == parts.end())
        return -1;
    return int(it - parts.begin());
}

// The animation index counts whole seconds into a transition: at 25 frames a second, frame 130 of
// one that begins at 75 gives 2. It is -1 in a still part and past the end, where the last slide
// is reported.
void PJSlideshowEngine::getSlideIndex(qint32* index, qint32* animationIndex, qint32 frame) const
{
    if (!index || !animationIndex)
        return;
    const std::vector<Part> parts = timeline(m_arrSlides);
    const int p = partOf(parts, std::max(0, frame));
    if (p < 0) {
        *index = std::max(0, m_arrSlides.count() - 1);
        *animationIndex = -1;
        return;
    }
    const Part& part = parts[size_t(p)];
    *index = part.slide;
    *animationIndex = part.isTransition ? (std::max(0, frame) - part.begin) / frameRate() : -1;
}

Host::Dictionary PJSlideshowEngine::pictureOf(const Host::Array& slides, const std::vector<Part>& parts,
                                              qint32 frame) const
{
    const QRectF rc(QPointF(0, 0), frameSize());
    const int p = partOf(parts, frame);
    if (p < 0) // beyond the timeline: the last slide stands
        return FashionAnimation::catchSlideMainImg(slides.dictionaryAt(slides.count() - 1), rc);
    const Part& part = parts[size_t(p)];
    if (part.isFilter)
        return FashionAnimation::catchSlideAnimationImg(slides, part.slide, frame - part.begin, rc);
    // A still part, or a transition of a kind that does not exist: the slide
    // stands for the whole part.
    Host::Dictionary picture = FashionAnimation::catchSlideMainImg(slides.dictionaryAt(part.slide), rc);
    // Stores for how many frames this one picture stands.
    picture.setValue(kFrameRate, part.end - part.begin);
    return picture;
}

// Refuses while a run is open, even if its worker has already rendered everything, because m_isRun
// is cleared only by stop(). This also keeps a joinable thread from being overwritten. All that
// the worker reads is set before the thread is created.
bool PJSlideshowEngine::start(double t)
{
    if (m_isRun.load() || frameCount() < 1)
        return false;
    m_runSlides = runCopy(m_arrSlides);
    m_frameOffset = validOffset(t);
    qint32 index = -1;
    getSlideIndex(&index, &m_indexOfAnimation, m_frameOffset);
    m_index.store(index);
    m_part = -1; // the worker renders the first picture
    m_numDic = 0;
    {
        std::lock_guard lock(m_dicMutex);
        m_dic = {};
    }
    m_queue = PJSlideshowQueue::queueWithCapacity(kQueueCapacity);
    m_isFinished.store(false);
    m_isRun.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

void PJSlideshowEngine::run()
{
    const std::shared_ptr<PJSlideshowQueue> queue = m_queue;
    const qint64 count = frameCount();
    const std::vector<Part> parts = timeline(m_runSlides);
    while (m_isRun.load() && m_frameOffset < count) {
        if (!queue->waitUntilNotFull())
            break;
        m_frameOffset = forword(parts);
    }
    // Frees the remaining filters when rendering ends, as stop() may come much later.
    for (int i = 0; i < m_runSlides.count(); ++i)
        m_runSlides.dictionaryAt(i).remove(kFilter);
    // Set before the queue closes, so a consumer woken by the closing already sees it.
    m_isFinished.store(true);
    if (m_frameOffset >= count)
        queue->close(); // no more frames: a waiting consumer takes the rest and then returns
}

// Produces one frame and returns the number of the next. A picture is rendered at the start of a
// part and for each frame of a filter transition; the frames between repeat it and are not key
// frames. A still of 75 frames thus costs one rendering, a filter transition of 25 frames costs
// 25.
qint32 PJSlideshowEngine::forword(const std::vector<Part>& parts)
{
    const qint32 frame = m_frameOffset;
    const int p = partOf(parts, frame);
    const bool isNewPart = p != m_part;
    bool isKeyFrame = false;
    if (isNewPart || (p >= 0 && parts[size_t(p)].isFilter)) {
        // A passed transition's filter holds two full pictures: free it now.
        if (isNewPart && m_part >= 0 && parts[size_t(m_part)].isFilter)
            m_runSlides.dictionaryAt(parts[size_t(m_part)].slide).remove(kFilter);
        // Rendered outside the lock, so dic() waits only for the assignment.
        const Host::Dictionary picture = pictureOf(m_runSlides, parts, frame);
        {
            std::lock_guard lock(m_dicMutex);
            m_dic = picture;
        }
        m_numDic = 0;
        isKeyFrame = true;
    }
    m_part = p;
    const Part* part = p >= 0 ? &parts[size_t(p)] : nullptr;
    const qint32 slide = part ? part->slide : std::max(0, m_runSlides.count() - 1);
    m_indexOfAnimation = part && part->isTransition ? (frame - part->begin) / frameRate() : -1;
    m_index.store(slide);

    QImage image;
    {
        std::lock_guard lock(m_dicMutex);
        image = m_dic.value(kImage).value<QImage>();
    }
    auto result = PJSlideshowFrame::frameWithImage(image, frame * kSecondsPerFrame, slide);
    result->setKeyFrame(isKeyFrame);
    // The last frame carries the full length as its time, so progress reaches the end: in a 10 s
    // show frame 249 would otherwise stand at 9.96 s.
    if (frame >= frameCount() - 1) {
        result->setEndFrame(true);
        result->setTimestamp(m_length);
    }
    m_queue->enqueue(result);
    ++m_numDic;
    return frame + 1;
}

// The exchange lets only one caller through. The queue must be closed before the join, since a
// worker waiting on a full queue would otherwise never return; the slides are cleared only after
// the join, when nobody else uses them.
void PJSlideshowEngine::stop()
{
    if (!m_isRun.exchange(false))
        return;
    if (m_queue)
        m_queue->close();
    if (m_thread.joinable())
        m_thread.join();
    for (int i = 0; i < m_runSlides.count(); ++i)
        m_runSlides.dictionaryAt(i).remove(kFilter);
    m_runSlides = {};
    m_queue.reset();
}

// Passing true does nothing: a run begins only with start().
void PJSlideshowEngine::setIsRun(bool isRun)
{
    if (!isRun)
        stop();
}

void PJSlideshowEngine::setIndex(qint32 index)
{
    // During a run the index belongs to the worker.
    if (!m_isRun.load())
        m_index.store(index);
}

std::shared_ptr<PJSlideshowQueue> PJSlideshowEngine::queue() const
{
    return m_queue;
}

Host::Dictionary PJSlideshowEngine::dic() const
{
    std::lock_guard lock(m_dicMutex);
    return m_dic;
}

PJSlideshowFrameRef PJSlideshowEngine::frame()
{
    return m_queue ? m_queue->dequeue() : nullptr;
}

PJSlideshowFrameRef PJSlideshowEngine::frame(std::chrono::milliseconds timeout)
{
    return m_queue ? m_queue->dequeue(timeout) : nullptr;
}

PJSlideshowFrameRef PJSlideshowEngine::topFrame() const
{
    return m_queue ? m_queue->topFrame() : nullptr;
}

// Renders on the calling thread from a fresh copy, so it leaves the slides and filters of a
// current run alone.
QImage PJSlideshowEngine::getFrameBytime(double t) const
{
    if (frameCount() < 1)
        return {};
    const Host::Array slides = runCopy(m_arrSlides);
    return pictureOf(slides, timeline(slides), validOffset(t)).value(kImage).value<QImage>();
}
