// The burners' mount paths over a fixture mount table.

#include "BrennowCode/DiscPaths.h"

#include "global/DiscPathsDetail.h"

#include "Volumes/Volumes.h"

#include <gtest/gtest.h>

namespace {

// The fourth field is the mounted root within the file system, the fifth the mount point, and the
// device follows the type after the dash. \040 is the kernel's octal escape for a space. /dev/sr1
// is listed twice, with the bind mount first, and the last line must be skipped.
const char kMountInfo[] = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "40 22 11:0 / /media/user/MY\\040DISC ro,nosuid shared:2 - udf /dev/sr0 ro\n"
                          "41 22 11:1 /VIDEO_TS /mnt/bound ro shared:3 - udf /dev/sr1 ro\n"
                          "42 22 11:1 / /media/user/OTHER ro shared:4 - iso9660 /dev/sr1 ro\n"
                          "not a mount line\n";

} // namespace

TEST(DiscPaths, MountPointsOfDevicesFromMountInfo)
{
    const auto mounts = Volumes::parseMountInfo(kMountInfo);
    EXPECT_EQ(DiscPathsDetail::mountPathOfDevice(QStringLiteral("/dev/sr0"), mounts),
              QStringLiteral("/media/user/MY DISC"));
    // The file system's root wins over a bind mount of one of its folders.
    EXPECT_EQ(DiscPathsDetail::mountPathOfDevice(QStringLiteral("/dev/sr1"), mounts),
              QStringLiteral("/media/user/OTHER"));
    EXPECT_TRUE(DiscPathsDetail::mountPathOfDevice(QStringLiteral("/dev/sr7"), mounts).isEmpty());
    EXPECT_TRUE(DiscPathsDetail::mountPathOfDevice(QString(), mounts).isEmpty());

    // The first burner has no mount, so the search has to go on to the second.
    const QStringList burners = {QStringLiteral("/dev/sr7"), QStringLiteral("/dev/sr0")};
    EXPECT_TRUE(DiscPathsDetail::isOnMountedMedium(
        QStringLiteral("/media/user/MY DISC/VIDEO_TS/VTS_01_1.VOB"), burners, mounts));
    EXPECT_TRUE(
        DiscPathsDetail::isOnMountedMedium(QStringLiteral("/media/user/MY DISC"), burners, mounts));
    // The path shares its leading characters with the mount point, but the match must end at a
    // folder boundary.
    EXPECT_FALSE(
        DiscPathsDetail::isOnMountedMedium(QStringLiteral("/media/user/MY DISCS/a"), burners, mounts));
    // This is a mounted disc, but its device is not among the burners.
    EXPECT_FALSE(
        DiscPathsDetail::isOnMountedMedium(QStringLiteral("/media/user/OTHER/a"), burners, mounts));
    EXPECT_FALSE(DiscPathsDetail::isOnMountedMedium(QString(), burners, mounts));

    EXPECT_TRUE(getDVDDevicePath(nullptr).isNull());
}
