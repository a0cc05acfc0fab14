#pragma once

// The private temporary tree of this user:
//
//   <Paths::cacheFolder()>/tmp/            root, mode 0700
//       run-<pid>-<start>/                 one per running process, mode 0700
//                                          (<start>: its start time, so that a
//                                          reused pid is told from the old one)
//           <job>/                         job folders, mode 0700
//
// The root is refused when it is a symbolic link, not a folder, or owned by
// another user. Removal never leaves the root: paths are checked through their
// canonical parent, and symbolic links met inside are removed as links, their
// targets untouched.
//
// Paths returned are canonical (symbolic links above the root resolved).
// Every function is thread-safe.

#include "Host/Result.h"

#include <QString>

namespace Host::TemporaryFolders {

enum ErrorCode {
    NoCacheFolder = 1,
    UnsafeFolder, // a symbolic link, not a folder, or owned by another user
    OutsideRoot,  // removal of a path not strictly inside the root refused
    InvalidName,
    FileSystemError,
};
inline constexpr const char* errorDomain = "TemporaryFolders";

// The root, created when missing; its mode is set back to 0700.
Result<QString> rootFolder();

// This process's run folder, made on first use (a leftover of a dead process
// with the same pid is wiped first) and made again when it was removed.
Result<QString> runFolder();

// A new empty folder named name inside the run folder; an existing one is
// wiped first. name is one path component.
Result<QString> makeJobFolder(const QString& name);

// Removes everything inside the run folder, keeping the folder.
Result<void> emptyRunFolder();

// Removes path and, for a folder, everything below it. path must be absolute
// and strictly inside the root; a missing path is success.
Result<void> removeTree(const QString& path);

// Removes the run folder; for the end of the run.
Result<void> removeRunFolder();

// Removes the run folders of processes that are no longer alive (a killed
// run leaves its files there); a pid now used by a process that started at
// another time counts as gone. Called at each program start through
// Host::startupHousekeeping().
Result<void> purgeStaleRuns();

} // namespace Host::TemporaryFolders
