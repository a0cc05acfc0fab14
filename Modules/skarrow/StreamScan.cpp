// Start-code scans over untrusted bytes: every index is checked against the
// bytes actually present before it is read or written.

#include "Skarrow/Skarrow.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kSearchWindowBytes = 2 * 1024 * 1024;
constexpr int kSps = 7;
constexpr int kPps = 8;

bool isSlice(int type)
{
    return type == 1 || type == 5;
}

// First i >= from with a 00 00 01 at i and i + 4 <= end (the unit's header
// byte lies before end too), or -1.
int32_t nextStartCode(const uint8_t* bytes, int32_t from, int32_t end)
{
    for (int32_t i = from; i + 4 <= end; ++i) {
        if (bytes[i + 2] > 1) {
            i += 2; // no start code can cover this byte as its first or second
            continue;
        }
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            return i;
    }
    return -1;
}

} // namespace

int32_t ParseExtraData(const uint8_t* packet, int32_t length, uint8_t* output, int32_t& written)
{
    written = 0;
    if (!packet || !output || length <= 4)
        return 0;
    // Three-byte start codes are rewritten as four bytes, so copying every
    // unit could outgrow the packet; the caller's buffer is length + 1 bytes.
    const int64_t capacity = int64_t(length) + 1;
    const int32_t scanEnd = length - 4;
    bool wroteSps = false;
    bool wrotePps = false;
    int32_t at = nextStartCode(packet, 0, scanEnd);
    while (at >= 0) {
        const int type = packet[at + 3] & 0x1f;
        const int32_t next = nextStartCode(packet, at + 3, scanEnd);
        if (type == kSps || type == kPps) {
            int32_t unitEnd = next >= 0 ? next : length;
            while (unitEnd > at + 4 && packet[unitEnd - 1] == 0)
                --unitEnd; // the zero of a four-byte start code, or trailing padding
            const int32_t unitBytes = unitEnd - (at + 3);
            if (written + 4 + int64_t(unitBytes) > capacity)
                return at;
            static const uint8_t startCode[4] = {0, 0, 0, 1};
            std::memcpy(output + written, startCode, 4);
            std::memcpy(output + written + 4, packet + at + 3, size_t(unitBytes));
            written += 4 + unitBytes;
            wroteSps = wroteSps || type == kSps;
            wrotePps = wrotePps || type == kPps;
        } else if (wroteSps && wrotePps) {
            return at;
        }
        at = next;
    }
    return scanEnd;
}

int64_t FindSPSPPSStart(FILE* stream)
{
    if (!stream)
        return -1;
    const off_t startPosition = ftello(stream);
    // Grown as bytes arrive: short streams need no 2 MiB.
    int64_t capacity = 64 * 1024;
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
    int64_t count = 0;
    while (buffer) {
        size_t got = 0;
        while (count < capacity &&
               (got = std::fread(buffer + count, 1, size_t(capacity - count), stream)) > 0)
            count += int64_t(got);
        if (count < capacity || capacity == kSearchWindowBytes)
            break;
        capacity *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(buffer, size_t(capacity)));
        if (!grown)
            std::free(buffer);
        buffer = grown;
    }
    if (startPosition >= 0)
        fseeko(stream, startPosition, SEEK_SET);
    if (!buffer)
        return -1;

    int64_t result = -1;
    int64_t candidate = -1;
    bool ppsAfterSps = false;
    bool previousWasSps = false;
    for (int64_t i = 0; i < count - 6;) {
        int64_t startCodeBytes = 0;
        if (buffer[i] == 0 && buffer[i + 1] == 0 && buffer[i + 2] == 0 && buffer[i + 3] == 1)
            startCodeBytes = 4;
        else if (buffer[i] == 0 && buffer[i + 1] == 0 && buffer[i + 2] == 1)
            startCodeBytes = 3;
        if (startCodeBytes == 0) {
            ++i;
            continue;
        }
        const int type = buffer[i + startCodeBytes] & 0x1f;
        if (type == kSps) {
            if (candidate < 0) {
                candidate = i;
                ppsAfterSps = false;
            }
        } else if (previousWasSps && type != kPps) {
            candidate = -1; // an SPS must lead straight into its PPS
            ppsAfterSps = false;
        } else if (type == kPps) {
            if (previousWasSps)
                ppsAfterSps = true;
        } else if (isSlice(type) && candidate >= 0 && ppsAfterSps) {
            result = candidate;
            break;
        }
        previousWasSps = type == kSps;
        i += startCodeBytes + 1;
    }
    std::free(buffer);
    return result;
}
