#include "DiscProbe.h"

#include "Volumes/Volumes.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DiscProbe {

namespace {

bool isBlockDevice(const std::string& path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a drive counts as a block device too.
    return stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

// The block device mounted on top at mountPoint; empty when none.
std::string deviceMountedAt(const std::string& mountPoint)
{
    const std::string source = Volumes::sourceMountedAt(Volumes::mountTable(), mountPoint);
    // A mount's source need not be a device: tmpfs or a network share has a name here that must
    // not be taken for a drive.
    return isBlockDevice(source) ? source : std::string();
}

class DeviceFile
{
public:
    // O_NONBLOCK lets a drive be opened even with no disc in it; the open may still fail, so
    // callers check fd() first.
    explicit DeviceFile(const std::string& device)
        : fd_(open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {}
    ~DeviceFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // A copy would close the same descriptor twice.
    DeviceFile(const DeviceFile&) = delete;
    DeviceFile& operator=(const DeviceFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string blockDeviceForPath(const std::string& path)
{
    if (path.empty())
        return {};
    if (isBlockDevice(path))
        return path;
    std::string folder = Volumes::withoutTrailingSlashes(path);
    struct stat info
    {
    };
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    std::string device = deviceMountedAt(folder);
    if (device.empty()) {
        const size_t slash = folder.rfind('/');
        const std::string leaf = slash == std::string::npos ? folder : folder.substr(slash + 1);
        // For "/media/dvd/VIDEO_TS" the parent is "/media/dvd"; for "/VIDEO_TS" the slash is at 0
        // and the parent has to be "/" rather than an empty string.
        if (leaf == "VIDEO_TS" || leaf == "video_ts") {
            const std::string parent = slash == 0                   ? std::string("/")
                                       : slash == std::string::npos ? std::string(".")
                                                                    : folder.substr(0, slash);
            device = deviceMountedAt(parent);
        }
    }
    return device;
}

std::optional<bool> driveReportsCopyProtection(const std::string& device)
{
    if (device.empty())
        return std::nullopt;
    DeviceFile file(device);
    if (file.fd() < 0)
        return std::nullopt;
    dvd_struct request{};
    request.type = DVD_STRUCT_COPYRIGHT;
    request.copyright.layer_num = 0;
    if (ioctl(file.fd(), DVD_READ_STRUCT, &request) != 0)
        return std::nullopt;
    return request.copyright.cpst != 0;
}

std::optional<int> driveRegionMask(const std::string& device)
{
    if (device.empty())
        return std::nullopt;
    DeviceFile file(device);
    if (file.fd() < 0)
        return std::nullopt;
    dvd_authinfo request{};
    request.type = DVD_LU_SEND_RPC_STATE;
    if (ioctl(file.fd(), DVD_AUTH, &request) != 0)
        return std::nullopt;
    return request.lrpcs.region_mask;
}

bool isScrambledSector(const uint8_t* sector)
{
    // MPEG-2 pack header: start code, '01' marker bits, stuffing length in byte 13.
    if (sector[0] != 0 || sector[1] != 0 || sector[2] != 1 || sector[3] != 0xBA)
        return false;
    if ((sector[4] & 0xC0) != 0x40)
        return false;
    // The header is 14 bytes plus 0 to 7 stuffing bytes. With no stuffing and a system header of
    // length 18, pos goes from 14 to 14 + 6 + 18 = 38.
    size_t pos = 14 + (sector[13] & 0x07);
    // Skip a system header (the navigation pack carries one).
    if (pos + 6 <= kSectorBytes && sector[pos] == 0 && sector[pos + 1] == 0 && sector[pos + 2] == 1 &&
        sector[pos + 3] == 0xBB)
        pos += 6 + ((sector[pos + 4] << 8) | sector[pos + 5]);
    // The 16-bit length just added comes from the disc and can point beyond the sector, so the
    // bound is checked again before bytes pos to pos + 6 are read.
    if (pos + 7 > kSectorBytes)
        return false;
    if (sector[pos] != 0 || sector[pos + 1] != 0 || sector[pos + 2] != 1)
        return false;
    const uint8_t streamId = sector[pos + 3];
    // Padding and private stream 2 (navigation data) have no PES header flags.
    if (streamId == 0xBE || streamId == 0xBF || streamId < 0xBD)
        return false;
    // These two bits are the scrambling control: a flags byte of 0x90 gives 0x10, scrambled, and
    // 0x80 gives 0.
    return (sector[pos + 6] & 0x30) != 0;
}

} // namespace DiscProbe
