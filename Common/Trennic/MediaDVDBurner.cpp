/*
 * Starts image and data burns on the drive picked by index, keeps the started burn so that it can
 * be cancelled or waited for, and turns its status into notifications. initCDRom picks the drive,
 * and both kinds of burn then go through startBurn. Image burns report to burnNotification, data
 * burns to the handler their caller passes in. The index, held drive, burn, last error and medium
 * state share m_mutex, which is let go before waits and posts.
 */
#include "Trennic/MediaDVDBurner.h"

#include "Host/DispatchQueue.h"
#include "Host/NotificationCenter.h"
#include "Quillon/OY_Logger.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Trennic {

MediaDVDBurner::MediaDVDBurner() = default;

// The life token goes first, so status calls that arrive from here on find it expired and do
// nothing. The burn is then cancelled and given up to a minute to end, outside the lock because
// burnNotification takes m_mutex to store an error.
MediaDVDBurner::~MediaDVDBurner()
{
    m_lifeToken.reset();
    std::shared_ptr<DiscRecording::Burn> burn;
    {
        std::lock_guard lock(m_mutex);
        burn.swap(m_burn);
    }
    if (burn) {
        burn->cancel();
        burn->waitForEnd(60'000);
    }
    destroyCDRom();
    releaseExclusiveAccess();
}

int MediaDVDBurner::curRecordIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_curRecordIndex;
}

void MediaDVDBurner::setCurRecordIndex(int index)
{
    std::lock_guard lock(m_mutex);
    m_curRecordIndex = index;
}

QString MediaDVDBurner::beforeState() const
{
    std::lock_guard lock(m_mutex);
    return m_strBeforeState;
}

DiscRecording::DriveRef MediaDVDBurner::deviceAtIndex(int index) const
{
    return DiscRecording::driveAtIndex(index);
}

DiscRecording::DriveRef MediaDVDBurner::currentDevice() const
{
    return deviceAtIndex(curRecordIndex());
}

bool MediaDVDBurner::initCDRom(int index)
{
    destroyCDRom();
    if (!deviceAtIndex(index)) {
        OY_Logger::share().logError(QStringLiteral("initCD index error"));
        return false;
    }
    // Stored only once a drive was found at the index, so a failed call leaves the earlier
    // selection in force.
    setCurRecordIndex(index);
    OY_Logger::share().logInfo(QStringLiteral("init CDRom finished!"));
    return true;
}

void MediaDVDBurner::destroyCDRom()
{
    OY_Logger::share().logInfo(QStringLiteral("destroy CDRom finished!"));
}

// Asking again for the drive already held returns true without a second acquire, so one release is
// enough. A different held drive is swapped out and released first, and if the new acquire then
// fails, nothing is held.
bool MediaDVDBurner::acquireExclusiveAccess()
{
    const DiscRecording::DriveRef drive = currentDevice();
    if (!drive)
        return false;
    DiscRecording::DriveRef previous;
    {
        std::lock_guard lock(m_mutex);
        if (m_heldDrive == drive)
            return true;
        previous.swap(m_heldDrive);
    }
    if (previous)
        previous->release();
    if (const Host::Result<void> held = drive->acquire(); !held) {
        OY_Logger::share().logError(QStringLiteral("exclusive access of %@: %@"), drive->displayName(),
                                    held.error().message);
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_heldDrive = drive;
    return true;
}

void MediaDVDBurner::releaseExclusiveAccess()
{
    DiscRecording::DriveRef held;
    {
        std::lock_guard lock(m_mutex);
        held.swap(m_heldDrive);
    }
    if (held)
        held->release();
}

// The level can only lower the speed: 1, 2 and 3 cap it at 8, 4 and 2 times kDVDSpeed1x, and other
// levels leave it alone. At level 2 a 16x maximum becomes 4x, while a 2x maximum stays 2x.
float MediaDVDBurner::burnSpeedLevel(double maxWriteSpeed, int level)
{
    double cap = 0;
    switch (level) {
    case 1:
        cap = 8 * DiscRecording::kDVDSpeed1x;
        break;
    case 2:
        cap = 4 * DiscRecording::kDVDSpeed1x;
        break;
    case 3:
        cap = 2 * DiscRecording::kDVDSpeed1x;
        break;
    default:
        break;
    }
    if (cap > 0 && maxWriteSpeed > cap)
        return float(cap);
    return float(maxWriteSpeed);
}

float MediaDVDBurner::burnSpeedLevel(const DiscRecording::DriveRef& device, int level) const
{
    // Stays 0 when there is no drive or its media cannot be read. No cap raises it, so the burn
    // then requests 0, the value beginDataBurn passes as well.
    double maximum = 0;
    if (device) {
        if (const auto media = device->mediaInfo())
            maximum = media->maxWriteSpeed;
    }
    return burnSpeedLevel(maximum, level);
}

// Returns null with the reason in m_lastError, and m_burn then keeps its former value. The handler
// has to be set before start runs, or early status reports would have nowhere to go. start is
// called before this returns, so it may capture its caller's locals by reference.
std::shared_ptr<DiscRecording::Burn>
MediaDVDBurner::startBurn(std::function<void(const DiscRecording::Status&)> handler,
                          const std::function<Host::Result<void>(DiscRecording::Burn&)>& start, double speed)
{
    const DiscRecording::DriveRef drive = currentDevice();
    if (!drive) {
        std::lock_guard lock(m_mutex);
        m_lastError = QStringLiteral("No drive");
        return nullptr;
    }
    std::shared_ptr<DiscRecording::Burn> burn = DiscRecording::Burn::create(drive);
    if (!burn) {
        std::lock_guard lock(m_mutex);
        m_lastError = QStringLiteral("The drive cannot burn");
        return nullptr;
    }
    burn->setRequestedSpeed(speed);
    burn->setEjectWhenDone(true);
    burn->setStatusHandler(std::move(handler));
    // The burn takes the drive itself; our hold would keep it from writing
    // in another handle.
    releaseExclusiveAccess();
    if (const Host::Result<void> started = start(*burn); !started) {
        std::lock_guard lock(m_mutex);
        m_lastError = started.error().message;
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    m_burn = burn;
    m_lastError.clear();
    return burn;
}

bool MediaDVDBurner::beginBurn(const QString& imagePath, const QString& discName, int speedLevel)
{
    (void)discName;
    if (!QFileInfo(imagePath).isFile()) {
        OY_Logger::share().logError(QStringLiteral("beginBurn File not  exist! filePath:%@"), imagePath);
        std::lock_guard lock(m_mutex);
        m_lastError = QStringLiteral("No image at %1").arg(imagePath);
        return false;
    }
    OY_Logger::share().logInfo(QStringLiteral("beginBrun track:%@"), imagePath);
    const float speed = burnSpeedLevel(currentDevice(), speedLevel);
    // Weak, so that the handler does not keep the token alive itself and the destructor's reset
    // can switch it off.
    const std::weak_ptr<int> alive = m_lifeToken;
    const auto burn = startBurn(
        [this, alive](const DiscRecording::Status& status) {
            if (alive.lock())
                burnNotification(status);
        },
        [&imagePath](DiscRecording::Burn& b) { return b.writeImage(imagePath); }, speed);
    if (!burn)
        OY_Logger::share().logError(QStringLiteral("beginBurn: %@"), lastErrorText());
    return burn != nullptr;
}

Host::Result<void> MediaDVDBurner::beginDataBurn(const DiscRecording::DataLayout& layout,
                                                 std::function<void(const DiscRecording::Status&)> handler)
{
    const std::weak_ptr<int> alive = m_lifeToken;
    const auto burn = startBurn(
        [alive, handler = std::move(handler)](const DiscRecording::Status& status) {
            if (alive.lock() && handler)
                handler(status);
        },
        [&layout](DiscRecording::Burn& b) { return b.writeFiles(layout); }, 0);
    if (!burn)
        return Host::makeError(QString::fromLatin1(DiscRecording::errorDomain), DiscRecording::WriteFailed,
                               lastErrorText());
    return {};
}

void MediaDVDBurner::cancelBurn()
{
    // m_burn stays set after the cancel, so waitForBurnEnd can still wait for the same burn.
    std::shared_ptr<DiscRecording::Burn> burn;
    {
        std::lock_guard lock(m_mutex);
        burn = m_burn;
    }
    if (burn)
        burn->cancel();
}

bool MediaDVDBurner::isBurning() const
{
    // A burn that has ended stays in m_burn, so its state has to be checked too. Idle counts as
    // not burning.
    std::lock_guard lock(m_mutex);
    if (!m_burn)
        return false;
    const DiscRecording::State state = m_burn->status().state;
    return state != DiscRecording::State::Done && state != DiscRecording::State::Failed &&
           state != DiscRecording::State::Cancelled && state != DiscRecording::State::Idle;
}

bool MediaDVDBurner::waitForBurnEnd(int timeoutMs)
{
    std::shared_ptr<DiscRecording::Burn> burn;
    {
        std::lock_guard lock(m_mutex);
        burn = m_burn;
    }
    // No burn counts as ended. The wait uses a copy without the lock, since a failure report needs
    // m_mutex while we wait.
    return !burn || burn->waitForEnd(timeoutMs);
}

QString MediaDVDBurner::lastErrorText() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

void MediaDVDBurner::burnNotification(const DiscRecording::Status& status)
{
    using DiscRecording::State;
    OY_Logger::share().logInfo(QStringLiteral("burn status:%d %f"), int(status.state), status.fraction);
    Host::NotificationCenter& center = Host::NotificationCenter::defaultCenter();
    center.post(DVDCopyBurnProgressNotification, this, {{QStringLiteral("progress"), status.fraction}});
    if (status.state == State::Done) {
        OY_Logger::share().logInfo(QStringLiteral("the Burn is end"));
        center.post(DVDCopyBurnDidFinishNotification, this);
    } else if (status.state == State::Failed || status.state == State::Cancelled) {
        {
            // Stored before the failure is posted, so that an observer asking lastErrorText gets
            // this text. The lock ends before the post because that call takes it too.
            std::lock_guard lock(m_mutex);
            m_lastError = status.errorText;
        }
        const QVariantMap errorStatus{{QStringLiteral("errorString"), status.errorText},
                                      {QStringLiteral("errorCode"), status.errorCode}};
        center.post(DVDCopyBurnDidFaildNotification, this,
                    {{QStringLiteral("state"),
                      status.state == State::Failed ? QStringLiteral("failed") : QStringLiteral("cancelled")},
                     {QStringLiteral("errorStatus"), errorStatus}});
        OY_Logger::share().logError(QStringLiteral("Burn is failed"));
    }
}

// An insert is posted on each call with a medium, a removal only if the last state was an insert:
// after a true, the calls false and false post one removal. The state is kept up to date even
// while m_isListenCDROM holds back the posts.
void MediaDVDBurner::currentDeviceNotification(bool mediumPresent)
{
    QString post;
    {
        std::lock_guard lock(m_mutex);
        if (mediumPresent) {
            m_strBeforeState = kDRDeviceMediaStateEnd;
            post = DRDeviceCDRomDidInNotification;
        } else if (m_strBeforeState == kDRDeviceMediaStateEnd) {
            m_strBeforeState = kDRDeviceMediaStateBegin;
            post = DRDeviceCDRomDidOutNotification;
        }
    }
    if (!post.isEmpty() && m_isListenCDROM)
        Host::NotificationCenter::defaultCenter().post(post, this);
}

} // namespace Trennic
