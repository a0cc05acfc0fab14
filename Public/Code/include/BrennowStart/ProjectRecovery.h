#pragma once

// The copy of an edited project that a quit on a signal leaves behind (no one
// was there to answer the save question), and its way back at the next start.
// The copy is a project package beside the logs, with a note of the path the
// project was last saved to (empty when it never was). Main thread only.

#include "Host/Result.h"

#include <QString>

#include <optional>

namespace ProjectRecovery {

// Where the copy goes; the caller writes the package there.
QString packagePath();
// Notes the project's own path once the package is written.
Host::Result<void> recordOrigin(const QString& projectPath);
// A copy waits to be offered.
bool pending();
// The user took the copy: it is opened where it lies (a package names its
// own files by path) and stays until this run ends.
void take();
// Once the taken copy is open: the project's own path, then forgotten.
// Nothing for any other package.
std::optional<QString> adopt(const QString& openedPath);
// A run that ends normally removes the copy it took, unless it wrote a new one.
void endRun();
// Removes the copy and its note.
void discard();

} // namespace ProjectRecovery
