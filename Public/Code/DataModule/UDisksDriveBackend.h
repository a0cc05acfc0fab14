#pragma once

// The drive watcher's backend on udisks2 (system bus): optical drives and the
// state of their discs, read from udisks' object tree. A disc that is in but
// not mounted is in transition, a mounted one present; a udisks job on the
// drive or its block devices makes it busy. Without udisks on the bus there
// are no drives (logged once).

#include "BrennowCode/UIDVDRomDetect.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;
class QDBusPendingCallWatcher;

// udisks' object tree as GetManagedObjects gives it, its D-Bus containers
// made plain: object path -> interface -> property -> value (byte strings as
// QByteArray, "aay" as QByteArrayList, object paths and "ao" as QString and
// QStringList).
using UDisksInterfaces = QMap<QString, QVariantMap>;
using UDisksObjects = QMap<QString, UDisksInterfaces>;

struct UDisksDrive
{
    DRDevice device;
    DRDeviceStatus status;
};

// The optical drives of a tree with their status, in object-path order.
QList<UDisksDrive> udisksOpticalDrives(const UDisksObjects& objects);

// Turns successive trees into drive events: a new drive appears and then
// reports its status, a changed status is reported, a drive missing from the
// tree disappears.
class UDisksDriveDiff
{
public:
    void update(const UDisksObjects& objects, DVDDriveBackend::Events& events);

private:
    QMap<QString, UDisksDrive> m_drives; // by drive id
};

class UDisksDriveBackend : public QObject, public DVDDriveBackend
{
    Q_OBJECT

public:
    UDisksDriveBackend();
    ~UDisksDriveBackend() override;

    void start(Events* events) override;

private:
    void refreshSoon();
    void refresh();
    void treeArrived(QDBusPendingCallWatcher* call);

private slots:
    void objectsChanged(const QDBusMessage& message);

private:
    Events* m_events = nullptr;
    UDisksDriveDiff m_diff;
    bool m_isRefreshQueued = false;
    bool m_hasLoggedFailure = false;
};
