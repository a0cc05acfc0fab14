#include "IfoCheck.h"

#include "DiscProbe.h"
#include "DvdReadHandles.h"

#include <dvdread/ifo_read.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace DiscProbe {

namespace {

// IFO header (VMGI_MAT of VIDEO_TS.IFO, VTSI_MAT of VTS_nn_0.IFO), big-endian:
//   0x00  identifier, 12 bytes: "DVDVIDEO-VMG" / "DVDVIDEO-VTS"
//   0x1C  last sector of the IFO (uint32; the IFO is that + 1 sectors)
//   VMGI_MAT: 0x84 first-play PGC (byte offset, 0: none);
//             table start sectors (0: absent) at 0xC4 TT_SRPT, 0xC8 VMGM_PGCI_UT,
//             0xCC PTL_MAIT, 0xD0 VTS_ATRT, 0xD4 TXTDT_MGI, 0xD8 VMGM_C_ADT,
//             0xDC VMGM_VOBU_ADMAP (0xC0 is the menu VOB, outside the IFO)
//   VTSI_MAT: table start sectors at 0xC8 VTS_PTT_SRPT, 0xCC VTS_PGCIT,
//             0xD0 VTSM_PGCI_UT, 0xD4 VTS_TMAPT, 0xD8 VTSM_C_ADT,
//             0xDC VTSM_VOBU_ADMAP, 0xE0 VTS_C_ADT, 0xE4 VTS_VOBU_ADMAP
//             (0xC0 and 0xC4 are the menu and title VOBs, outside the IFO)
constexpr size_t kIdentifierAt = 0x00;
constexpr size_t kIdentifierBytes = 12;
constexpr size_t kLastSectorAt = 0x1C;
constexpr size_t kFirstPlayPgcAt = 0x84;
constexpr size_t kVmgTablesAt = 0xC4;
constexpr size_t kVmgTableCount = 7;
constexpr size_t kVtsTablesAt = 0xC8;
constexpr size_t kVtsTableCount = 8;
constexpr uint32_t kPgcFixedBytes = 236; // the part of a PGC before its own tables

// The parse takes milliseconds; a child still running after this is stuck.
constexpr int kParseLimitMs = 60'000;

uint32_t bigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

std::string ifoName(int titleSet, bool backup)
{
    char name[16];
    const char* ext = backup ? "BUP" : "IFO";
    if (titleSet == 0)
        std::snprintf(name, sizeof name, "VIDEO_TS.%s", ext);
    else
        std::snprintf(name, sizeof name, "VTS_%02d_0.%s", titleSet, ext);
    return name;
}

bool childEndedWell(pid_t pid)
{
    // glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        pollfd ended{pidFd, POLLIN, 0};
        int polled = 0;
        do
            polled = poll(&ended, 1, kParseLimitMs);
        while (polled < 0 && errno == EINTR);
        close(pidFd);
        if (polled == 0)
            kill(pid, SIGKILL);
    }
    int status = 0;
    pid_t waited = 0;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string ifoHeaderProblem(dvd_reader_t* reader, int titleSet)
{
    // ifoOpen reads the BUP only when there is no IFO to open.
    bool backup = false;
    DvdFile file(DVDOpenFile(reader, titleSet, DVD_READ_INFO_FILE));
    if (!file) {
        backup = true;
        file.reset(DVDOpenFile(reader, titleSet, DVD_READ_INFO_BACKUP_FILE));
    }
    const std::string name = ifoName(titleSet, backup);
    if (!file)
        return name + " cannot be opened";
    const ssize_t sectors = DVDFileSize(file.get()); // whole sectors only
    std::vector<uint8_t> header(kSectorBytes);
    if (sectors < 1 || DVDReadBytes(file.get(), header.data(), header.size()) != kSectorBytes)
        return name + " is shorter than one sector";
    const bool isManager = titleSet == 0;
    if (std::memcmp(header.data() + kIdentifierAt, isManager ? "DVDVIDEO-VMG" : "DVDVIDEO-VTS",
                    kIdentifierBytes) != 0)
        return name + " has no IFO identifier";
    const uint32_t lastSector = bigEndian32(&header[kLastSectorAt]);
    if (int64_t(lastSector) >= sectors)
        return name + " is cut short: it declares " + std::to_string(int64_t(lastSector) + 1) +
               " sectors and holds " + std::to_string(sectors);
    const size_t tablesAt = isManager ? kVmgTablesAt : kVtsTablesAt;
    const size_t tableCount = isManager ? kVmgTableCount : kVtsTableCount;
    for (size_t i = 0; i < tableCount; ++i) {
        const uint32_t start = bigEndian32(&header[tablesAt + 4 * i]);
        if (start > lastSector)
            return name + " has a table starting past its end";
    }
    if (isManager) {
        const uint64_t firstPlay = bigEndian32(&header[kFirstPlayPgcAt]);
        if (firstPlay != 0 && firstPlay + kPgcFixedBytes > (uint64_t(lastSector) + 1) * kSectorBytes)
            return name + " has its first-play program chain past its end";
    }
    return {};
}

bool ifoParsesInChild(dvd_reader_t* reader, int titleSet)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // What a failing parse prints (or a sanitizer's report of it) is not ours to show.
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        ifo_handle_t* ifo = ifoOpen(reader, titleSet);
        const bool whole = ifo && (titleSet == 0 ? ifo->vmgi_mat != nullptr : ifo->vtsi_mat != nullptr);
        ifoClose(ifo);
        _exit(whole ? 0 : 1);
    }
    return childEndedWell(pid);
}

} // namespace DiscProbe
