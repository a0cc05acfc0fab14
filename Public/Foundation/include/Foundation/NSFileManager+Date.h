#pragma once

// Creation and modification dates of files and folders. Safe on any thread.
// A null QDateTime stands for "nil".

#include <QDateTime>
#include <QString>

namespace NSFileManagerDate {

// The item's birth time; null when it cannot be read or the file system keeps none.
QDateTime fileCreationDateAtPath(const QString& path);
// Linux offers no way to set a birth time: always false, nothing changes.
bool setFileCreationDate(const QDateTime& date, const QString& path);

// The item's modification time; null when it cannot be read.
QDateTime fileModificationDateAtPath(const QString& path);
// Sets the modification time (the access time is kept); false for a null
// date or when it cannot be set.
bool setFileModificationDate(const QDateTime& date, const QString& path);

} // namespace NSFileManagerDate
