#pragma once

// Repair of damaged VOB files: the packets FFmpeg can still read from a VOB
// (a cut or partly unreadable file) are copied, as they are, into a new MPEG
// program stream. Scrambled (encrypted) VOBs are refused, never decrypted.
//
// Threads: startRepair runs the copy on the job's own worker thread; every
// delegate call comes from that thread. The job's public members are
// thread-safe: stopRepair may be sent from the main thread while another
// thread waits in waitUntilDone.
//
// The copy is written under a temporary name beside dstFilePath and renamed
// to it only when whole; a stopped, refused or failed repair leaves no file
// at dstFilePath (a file there before the start is removed at the start).
// A whole copy also gets a side record, "<dstFilePath>.source", holding the
// source's size and modification time, which reusableRepairedCopy compares.

#include "Host/Result.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Pelliform {

class HXMediaRepair;
using HXMediaRepairRef = std::shared_ptr<HXMediaRepair>;

// Every method is optional. Called on the job's worker thread; the delegate
// is not owned and must outlive the job's run (waitUntilDone returning, or
// the job's destruction, which waits for the run).
class HXMediaRepairDelegate
{
public:
    virtual ~HXMediaRepairDelegate() = default;
    virtual void mediaRepairDidBegin(HXMediaRepair* repair) {}
    // repairProgress() has changed.
    virtual void mediaRepairDidUpdateProgress(HXMediaRepair* repair) {}
    // Sent once per started job, whatever its end (state() says which).
    virtual void mediaRepairDidFinished(HXMediaRepair* repair) {}
};

class HXMediaRepair
{
    struct PrivateTag
    {
    };

public:
    // The values of state().
    enum State : int {
        Repaired = 0, // the copy is whole and at dstFilePath
        NotStarted = 1,
        Repairing = 2,
        Failed = 3,    // nothing readable, or the copy could not be written
        Stopped = 4,   // stopRepair came first
        Encrypted = 5, // the source's packs are scrambled
    };

    // A job copying srcPath into dstPath; nothing happens before startRepair.
    static HXMediaRepairRef mediaRepairWithSrcFilePath(const QString& srcPath, const QString& dstPath);
    // Lower-case extensions of the files a repair takes: "vob".
    static QStringList allowedFileTypes();

    explicit HXMediaRepair(PrivateTag, const QString& srcPath, const QString& dstPath);
    // Stops a running repair and waits for its worker.
    ~HXMediaRepair();
    HXMediaRepair(const HXMediaRepair&) = delete;
    HXMediaRepair& operator=(const HXMediaRepair&) = delete;

    // Set before startRepair; null for none.
    void setDelegate(HXMediaRepairDelegate* delegate);
    // Starts the copy on the job's worker thread; a second call does nothing.
    void startRepair();
    // Blocks until the started job has ended, at most timeoutMs milliseconds
    // (negative: no limit). True when it has ended, or was never started.
    // Not for the main thread without a limit: the job's delegate may wait
    // for it.
    bool waitUntilDone(int timeoutMs = -1);
    // Ends the copy at its next packet; the job then ends Stopped, leaving no
    // copy. Any thread; also before the start (the job then ends at once).
    void stopRepair();

    int state() const;
    // Percent (0..100) of the source read so far.
    int repairProgress() const;
    QString srcFilePath() const;
    QString dstFilePath() const;
    // Why the job did not end Repaired; empty otherwise.
    QString errorString() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d; // shared with the worker, which may outlive a job dropped by its delegate
};

// Where repaired copies live: "VOBRepair" in the user's private temporary
// root (Host::TemporaryFolders, mode 0700), kept across runs.
namespace VOBRepair {

// The repair folder, made (0700) when missing.
Host::Result<QString> repairFolder();
// The repaired copy's path for a source: the repair folder with the source's
// canonical path (symbolic links and "." / ".." resolved) appended, so it
// always lies inside the folder. The copy's parent folders are made (0700).
// An error for a source that does not exist.
Host::Result<QString> repairedCopyPath(const QString& sourcePath);
// The repaired copy of the source when it is there, not empty and was made
// from the source as it is now (the same size and modification time);
// otherwise empty, and the source needs a repair.
QString reusableRepairedCopy(const QString& sourcePath);

} // namespace VOBRepair

} // namespace Pelliform
