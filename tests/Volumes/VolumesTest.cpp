/*
 * Checks how mount table text is parsed, which source is on top at a path, how much space a volume
 * has and how block counts become bytes. The parsing and lookup tests feed fixed text through
 * parseMountInfo, so their mounts do not depend on the machine. The root mount and free space
 * tests ask the running system instead, and the latter compares with statvfs.
 */
#include "Volumes/Volumes.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Gives the bytes system calls expect for a file name, in the encoding Qt uses for the file
// system.
std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

TEST(Volumes, ParsesTheKernelsLines)
{
    // Four of the eight lines survive: 22, 41, 43 and 47. The others lack a source, the dash,
    // enough fields before the dash, or any content, and each is dropped without ending the parse.
    // In the text \040 is octal for a space, while \12x lacks a third octal digit.
    const auto mounts = Volumes::parseMountInfo(
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "41 22 8:2 /srv/data /mnt/My\\040bind rw shared:1 master:2 - ext4 /dev/sda2 rw\n"
        "43 22 11:1 / /mnt/odd\\12x\\ rw - udf /dev/sr1 ro\n" // no escapes: kept as written
        "44 22 8:17 / /mnt/short rw - ext4\n"                 // no source
        "45 22 8:17 / /mnt/dashless rw ext4 /dev/sdb1 rw\n"
        "46 / /mnt/few - ext4 /dev/sdb1 rw\n"
        "\n"
        "47 22 8:18 / /mnt/last rw - ext4 /dev/sdb2"); // no final newline
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[1].root, "/srv/data");
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/My bind"); // optional fields before the dash skipped
    EXPECT_EQ(mounts[1].source, "/dev/sda2");
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/odd\\12x\\");
    EXPECT_EQ(mounts[3].source, "/dev/sdb2");
}

TEST(Volumes, SourceOnTopAtAPath)
{
    // A real folder and a link to it, so that the link can be followed.
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("volumes"));
    const std::string folder = native(dir) + "/mnt";
    const std::string link = native(dir) + "/link";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // symlink fails if the name already exists, so the scratch folder has to be fresh.
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    const auto mounts = Volumes::parseMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                                "44 22 8:17 / " +
                                                folder +
                                                " rw - ext4 /dev/sdb1 rw\n"
                                                "45 44 8:18 / " +
                                                folder +
                                                " rw - ext4 /dev/sdb2 rw\n"
                                                "46 22 0:33 / /run/user rw - tmpfs tmpfs rw\n");
    // A path must be a mount point itself: /run lies under / and above /run/user, yet has no
    // source of its own.
    const struct
    {
        std::string path;
        std::string source;
    } cases[] = {
        {folder, "/dev/sdb2"},        // the later mount is on top
        {folder + "//", "/dev/sdb2"}, // trailing slashes
        {link, "/dev/sdb2"},          // through a link
        {"/", "/dev/sda2"},           {"/run/user", "tmpfs"}, {"/run", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Volumes::sourceMountedAt(mounts, c.path), c.source) << c.path;
}

TEST(Volumes, ThisProcessHasARootMount)
{
    const auto mounts = Volumes::mountTable();
    EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(),
                            [](const Volumes::MountEntry& m) { return m.mountPoint == "/"; }));
}

TEST(Volumes, FreeBytesOfAVolume)
{
    const std::string dir = native(TestEnvironment::makeScratchDir(QStringLiteral("free")));
    struct statvfs st = {};
    ASSERT_EQ(::statvfs(dir.c_str(), &st), 0);
    // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
    // of f_frsize.
    const double expected = double(st.f_frsize) * double(st.f_bavail);
    const auto free = Volumes::freeBytes(dir);
    ASSERT_TRUE(free);
    // Other processes write to the same volume; allow for that.
    EXPECT_NEAR(double(*free), expected, 256.0 * (1 << 20));

    // Failure gives an empty optional and not 0, so an unknown volume cannot be taken for a full
    // one.
    EXPECT_FALSE(Volumes::freeBytes(dir + "/no/such/folder"));
    EXPECT_FALSE(Volumes::freeBytes(""));
}

TEST(Volumes, BlocksAreCountedIn64BitsWithoutWrapping)
{
    // 2^40 blocks of 2^40 bytes make 2^80, which is held at UINT64_MAX. UINT64_MAX times 1 fits
    // exactly and must come out unchanged.
    const struct
    {
        uint64_t blockBytes, blocks, bytes;
    } cases[] = {
        {512, 4096, 2u << 20},          // blocks below 1 KiB count whole
        {4096, 1ull << 32, 1ull << 44}, // 16 TiB: wraps in 32 bits
        {0, 123, 0},
        {1ull << 40, 1ull << 40, UINT64_MAX}, // saturates
        {UINT64_MAX, 1, UINT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Volumes::bytesOfBlocks(c.blockBytes, c.blocks), c.bytes)
            << c.blockBytes << " x " << c.blocks;
}

} // namespace
