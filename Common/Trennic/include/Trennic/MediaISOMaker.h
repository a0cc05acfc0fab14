#pragma once

// Turns a DVD-Video folder (one holding VIDEO_TS) into an ISO 9660 image with
// the DVD-Video UDF layout by running /usr/bin/genisoimage as a child process.
//
// Threads and ownership
// - A maker is made with create() and held by shared_ptr. While its tool runs,
//   its waiter thread holds a reference too, so a maker released by its owner
//   lives on until the tool has ended and the end has been reported.
// - makeDVDToISO(), cancel(), dispose() and setDelegate() may be called from
//   any thread. Delegate calls come on the main thread (queued from the
//   tool's output reader and from the waiter), never with a lock of the maker
//   held, except the immediate end of a start that could not run, which
//   comes on the caller's thread. The main thread's event loop must run for
//   the reports to arrive.
// - The delegate is not owned. setDelegate(nullptr) waits for a delegate call
//   in progress on another thread, so after it returns none comes; clear it
//   before the delegate dies. Delegate calls may call cancel() or
//   setDelegate() on their own maker.

#include "Host/Result.h"

#include <QString>

#include <memory>
#include <optional>

namespace Host {
class ChildProcess;
}

namespace Trennic {

class MediaISOMaker;

// Receiver of a maker's reports. Both are optional (empty by default).
class MediaISOMakeDelegate
{
public:
    virtual ~MediaISOMakeDelegate() = default;

    // A progress percentage above 0 and at most 100 read from the tool.
    // Main thread.
    virtual void make(MediaISOMaker* maker, float percent)
    {
        (void)maker;
        (void)percent;
    }

    // Sent exactly once per start: no error on success. Main thread, or the
    // caller's thread when the start failed at once.
    virtual void makeDidFinish(MediaISOMaker* maker, const std::optional<Host::Error>& error)
    {
        (void)maker;
        (void)error;
    }
};

class MediaISOMaker : public std::enable_shared_from_this<MediaISOMaker>
{
public:
    static constexpr const char* errorDomain = "MediaISOMaker";
    // The tool's failures: the code is its exit status (-1 when it was ended
    // by a signal), the message its error output.
    static constexpr const char* toolErrorDomain = "mkisofs";
    // Where the tool's error output goes in a report ("ISOMakeErrorKey").
    static constexpr const char* ISOMakeErrorKey = "IOS Maker Error";

    enum ErrorCode {
        InvalidParameter = -1, // no DVD folder or no destination folder
        ToolNotStarted = -2,   // the tool is missing or could not be started
        Cancelled = -3,        // cancel() ended the run; the partial image is removed
        AlreadyRunning = -4,   // one maker runs one tool at a time
    };

    // Exit status of a good run of the tool this maker runs.
    static constexpr int successExitStatus = 0;
    // Longest volume name, in bytes of UTF-8.
    static constexpr int maxVolumeNameBytes = 32;
    // Used for a missing image file name or volume name.
    static constexpr const char* defaultName = "NO Name";

    static std::shared_ptr<MediaISOMaker> create(MediaISOMakeDelegate* delegate);
    ~MediaISOMaker();
    MediaISOMaker(const MediaISOMaker&) = delete;
    MediaISOMaker& operator=(const MediaISOMaker&) = delete;

    void setDelegate(MediaISOMakeDelegate* delegate);
    MediaISOMakeDelegate* delegate() const;

    // The tool's path (/usr/bin/genisoimage).
    static QString mkisoPath();

    // Starts the tool on dvdFolder, writing destPath/isoName (isoName empty:
    // "NO Name"), and returns at once; the end is always reported. An empty
    // dvdFolder or destPath reports InvalidParameter at once on this thread;
    // a tool that cannot start reports ToolNotStarted at once. A folder that
    // does not exist is the tool's failure (domain "mkisofs").
    void makeDVDToISO(const QString& dvdFolder, const QString& destPath, const QString& isoName,
                      const QString& volName);

    // Terminates a running tool; its end is then reported as Cancelled and the
    // partial image is removed. Nothing happens when no tool runs.
    void cancel();
    // Lets go of a finished run's process (does not stop a running tool).
    void dispose();

    bool isRunning() const;
    // Waits until no tool runs (isRunning() false) or timeoutMs passed
    // (negative: no limit); returns !isRunning(). The end report may still be
    // on its way. Not from a delegate call of this maker.
    bool waitForEnd(int timeoutMs);

    // The volume name the tool gets: empty -> "NO Name"; longer than 32 bytes
    // of UTF-8 -> cut at the last whole code point that fits.
    static QString volumeNameForTool(const QString& volName);
    // A progress line of the tool ("  23.45% done, estimate finish ...") gives
    // its leading number when above 0 and at most 100; other lines nothing.
    static std::optional<float> progressFromLine(const QString& line);

    // For tests and other builds of the tool: the program to run and the exit
    // status that counts as success.
    void setToolForTesting(const QString& program, int successStatus);

private:
    explicit MediaISOMaker(MediaISOMakeDelegate* delegate);
    void sendProgress(float percent);
    void sendFinishWithError(const std::optional<Host::Error>& error);
    void finishNow(const std::optional<Host::Error>& error);
    void waitForTool(const std::shared_ptr<Host::ChildProcess>& process);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Trennic
