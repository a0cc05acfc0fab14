/*
 * Erases the disc in a drive chosen by index and passes the progress on to a delegate.
 * eraseDiscWithDeviceIndex() creates the erase, connects its status handler and starts it; each
 * status then goes through eraseNotification() to the delegate. The mutex guards the delegate
 * pointer and the current erase, and is released before either is used.
 */
#include "Trennic/EraseDisc.h"

#include "Quillon/OY_Logger.h"

namespace Trennic {

EraseDisc::EraseDisc() = default;

EraseDisc::~EraseDisc()
{
    // Reset before the wait, so that statuses arriving during it find the token expired and are
    // dropped. The wait ends after two minutes at the latest.
    m_lifeToken.reset();
    waitForEnd(120'000);
}

void EraseDisc::setDelegate(EraseDiscDelegate* delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}

EraseDiscDelegate* EraseDisc::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

Host::Result<void> EraseDisc::eraseDiscWithDeviceIndex(int index)
{
    const DiscRecording::DriveRef drive = DiscRecording::driveAtIndex(index);
    if (!drive)
        return Host::makeError(QString::fromLatin1(DiscRecording::errorDomain), DiscRecording::NoSuchDrive,
                               QStringLiteral("No drive at index %1").arg(index));
    std::shared_ptr<DiscRecording::Erase> erase = DiscRecording::Erase::create(drive);
    if (!erase)
        return Host::makeError(QString::fromLatin1(DiscRecording::errorDomain), DiscRecording::EraseFailed,
                               QStringLiteral("The drive cannot erase"));
    // The handler holds only a weak reference; a strong copy would keep the token alive past the
    // destructor's reset.
    const std::weak_ptr<int> alive = m_lifeToken;
    erase->setStatusHandler([this, alive](const DiscRecording::Status& status) {
        if (alive.lock())
            eraseNotification(status);
    });
    {
        // Stored before start(), so waitForEnd() finds the erase from its first status on.
        std::lock_guard lock(m_mutex);
        m_erase = erase;
    }
    return erase->start();
}

bool EraseDisc::isErasableWithDeviceIndex(int index)
{
    const DiscRecording::DriveRef drive = DiscRecording::driveAtIndex(index);
    if (!drive)
        return false;
    const auto media = drive->mediaInfo();
    return media && media->state != DiscRecording::MediaState::None && media->erasable;
}

void EraseDisc::eraseNotification(const DiscRecording::Status& status)
{
    // Works on a copy of the pointer, so the mutex is free during the calls below and the delegate
    // may call setDelegate() from them. Without a delegate nothing is logged either.
    EraseDiscDelegate* target = delegate();
    if (!target)
        return;
    switch (status.state) {
    case DiscRecording::State::Erasing:
        target->eraseDiscStatusDidEraseProgress(this, kStatusErasing, status.fraction);
        break;
    case DiscRecording::State::Done:
        OY_Logger::share().logInfo(QStringLiteral("Erase DVD Done"));
        target->eraseDiscStatusDidEraseProgress(this, kStatusDone, 1.0);
        break;
    case DiscRecording::State::Failed:
    // The delegate cannot tell a cancelled erase from a failed one: both arrive as kStatusFailed
    // with progress 0.
    case DiscRecording::State::Cancelled:
        OY_Logger::share().logError(QStringLiteral("Erase DVD failed: %@"), status.errorText);
        target->eraseDiscStatusDidEraseProgress(this, kStatusFailed, 0);
        break;
    default:
        OY_Logger::share().logInfo(QStringLiteral("Begin Erase DVD"));
        target->eraseDiscStatusDidEraseProgress(this, kStatusOther, 0);
        break;
    }
}

bool EraseDisc::waitForEnd(int timeoutMs)
{
    std::shared_ptr<DiscRecording::Erase> erase;
    {
        std::lock_guard lock(m_mutex);
        // The copy keeps the erase alive while waiting without the lock. With no erase created yet
        // the answer is true at once.
        erase = m_erase;
    }
    return !erase || erase->waitForEnd(timeoutMs);
}

} // namespace Trennic
