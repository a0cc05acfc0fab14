/*
 * Turns drive events into "new disc" and "disc gone" calls for the listeners. The constructor
 * starts the backend, which then reports drives appearing, changing status and disappearing. Each
 * known drive has a state, 0 without a disc and 1 with one; m_dicDVDList pairs a drive's serial
 * number with its mount path, and m_arrDVDList holds the announced paths. Only m_arrDVDList is
 * guarded by a mutex, so the other members belong to the thread that delivers the events.
 */
#include "BrennowCode/UIDVDRomDetect.h"

#include "UDisksDriveBackend.h"

#include "Host/DispatchQueue.h"
#include "Host/NotificationCenter.h"
#include "Quillon/OY_Logger.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

OY_Logger& logger()
{
    return OY_Logger::share();
}

} // namespace

UIDVDRomDetect* UIDVDRomDetect::defaultDVDRomDetect()
{
    // The static local is built once even if several threads ask at the same time, and it is not
    // deleted at exit.
    static UIDVDRomDetect* const watcher = [] {
        // Its events belong to the main thread whoever asked first.
        QThread* mainThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
        auto backend = std::make_unique<UDisksDriveBackend>();
        // The watcher holds the backend by unique_ptr and not as a QObject child, so moving the
        // watcher alone would leave the backend behind.
        if (mainThread)
            backend->moveToThread(mainThread);
        auto* made = new UIDVDRomDetect(std::move(backend));
        // When the first caller is on another thread, the constructor has queued the backend's
        // start on this object. Qt moves queued events along with their object, so the start runs
        // on the main thread.
        if (mainThread)
            made->moveToThread(mainThread);
        return made;
    }();
    return watcher;
}

UIDVDRomDetect::UIDVDRomDetect(std::unique_ptr<DVDDriveBackend> backend) : m_backend(std::move(backend))
{
    logger().logInfo(QStringLiteral("DVDRomDetect init"));
    if (!m_backend)
        return;
    if (Host::isMainThread())
        m_backend->start(this);
    else
        QMetaObject::invokeMethod(
            this, [this] { m_backend->start(this); }, Qt::QueuedConnection);
}

UIDVDRomDetect::~UIDVDRomDetect() = default;

QStringList UIDVDRomDetect::getDVDList() const
{
    // The copy is made under the lock, so the caller gets a list that later events do not change.
    std::lock_guard lock(m_listMutex);
    return m_arrDVDList;
}

void UIDVDRomDetect::addDVDDelegate(const std::shared_ptr<UIDVDRomDetectDelegate>& listener)
{
    // Null is ignored, but duplicates are not filtered: a listener added twice is called twice,
    // and removing it takes out both entries.
    if (listener)
        m_delegateArray.push_back(listener);
}

void UIDVDRomDetect::removeDvdDelegate(const std::shared_ptr<UIDVDRomDetectDelegate>& listener)
{
    std::erase(m_delegateArray, listener);
}

QString UIDVDRomDetect::getDVDPath(const DRDevice& device) const
{
    // Answers from the last reported status without asking the backend; an unknown drive gives an
    // empty string.
    const int index = indexOf(device);
    return index < 0 ? QString() : m_arrDevices[index].lastStatus.volumePath;
}

QString UIDVDRomDetect::getDVDName(const DRDevice& device) const
{
    const int index = indexOf(device);
    return index < 0 ? QString() : m_arrDevices[index].lastStatus.volumeName;
}

std::vector<DRDevice> UIDVDRomDetect::devices() const
{
    std::vector<DRDevice> list;
    for (const Drive& drive : m_arrDevices)
        list.push_back(drive.device);
    return list;
}

int UIDVDRomDetect::indexOf(const DRDevice& device) const
{
    for (size_t i = 0; i < m_arrDevices.size(); ++i)
        if (m_arrDevices[i].device.isEqualToDevice(device))
            return static_cast<int>(i);
    return -1;
}

void UIDVDRomDetect::deviceAppeared(const DRDevice& device)
{
    logger().logInfo(QStringLiteral("drDeviceDidAppeared in"));
    // Keeps one entry per drive, and none without an id, so indexOf() has a single match.
    if (device.id.isEmpty() || indexOf(device) >= 0)
        return;
    m_arrDevices.push_back({device, 0, {}});
}

void UIDVDRomDetect::deviceStatusChanged(const DRDevice& device, const DRDeviceStatus& status)
{
    const int index = indexOf(device);
    if (index < 0) {
        // A drive that never appeared has no state of its own to change.
        if (device.id.isEmpty())
            logger().logInfo(QStringLiteral("CurrentDevice is not DRDevice"));
        else
            logger().logInfo(QStringLiteral("Status of an unknown drive ignored: %@"), device.id);
        return;
    }
    Drive& drive = m_arrDevices[index];
    m_beforeState = drive.state;
    // Stored before the busy check, so getDVDPath() and getDVDName() follow each report; the
    // MediaPresent case below reads its path back this way.
    drive.lastStatus = status;
    logger().logInfo(QStringLiteral("Device status: busy %d, media %d, path %@"), int(status.isBusy),
                     int(status.mediaState), status.volumePath);
    // Media changes are not acted on while a job runs. The udisks backend counts isBusy as part of
    // the status, so the end of the job brings a new report that is handled then.
    if (status.isBusy)
        return;

    // A usual round: InTransition takes the state from 0 to 1, MediaPresent lists the path and
    // tells the listeners, None takes the state back to 0 and reports the disc gone.
    switch (status.mediaState) {
    case DRDeviceMediaState::InTransition:
        if (m_beforeState == 0) {
            m_beforeState = drive.state = 1;
            logger().logInfo(QStringLiteral("DVD is inserted to  the CD-ROM\n"));
        }
        break;
    case DRDeviceMediaState::MediaPresent: {
        const QString path = getDVDPath(device);
        {
            // The lock ends with this block, before the listeners are called, so they can call
            // getDVDList() themselves. An empty or already listed path ends the handling, so a
            // repeated report is not announced twice.
            std::lock_guard lock(m_listMutex);
            if (path.isEmpty() || m_arrDVDList.contains(path))
                return;
            m_arrDVDList.append(path);
        }
        m_beforeState = drive.state = 1;
        // Removes the serial number's earlier entry first, so the lookups by serial number find
        // one path.
        std::erase_if(m_dicDVDList, [&](const auto& entry) { return entry.first == device.serialNumber; });
        m_dicDVDList.emplace_back(device.serialNumber, path);
        logger().logInfo(device.isInternal ? QStringLiteral("Internal CD-ROM now has a content!!!!!\n")
                                           : QStringLiteral("External CD-ROM now has a content!!!!!\n"));
        // Discs need no registering with a media framework here.
        tellNewDVD(path);
        break;
    }
    case DRDeviceMediaState::None: {
        const auto entry = std::find_if(m_dicDVDList.begin(), m_dicDVDList.end(),
                                        [&](const auto& e) { return e.first == device.serialNumber; });
        // Only a disc that was announced can leave; without an entry there is no path to report.
        if (entry == m_dicDVDList.end() || m_beforeState != 1)
            return;
        // Copied because the entry is erased before the listeners are told.
        const QString path = entry->second;
        // The notification is posted while the path is still listed; the delegates are told after
        // it has been removed.
        Host::NotificationCenter::defaultCenter().post(QStringLiteral("dvdIsOut"), nullptr,
                                                       {{QStringLiteral("DVDPath"), path}});
        m_beforeState = drive.state = 0;
        {
            std::lock_guard lock(m_listMutex);
            m_arrDVDList.removeAll(path);
        }
        m_dicDVDList.erase(entry);
        logger().logInfo(QStringLiteral("DVD exit the CD-ROM\n"));
        logger().logInfo(QStringLiteral("quit dvd path = %@"), path);
        tellDVDQuit(path);
        break;
    }
    }
}

void UIDVDRomDetect::deviceDisappeared(const DRDevice& device)
{
    // Covers a drive unplugged with its disc inside, where no None status comes first. A drive
    // without an announced disc needs no message.
    const auto entry = std::find_if(m_dicDVDList.begin(), m_dicDVDList.end(),
                                    [&](const auto& e) { return e.first == device.serialNumber; });
    if (device.id.isEmpty() || entry == m_dicDVDList.end())
        return;
    const QString path = entry->second;
    {
        std::lock_guard lock(m_listMutex);
        // A path no longer in the list has already been reported gone, so it is not reported
        // again.
        if (!m_arrDVDList.contains(path))
            return;
        m_arrDVDList.removeAll(path);
    }
    m_dicDVDList.erase(entry);
    logger().logInfo(QStringLiteral("quit dvd path = %@"), path);
    tellDVDQuit(path);
}

void UIDVDRomDetect::tellNewDVD(const QString& mountPath)
{
    // A copy: a listener may add or remove listeners while it hears.
    const auto listeners = m_delegateArray;
    for (const auto& listener : listeners)
        listener->dvdRomDetectorDidDetectNewDVD(mountPath);
    if (m_delegate)
        m_delegate->dvdRomDetectorDidDetectNewDVD(mountPath);
}

void UIDVDRomDetect::tellDVDQuit(const QString& mountPath)
{
    // Copied for the same reason as in tellNewDVD().
    const auto listeners = m_delegateArray;
    for (const auto& listener : listeners)
        listener->dvdRomDetectorDidDetectDVDQuit(mountPath);
    if (m_delegate)
        m_delegate->dvdRomDetectorDidDetectDVDQuit(mountPath);
}
