/*
 * Reads and writes a 32-bit integer as four raw bytes in the machine's own byte order, with no
 * conversion for hosts of the other endianness.
 */
#include "Foundation/NSFileHandle+IntReaderWriter.h"

#include <QIODevice>

#include <cstring>

namespace NSFileHandleIntReaderWriter {

std::optional<qint32> readInt32(QIODevice& device)
{
    char bytes[sizeof(qint32)];
    // A short read gives no value, though the bytes it did get are already consumed.
    if (device.read(bytes, sizeof bytes) != qint64(sizeof bytes))
        return std::nullopt;
    qint32 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool writeInt(QIODevice& device, qint32 value)
{
    char bytes[sizeof(qint32)];
    std::memcpy(bytes, &value, sizeof bytes);
    return device.write(bytes, sizeof bytes) == qint64(sizeof bytes);
}

} // namespace NSFileHandleIntReaderWriter
