/*
 * Makes PNG thumbnails of videos on a worker pool and reports each one on the main thread. A
 * request is answered from an earlier entry, joins a job waiting for the same picture, or starts a
 * new job that decodes one frame, writes the file, records the entry and posts its tickets back.
 * The callback carries no path and no success flag: the target asks pickThumbnailWithMediaPath,
 * which finds nothing after a failure. Requests, workers and callbacks meet in State, whose mutex
 * guards everything but the folder name. Once shutdown has begun, requests are dropped without a
 * callback.
 */
#include "Pelliform/ThumbnailCenter.h"

#include "Host/DispatchQueue.h"
#include "Host/TemporaryFolders.h"
#include "Pelliform/VideoFrameReader.h"
#include "Quillon/OY_Logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace Pelliform {

namespace detail {
// Shared by a target and its tickets, so it outlives the target: a waiting job or callback finds
// null here instead of following a dangling pointer.
struct ThumbnailTargetToken
{
    std::atomic<ThumbnailTarget*> target{nullptr}; // null once the target is gone
};
} // namespace detail

namespace {

using Token = detail::ThumbnailTargetToken;

const QString kJobFolder = QStringLiteral("Thumbnails");

// One request waiting for its callback.
struct Ticket
{
    std::shared_ptr<Token> token;
    bool done = false; // delivered or cancelled; guarded by State::mutex
};
using TicketPtr = std::shared_ptr<Ticket>;

// Size is left out on purpose: there is one entry per path, second and title, and a result of
// another size replaces it.
struct ResultKey
{
    QString path;
    int seconds = 0;
    int programID = 0;
    bool operator==(const ResultKey&) const = default;
};

size_t qHash(const ResultKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.path, key.seconds, key.programID);
}

// With the size added, requests for the same moment at two sizes run as two jobs, and the one that
// finishes last leaves its picture in the entry.
struct JobKey
{
    ResultKey result;
    QSize size;
    bool operator==(const JobKey&) const = default;
};

size_t qHash(const JobKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.result, key.size.width(), key.size.height());
}

struct Job
{
    JobKey key;
    std::vector<TicketPtr> tickets; // guarded by State::mutex
};

// What a finished thumbnail was made from, to know when it can be reused.
struct Entry
{
    QString pngPath;
    QSize size;
    QDateTime sourceModified;
    qint64 sourceSize = -1;
};

struct ThumbnailSourceStamp
{
    QDateTime modified;
    // Stays -1 for a file that does not exist, which request() takes as a reason not to reuse an
    // entry.
    qint64 size = -1;
};

ThumbnailSourceStamp thumbnailStampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified(), info.size()};
}

// Cuts each side on its own, so the shape of the box can change: were the limit 1000, 2000x500
// would become 1000x500. A zero or negative side gives an invalid size, which callers read as
// "none asked for".
QSize limitedSize(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    return size.boundedTo(QSize(ThumbnailCenter::kMaxThumbnailSide, ThumbnailCenter::kMaxThumbnailSide));
}

void logLine(const QString& text)
{
    OY_Logger::share().write(OY_Logger::Level::Info, text);
}

// The picture of a thumbnail: see the header for the rules.
QImage render(const QString& path, int seconds, int dvdTitle, const QSize& size, QString* why)
{
    VideoFrameReader reader;
    reader.setApplySampleAspect(true);
    if (auto opened = dvdTitle > 0 ? reader.openDvdTitle(path, dvdTitle) : reader.open(path); !opened) {
        *why = opened.error().message;
        return {};
    }
    if (size.isValid() && !size.isEmpty()) {
        reader.setTargetSize(size);
    } else {
        const QSize natural = reader.displaySize();
        // The reader enlarges small pictures to fill a target size, so the bound is set only when
        // the natural size exceeds it or is unknown. A smaller picture keeps its own size.
        if (natural.isEmpty() || natural.width() > ThumbnailCenter::kDefaultBound.width() ||
            natural.height() > ThumbnailCenter::kDefaultBound.height())
            reader.setTargetSize(ThumbnailCenter::kDefaultBound);
    }
    QImage frame = reader.frameAt(seconds);
    if (frame.isNull()) {
        *why = reader.errorString();
        return {};
    }
    if (!size.isValid() || size.isEmpty())
        return frame;

    // Centre the fitted picture on a transparent canvas of exactly `size`.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        *why = QStringLiteral("out of memory");
        return {};
    }
    canvas.fill(Qt::transparent);
    const QImage picture = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The smaller of the two sides keeps the row copy inside the canvas. For a 1920x1080 video and
    // a 640x480 request the picture is 640x360, so left is 0 and top is (480 - 360) / 2 = 60.
    const int width = std::min(picture.width(), size.width());
    const int height = std::min(picture.height(), size.height());
    const int left = (size.width() - width) / 2;
    const int top = (size.height() - height) / 2;
    // Copied row by row because the two images may pad their rows differently. Both are in the
    // same format of 4 bytes per pixel, hence the factor 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(canvas.scanLine(top + y) + left * 4, picture.constScanLine(y), size_t(width) * 4);
    return canvas;
}

} // namespace

// Owned through shared_ptr: a job on the pool holds a strong reference, a callback waiting for the
// main thread only a weak one.
struct ThumbnailCenter::State
{
    mutable std::mutex mutex;
    QSize thumbnailSize;                         // guarded by mutex
    int thumbnailTime = 0;                       // guarded by mutex
    QHash<ResultKey, Entry> entries;             // guarded by mutex
    QHash<JobKey, std::shared_ptr<Job>> jobs;    // queued or running; guarded by mutex
    // The value keeps the ticket alive, so the address used as the key cannot be taken by a new
    // ticket while it is listed.
    QHash<const Ticket*, TicketPtr> outstanding; // not yet delivered; guarded by mutex
    bool closing = false;                        // guarded by mutex
    quint64 fileCounter = 0;                     // guarded by mutex

    // Separate from mutex so that creating the folder on disk does not hold up requests and
    // deliveries. The two are not held together.
    std::mutex folderMutex;
    QString folder; // guarded by folderMutex

    QString thumbnailFolder(QString* why);
    QString writePng(const QImage& image, const JobKey& key, QString* why);
    static void run(const std::shared_ptr<State>& state, const std::shared_ptr<Job>& job);
    static void post(const std::shared_ptr<State>& state, std::vector<TicketPtr> tickets,
                     const ResultKey& key);
    void deliver(const std::vector<TicketPtr>& tickets, const ResultKey& key);
};

QString ThumbnailCenter::State::thumbnailFolder(QString* why)
{
    // Held through the creation as well, so two workers starting together cannot both make the
    // folder.
    std::lock_guard lock(folderMutex);
    // Made once per run; made again only when something removed it (making
    // an existing job folder would wipe the files already handed out).
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        auto made = Host::TemporaryFolders::makeJobFolder(kJobFolder);
        if (!made) {
            *why = made.error().message;
            return {};
        }
        folder = made.value();
    }
    return folder;
}

QString ThumbnailCenter::State::writePng(const QImage& image, const JobKey& key, QString* why)
{
    const QString dir = thumbnailFolder(why);
    if (dir.isEmpty())
        return {};
    quint64 serial = 0;
    {
        // Locked for the counter alone; the slow encoding and writing below run without the mutex.
        std::lock_guard lock(mutex);
        serial = ++fileCounter;
    }
    // A new name for every file made: a name handed out keeps its picture.
    const QByteArray name = QCryptographicHash::hash(QStringLiteral("%1|%2|%3|%4x%5")
                                                         .arg(key.result.path)
                                                         .arg(key.result.seconds)
                                                         .arg(key.result.programID)
                                                         .arg(key.size.width())
                                                         .arg(key.size.height())
                                                         .toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(20);
    // The hash turns any source path into a short, valid file name. With serial 7 the result is 20
    // hex digits followed by "-7.png".
    const QString path =
        QDir(dir).absoluteFilePath(QStringLiteral("%1-%2.png").arg(QString::fromLatin1(name)).arg(serial));
    // Readers never see half a picture under the final name.
    QSaveFile file(path);
    QImageWriter writer(&file, "png");
    // The order matters: commit() is what gives the file its final name, and it is reached only
    // after a complete write. After an earlier failure QSaveFile discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit()) {
        const QString reason = writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                            : file.errorString();
        *why = QStringLiteral("cannot write %1: %2").arg(path, reason);
        return {};
    }
    return path;
}

void ThumbnailCenter::State::run(const std::shared_ptr<State>& state, const std::shared_ptr<Job>& job)
{
    const ResultKey& key = job->key.result;
    {
        std::lock_guard lock(state->mutex);
        if (state->closing)
            return;
        const bool wanted =
            std::any_of(job->tickets.begin(), job->tickets.end(), [](const TicketPtr& ticket) {
                return !ticket->done && ticket->token->target.load() != nullptr;
            });
        // The check and the removal share one lock, so a new request either joins before the check
        // and keeps the job alive, or comes later and starts its own.
        if (!wanted) { // every asker went away while this waited
            for (const TicketPtr& ticket : job->tickets)
                state->outstanding.remove(ticket.get());
            state->jobs.remove(job->key);
            return;
        }
    }

    // Taken before decoding: if the source changes meanwhile, the entry carries the old stamp and
    // the next request makes the picture again.
    const ThumbnailSourceStamp stamp = thumbnailStampOf(key.path);
    QString why;
    QString png;
    const QImage image = render(key.path, key.seconds, key.programID, job->key.size, &why);
    if (!image.isNull())
        png = state->writePng(image, job->key, &why);
    if (png.isEmpty())
        logLine(QStringLiteral("No thumbnail of %1 at %2 s: %3").arg(key.path).arg(key.seconds).arg(why));

    std::vector<TicketPtr> tickets;
    {
        std::lock_guard lock(state->mutex);
        // A failure also drops an older entry, so the target does not pick up a picture of an
        // earlier state of the file.
        if (png.isEmpty())
            state->entries.remove(key);
        else
            state->entries.insert(key, Entry{png, job->key.size, stamp.modified, stamp.size});
        // Requests can join until this point. Recording the entry, removing the job and copying
        // its tickets under one lock leaves no gap in which a ticket could join and never be
        // answered.
        state->jobs.remove(job->key);
        tickets = job->tickets;
        if (state->closing)
            return;
    }
    post(state, std::move(tickets), key);
}

void ThumbnailCenter::State::post(const std::shared_ptr<State>& state, std::vector<TicketPtr> tickets,
                                  const ResultKey& key)
{
    // The weak reference lets a callback still in the queue lapse quietly once the centre is gone.
    Host::dispatchAsyncMain([weak = std::weak_ptr<State>(state), tickets = std::move(tickets), key] {
        // Without an application object the hop runs inline on the worker:
        // targets are only ever called on the main thread.
        const std::shared_ptr<State> alive = weak.lock();
        if (alive && Host::isMainThread())
            alive->deliver(tickets, key);
    });
}

// Runs on the main thread. The mutex is released before each callback, because onThumbnailEnd may
// call the centre again and the mutex is not recursive.
void ThumbnailCenter::State::deliver(const std::vector<TicketPtr>& tickets, const ResultKey& key)
{
    for (const TicketPtr& ticket : tickets) {
        ThumbnailTarget* target = nullptr;
        {
            std::lock_guard lock(mutex);
            if (closing)
                return;
            if (ticket->done)
                continue;
            // Marked before the call, so a ticket is answered at most once, and cancelling from
            // inside the callback no longer finds it.
            ticket->done = true;
            outstanding.remove(ticket.get());
            target = ticket->token->target.load();
        }
        // Looked up again for each ticket: an earlier callback may have
        // destroyed or cancelled a later target.
        if (target)
            target->onThumbnailEnd(key.path, key.seconds, key.programID);
    }
}

ThumbnailTarget::ThumbnailTarget() : m_token(std::make_shared<detail::ThumbnailTargetToken>())
{
    m_token->target.store(this);
}

// A copy gets a token of its own: callbacks requested by the original go to the original alone,
// and destroying one leaves the other's requests intact.
ThumbnailTarget::ThumbnailTarget(const ThumbnailTarget&) : ThumbnailTarget()
{}

ThumbnailTarget::~ThumbnailTarget()
{
    m_token->target.store(nullptr);
}

ThumbnailCenter::ThumbnailCenter()
    : m_state(std::make_shared<State>()), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setObjectName(QStringLiteral("Thumbnails"));
    m_pool->setMaxThreadCount(kWorkerThreads);
}

ThumbnailCenter::~ThumbnailCenter()
{
    shutdown();
}

ThumbnailCenter& ThumbnailCenter::defaultThumbnailCenter()
{
    static ThumbnailCenter center;
    // Runs once, at the first call, so the application object must exist by then for the routine
    // to be registered.
    static const bool hooked = [] {
        // Stop the workers while the application and FFmpeg are still whole.
        if (QCoreApplication::instance())
            qAddPostRoutine(&ThumbnailCenter::shutdownDefault);
        return true;
    }();
    Q_UNUSED(hooked);
    return center;
}

void ThumbnailCenter::shutdownDefault()
{
    defaultThumbnailCenter().shutdown();
}

// Sets closing first, so jobs about to start return at once, then drops the queued ones and waits
// for those running. The lock must be released before the wait, since running jobs need it to
// finish. Calling it again does no harm, as happens when the destructor follows the exit routine.
void ThumbnailCenter::shutdown()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closing = true;
    }
    m_pool->clear();
    m_pool->waitForDone();
}

void ThumbnailCenter::setThumbnailSize(const QSize& size)
{
    std::lock_guard lock(m_state->mutex);
    m_state->thumbnailSize = limitedSize(size);
}

QSize ThumbnailCenter::thumbnailSize() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->thumbnailSize;
}

void ThumbnailCenter::setThumbnailTime(int seconds)
{
    std::lock_guard lock(m_state->mutex);
    m_state->thumbnailTime = std::max(0, seconds);
}

int ThumbnailCenter::thumbnailTime() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->thumbnailTime;
}

void ThumbnailCenter::thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target,
                                             const QSize& picSize)
{
    // The size is picSize if usable, else the default size; if that is unset too, it stays empty
    // and render() chooses from the video's natural size.
    QSize size = limitedSize(picSize);
    int seconds = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (size.isEmpty())
            size = m_state->thumbnailSize;
        seconds = m_state->thumbnailTime;
    }
    request(path, target, seconds, 0, size, false);
}

void ThumbnailCenter::thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, int level,
                                             int thumbnailTime)
{
    Q_UNUSED(level);
    request(path, target, thumbnailTime, 0, thumbnailSize(), false);
}

void ThumbnailCenter::thumbnailWithMediaPath(const QString& path, ThumbnailTarget* target, int thumbnailTime,
                                             const QSize& picSize)
{
    QSize size = limitedSize(picSize);
    if (size.isEmpty())
        size = thumbnailSize();
    request(path, target, thumbnailTime, 0, size, false);
}

void ThumbnailCenter::thumbnailWithDVDPath(const QString& path, ThumbnailTarget* target, int thumbnailTime,
                                           int programID, int videoStreamID)
{
    Q_UNUSED(videoStreamID);
    // programID reaches the reader as the DVD title number. The final true makes request() answer
    // a number below 1 without starting a job.
    request(path, target, thumbnailTime, programID, thumbnailSize(), true);
}

void ThumbnailCenter::request(const QString& path, ThumbnailTarget* target, int seconds, int programID,
                              QSize size, bool isDVD)
{
    if (!target)
        return;
    // Negative times become 0 here and in pickThumbnailWithMediaPath, so a request for -3 and a
    // lookup for 0 meet at the same key.
    const ResultKey key{path, std::max(0, seconds), programID};
    const ThumbnailSourceStamp stamp = thumbnailStampOf(path);
    auto ticket = std::make_shared<Ticket>();
    ticket->token = target->m_token;

    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->closing)
            return;
        // Listed before the paths part, so cancelThumbnails finds the ticket whether it is reused,
        // joined or given a new job.
        m_state->outstanding.insert(ticket.get(), ticket);
        // A DVD request without a title is answered at once, with no thumbnail.
        bool reuse = isDVD && programID < 1;
        if (!reuse) {
            const auto found = m_state->entries.constFind(key);
            // Reuse needs the same size, an unchanged source and a PNG still on disk. A missing
            // source fails the size test and goes to a job, which then clears the entry.
            reuse = found != m_state->entries.constEnd() && found->size == size && stamp.size >= 0 &&
                    found->sourceModified == stamp.modified && found->sourceSize == stamp.size &&
                    QFileInfo::exists(found->pngPath);
        }
        if (!reuse) {
            const JobKey jobKey{key, size};
            if (const auto running = m_state->jobs.constFind(jobKey); running != m_state->jobs.constEnd()) {
                running.value()->tickets.push_back(ticket);
                return;
            }
            job = std::make_shared<Job>(Job{jobKey, {ticket}});
            m_state->jobs.insert(jobKey, job);
        }
    }
    if (!job) {
        // Even a ready answer comes later, from the event loop, as the work would.
        State::post(m_state, {ticket}, key);
        return;
    }
    m_pool->start([state = m_state, job] { State::run(state, job); });
}

// Only looks up: it starts no work and does not compare the source with its stamp. The picture has
// the size of the last finished job for this key.
QString ThumbnailCenter::pickThumbnailWithMediaPath(const QString& path, int thumbnailTime,
                                                    int programID) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->entries.constFind(ResultKey{path, std::max(0, thumbnailTime), programID});
    return found == m_state->entries.constEnd() ? QString() : found->pngPath;
}

// Jobs and posted callbacks share these tickets, so setting done reaches them wherever they wait.
// A queued job left without takers is skipped; one already decoding finishes and still records its
// entry.
void ThumbnailCenter::cancelThumbnails(ThumbnailTarget* target)
{
    if (!target)
        return;
    std::lock_guard lock(m_state->mutex);
    for (auto it = m_state->outstanding.begin(); it != m_state->outstanding.end();) {
        if (it.value()->token == target->m_token) {
            it.value()->done = true;
            it = m_state->outstanding.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Pelliform
