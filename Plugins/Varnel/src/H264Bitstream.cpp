/*
 * Walks an H.264 byte stream by its three-byte start codes, lists the units the encoder wrapper
 * needs and turns Baseline and Main sequence parameter sets into High ones. For the rewrite, each
 * set found goes through unescape, is parsed by BitReader, rebuilt by BitWriter and passed to
 * appendEscaped; the bytes around the sets are copied as they are. Nothing is kept between calls.
 */
#include "H264Bitstream.h"

namespace Varnel {

namespace {

bool isStartCode(const uint8_t* data, size_t size, size_t at)
{
    return at + 2 < size && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

size_t nextStartCode(const uint8_t* data, size_t size, size_t from)
{
    for (size_t i = from; i + 2 < size; ++i) {
        if (isStartCode(data, size, i))
            return i;
    }
    // The size stands for "none found", so callers can use the result both as the end of the last
    // unit and as the end of their loop.
    return size;
}

// Reads bits from the highest of each byte down and fails at the end of the data. It keeps only a
// reference, so the vector must outlive the reader.
class BitReader
{
public:
    explicit BitReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t position() const { return m_position; }
    bool bit(int& value)
    {
        if (m_position >= m_bytes.size() * 8)
            return false;
        value = (m_bytes[m_position / 8] >> (7 - m_position % 8)) & 1;
        ++m_position;
        return true;
    }
    bool bits(int count, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            int b = 0;
            if (!bit(b))
                return false;
            value = value << 1 | uint32_t(b);
        }
        return true;
    }
    bool unsignedExpGolomb(uint32_t& value)
    {
        int zeros = 0;
        int b = 0;
        while (true) {
            // At most 31 leading zeros are accepted, which keeps the shift below within 32 bits.
            if (!bit(b) || zeros > 31)
                return false;
            if (b)
                break;
            ++zeros;
        }
        uint32_t rest = 0;
        if (!bits(zeros, rest))
            return false;
        // For the bits 00101, zeros is 2 and rest is 1, so the value is 4 - 1 + 1 = 4.
        value = (uint32_t(1) << zeros) - 1 + rest;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

class BitWriter
{
public:
    void bit(int value)
    {
        // Each eighth bit opens a fresh zero byte, so a 0 needs no write and only a 1 is set.
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        if (value)
            m_bytes.back() |= uint8_t(0x80 >> (m_count % 8));
        ++m_count;
    }
    void bits(int count, uint32_t value)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    void unsignedExpGolomb(uint32_t value)
    {
        // Widened to 64 bits because the largest 32-bit value plus one would wrap to 0. For 4,
        // coded is 5 (101) and length is 2, giving 00101.
        const uint64_t coded = uint64_t(value) + 1;
        int length = 0;
        while ((coded >> length) > 1)
            ++length;
        bits(length, 0);
        for (int i = length; i >= 0; --i)
            bit(int((coded >> i) & 1));
    }
    void alignWithZeros()
    {
        while (m_count % 8 != 0)
            bit(0);
    }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_count = 0;
};

// Drops the 3 that follows two zero bytes, so field positions count in real payload bits.
std::vector<uint8_t> unescape(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        out.push_back(data[i]);
    }
    return out;
}

// The zero count starts fresh and ignores what `out` already ends with; that holds because the
// byte before is a parameter set header, which is not zero. A payload 00 00 01 becomes 00 00 03 01
// and cannot pass for a start code.
void appendEscaped(const std::vector<uint8_t>& rbsp, std::vector<uint8_t>& out)
{
    int zeros = 0;
    for (uint8_t byte : rbsp) {
        if (zeros >= 2 && byte <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.push_back(byte);
    }
}

// `payload`: a sequence parameter set without its header byte. Appends the High-profile form (header
// excluded) to `out`.
bool rewriteToHigh(const uint8_t* payload, size_t size, std::vector<uint8_t>& out)
{
    const std::vector<uint8_t> rbsp = unescape(payload, size);
    // The stop bit: the last set bit of the payload.
    size_t stop = rbsp.size() * 8;
    while (stop > 0) {
        --stop;
        if ((rbsp[stop / 8] >> (7 - stop % 8)) & 1)
            break;
    }
    BitReader reader(rbsp);
    uint32_t profile = 0, flags = 0, level = 0, id = 0;
    // Reading past the stop bit means the fields were cut short. An empty or all-zero payload
    // fails here too.
    if (!reader.bits(8, profile) || !reader.bits(8, flags) || !reader.bits(8, level) ||
        !reader.unsignedExpGolomb(id) || reader.position() > stop)
        return false;
    if (profile != 66 && profile != 77) {
        appendEscaped(rbsp, out);
        return true;
    }
    BitWriter writer;
    writer.bits(8, 100);
    writer.bits(8, flags & 0x1F); // the Baseline/Main/Extended compatibility flags do not apply
    writer.bits(8, level);
    writer.unsignedExpGolomb(id);
    // High profile has these five fields directly after the id. They take 7 bits (0101100), so all
    // that follows loses its byte alignment and has to be copied bit by bit.
    writer.unsignedExpGolomb(1); // chroma_format_idc: 4:2:0
    writer.unsignedExpGolomb(0); // bit_depth_luma_minus8
    writer.unsignedExpGolomb(0); // bit_depth_chroma_minus8
    writer.bit(0);               // qpprime_y_zero_transform_bypass_flag
    writer.bit(0);               // seq_scaling_matrix_present_flag
    while (reader.position() < stop) {
        int b = 0;
        reader.bit(b);
        writer.bit(b);
    }
    // The old stop bit was left out of the copy, as its place in the byte has moved; a new one
    // ends the payload.
    writer.bit(1);
    writer.alignWithZeros();
    appendEscaped(writer.bytes(), out);
    return true;
}

} // namespace

std::vector<NalUnit> scanNalUnits(const uint8_t* data, size_t size)
{
    std::vector<NalUnit> units;
    size_t at = nextStartCode(data, size, 0);
    while (at < size) {
        const size_t begin = at + 3;
        const size_t end = nextStartCode(data, size, begin);
        // A start code at the very end of the data has no header byte to read.
        if (begin < size) {
            const int type = data[begin] & 0x1F;
            if (type == 1 || type == 5 || type == 7 || type == 8 || type == 13 || type == 19)
                units.push_back({type, begin, end - begin});
        }
        at = end;
    }
    return units;
}

// `data` must not point into `out`, which is cleared first. After a false return `out` holds only
// part of the stream.
bool rewriteSequenceParameterSets(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    out.reserve(size + 16);
    // First input byte not yet written to `out`.
    size_t copied = 0;
    size_t at = nextStartCode(data, size, 0);
    while (at < size) {
        const size_t begin = at + 3;
        const size_t next = nextStartCode(data, size, begin);
        size_t end = next;
        while (end > begin && data[end - 1] == 0) // zero bytes before a start code are not the unit's
            --end;
        if (begin < end && (data[begin] & 0x1F) == 7) {
            // Copies everything up to and including the set's header byte, so start codes and the
            // unit's reference bits stay as they were.
            out.insert(out.end(), data + copied, data + begin + 1);
            if (!rewriteToHigh(data + begin + 1, end - begin - 1, out))
                return false;
            // Stops before the trimmed zeros, so they go out with the next stretch and a four-byte
            // start code stays whole.
            copied = end;
        }
        at = next;
    }
    out.insert(out.end(), data + copied, data + size);
    return true;
}

} // namespace Varnel
