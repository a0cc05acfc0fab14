#pragma once

// Small H.264 byte-stream helpers of the H.264 encoder wrapper.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnel {

struct NalUnit
{
    int type = 0;
    size_t offset = 0; // first byte after the start code
    size_t size = 0;
};

// Units whose type is a slice, an IDR slice, a sequence or picture parameter
// set, an SPS extension or an auxiliary slice (1, 5, 7, 8, 13, 19). A unit
// runs to the next three-byte start code, so the leading zero of a
// four-byte start code stays at the end of the unit before it.
std::vector<NalUnit> scanNalUnits(const uint8_t* data, size_t size);

// Copies the byte stream into `out`, re-signalling every Baseline or Main
// sequence parameter set as High profile with the High defaults (4:2:0,
// 8 bits, no scaling lists); decoding stays the same. False on a malformed
// parameter set.
bool rewriteSequenceParameterSets(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

} // namespace Varnel
