#pragma once

// What each of our programs does once at its start.

#include "Host/Result.h"

namespace Host {

// Clears up after runs that ended without cleaning up (killed, crashed): the
// temporary run folders of processes that are gone, with the files encoded
// in them, are removed. Call it from main before any run folder is made: the
// application's main and every tool's that makes run folders (author-job).
// Takes as long as removing those files does.
Result<void> startupHousekeeping();

} // namespace Host
