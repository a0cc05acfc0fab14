// Brastel <path>: prints the region mask of the DVD-Video at path (a drive's
// mount point, a VIDEO_TS folder or its parent, an ISO image) as one line
//   discRegion:<mask> driveRegion:<mask> regions:<list>
// A set bit n-1 of a mask means "not playable in region n". driveRegion is
// the drive's own mask when path is a mounted drive that reports one, else 0.
// regions lists the regions the disc plays in: "1,2", "all" or "none".
// A path that is no DVD-Video: a message on stderr, nothing on stdout, exit 1.

#include "DiscProbe.h"
#include "DvdReadHandles.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

std::string playableRegions(int mask)
{
    if (mask == 0)
        return "all";
    std::string list;
    for (int region = 1; region <= 8; ++region) {
        if (mask & (1 << (region - 1)))
            continue;
        if (!list.empty())
            list += ',';
        list += std::to_string(region);
    }
    return list.empty() ? "none" : list;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: Brastel <drive mount point | VIDEO_TS folder | ISO image>\n");
        return 2;
    }
    const std::string path = argv[1];
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0) {
        std::fprintf(stderr, "Brastel: %s does not exist.\n", path.c_str());
        return 1;
    }
    const DiscProbe::Reader reader = DiscProbe::openReader(path);
    std::string why;
    const DiscProbe::Ifo vmg = DiscProbe::openIfo(reader.get(), 0, &why);
    if (!vmg) {
        std::fprintf(stderr, "Brastel: %s is no readable DVD-Video (%s).\n", path.c_str(),
                     reader ? why.c_str() : "it cannot be opened");
        return 1;
    }
    // The second byte of the VMG category (byte 0x23 of VIDEO_TS.IFO).
    const int discMask = static_cast<int>((vmg->vmgi_mat->vmg_category >> 16) & 0xFF);
    const std::string device = S_ISREG(info.st_mode) ? std::string() : DiscProbe::blockDeviceForPath(path);
    const int driveMask = DiscProbe::driveRegionMask(device).value_or(0);
    std::printf("discRegion:%d driveRegion:%d regions:%s\n", discMask, driveMask,
                playableRegions(discMask).c_str());
    return 0;
}
