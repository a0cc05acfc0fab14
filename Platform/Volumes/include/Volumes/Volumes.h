#pragma once

// Volumes: the mount table and the free space of file systems, read in one
// place for every layer (the copy engine, the region tool, the disc layer and
// the authoring engine). Plain C++ so the C-interface layers can use it.
// Paths are native byte strings. Stateless; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Volumes {

// One line of /proc/self/mountinfo.
struct MountEntry
{
    std::string root;       // the folder of the file system mounted ("/" unless a bind mount)
    std::string mountPoint; // where it is mounted
    std::string source;     // a device path, or a name such as "tmpfs"
};

// The mounts of mountinfo text in the kernel's order: a later entry at the
// same mount point is mounted over an earlier one. Escapes (\040 for a blank)
// are undone; lines that are no mount lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// This process's mounts (/proc/self/mountinfo); empty when it cannot be read.
std::vector<MountEntry> mountTable();

// The source of the topmost mount at mountPath (trailing slashes ignored; a
// path reaching the mount point through symbolic links counts); empty when
// nothing is mounted there.
std::string sourceMountedAt(const std::vector<MountEntry>& mounts, const std::string& mountPath);

// path without trailing slashes; "/" stays "/".
std::string withoutTrailingSlashes(std::string path);

// Bytes an unprivileged user may still write on the volume holding path;
// nothing when the volume cannot be read.
std::optional<uint64_t> freeBytes(const std::string& path);

// blockBytes x blocks in 64 bits, saturating instead of wrapping.
uint64_t bytesOfBlocks(uint64_t blockBytes, uint64_t blocks);

} // namespace Volumes
