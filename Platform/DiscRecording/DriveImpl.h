#pragma once

// Private: one entry of the drive list. A drive keeps at most one libburn
// handle (grabbed through libisoburn), shared by the holds of acquire() and
// by a running burn or erase.

#include "DiscRecording/DiscRecording.h"
#include "LibBurn.h"

#include <mutex>

namespace DiscRecording::detail {

// What a job needs beyond MediaInfo.
struct MediaRead
{
    MediaInfo info;
    bool overwritable = false; // written from byte 0 without erasing (stdio files, DVD+RW, ...)
    qint64 capacityBlocks() const;
};

class DriveImpl final : public Drive
{
public:
    DriveImpl(QString address, QString displayName, bool pseudo);
    ~DriveImpl() override;

    QString displayName() const override { return m_displayName; }
    QString address() const override { return m_address; }
    bool isPseudoDrive() const override { return m_pseudo; }
    Host::Result<MediaInfo> mediaInfo() override;
    Host::Result<void> acquire() override;
    void release() override;
    bool isBusy() const override;
    bool eject() override;

    // Whether a libburn handle is open (a rescan must wait for none).
    bool isGrabbed() const;

    // A job takes the drive: marks it busy, grabs it (loading the tray) and
    // reads the medium. Errors: DriveBusy, NoSuchDrive (cannot be opened).
    struct JobStart
    {
        burn_drive* drive = nullptr;
        MediaRead media;
    };
    Host::Result<JobStart> beginJob();
    // Reads the medium again while the job still holds the drive (after an
    // erase libisoburn's view is stale until then).
    MediaRead reassessForJob();
    // Ends the job: releases the handle (ejecting when asked, real drives
    // only) unless acquire() holds it, in which case it is re-assessed.
    void endJob(bool eject);

private:
    Host::Result<void> grabLocked(bool loadTray);
    void ungrabLocked(bool eject);
    void reassessLocked();
    MediaRead readMediaLocked() const;
    QString pseudoPath() const;

    const QString m_address;
    const QString m_displayName;
    const bool m_pseudo;

    mutable std::mutex m_mutex;
    burn_drive_info* m_infos = nullptr; // guarded by m_mutex; the grabbed handle or null
    int m_holds = 0;                    // guarded by m_mutex; acquire() minus release()
    bool m_jobRunning = false;          // guarded by m_mutex
    MediaInfo m_mediaAtJobStart;        // guarded by m_mutex
};

// Open libburn handles of all drives.
int grabbedHandleCount();

} // namespace DiscRecording::detail
