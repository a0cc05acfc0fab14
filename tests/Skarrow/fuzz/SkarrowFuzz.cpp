// Feeds each input to both stream scans. The extra-data buffer is exactly
// the size the parser is promised, so AddressSanitizer sees any write past
// it; results outside the input are bugs too.

#include "Skarrow/Skarrow.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX / 2)
        return 0;
    const auto length = int32_t(size);
    std::vector<uint8_t> extraData(size + 1);
    int32_t written = -1;
    const int32_t stop = ParseExtraData(data, length, extraData.data(), written);
    if (written < 0 || written > length + 1 || stop < 0 || stop > length)
        __builtin_trap();

    if (size == 0)
        return 0;
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream)
        return 0;
    const int64_t start = FindSPSPPSStart(stream);
    if (start < -1 || start >= int64_t(size) || ftell(stream) != 0)
        __builtin_trap();
    std::fclose(stream);
    return 0;
}
