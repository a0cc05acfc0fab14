#pragma once

// Helpers shared by the copy engine and the region tool: which drive stands
// behind a path, what the drive says about the disc (copy protection, its own
// region), and whether a VOB sector is scrambled. Internal to Palleck and
// Brastel (a static library); plain functions, thread-safe.

#include <cstdint>
#include <optional>
#include <string>

namespace DiscProbe {

constexpr int kSectorBytes = 2048;

// The block device behind a source path: the path itself when it is a block
// device, else the device mounted exactly at the path (or at its parent when
// the path is a VIDEO_TS folder), from /proc/self/mountinfo. Empty when none.
std::string blockDeviceForPath(const std::string& path);

// True when the drive reports CSS copy protection for the disc in
// it; nothing when the drive cannot be asked (no drive, no disc, no DVD).
std::optional<bool> driveReportsCopyProtection(const std::string& device);

// The drive's own region mask (a set bit: not playable in region n), read
// from the drive's RPC state; nothing when it cannot be read.
std::optional<int> driveRegionMask(const std::string& device);

// True when the first PES packet of this 2048-byte pack has its scrambling
// bits set, as the packs of a CSS-encrypted VOB have. Packs that are no
// MPEG-2 program stream packs count as not scrambled.
bool isScrambledSector(const uint8_t* sector);

} // namespace DiscProbe
