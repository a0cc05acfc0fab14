#pragma once

// Private: the one libburn / libisoburn / libisofs instance of the process.
// The C headers need system types first, libisoburn needs libisofs and both
// need libburn's types visible, so every file of this layer includes them
// through here.

#include <stdint.h>
#include <sys/types.h>
#include <time.h>

// For C++ libburn wraps itself in namespace burn, while libisofs and
// libisoburn declare its types at global scope. Its DOXYGEN switch leaves the
// wrapper out, so the declarations land at global scope with C linkage; the
// one name libisoburn qualifies is made visible under burn:: as well.
extern "C" {
#define DOXYGEN
#include <libburn/libburn.h>
#undef DOXYGEN
}
namespace burn {
using ::burn_disc_status;
}
#include <libisofs/libisofs.h>
// libisoburn after libisofs: it uses libisofs' types.
#include <libisoburn/libisoburn.h>

#include "DiscRecording/DiscRecording.h"

#include <QString>

#include <cstdint>
#include <mutex>

namespace DiscRecording::detail {

// An error of this layer's domain.
inline Host::Error recordingError(int code, const QString& message)
{
    return Host::makeError(QString::fromLatin1(errorDomain), code, message);
}

// Initialises the libraries once (thread-safe); false when they could not
// start (the reason is logged and returned by libraryStartError()).
bool ensureLibrary();
QString libraryStartError();

// Guards libburn's global drive table: scanning, grabbing and releasing.
// Lock order: a drive's own mutex first, then this one.
std::mutex& libraryMutex();

// libburn and libisofs share one message queue; nothing is printed to
// stderr. drainMessages() moves queued messages into the log and into a
// short history; a job notes messageMark() when it begins and asks
// worstMessageSince() for the text of its failure. The queue is shared by
// all drives, so a message of a concurrent job on another drive may show
// up as well.
void drainMessages();
std::uint64_t messageMark();
QString worstMessageSince(std::uint64_t mark);
// Whether a message with libburn's error code came since mark.
bool sawMessageSince(std::uint64_t mark, int errorCode);

// libburn refuses to start while its worker of the previous job on the same
// drive is still winding down; the refusal carries this code.
inline constexpr int kDriveStillWorkingCode = 0x00020102;

} // namespace DiscRecording::detail
