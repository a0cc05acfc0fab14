#pragma once

// What bounds the opening of a media file (see openLocalInput), for the
// callers that probe or convert files: a cancel and a time limit.

#include <chrono>
#include <functional>

namespace Pelliform {

// How long opening a file and reading its stream information may take: a
// crafted file must not hold a job for ever. Generous for slow disks.
inline constexpr std::chrono::seconds kOpenTimeLimit{30};

// It bounds the opening only, not the reading of the opened input afterwards.
struct OpenLimits
{
    // Asked on the opening thread at every read and between probing steps;
    // true gives the opening up (error kOpenCancelled). Optional; it is
    // dropped once the opening has ended.
    std::function<bool()> isCancelled;
    // The opening gives up after this long (error kOpenTimedOut).
    std::chrono::milliseconds timeLimit = kOpenTimeLimit;
};

// Error codes of an opening, domain "Pelliform".
enum OpenError : int {
    kNotARegularFile = 1, // missing, empty, a folder, a pipe or a device
    kCannotOpen = 2,
    kNoStreamInformation = 3,
    kFormatNotAccepted = 8, // a playlist, a list of files or a format not read here
    kOpenCancelled = 9,
    kOpenTimedOut = 10,
};

} // namespace Pelliform
