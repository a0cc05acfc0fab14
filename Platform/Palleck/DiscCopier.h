#pragma once

// The work of one copy, run on the engine's copy thread: reads the source
// with libdvdread and writes <target>/VIDEO_TS (and an empty AUDIO_TS). Files
// are written into a private staging folder inside the target folder and
// moved into VIDEO_TS only when all of them are whole, so a failed or stopped
// copy leaves the target folder as it was.

#include <string>

namespace Palleck {

class CopyControl
{
public:
    virtual ~CopyControl() = default;
    // Reports one message of the engine (never DVDCopyError or DVDCopyDone:
    // the caller reports the outcome). Called on the copy thread.
    virtual void post(unsigned int message, long wParam, long lParam) = 0;
    // Waits while the copy is paused; true when the copy is to end.
    virtual bool shouldStop() = 0;
};

struct CopyOutcome
{
    int errorCode = 0; // a DVDCopyErrorCode, 0 when the copy ended well
    std::string message;
};

// Copies the whole disc. Everything this copy wrote is removed again before
// it returns an error.
CopyOutcome copyDisc(const std::string& source, const std::string& targetFolder, CopyControl& control);

} // namespace Palleck
