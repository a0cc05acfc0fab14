#include "DiscRecording/DiscRecording.h"

// Placeholder until the libburn layer lands.
namespace DiscRecording {

QList<DriveRef> drives()
{
    return {};
}

DriveRef driveAtIndex(int)
{
    return nullptr;
}

void rescanDrives() {}

QString volumeIdForName(const QString& name)
{
    return name;
}

QString mountPathForDevice(const QString&)
{
    return {};
}

QString deviceForMountPath(const QString&)
{
    return {};
}

bool isKnownBlockDevice(const QString&)
{
    return false;
}

std::shared_ptr<Burn> Burn::create(const DriveRef&)
{
    return nullptr;
}

std::shared_ptr<Erase> Erase::create(const DriveRef&)
{
    return nullptr;
}

} // namespace DiscRecording
