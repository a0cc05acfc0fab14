#pragma once

// Checks made before a job writes anything: whether an output would land on
// one of the job's own inputs, and whether it can be written at all. Both
// look at the file system as it is now; a later change is the job's own
// failure to report.
//
// Paths are made absolute and cleaned (as QDir does) before they are looked
// at. Any thread; the calls block on the file system.

#include "Host/Result.h"

#include <QString>
#include <QStringList>

namespace Host {

// Whether `path` is one of `others`, or lies inside one of them. Files are
// compared by identity (device and inode), so a hard link or a symbolic link
// to an input, or a path through a linked folder, is caught as well as the
// same text. `path` need not exist: its existing ancestors are compared.
// Entries of `others` that do not exist are skipped. *matched gets the entry
// of `others` that was hit.
bool pathIsOrIsInside(const QString& path, const QStringList& others, QString* matched = nullptr);

// Whether a file can be made or replaced at `path`: it is not a folder, an
// existing file is writable, and otherwise its nearest existing ancestor is a
// folder this process may create entries in. The error (domain "Host")
// names the path and the reason.
Result<void> checkFileCanBeWritten(const QString& path);

// Whether a folder can be made at `path`, or written into when it exists:
// the path, or its nearest existing ancestor, is a folder this process may
// create entries in.
Result<void> checkFolderCanBeWritten(const QString& path);

} // namespace Host
