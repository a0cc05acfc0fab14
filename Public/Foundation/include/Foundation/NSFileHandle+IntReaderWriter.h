#pragma once

// 32-bit integers read from and written to a device in the machine's byte
// order. Not thread-safe (a device is used by one thread at a time).

#include <QtGlobal>

#include <optional>

class QIODevice;

namespace NSFileHandleIntReaderWriter {

// The next four bytes as an integer; none when fewer than four are left (the
// bytes that were there are consumed).
std::optional<qint32> readInt32(QIODevice& device);
// Writes the integer's four bytes; false unless all four were written.
bool writeInt(QIODevice& device, qint32 value);

} // namespace NSFileHandleIntReaderWriter
