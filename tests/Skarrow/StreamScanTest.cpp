// The two stream scans on hand-made byte sequences.

#include "Skarrow/Skarrow.h"

#include "SkarrowFixtures.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdio>
#include <vector>

namespace {

// The values are the H.264 nal_unit_type numbers, held in the low five bits of the header byte.
enum UnitType { Slice = 1, Idr = 5, Sei = 6, Sps = 7, Pps = 8, Aud = 9 };

// A NAL unit: start code, header byte, `payload` filler bytes and the stop bit.
QByteArray unit(int type, int payload = 6, bool fourByteStartCode = true)
{
    // The explicit lengths are needed because a plain string constructor would stop at the first
    // zero byte.
    QByteArray bytes = fourByteStartCode ? QByteArray("\0\0\0\1", 4) : QByteArray("\0\0\1", 3);
    // SEI and AUD units carry a zero nal_ref_idc, the others 3, so an SPS header is 0x67, an IDR
    // slice 0x65 and an SEI 0x06.
    bytes.append(char((type == Sei || type == Aud ? 0x00 : 0x60) | type));
    // The filler holds no zeros, so it can't form a start code by accident. With the default
    // payload a unit takes 4 + 1 + 6 + 1 = 12 bytes, or 11 behind a three-byte start code.
    bytes.append(QByteArray(payload, char(0xab)));
    bytes.append(char(0x80));
    return bytes;
}

QByteArray units(std::initializer_list<int> types, bool fourByteStartCode = true)
{
    QByteArray bytes;
    for (int type : types)
        bytes += unit(type, 6, fourByteStartCode);
    return bytes;
}

// The unit as it appears in extra data.
QByteArray extraUnit(int type)
{
    // Expected output is spelled with a four-byte start code whatever the input used, since the
    // parser writes that form for both.
    return QByteArray("\0\0\0\1", 4) + unit(type).mid(4);
}

struct SearchCase
{
    const char* name;
    QByteArray bytes;
    long startPosition;
    // Counted from startPosition, not from the beginning of the file; -1 means that no sequence
    // was found.
    int64_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a dump
// of the bytes, which can run to 2 MiB.
void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class FindSPSPPSStartTest : public testing::TestWithParam<SearchCase>
{
};

TEST_P(FindSPSPPSStartTest, FindsTheSequenceStart)
{
    const SearchCase& c = GetParam();
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(c.bytes.constData(), 1, size_t(c.bytes.size()), file), size_t(c.bytes.size()));
    // Besides choosing the start, this seek is required by C between writing to a stream and
    // reading from it.
    ASSERT_EQ(std::fseek(file, c.startPosition, SEEK_SET), 0);
    EXPECT_EQ(FindSPSPPSStart(file), c.expected);
    // The search has to put the stream back where it found it, so that a caller can go on reading
    // from there.
    EXPECT_EQ(std::ftell(file), c.startPosition);
    std::fclose(file);
}

// 12 bytes, the step between neighbouring units in the expected offsets below.
const int kUnit = unit(Sps).size();
const int kTwoMiB = 2 * 1024 * 1024;
const QByteArray kSpsPpsIdr = units({Sps, Pps, Idr});

// A match is an SPS, then a PPS, then a slice. An SEI between SPS and PPS discards the SPS, while
// AUD and SEI after the PPS do no harm. In LaterSequenceAccepted the first SPS is dropped that way
// and the fifth unit wins, at 4 * 12 = 48. In SliceInLastSixBytes the input has 30 bytes and the
// slice starts at 24, where the scan has already ended; one more byte brings it into range.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindSPSPPSStartTest,
    testing::Values(
        SearchCase{"SeiSpsPpsIdr", units({Sei, Sps, Pps, Idr}), 0, kUnit},
        SearchCase{"ThreeByteStartCodes", units({Sei, Sps, Pps, Idr}, false), 0, kUnit - 1},
        SearchCase{"SeiBetweenSpsAndPps", units({Sps, Sei, Pps, Idr}), 0, -1},
        SearchCase{"LaterSequenceAccepted", units({Sps, Sei, Pps, Idr, Sps, Pps, Idr}), 0, 4 * kUnit},
        SearchCase{"UnitsBetweenPpsAndSlice", units({Sps, Pps, Aud, Sei, Slice}), 0, 0},
        SearchCase{"SpsRepeatedKeepsFirst", units({Sps, Sps, Pps, Idr}), 0, 0},
        SearchCase{"NoSlice", units({Sps, Pps, Sei, Aud}), 0, -1},
        SearchCase{"SliceWithoutPps", units({Sps, Idr, Pps, Idr}), 0, -1},
        SearchCase{"GarbageBefore", SkarrowFixtures::garbage(1000) + kSpsPpsIdr, 0, 1000},
        SearchCase{"RelativeToPosition", QByteArray("junk!") + kSpsPpsIdr, 5, 0},
        SearchCase{"FewerThanSevenBytes", QByteArray("\0\0\0\1\x67\x42", 6), 0, -1},
        // The scan ends six bytes before the end of what was read.
        SearchCase{"SliceInLastSixBytes", units({Sps, Pps}) + QByteArray("\0\0\1\x65\xaa\xbb", 6), 0, -1},
        SearchCase{"SliceJustBeforeLastSix", units({Sps, Pps}) + QByteArray("\0\0\1\x65\xaa\xbb\xcc", 7), 0,
                   0},
        // Only the first 2 MiB are read.
        SearchCase{"WithinTwoMiB", QByteArray(kTwoMiB - 64, char(0x11)) + kSpsPpsIdr, 0, kTwoMiB - 64},
        SearchCase{"BeyondTwoMiB", QByteArray(kTwoMiB - 8, char(0x11)) + kSpsPpsIdr, 0, -1}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The parameterized cases run under the prefix "Cases/", so this plain test can share their suite
// name.
TEST(FindSPSPPSStartTest, NullStream)
{
    EXPECT_EQ(FindSPSPPSStart(nullptr), -1);
}

struct ExtraDataCase
{
    const char* name;
    QByteArray packet;
    QByteArray expected;
    // An offset into the packet, not a count of bytes written.
    int32_t expectedStop;
};

void PrintTo(const ExtraDataCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParseExtraDataTest : public testing::TestWithParam<ExtraDataCase>
{
};

TEST_P(ParseExtraDataTest, CopiesParameterSetsWithinTheBuffer)
{
    const ExtraDataCase& c = GetParam();
    const int32_t length = int32_t(c.packet.size());
    // The documented buffer, then a guard that must stay untouched.
    constexpr int kGuardBytes = 32;
    // The parser is promised length + 1 bytes. The 0x5a fill makes a stray write into the 32 bytes
    // behind them visible.
    std::vector<uint8_t> buffer(size_t(length) + 1 + kGuardBytes, 0x5a);
    // Starts at -1 so that a parser which never sets the count can't pass for one that wrote
    // nothing.
    int32_t written = -1;
    const int32_t stop = ParseExtraData(reinterpret_cast<const uint8_t*>(c.packet.constData()), length,
                                        buffer.data(), written);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), written), c.expected);
    EXPECT_EQ(stop, c.expectedStop);
    for (int i = 0; i < kGuardBytes; ++i)
        ASSERT_EQ(buffer[size_t(length) + 1 + size_t(i)], 0x5a) << "write past the buffer at +" << i;
}

QByteArray repeated(const QByteArray& bytes, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += bytes;
    return out;
}

// Once an SPS and a PPS are copied, the next unit of another type ends the scan. In
// FourByteStartCodes that is the SEI at 24, whose 00 00 01 begins at 25. Without such a unit the
// scan runs to four bytes before the end: SpsOnly has 36 bytes and stops at 32, since a slice with
// no PPS before it does not end the scan. In the growth case the packet has 404 bytes, so the
// buffer has 405, and 81 * 5 fills it exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseExtraDataTest,
    testing::Values(
        // The stop is the 00 00 01 of the unit that ended the scan.
        ExtraDataCase{"FourByteStartCodes", units({Sps, Pps, Sei, Idr}), extraUnit(Sps) + extraUnit(Pps),
                      2 * kUnit + 1},
        ExtraDataCase{"ThreeByteStartCodesGrow", units({Sps, Pps, Idr}, false),
                      extraUnit(Sps) + extraUnit(Pps), 2 * (kUnit - 1)},
        ExtraDataCase{"LeadingUnitsSkipped", units({Aud, Sei, Sps, Pps, Idr}),
                      extraUnit(Sps) + extraUnit(Pps), 4 * kUnit + 1},
        ExtraDataCase{"RepeatedSets", units({Sps, Pps, Sps, Pps, Idr}),
                      extraUnit(Sps) + extraUnit(Pps) + extraUnit(Sps) + extraUnit(Pps), 4 * kUnit + 1},
        ExtraDataCase{"SpsOnly", units({Sps, Idr, Idr}), extraUnit(Sps), 3 * kUnit - 4},
        ExtraDataCase{"LastUnitRunsToTheEnd", units({Sps, Pps}), extraUnit(Sps) + extraUnit(Pps),
                      2 * kUnit - 4},
        ExtraDataCase{"NoStartCode", QByteArray(64, char(0x11)), QByteArray(), 60},
        ExtraDataCase{"TooShort", QByteArray("\0\0\1\x67", 4), QByteArray(), 0},
        // 100 one-byte SPS units behind three-byte start codes: 5 bytes out
        // for every 4 in; only 81 fit in the 405-byte buffer.
        ExtraDataCase{"GrowthStopsAtTheBufferEnd",
                      repeated(QByteArray("\0\0\1\x67", 4), 100) + QByteArray(4, 'x'),
                      repeated(QByteArray("\0\0\0\1\x67", 5), 81), 81 * 4}),
    [](const testing::TestParamInfo<ExtraDataCase>& info) { return std::string(info.param.name); });

TEST(ParseExtraDataTest, NullBuffers)
{
    uint8_t out[16];
    int32_t written = -1;
    EXPECT_EQ(ParseExtraData(nullptr, 10, out, written), 0);
    EXPECT_EQ(written, 0);
    const uint8_t packet[10] = {0, 0, 1, 0x67};
    EXPECT_EQ(ParseExtraData(packet, 10, nullptr, written), 0);
    EXPECT_EQ(written, 0);
    // A negative length counts as no input, even with both buffers present.
    EXPECT_EQ(ParseExtraData(packet, -5, out, written), 0);
}

} // namespace
