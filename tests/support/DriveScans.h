#pragma once

// Drive scans for the test suites that touch drives. Those suites make a scan
// on the main thread fatal (DiscRecording::setGuiThreadScanFatal), so their
// own set-up scans from a thread of its own and waits for it.

#include "DiscRecording/DiscRecording.h"

#include <thread>

namespace DriveScans {

inline void rescanOffMainThread()
{
    std::thread scan([] { DiscRecording::rescanDrives(); });
    scan.join();
}

} // namespace DriveScans
