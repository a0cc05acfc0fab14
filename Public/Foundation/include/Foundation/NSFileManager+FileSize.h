#pragma once

// The total size of a folder tree. Safe on any thread.

#include <QString>

#include <cstdint>

namespace NSFileManagerFileSize {

// The sum of the sizes in bytes of the regular files below the folder at path,
// subfolders counted recursively. Symbolic links inside the tree are neither
// followed nor counted (the path itself may be one). 0 for a missing path or
// a path that is not a folder; unreadable subfolders add nothing.
uint64_t sizeOfItemAtPath(const QString& path);

} // namespace NSFileManagerFileSize
