/*
 * Checks the lookups between block devices and mount paths, then the shortening of a disc name to
 * a volume identifier. The two table tests share one mount table, parsed from fixed text before
 * any test runs, so their results don't depend on the machine. A third test compares the lookups
 * that take no table with what /proc/self/mountinfo says about the running process.
 */
#include "MountInfo.h"
#include "DiscRecording/DiscRecording.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

using namespace DiscRecording;

// Written as the kernel does: blanks in paths as \040, a bind mount of a
// subfolder, a device mounted twice, a file system without a device path.
const std::vector<Volumes::MountEntry> kMounts =
    Volumes::parseMountInfo("22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                            "40 22 11:0 / /media/user/My\\040Disc rw,nosuid shared:5 - iso9660 /dev/sr0 ro\n"
                            "41 22 8:2 /srv/data /mnt/bind rw shared:1 - ext4 /dev/sda2 rw\n"
                            "42 22 0:33 / /run/user tmpfs rw - tmpfs tmpfs rw,size=10m\n"
                            "43 22 11:1 / /mnt/back\\134slash rw master:3 - udf /dev/sr1 ro\n"
                            "44 22 8:17 / /mnt/top rw - ext4 /dev/sdb1 rw\n"
                            "45 44 8:18 / /mnt/top rw - ext4 /dev/sdb2 rw\n"
                            "garbage line\n");

// The rows fix which mount wins when a device has several: /dev/sda2 is mounted whole at / and,
// through its subfolder /srv/data, at /mnt/bind. Unknown and empty device names must give an empty
// string.
TEST(MountInfo, MountPathOfDevice)
{
    const struct
    {
        const char* device;
        const char* mountPath;
    } cases[] = {
        {"/dev/sr0", "/media/user/My Disc"}, // \040 unescaped
        {"/dev/sr1", "/mnt/back\\slash"},    // \134 unescaped
        {"/dev/sda2", "/"},                  // the root mount wins over the bind mount
        {"/dev/sr2", ""},                    // not mounted
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::mountPathForDevice(QString::fromUtf8(c.device), kMounts),
                  QString::fromUtf8(c.mountPath))
            << c.device;
}

// The reverse lookup. /mnt/top is listed with /dev/sdb1 and then with /dev/sdb2, whose parent is
// mount 44, so the later entry covers the earlier one and must be the answer.
TEST(MountInfo, DeviceOfMountPath)
{
    const struct
    {
        const char* mountPath;
        const char* device;
    } cases[] = {
        {"/media/user/My Disc", "/dev/sr0"},
        {"/media/user/My Disc/", "/dev/sr0"}, // trailing slash
        {"/mnt/top", "/dev/sdb2"},            // the mount on top
        {"/run/user", ""},                    // tmpfs names no device
        {"/nowhere", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::deviceForMountPath(QString::fromUtf8(c.mountPath), kMounts),
                  QString::fromUtf8(c.device))
            << c.mountPath;
}

TEST(MountInfo, ThisProcessMounts)
{
    // The real file is read (proc files report size 0): a device mount found
    // by hand is found again.
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        // Six fixed fields come first and optional ones may follow, so a valid "-" has index 6 or
        // more, and the device stands two fields after it. Subfolder mounts and escaped lines are
        // skipped because this loop neither ranks bind mounts nor unescapes paths.
        if (separator < 6 || separator + 2 >= fields.size() || fields[3] != "/" || line.contains('\\') ||
            !fields[separator + 2].startsWith("/dev/") ||
            !QFileInfo(QString::fromUtf8(fields[separator + 2])).exists())
            continue;
        const QString device = QString::fromUtf8(fields[separator + 2]);
        EXPECT_FALSE(mountPathForDevice(device).isEmpty()) << device.toStdString();
        // One match is enough. Where the process sees no such mount, the loop ends without a
        // check.
        break;
    }
    EXPECT_TRUE(mountPathForDevice(QStringLiteral("/dev/no-such-device")).isEmpty());
    EXPECT_FALSE(isKnownBlockDevice(QStringLiteral("null"))); // a character device
    EXPECT_FALSE(isKnownBlockDevice(QStringLiteral("../dev/null")));
    EXPECT_FALSE(isKnownBlockDevice(QString()));
}

// The limit counts UTF-8 bytes, yet no character may be split. Eleven euro signs take 33 bytes, so
// ten stay (30); "a" with eight emoji also takes 33, so seven emoji stay (29).
TEST(VolumeId, CutOnWholeCharacters)
{
    const QString euro = QString::fromUtf8("\u20ac");            // 3 bytes
    const QString umlaut = QString::fromUtf8("\u00e4");          // 2 bytes
    const QString emoji = QString::fromUtf8("\xf0\x9f\x92\xbf"); // 4 bytes, a surrogate pair
    const struct
    {
        QString name;
        QString expected;
    } cases[] = {
        {QString(), QStringLiteral("DISC")},
        {QStringLiteral("Holiday 2024"), QStringLiteral("Holiday 2024")},
        {QString(40, QLatin1Char('x')), QString(32, QLatin1Char('x'))},
        {umlaut.repeated(20), umlaut.repeated(16)},
        {euro.repeated(11), euro.repeated(10)},
        {QStringLiteral("a") + emoji.repeated(8), QStringLiteral("a") + emoji.repeated(7)},
    };
    for (const auto& c : cases) {
        const QString id = volumeIdForName(c.name);
        EXPECT_EQ(id, c.expected) << c.name.toStdString();
        EXPECT_LE(id.toUtf8().size(), kMaxVolumeIdBytes);
    }
}

} // namespace
