/*
 * Implements the DVDCopy C interface on top of copyDisc. A handle holds the task, the state flags
 * and one worker thread; a task has to be set before DVDCopyStart, which gives the worker its own
 * copies of the paths. Pause, resume and stop only change flags under the handle's mutex, and the
 * worker acts on them when copyDisc next calls shouldStop. Messages travel the other way through
 * post, so the client's callback runs on the worker thread.
 */
#include "Palleck/Palleck.h"

#include "DiscCopier.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace {

// Counts code points, not bytes: the UTF-8 result can be up to four times as long. It also bounds
// the search for the terminator.
constexpr size_t kMaxPathCharacters = 4096;

// Zero-terminated UTF-32 to UTF-8; false for an empty, too long or invalid string.
bool toUtf8(const wchar_t* text, std::string* out)
{
    if (!text)
        return false;
    std::string result;
    size_t count = 0;
    for (const wchar_t* at = text; *at; ++at) {
        if (++count > kMaxPathCharacters)
            return false;
        const auto code = static_cast<uint32_t>(*at);
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code < 0x80) {
            result.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            // U+00E9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            result.push_back(static_cast<char>(0xC0 | (code >> 6)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (code >> 12)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (code >> 18)));
            result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    // *out is written only on success, so a refused text leaves the caller's string alone.
    if (count == 0)
        return false;
    *out = std::move(result);
    return true;
}

} // namespace

struct PalleckCopy final : Palleck::CopyControl
{
    std::mutex mutex;
    std::condition_variable wake; // pause, resume and stop; guarded by mutex
    // Guarded by mutex:
    DVDCopyCallBack callback = nullptr;
    void* context = nullptr;
    std::string appPath;
    std::string source;
    std::string target;
    int mode = 0;
    bool running = false;
    bool paused = false;
    bool stopRequested = false;
    bool destroyWhenDone = false;
    std::string lastError;
    // Kept apart from worker so that it can be compared under the mutex while another thread joins
    // worker. Before the first start it matches no thread.
    std::thread::id workerId;
    // Set by DVDCopyStart under the mutex, joined by the thread that drives
    // the handle:
    std::thread worker;
    // Backs the pointer DVDCopyLastError returns, so the worker can replace lastError without
    // invalidating it. The next DVDCopyLastError call on the handle overwrites it.
    std::string lastErrorReturned;

    void post(unsigned int message, long wParam, long lParam) override
    {
        DVDCopyCallBack target;
        void* targetContext;
        {
            // Callback and context are copied as a pair, then called with the mutex free; the
            // callback may thus call DVDCopy functions that lock it.
            std::lock_guard lock(mutex);
            target = callback;
            targetContext = context;
        }
        if (target)
            target(targetContext, message, wParam, lParam);
    }

    bool shouldStop() override
    {
        std::unique_lock lock(mutex);
        // A stop ends the wait even while paused, so a paused copy can be stopped without resuming
        // it.
        wake.wait(lock, [this] { return !paused || stopRequested; });
        return stopRequested;
    }

    bool onWorkerThread()
    {
        std::lock_guard lock(mutex);
        return std::this_thread::get_id() == workerId;
    }

    void joinFinishedWorker()
    {
        // A thread cannot join itself; a call from the callback therefore returns without waiting.
        if (worker.joinable() && !onWorkerThread())
            worker.join();
    }

    void work(std::string from, std::string to)
    {
        // DVDCopyStart holds the mutex until worker and workerId are set.
        {
            std::lock_guard lock(mutex);
        }
        const Palleck::CopyOutcome outcome = Palleck::copyDisc(from, to, *this);
        {
            // Stored before the outcome is posted, so the callback can already fetch the text with
            // DVDCopyLastError.
            std::lock_guard lock(mutex);
            lastError = outcome.message;
        }
        if (outcome.errorCode)
            post(DVDCopyError, outcome.errorCode, 0);
        else
            post(DVDCopyDone, 0, 0);
        bool destroy;
        {
            std::lock_guard lock(mutex);
            // Cleared only after the last callback has returned: DVDCopyStart called from inside
            // it still finds a copy running and returns false.
            running = false;
            paused = false;
            destroy = destroyWhenDone;
        }
        if (destroy) {
            // Destroying a std::thread that is still joinable terminates the program, and this
            // thread cannot join itself. No member may be touched after the delete.
            worker.detach();
            delete this;
        }
    }

    // Ends a running copy; waits for it unless called from the copy itself.
    bool stop()
    {
        bool wasRunning;
        {
            std::lock_guard lock(mutex);
            wasRunning = running;
            // The flag is set only for a running copy; the join below also collects a worker that
            // has already ended.
            if (running)
                stopRequested = true;
        }
        wake.notify_all();
        joinFinishedWorker();
        return wasRunning;
    }
};

extern "C" {

HDVDCOPY DVDCopyCreate(void)
{
    // Null when memory runs out, so no exception reaches a C caller.
    return new (std::nothrow) PalleckCopy;
}

void DVDCopySetCallBack(HDVDCOPY handle, DVDCopyCallBack callback, void* context)
{
    if (!handle)
        return;
    std::lock_guard lock(handle->mutex);
    handle->callback = callback;
    handle->context = context;
}

bool DVDCopySetAppPath(HDVDCOPY handle, const wchar_t* path)
{
    std::string text;
    if (!handle || !toUtf8(path, &text))
        return false;
    std::lock_guard lock(handle->mutex);
    handle->appPath = std::move(text);
    return true;
}

bool DVDCopySetTask(HDVDCOPY handle, const wchar_t* source, const wchar_t* targetFolder)
{
    if (!handle)
        return false;
    std::string from;
    std::string to;
    std::lock_guard lock(handle->mutex);
    if (handle->running) {
        handle->lastError = "A copy is running.";
        return false;
    }
    // Both texts are converted before either is stored, so a bad target leaves the earlier task
    // whole.
    if (!toUtf8(source, &from) || !toUtf8(targetFolder, &to)) {
        handle->lastError = "The source or the target folder is empty, too long or not valid text.";
        return false;
    }
    handle->source = std::move(from);
    handle->target = std::move(to);
    handle->lastError.clear();
    return true;
}

void DVDCopySetMode(HDVDCOPY handle, int mode)
{
    if (!handle)
        return;
    std::lock_guard lock(handle->mutex);
    handle->mode = mode;
}

bool DVDCopyStart(HDVDCOPY handle)
{
    if (!handle)
        return false;
    {
        // Checked before the join, which would otherwise wait for the running copy to end. The
        // lock is dropped again because a worker needs it to finish.
        std::lock_guard lock(handle->mutex);
        if (handle->running)
            return false;
    }
    // A finished worker stays joinable until joined, and assigning a new thread over it would
    // terminate the program.
    handle->joinFinishedWorker();
    std::lock_guard lock(handle->mutex);
    if (handle->source.empty() || handle->target.empty()) {
        handle->lastError = "No copy task is set.";
        return false;
    }
    // DVDCopySetMode accepts any number; an unsupported one is refused only here.
    if (handle->mode != 0) {
        handle->lastError = "Only whole-disc copies (mode 0) are supported.";
        return false;
    }
    handle->running = true;
    handle->paused = false;
    // A stop request left from the last copy would end the new one at its first shouldStop.
    handle->stopRequested = false;
    handle->lastError.clear();
    try {
        // If the thread cannot be created, the handler below takes running back, so a later start
        // is not refused.
        handle->worker = std::thread(&PalleckCopy::work, handle, handle->source, handle->target);
        handle->workerId = handle->worker.get_id();
    } catch (...) {
        handle->running = false;
        handle->lastError = "The copy thread could not be started.";
        return false;
    }
    return true;
}

bool DVDCopyStop(HDVDCOPY handle)
{
    return handle && handle->stop();
}

bool DVDCopyPause(HDVDCOPY handle)
{
    if (!handle)
        return false;
    std::lock_guard lock(handle->mutex);
    if (!handle->running)
        return false;
    // The copy halts at its next shouldStop call, not at once.
    handle->paused = true;
    return true;
}

bool DVDCopyResume(HDVDCOPY handle)
{
    if (!handle)
        return false;
    {
        std::lock_guard lock(handle->mutex);
        if (!handle->running)
            return false;
        handle->paused = false;
    }
    // Wakes a worker waiting in shouldStop; without it the cleared flag could go unnoticed.
    handle->wake.notify_all();
    return true;
}

void DVDCopyDestroy(HDVDCOPY handle)
{
    if (!handle)
        return;
    if (handle->onWorkerThread()) {
        // Misuse from the callback: the copy thread frees the handle when it ends.
        std::lock_guard lock(handle->mutex);
        handle->stopRequested = true;
        // No notify is needed: the only thread that waits on wake is the one running this call.
        handle->paused = false;
        handle->destroyWhenDone = true;
        return;
    }
    // Joins the worker, so nothing uses the handle when it is deleted.
    handle->stop();
    delete handle;
}

const char* DVDCopyLastError(HDVDCOPY handle)
{
    if (!handle)
        return "";
    std::lock_guard lock(handle->mutex);
    handle->lastErrorReturned = handle->lastError;
    return handle->lastErrorReturned.c_str();
}

} // extern "C"
