/*
 * Watches optical drives through udisks2 on the system bus and reports changes as drive events.
 * After start() has subscribed to the signals, a signal queues one fresh read of the whole object
 * tree; the asynchronous reply is turned into plain Qt values, reduced to optical drives with a
 * status, and compared with the previous result. Only the differences reach the Events receiver.
 * The conversion and the comparison work on plain maps and need no bus, while UDisksDriveBackend
 * holds the bus calls, the refresh flag and the log flag.
 */
#include "UDisksDriveBackend.h"

#include "Quillon/OY_Logger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QTimer>

namespace {

const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString rootPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString jobInterface = QStringLiteral("org.freedesktop.UDisks2.Job");

// udisks' byte strings end with a NUL.
QString fromByteString(const QByteArray& bytes)
{
    // Bytes without a NUL are taken whole. For "/dev/sr0" plus its NUL the index is 8, and left(8)
    // drops the terminator, which would otherwise stay in the QString and spoil comparisons.
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? bytes : bytes.left(end));
}

// Used for the object paths a job lists. A property that is missing gives an empty list, so the
// caller's search finds nothing instead of failing.
QStringList mountPathsOf(const QVariant& value)
{
    if (value.canConvert<QStringList>())
        return value.toStringList();
    return {};
}

bool isOptical(const QVariantMap& drive)
{
    // A false or missing flag does not settle the matter: the drive still counts when one of its
    // media kinds starts with "optical", as "optical_dvd" does.
    if (drive.value(QStringLiteral("Optical")).toBool())
        return true;
    const QStringList kinds = drive.value(QStringLiteral("MediaCompatibility")).toStringList();
    return std::any_of(kinds.begin(), kinds.end(),
                       [](const QString& kind) { return kind.startsWith(QLatin1String("optical")); });
}

// The D-Bus containers of a property value as plain Qt values.
QVariant plainValue(const QVariant& value)
{
    // Variants can be nested, so the function calls itself until it reaches the inner value.
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return plainValue(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    // Strings, booleans and numbers arrive as ordinary Qt types and pass through unchanged; only
    // containers are still marshalled here.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    // The signature is checked before reading because a QDBusArgument must be read with the type
    // it really holds.
    const auto argument = value.value<QDBusArgument>();
    const QString signature = argument.currentSignature();
    // Mount points come as a list of byte strings; udisksOpticalDrives() reads them back as
    // exactly this QByteArrayList type.
    if (signature == QLatin1String("aay")) {
        QByteArrayList list;
        argument >> list;
        return QVariant::fromValue(list);
    }
    if (signature == QLatin1String("ao")) {
        QList<QDBusObjectPath> paths;
        argument >> paths;
        QStringList list;
        for (const QDBusObjectPath& path : paths)
            list.append(path.path());
        return list;
    }
    if (signature == QLatin1String("as")) {
        QStringList list;
        argument >> list;
        return list;
    }
    return {}; // nothing the mapping reads
}

// Walks the reply by hand: object path to interfaces, interface name to properties. The argument
// is a read cursor, so the begin and end calls must pair up and the reads must follow the nesting.
UDisksObjects plainTree(const QDBusArgument& argument)
{
    UDisksObjects objects;
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        UDisksInterfaces interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QVariantMap properties;
            argument.beginMapEntry();
            argument >> name >> properties;
            argument.endMapEntry();
            // Reading into a QVariantMap unpacks one level only; container values are still
            // QDBusArgument and are replaced in place here.
            for (auto it = properties.begin(); it != properties.end(); ++it)
                it.value() = plainValue(it.value());
            interfaces.insert(name, properties);
        }
        argument.endMap();
        argument.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

// Decides whether a status is worth an event. A field left out of this comparison can change
// without deviceStatusChanged() being sent.
bool sameStatus(const DRDeviceStatus& a, const DRDeviceStatus& b)
{
    return a.isBusy == b.isBusy && a.mediaState == b.mediaState && a.volumePath == b.volumePath &&
           a.volumeName == b.volumeName;
}

} // namespace

// Joins objects that udisks keeps apart: each optical drive is matched with the block objects
// whose Drive property names it, then with the jobs that list the drive or one of those blocks.
QList<UDisksDrive> udisksOpticalDrives(const UDisksObjects& objects)
{
    QList<UDisksDrive> drives;
    for (auto object = objects.begin(); object != objects.end(); ++object) {
        const auto driveProperties = object->find(driveInterface);
        if (driveProperties == object->end() || !isOptical(*driveProperties))
            continue;
        UDisksDrive drive;
        drive.device.id = object.key();
        drive.device.serialNumber = driveProperties->value(QStringLiteral("Serial")).toString();
        // UIDVDRomDetect files discs by serial number, so drives without one would share an entry.
        // The object path stands in because it is unique within the tree.
        if (drive.device.serialNumber.isEmpty())
            drive.device.serialNumber = object.key();
        const QString bus = driveProperties->value(QStringLiteral("ConnectionBus")).toString();
        // Only these three buses count as external; an empty or unknown bus name makes the drive
        // internal.
        drive.device.isInternal =
            bus != QLatin1String("usb") && bus != QLatin1String("ieee1394") && bus != QLatin1String("sdio");

        // The drive's block devices and the jobs touching either.
        QStringList ownPaths{object.key()};
        QString mountPath;
        for (auto block = objects.begin(); block != objects.end(); ++block) {
            const auto blockProperties = block->find(blockInterface);
            if (blockProperties == block->end() ||
                blockProperties->value(QStringLiteral("Drive")).toString() != object.key())
                continue;
            // Added before the filesystem checks below, so that a job on an unmounted block still
            // makes the drive busy.
            ownPaths.append(block.key());
            // The first block that yields a name wins; "/dev/sr0" becomes "sr0".
            if (drive.device.bsdName.isEmpty())
                drive.device.bsdName =
                    QFileInfo(fromByteString(blockProperties->value(QStringLiteral("Device")).toByteArray()))
                        .fileName();
            const auto filesystem = block->find(filesystemInterface);
            // The first mounted filesystem decides path and label; later blocks no longer change
            // them.
            if (filesystem == block->end() || !mountPath.isEmpty())
                continue;
            const auto mountPoints = filesystem->value(QStringLiteral("MountPoints")).value<QByteArrayList>();
            if (!mountPoints.isEmpty()) {
                mountPath = fromByteString(mountPoints.first());
                drive.status.volumeName = blockProperties->value(QStringLiteral("IdLabel")).toString();
            }
        }
        // Runs after the block loop because ownPaths has to be complete before jobs are compared
        // with it.
        for (const UDisksInterfaces& other : objects) {
            const auto job = other.find(jobInterface);
            if (job == other.end())
                continue;
            const QStringList touched = mountPathsOf(job->value(QStringLiteral("Objects")));
            if (std::any_of(touched.begin(), touched.end(),
                            [&](const QString& p) { return ownPaths.contains(p); }))
                drive.status.isBusy = true;
        }

        // A missing MediaAvailable reads as false and so as no disc. A disc that is unmounted but
        // still in the drive goes back to InTransition, not to None.
        if (!driveProperties->value(QStringLiteral("MediaAvailable")).toBool())
            drive.status.mediaState = DRDeviceMediaState::None;
        else if (mountPath.isEmpty())
            drive.status.mediaState = DRDeviceMediaState::InTransition;
        else {
            drive.status.mediaState = DRDeviceMediaState::MediaPresent;
            drive.status.volumePath = mountPath;
        }
        // The label was taken along with the mount point, so it is dropped when the drive does not
        // end up as present, for example when a mount is still listed but the media is already
        // gone.
        if (drive.status.mediaState != DRDeviceMediaState::MediaPresent)
            drive.status.volumeName.clear();
        drives.append(drive);
    }
    return drives;
}

void UDisksDriveDiff::update(const UDisksObjects& objects, DVDDriveBackend::Events& events)
{
    QMap<QString, UDisksDrive> now;
    for (const UDisksDrive& drive : udisksOpticalDrives(objects))
        now.insert(drive.device.id, drive);
    // The new state is stored before the first event goes out, so a handler that leads to another
    // update() compares against this tree and not the old one.
    const QMap<QString, UDisksDrive> before = std::exchange(m_drives, now);
    for (const UDisksDrive& drive : before)
        if (!now.contains(drive.device.id))
            events.deviceDisappeared(drive.device);
    // The order matters: UIDVDRomDetect ignores the status of a drive it has not seen appear. A
    // new drive gets a status event even when it is empty.
    for (const UDisksDrive& drive : now) {
        const auto old = before.find(drive.device.id);
        if (old == before.end())
            events.deviceAppeared(drive.device);
        if (old == before.end() || !sameStatus(old->status, drive.status))
            events.deviceStatusChanged(drive.device, drive.status);
    }
}

UDisksDriveBackend::UDisksDriveBackend() = default;
UDisksDriveBackend::~UDisksDriveBackend() = default;

void UDisksDriveBackend::start(Events* events)
{
    // The pointer is not owned; the receiver must live as long as events can arrive.
    m_events = events;
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a bus nothing is subscribed and no read is queued, so this backend stays silent
    // until start() is called again.
    if (!bus.isConnected()) {
        OY_Logger::share().logInfo(QStringLiteral("No system bus: no optical drives are watched (%@)"),
                                   bus.lastError().message());
        m_hasLoggedFailure = true;
        return;
    }
    // Any change in udisks' tree: the tree is small, so it is read again whole.
    const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
    // SLOT() names are matched as text at run time, so renaming objectsChanged or changing its
    // parameter compiles but breaks the connection.
    bus.connect(service, rootPath, objectManager, QStringLiteral("InterfacesAdded"), this,
                SLOT(objectsChanged(QDBusMessage)));
    bus.connect(service, rootPath, objectManager, QStringLiteral("InterfacesRemoved"), this,
                SLOT(objectsChanged(QDBusMessage)));
    // The empty path matches every object of the service, since property changes are sent by the
    // drive and block objects themselves.
    bus.connect(service, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this, SLOT(objectsChanged(QDBusMessage)));
    // Comes after the subscriptions, so a change during the first read brings a second one instead
    // of being missed.
    refresh();
}

void UDisksDriveBackend::objectsChanged(const QDBusMessage&)
{
    refreshSoon();
}

void UDisksDriveBackend::refreshSoon()
{
    // One read for a burst of signals.
    if (std::exchange(m_isRefreshQueued, true))
        return;
    // The flag is cleared before the read starts, so a signal that comes while the reply is
    // pending queues another read. Five signals handled before the timer fires cost one call.
    QTimer::singleShot(0, this, [this] {
        m_isRefreshQueued = false;
        refresh();
    });
}

void UDisksDriveBackend::refresh()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        service, rootPath, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    // The call does not block the event loop. The watcher is a child of the backend and goes with
    // it if the reply never comes.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &UDisksDriveBackend::treeArrived);
}

void UDisksDriveBackend::treeArrived(QDBusPendingCallWatcher* call)
{
    // The watcher is still emitting its signal here, so it must not be deleted directly.
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    // An error reply, an empty one or one of another type stops here: no events are sent, and
    // m_diff keeps the last good tree for the next comparison.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        reply.arguments().first().userType() != qMetaTypeId<QDBusArgument>()) {
        if (!std::exchange(m_hasLoggedFailure, true))
            OY_Logger::share().logInfo(
                QStringLiteral("udisks is not available: no optical drives are watched (%@)"),
                reply.errorMessage());
        return;
    }
    if (m_events)
        m_diff.update(plainTree(reply.arguments().first().value<QDBusArgument>()), *m_events);
}
