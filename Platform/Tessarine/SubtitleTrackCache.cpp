/*
 * Keeps recently chosen subtitle tracks in memory and reads each new choice on a thread of its
 * own. A choice is turned into a text key; the first request for a key starts a reader, and later
 * ones wait for it or take the finished result. One mutex guards the table, and the readers hold
 * it only to store their result. Closing sets a flag that the reads poll, then joins the threads.
 */
#include "Tessarine/SubtitleTrackCache.h"
#include "TessarineErrors.h"

#include "Tessarine/SubtitleText.h"

#include "Pelliform/OY_MediaItem.h"

#include <QDateTime>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Tessarine {

namespace {

constexpr int kSubtitleCacheError = 30;
// Choices kept read; a player rarely switches among more.
constexpr size_t kKeptSubtitleChoices = 8;
constexpr auto kSubtitleWaitStep = std::chrono::milliseconds(20);

} // namespace

// Held through a shared pointer because the functions from lenientTracks keep it too and may
// outlive the cache object.
struct SubtitleTrackCache::State
{
    // Either track or error is filled before done is set. A failure is kept like a result, so the
    // same choice is not read again until its entry is dropped or its file changes.
    struct Entry
    {
        bool done = false; // guarded by State::mutex, as the two below
        std::shared_ptr<const SubtitleTrack> track;
        Host::Error error;
        bool failed = false;
        quint64 lastUse = 0;
        std::thread thread;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::map<QString, Entry> entries; // guarded by mutex
    quint64 uses = 0;                 // guarded by mutex
    // Atomic because the readers poll it during a read without holding the mutex.
    std::atomic<bool> closing{false};

    // With the lock held: the entry of the key, its read started.
    Entry& start(const QString& key, const Pelliform::OY_MediaItem& item)
    {
        auto found = entries.find(key);
        if (found == entries.end()) {
            // Makes room before the new entry exists, so at most eight remain unless older reads
            // are still running.
            dropOldEntries();
            Entry& entry = entries[key];
            // The reader gets its own copy: the caller's item may change or go.
            std::shared_ptr<const Pelliform::OY_MediaItem> copy = item.clone();
            // The caller holds the lock, so even a very quick reader cannot store its result
            // before the thread object is in place.
            entry.thread = std::thread([this, key, copy] {
                // The slow part runs unlocked, so other choices can be asked for meanwhile.
                auto read = subtitleTrackFor(*copy, [this] { return closing.load(); });
                std::lock_guard lock(mutex);
                // The entry is still there: dropOldEntries removes only entries that are done, and
                // this one is not yet.
                Entry& e = entries.at(key);
                if (read)
                    e.track = std::make_shared<const SubtitleTrack>(std::move(read).value());
                else {
                    e.failed = true;
                    e.error = read.error();
                }
                e.done = true;
                changed.notify_all();
            });
            found = entries.find(key);
        }
        // A running counter serves as the clock: the entry with the lowest number has gone unused
        // longest.
        found->second.lastUse = ++uses;
        return found->second;
    }

    void dropOldEntries()
    {
        while (entries.size() >= kKeptSubtitleChoices) {
            auto oldest = entries.end();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->second.done && (oldest == entries.end() || it->second.lastUse < oldest->second.lastUse))
                    oldest = it;
            if (oldest == entries.end())
                return; // all under way: kept until they end
            // Joining under the lock cannot deadlock. The reader set done while holding the mutex,
            // and we hold it now, so the reader has no more need of it.
            if (oldest->second.thread.joinable())
                oldest->second.thread.join(); // done: its thread is leaving
            entries.erase(oldest);
        }
    }

    Host::Result<std::shared_ptr<const SubtitleTrack>> trackFor(const Pelliform::OY_MediaItem& item,
                                                                const std::function<bool()>& isCancelled)
    {
        const QString key = choiceKey(item);
        if (key.isEmpty())
            return std::shared_ptr<const SubtitleTrack>();
        std::unique_lock lock(mutex);
        if (closing)
            return Host::makeError(kDomain, kSubtitleCacheError, QStringLiteral("the player has closed"));
        Entry& entry = start(key, item);
        // The short wait lets isCancelled be asked about every 20 ms even if no reader finishes.
        // Cancelling ends only this wait; the read goes on and can serve a later request.
        while (!entry.done) {
            if (isCancelled && isCancelled())
                return Host::makeError(kDomain, kSubtitleCacheError,
                                       QStringLiteral("reading the subtitles was cancelled"));
            changed.wait_for(lock, kSubtitleWaitStep);
        }
        if (entry.failed)
            return entry.error;
        // The track is shared, so the caller's copy stays valid after the entry is dropped.
        return entry.track;
    }

    // Gives up the reads under way and waits for their threads; later asks fail.
    void close()
    {
        // Set before the lock is taken, so that running reads begin to stop at once. A second call
        // finds no joinable threads and does nothing, which is why the destructors may both call
        // it.
        closing = true;
        std::vector<std::thread> readers;
        {
            std::lock_guard lock(mutex);
            for (auto& [key, entry] : entries)
                if (entry.thread.joinable())
                    readers.push_back(std::move(entry.thread));
        }
        // Unlocked: a reader takes the lock to leave its result.
        for (std::thread& reader : readers)
            reader.join();
    }

    ~State() { close(); }
};

SubtitleTrackCache::SubtitleTrackCache()
    : m_state(std::make_shared<State>())
{
}

SubtitleTrackCache::~SubtitleTrackCache()
{
    // Called outright instead of left to ~State, which would not run while a function from
    // lenientTracks still holds the state. Such a function then gets the closed error.
    m_state->close();
}

Host::Result<std::shared_ptr<const SubtitleTrack>>
SubtitleTrackCache::trackFor(const Pelliform::OY_MediaItem& item, const std::function<bool()>& isCancelled)
{
    return m_state->trackFor(item, isCancelled);
}

// Starts the read and returns without waiting for it; a later trackFor with the same key picks up
// the result.
void SubtitleTrackCache::prepare(const Pelliform::OY_MediaItem& item)
{
    const QString key = choiceKey(item);
    if (key.isEmpty())
        return;
    std::lock_guard lock(m_state->mutex);
    // Under the lock: close() takes every reader started before it.
    if (!m_state->closing)
        m_state->start(key, item);
}

SubtitleTrackFor SubtitleTrackCache::lenientTracks(std::function<void(const QString& reason)> failed,
                                                   std::function<bool()> isCancelled) const
{
    // Captures the state and not this, so the function may be called after the cache is gone. A
    // null track means either no subtitle chosen or a failure, and only the failed callback tells
    // them apart.
    return [state = m_state, failed = std::move(failed),
            isCancelled = std::move(isCancelled)](const Pelliform::OY_MediaItem& item) {
        auto track = state->trackFor(item, isCancelled);
        if (track)
            return track.value();
        if (failed)
            failed(track.error().message);
        return std::shared_ptr<const SubtitleTrack>();
    };
}

// The key must name everything that subtitleTrackFor bases its reading on, or two different
// choices would share a track. An empty key means that no subtitle is selected.
QString SubtitleTrackCache::choiceKey(const Pelliform::OY_MediaItem& item)
{
    // Size and time of change: a file written anew is a new choice.
    const auto stamp = [](const QString& path) {
        const QFileInfo file(path);
        // A file of 1200 bytes changed 5000 ms after the epoch gives "1200 5000".
        return QStringLiteral("%1 %2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
    };
    // The same test as in subtitleTrackFor; the two must stay alike, or the key would describe
    // another source than the one read.
    if (item.useExternalSubtitle() && !item.externalSubtitlePath().isEmpty()) {
        const QString path = item.externalSubtitlePath();
        return QStringLiteral("file\n%1\n%2\n%3").arg(path, item.externalSubtitleCharacterEncoding(), stamp(path));
    }
    if (item.indexOfSelectedSubtitle() < 0)
        return {};
    const QString path = item.mediaPath();
    return QStringLiteral("stream\n%1\n%2 %3 %4 %5")
        .arg(path)
        .arg(item.mediaType())
        .arg(item.programID())
        .arg(item.indexOfSelectedSubtitle())
        .arg(stamp(path));
}


} // namespace Tessarine
