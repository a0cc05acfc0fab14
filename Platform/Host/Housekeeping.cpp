/*
 * Forwards to TemporaryFolders::purgeStaleRuns and returns its result unchanged to the caller.
 */
#include "Host/Housekeeping.h"

#include "Host/TemporaryFolders.h"

namespace Host {

Result<void> startupHousekeeping()
{
    return TemporaryFolders::purgeStaleRuns();
}

} // namespace Host
