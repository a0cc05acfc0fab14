// Each encoder family and the transport-stream writer, through the library
// as a host loads it; the outputs are checked with ffprobe, ffmpeg and mpv.

#include "VarnelHost.h"

#include "support/OutsideReaders.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace VarnelHost;
using OutsideReaders::ffprobe;
using OutsideReaders::firstStream;
using TestEnvironment::readFile;
using TestEnvironment::writeFile;

namespace {

// What encodeToFile hands back. When no encoder could be made, the path alone is set and the rest
// stays empty.
struct Encoded
{
    QString path;
    std::vector<int> keyFrames; // indices of the pictures the encoder flagged as key
    QByteArray sps;             // from GetXPSData once done
    QByteArray pps;
};

// Encodes `count` pictures into a file, checking each answer of Encode.
Encoded encodeToFile(const QString& path, const EncodeParam& param, int count)
{
    const Library& lib = library();
    Encoded result;
    result.path = path;
    VarnelEncoder encoder = lib.CreateEncoder(param.video.dwFourCC, &param);
    // Fatal gtest assertions need a function that returns void, so the failure is recorded here
    // and the null case is left by hand. The calling test then stops at its HasFailure check.
    EXPECT_NE(encoder, nullptr);
    if (!encoder)
        return result;
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        auto picture = makePicture(param.video.nWidth, param.video.nHeight, i);
        // 400,000 units of 100 ns are 40 ms. The added 7 keeps the stamp off round values, so a
        // detour through a coarser clock would show: picture 2 goes in with 800,007 and must come
        // out with 800,007.
        picture->frame.llTimeStamp = 400'000LL * i + 7;
        std::memcpy(picture->frame.userData, "userdata", 8);
        // The low half holds the picture's index, so flags taken from a neighbouring picture would
        // not match: picture 3 carries 0xA5A50003.
        picture->frame.dwUserFlags = 0xA5A5'0000u + uint32_t(i);
        MEDIA_FRAME* output = nullptr;
        const int length = lib.Encode(encoder, &picture->frame, &output, nullptr);
        // No delay: every picture gives its compressed picture at once.
        EXPECT_GT(length, 0) << "picture " << i;
        // The failure is already recorded; skipping keeps the checks below off a null output.
        if (length <= 0 || !output)
            continue;
        EXPECT_EQ(output->nDataLength, length);
        EXPECT_EQ(output->nType, 2);
        EXPECT_EQ(output->nSubType, 2);
        EXPECT_EQ(output->llTimeStamp, picture->frame.llTimeStamp);
        EXPECT_EQ(std::memcmp(output->userData, "userdata", 8), 0);
        EXPECT_EQ(output->dwUserFlags, picture->frame.dwUserFlags);
        // The index is that of the picture just put in. This holds because each call must answer
        // for its own picture, which the time stamp and flag checks above confirm.
        if (output->bKeyFrame)
            result.keyFrames.push_back(i);
        // The bytes are copied before the next call to Encode. Pictures are joined end to end with
        // nothing between them, so the file is a bare elementary stream without a container.
        stream.append(reinterpret_cast<const char*>(output->pData), length);
    }
    unsigned char* pps = nullptr;
    unsigned char* sps = nullptr;
    int ppsLength = 0;
    int spsLength = 0;
    // The PPS pair stands before the SPS pair in this call. If the call leaves the pointers null
    // and the lengths 0, both arrays below come out empty, as the test expects for codecs other
    // than H.264.
    lib.GetXPSData(encoder, &pps, &ppsLength, &sps, &spsLength);
    // QByteArray copies the bytes here, so both sets outlive the encoder, which is destroyed right
    // after.
    result.sps = QByteArray(reinterpret_cast<const char*>(sps), spsLength);
    result.pps = QByteArray(reinterpret_cast<const char*>(pps), ppsLength);
    lib.DestroyEncoder(encoder);
    EXPECT_TRUE(writeFile(path, stream));
    return result;
}

// ffmpeg decodes the whole file without a complaint.
void expectCleanDecode(const QString& path)
{
    QProcess ffmpeg;
    // At this log level ffmpeg prints errors but no progress or stream information, and the null
    // output discards the decoded pictures. Anything on standard error is therefore a complaint
    // about the stream, even when the exit code is 0.
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    // False if ffmpeg did not start or ran longer than a minute. The fatal failure leaves this
    // helper, not the test that called it.
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    EXPECT_EQ(ffmpeg.readAllStandardError(), QByteArray()) << path.toStdString();
}

// Indices of the intra pictures as ffprobe decodes them.
std::vector<int> intraPictures(const QString& path)
{
    // The list has one entry per decoded frame, so its indices can be compared with
    // Encoded::keyFrames as long as pictures come out in the order they went in.
    const QJsonObject probe =
        ffprobe(path, {QStringLiteral("-show_entries"), QStringLiteral("frame=pict_type")});
    std::vector<int> intra;
    const QJsonArray frames = probe.value(QStringLiteral("frames")).toArray();
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].toObject().value(QStringLiteral("pict_type")).toString() == QStringLiteral("I"))
            intra.push_back(i);
    }
    return intra;
}

// The picture numbers at which a group of pictures should start: step 15 and count 17 give 0 and
// 15. The step must be above zero, or the loop would not end; the test calls this for a positive
// gop.
std::vector<int> everyNth(int step, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; i += step)
        out.push_back(i);
    return out;
}

// The first sequence header and its extension of an MPEG-2 video stream.
struct Mpeg2Header
{
    uint32_t bitRateUnits = 0; // 400 bit/s units, 30 bits; 0x3FFFF in the low bits: variable
    uint32_t vbvUnits = 0;     // 16,384-bit units, 18 bits
    // Set when the stream has no B pictures, so a decoder need not hold pictures back to reorder
    // them.
    bool lowDelay = false;
};

// Reads an unsigned field of up to 32 bits, most significant bit first, with position counted in
// bits from the start of data. For the byte 0xB3 (10110011), position 2 and count 3 pick the bits
// 110, which is 6. There is no bounds check, so the caller must know that the bytes exist.
uint32_t bitsAt(const uint8_t* data, size_t position, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const size_t bit = position + size_t(i);
        value = value << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return value;
}

// Finds the first sequence header and the first extension after it, then joins the values that
// MPEG-2 splits between the two. Returns nothing if either is absent or the extension is cut
// short.
std::optional<Mpeg2Header> readMpeg2Header(const QByteArray& stream)
{
    const auto* data = reinterpret_cast<const uint8_t*>(stream.constData());
    // The explicit length is needed because the start code begins with zero bytes, at which a
    // plain C string would end.
    const int sequence = stream.indexOf(QByteArray("\x00\x00\x01\xB3", 4));
    const int extension = stream.indexOf(QByteArray("\x00\x00\x01\xB5", 4), sequence);
    // Ten bytes are the four of the start code and the six that hold bits 0 to 40, the last one
    // read from the extension. The sequence header stands before the extension, so the eight bytes
    // read from it lie inside the stream too.
    if (sequence < 0 || extension < 0 || extension + 10 > stream.size())
        return std::nullopt;
    const uint8_t* s = data + sequence + 4;
    const uint8_t* e = data + extension + 4;
    Mpeg2Header h;
    // The extension holds the upper 12 bits and the header the lower 18. A rate of 8,000,000 bit/s
    // is 20,000 units and fits in the lower part alone.
    h.bitRateUnits = bitsAt(e, 19, 12) << 18 | bitsAt(s, 32, 18);
    // Eight upper bits from the extension and ten lower bits from the header. The large buffer
    // case needs both: 19,532 is 19 * 1024 + 76, so the header alone would show 76.
    h.vbvUnits = bitsAt(e, 32, 8) << 10 | bitsAt(s, 51, 10);
    h.lowDelay = bitsAt(e, 40, 1) != 0;
    return h;
}

// NAL units of an H.264 byte stream, without start codes and trailing zeros.
std::vector<QByteArray> nalUnits(const QByteArray& stream, int type)
{
    std::vector<QByteArray> units;
    // Searching for the three-byte code finds the four-byte form as well; its extra leading zero
    // then looks like the tail of the unit before it and is removed below.
    const QByteArray startCode("\x00\x00\x01", 3);
    int at = stream.indexOf(startCode);
    while (at >= 0) {
        const int begin = at + 3;
        const int next = stream.indexOf(startCode, begin);
        int end = next < 0 ? int(stream.size()) : next;
        // A NAL unit cannot end in a zero byte, so what is stripped here is padding or part of the
        // next start code.
        while (end > begin && stream[end - 1] == 0)
            --end;
        // The low five bits of the first byte are the unit's type: 0x67 & 0x1F is 7, a sequence
        // parameter set. The length test keeps an empty unit between two start codes from being
        // read.
        if (begin < end && (stream[begin] & 0x1F) == type)
            units.push_back(stream.mid(begin, end - begin));
        // After the last unit next is -1, which ends the loop.
        at = next;
    }
    return units;
}

// Gives the sets from GetXPSData the same trimming that nalUnits applies to the stream, so that
// the two can be compared byte for byte. It works on its own copy; an empty array stays empty.
QByteArray withoutTrailingZeros(QByteArray bytes)
{
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// One row of the table below: first what is asked of the encoder, then what outside readers must
// find in the result. Rows are filled by position, so a field added or moved here shifts the
// values of every row.
struct EncodeCase
{
    const char* name;
    // Must have at least four characters, since makeParam copies four bytes. Case counts as part
    // of the code: the table has both MP2V and mp2v.
    const char* fourCC;
    // Null leaves the container code in the parameters at zero. Shorter names are padded with a
    // space to four characters.
    const char* container;
    int width;
    int height;
    double frameRate;
    int bitRate;
    bool isVBR;
    // To check a gop this must exceed it, or the second intra picture would not be reached: 17
    // pictures for a gop of 15 give intra pictures at 0 and 15.
    int pictures;
    const char* extension;
    // What the readers see.
    const char* codec;
    const char* profile;
    // The number as ffprobe prints it, whose scale depends on the codec: H.264 gives ten times the
    // level, so 42 is level 4.2, while in MPEG-2 8 is Main level and 4 is High level.
    int level;
    int gop; // 0: not checked (too few pictures)
    // Null where the rate is not checked.
    const char* frameRateText;
    // MPEG-2 headers: 0 skips.
    uint32_t headerBitRate;
    // The table's values equal four pictures' worth of bits, rounded up to whole units. At
    // 8,000,000 bit/s and 25 pictures a second that is 1,280,000 bits, or 78.1 units, hence 79.
    uint32_t headerVbv;
    // H.264: options the engine states in its stream.
    std::vector<const char*> engineOptions;
};

// Adds nothing to the base class; it gives the parameterised test a suite name and its EncodeCase.
class VarnelEncodeTest : public ::testing::TestWithParam<EncodeCase>
{
};

// Encodes one case to a file, then compares that file with the row through ffprobe, through a full
// decode and through its raw header bytes.
TEST_P(VarnelEncodeTest, StreamIsAsConfigured)
{
    const EncodeCase& c = GetParam();
    // An entry in missing means that the library did not load or that a pointer is null, and
    // calling through it would crash the test program.
    ASSERT_TRUE(library().missing.empty());
    const QString dir =
        TestEnvironment::makeScratchDir(QStringLiteral("varnel-") + QString::fromLatin1(c.name));
    const auto param = makeParam(c.fourCC, c.width, c.height, c.frameRate, c.bitRate, c.isVBR, c.container);
    const Encoded encoded =
        encodeToFile(dir + QStringLiteral("/out.") + QString::fromLatin1(c.extension), *param, c.pictures);
    // encodeToFile records its failures without stopping. Stopping here keeps the readers from
    // adding misleading errors about an incomplete file.
    ASSERT_FALSE(HasFailure());

    const QJsonObject stream = firstStream(ffprobe(encoded.path), QStringLiteral("video"));
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QString::fromLatin1(c.codec));
    EXPECT_EQ(stream.value(QStringLiteral("profile")).toString(), QString::fromLatin1(c.profile));
    EXPECT_EQ(stream.value(QStringLiteral("level")).toInt(), c.level);
    EXPECT_EQ(stream.value(QStringLiteral("width")).toInt(), c.width);
    EXPECT_EQ(stream.value(QStringLiteral("height")).toInt(), c.height);
    if (c.frameRateText) {
        EXPECT_EQ(stream.value(QStringLiteral("r_frame_rate")).toString(),
                  QString::fromLatin1(c.frameRateText));
    }
    // The same list is expected from two sides: the picture types a decoder sees, and the key
    // flags the encoder set on its output. A wrong flag on a correct stream would fail the second
    // check alone.
    if (c.gop > 0) {
        EXPECT_EQ(intraPictures(encoded.path), everyNth(c.gop, c.pictures));
        EXPECT_EQ(encoded.keyFrames, everyNth(c.gop, c.pictures));
    }
    expectCleanDecode(encoded.path);

    const QByteArray bytes = readFile(encoded.path);
    // The buffer size decides for both values: a row with headerVbv 0 skips the bit rate as well.
    if (c.headerVbv) {
        const auto header = readMpeg2Header(bytes);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->bitRateUnits, c.headerBitRate);
        EXPECT_EQ(header->vbvUnits, c.headerVbv);
        EXPECT_TRUE(header->lowDelay);
    }
    // The spaces on both sides force a whole option to match, so that ref=1 is not found inside
    // ref=16.
    for (const char* option : c.engineOptions)
        EXPECT_TRUE(bytes.contains(QByteArray(" ") + option + " ")) << option;
    // Wrapped in a std::string to compare the text; two plain char pointers would be compared by
    // address.
    if (std::string(c.codec) == "h264") {
        // The parameter sets handed out are those of the stream (the library
        // keeps the zero of a four-byte start code after each).
        const auto sps = nalUnits(bytes, 7);
        const auto pps = nalUnits(bytes, 8);
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(sps.empty());
        ASSERT_FALSE(pps.empty());
        EXPECT_EQ(withoutTrailingZeros(encoded.sps), sps.front());
        EXPECT_EQ(withoutTrailingZeros(encoded.pps), pps.front());
        // The comparisons above ignore any number of trailing zeros; this one limits them to one.
        // The unit from the stream is already trimmed, so the difference in length is the count of
        // zeros.
        EXPECT_LE(encoded.sps.size() - sps.front().size(), 1);
    } else {
        EXPECT_TRUE(encoded.sps.isEmpty());
        EXPECT_TRUE(encoded.pps.isEmpty());
    }
}

// All 18 bits of the header's rate field set. Since the full 30-bit value is compared, the 12 bits
// in the extension must also be zero.
const uint32_t kVariable = 0x3FFFF;

// The bit rate expected in a header is the requested rate divided by 400, so 20,000,000 becomes
// 50,000. The HMP2 rows show that the container code alters the result: TS1 and TRP1 give High
// profile, MP4 gives Main. Row names become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, VarnelEncodeTest,
    ::testing::Values(
        // MPEG-2: GOP by height; constant quantisers for MP2V or bIsVBR; VBV from rate / frame rate.
        EncodeCase{"MP2V_480",
                   "MP2V",
                   nullptr,
                   720,
                   480,
                   29.97,
                   8'000'000,
                   false,
                   17,
                   "m2v",
                   "mpeg2video",
                   "Main",
                   8,
                   15,
                   "30000/1001",
                   kVariable,
                   66,
                   {}},
        EncodeCase{"MMP2_576_CBR",
                   "MMP2",
                   nullptr,
                   720,
                   576,
                   25,
                   8'000'000,
                   false,
                   14,
                   "m2v",
                   "mpeg2video",
                   "Main",
                   8,
                   12,
                   "25/1",
                   20'000,
                   79,
                   {}},
        EncodeCase{"mp2v_576_VBR",
                   "mp2v",
                   nullptr,
                   720,
                   576,
                   25,
                   8'000'000,
                   true,
                   2,
                   "m2v",
                   "mpeg2video",
                   "Main",
                   8,
                   0,
                   "25/1",
                   kVariable,
                   79,
                   {}},
        EncodeCase{"MP2V_720p",
                   "MP2V",
                   nullptr,
                   1280,
                   720,
                   29.97,
                   8'000'000,
                   false,
                   26,
                   "m2v",
                   "mpeg2video",
                   "Main",
                   8,
                   24,
                   nullptr,
                   kVariable,
                   66,
                   {}},
        EncodeCase{"MP2V_large_VBV",
                   "MP2V",
                   nullptr,
                   352,
                   288,
                   25,
                   2'000'000'000,
                   false,
                   2,
                   "m2v",
                   "mpeg2video",
                   "Main",
                   8,
                   0,
                   nullptr,
                   kVariable,
                   19'532,
                   {}},
        EncodeCase{"HMP2_TS",
                   "HMP2",
                   "TS1 ",
                   1920,
                   1080,
                   25,
                   20'000'000,
                   false,
                   3,
                   "m2v",
                   "mpeg2video",
                   "High",
                   4,
                   0,
                   "25/1",
                   50'000,
                   196,
                   {}},
        EncodeCase{"HMP2_TRP",
                   "HMP2",
                   "TRP1",
                   1280,
                   720,
                   25,
                   20'000'000,
                   false,
                   2,
                   "m2v",
                   "mpeg2video",
                   "High",
                   4,
                   0,
                   nullptr,
                   50'000,
                   196,
                   {}},
        EncodeCase{"HMP2_other",
                   "HMP2",
                   "MP4 ",
                   1920,
                   1080,
                   25,
                   20'000'000,
                   false,
                   2,
                   "m2v",
                   "mpeg2video",
                   "Main",
                   8,
                   0,
                   nullptr,
                   50'000,
                   196,
                   {}},
        // MPEG-4 Part 2: Simple profile level 3, an intra VOP every 25.
        EncodeCase{"MP4V_2997",
                   "MP4V",
                   nullptr,
                   352,
                   288,
                   29.97,
                   1'000'000,
                   false,
                   27,
                   "m4v",
                   "mpeg4",
                   "Simple Profile",
                   3,
                   25,
                   "30000/1001",
                   0,
                   0,
                   {}},
        EncodeCase{"DIVX_25_VBR",
                   "DIVX",
                   nullptr,
                   352,
                   288,
                   25,
                   1'000'000,
                   true,
                   3,
                   "m4v",
                   "mpeg4",
                   "Simple Profile",
                   3,
                   0,
                   "25/1",
                   0,
                   0,
                   {}},
        EncodeCase{"PM4V",
                   "PM4V",
                   "PM4V",
                   320,
                   240,
                   25,
                   700'000,
                   false,
                   3,
                   "m4v",
                   "mpeg4",
                   "Simple Profile",
                   3,
                   0,
                   nullptr,
                   0,
                   0,
                   {}},
        // H.264 presets.
        EncodeCase{"IAVC",
                   "IAVC",
                   nullptr,
                   320,
                   240,
                   29.97,
                   1'000'000,
                   false,
                   62,
                   "h264",
                   "h264",
                   "Constrained Baseline",
                   30,
                   60,
                   "30000/1001",
                   0,
                   0,
                   {"cabac=0", "keyint=60", "bframes=0", "8x8dct=0", "rc=cqp", "qp=20"}},
        EncodeCase{"R264",
                   "R264",
                   nullptr,
                   320,
                   240,
                   25,
                   1'000'000,
                   false,
                   32,
                   "h264",
                   "h264",
                   "Main",
                   40,
                   30,
                   "25/1",
                   0,
                   0,
                   {"cabac=1", "keyint=30", "bframes=0", "rc=cqp", "qp=20", "threads=2"}},
        EncodeCase{"PAVC",
                   "PAVC",
                   nullptr,
                   320,
                   240,
                   25,
                   600'000,
                   false,
                   2,
                   "h264",
                   "h264",
                   "Constrained Baseline",
                   30,
                   0,
                   nullptr,
                   0,
                   0,
                   {"cabac=0", "keyint=30", "rc=abr", "bitrate=600"}},
        EncodeCase{"VAVC",
                   "VAVC",
                   nullptr,
                   320,
                   240,
                   25,
                   600'000,
                   false,
                   2,
                   "h264",
                   "h264",
                   "Constrained Baseline",
                   31,
                   0,
                   nullptr,
                   0,
                   0,
                   {"cabac=0", "ref=1", "rc=abr"}},
        EncodeCase{"PS3H",
                   "PS3H",
                   nullptr,
                   640,
                   480,
                   25,
                   2'000'000,
                   false,
                   32,
                   "h264",
                   "h264",
                   "High",
                   42,
                   30,
                   nullptr,
                   0,
                   0,
                   {"cabac=0", "ref=1", "weightp=2", "8x8dct=0", "me=umh", "rc=abr"}}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// ---- transport streams -------------------------------------------------------------

// Compressed audio made by ffmpeg and cut into its frames.
std::vector<QByteArray> audioFrames(const QString& dir, const QString& codec, int frameBytes, uint16_t sync,
                                    uint16_t syncMask)
{
    // One name serves as file extension, ffmpeg encoder and ffmpeg output format, so the codec
    // must be called the same in all three roles.
    const QString path = dir + QStringLiteral("/audio.") + codec;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"), QStringLiteral("-ac"),
                  QStringLiteral("2"), QStringLiteral("-c:a"), codec, QStringLiteral("-b:a"),
                  QStringLiteral("192k"), QStringLiteral("-f"), codec, path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    const QByteArray bytes = readFile(path);
    std::vector<QByteArray> frames;
    // Relies on a constant frame size, which the fixed bit rate gives at 48 kHz. An incomplete
    // frame at the end is dropped.
    for (int at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        // The casts to uint8_t matter where char is signed: without them a byte such as 0xFF would
        // widen to a negative number and spoil the upper half.
        const uint16_t head = uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
        // Proves that the cut falls on frame boundaries, since a wrong frame size would miss the
        // sync word from the second frame on. For MP2 the mask ignores the low four bits, which
        // include the layer and the CRC flag: 0xFFFD & 0xFFF0 is 0xFFF0.
        EXPECT_EQ(head & syncMask, sync) << "frame at " << at;
        frames.push_back(bytes.mid(at, frameBytes));
    }
    return frames;
}

// One pairing of a video and an audio codec in a transport stream, with what is needed to cut the
// audio into frames and what ffprobe must report.
struct TransportCase
{
    const char* name;
    const char* videoFourCC;
    const char* audioFourCC;
    const char* container;
    const char* extension;
    const char* audioCodec; // ffmpeg's name; frames are cut at a fixed size
    // Follows from the 192 kbit/s that audioFrames asks for: an MP2 frame of 1152 samples lasts 24
    // ms at 48 kHz and takes 192,000 * 0.024 / 8 = 576 bytes. An AC-3 frame of 1536 samples lasts
    // 32 ms and takes 768.
    int audioFrameBytes;
    // Must agree with the frame size above, since audio time stamps are built from it: 24 ms are
    // 240,000 ticks.
    int64_t audioFrameTicks; // 100 ns
    uint16_t sync;
    uint16_t syncMask;
    const char* videoCodecSeen; // "": a data stream
    const char* audioCodecSeen;
};

class VarnelTransportTest : public ::testing::TestWithParam<TransportCase>
{
};

// Writes one second of video with its audio, interleaved by time, closes the file and then lets
// ffprobe and mpv judge it.
TEST_P(VarnelTransportTest, FilePlaysWithBothStreams)
{
    const TransportCase& c = GetParam();
    const Library& lib = library();
    ASSERT_TRUE(lib.missing.empty());
    const QString dir =
        TestEnvironment::makeScratchDir(QStringLiteral("varnel-ts-") + QString::fromLatin1(c.name));
    constexpr int kWidth = 320, kHeight = 240, kPictures = 25;
    // Starting away from zero lets the start time check below show that the writer keeps the given
    // stamps and does not count from the first packet.
    constexpr int64_t kStart = 10'000'000; // 1 s in 100-ns units
    auto param = makeParam(c.videoFourCC, kWidth, kHeight, 25, 1'500'000, false, c.container);
    // makeParam fills the video part and the container code, so the audio part is set here. The
    // values must match the sound that audioFrames makes: 48 kHz, stereo, 192 kbit/s.
    std::memcpy(&param->audio.dwFourCC, c.audioFourCC, 4);
    param->audio.nSampleRate = 48'000;
    param->audio.nChannels = 2;
    param->audio.nBitrate = 192'000;
    param->audio.nBitsPerSample = 16;

    const std::vector<QByteArray> audio =
        audioFrames(dir, QString::fromLatin1(c.audioCodec), c.audioFrameBytes, c.sync, c.syncMask);
    // audioFrames returns a value and so cannot stop the test itself; without this an absent
    // ffmpeg would lead to a file with no audio.
    ASSERT_FALSE(audio.empty());

    const QString path = dir + QStringLiteral("/out.") + QString::fromLatin1(c.extension);
    const std::wstring widePath = path.toStdWString();
    VarnelMediaFile file = lib.CreateMediaFile(widePath.c_str(), param.get());
    ASSERT_NE(file, nullptr);
    // The picture encoder: the file's own video codec, or MPEG-2 for an undefined stream.
    const char* encoderCode = std::strlen(c.videoCodecSeen) ? c.videoFourCC : "MMP2";
    // The encoder has its own parameters because its codec may differ from the one the file was
    // opened with: in the undefined case the file is told MP4V while the packets are MPEG-2.
    auto encoderParam = makeParam(encoderCode, kWidth, kHeight, 25, 1'500'000, false, c.container);
    VarnelEncoder encoder = lib.CreateEncoder(fourCC(encoderCode), encoderParam.get());
    ASSERT_NE(encoder, nullptr);

    size_t nextAudio = 0;
    for (int i = 0; i < kPictures; ++i) {
        const int64_t videoTime = kStart + 400'000LL * i;
        // Audio that starts no later than the picture is written first. With 24 ms frames, picture
        // 0 is preceded by frame 0, picture 1 at 40 ms by frame 1 at 24 ms, and picture 2 at 80 ms
        // by frames 2 and 3 at 48 and 72 ms. Frames that start after the last picture are not
        // written.
        while (nextAudio < audio.size() && kStart + c.audioFrameTicks * int64_t(nextAudio) <= videoTime) {
            MEDIA_FRAME packet{};
            // A copy, because the packet needs a writable pointer and the vector is const. It
            // lives to the end of this pass, past the call that reads it.
            QByteArray bytes = audio[nextAudio];
            packet.pAudioData = reinterpret_cast<uint8_t*>(bytes.data());
            packet.nAudioLength = int32_t(bytes.size());
            packet.llTimeStamp = kStart + c.audioFrameTicks * int64_t(nextAudio);
            EXPECT_EQ(lib.WriteAudioPacket(file, &packet, nullptr), bytes.size());
            ++nextAudio;
        }
        auto picture = makePicture(kWidth, kHeight, i);
        picture->frame.llTimeStamp = videoTime;
        MEDIA_FRAME* output = nullptr;
        ASSERT_GT(lib.Encode(encoder, &picture->frame, &output, nullptr), 0);
        // The encoder's output goes to the writer unchanged, with the time stamp it carried over
        // from the picture. Success is the payload's length, without the overhead of transport
        // packets.
        EXPECT_EQ(lib.WriteVideoPacket(file, output), output->nDataLength);
    }
    // A packet of no length in the middle writes nothing and harms nothing.
    MEDIA_FRAME empty{};
    EXPECT_EQ(lib.WriteVideoPacket(file, &empty), 0);
    lib.DestroyEncoder(encoder);
    int callbackCalls = 0;
    // The lambda captures nothing, so it converts to the plain function pointer the library takes;
    // the counter reaches it through the context argument. Closing this file is expected not to
    // call it.
    lib.CloseMediaFile(
        file,
        [](void* context, unsigned int, long long, long long) -> signed char {
            ++*static_cast<int*>(context);
            return 0;
        },
        &callbackCalls);
    EXPECT_EQ(callbackCalls, 0);

    // Probed after CloseMediaFile, so that the file is complete.
    const QJsonObject probe =
        ffprobe(path, {QStringLiteral("-show_format"), QStringLiteral("-show_streams")});
    EXPECT_EQ(
        probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")).toString(),
        QStringLiteral("mpegts"));
    const QJsonArray streams = probe.value(QStringLiteral("streams")).toArray();
    // Fatal, because both entries are used below. Video must be the first stream although the
    // first packet written was audio.
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject video = streams[0].toObject();
    const QJsonObject sound = streams[1].toObject();
    if (std::strlen(c.videoCodecSeen)) {
        EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(),
                  QString::fromLatin1(c.videoCodecSeen));
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), kWidth);
        // The first picture went in at 1 s.
        EXPECT_DOUBLE_EQ(OutsideReaders::number(video, QStringLiteral("start_time")), 1.0);
    } else {
        // Carried as private data.
        EXPECT_EQ(video.value(QStringLiteral("codec_type")).toString(), QStringLiteral("data"));
    }
    EXPECT_EQ(sound.value(QStringLiteral("codec_name")).toString(), QString::fromLatin1(c.audioCodecSeen));
    // ffprobe gives the sample rate as a string, unlike the width.
    EXPECT_EQ(sound.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));

    // Stands last because skipping ends the test: the checks above have run by then, and a failure
    // among them still counts.
    if (!QFile::exists(QStringLiteral("/usr/bin/mpv")))
        GTEST_SKIP() << "mpv is not installed";
    QProcess mpv;
    // Null outputs let mpv play without a screen or sound device, and ignoring the user's
    // configuration keeps the result the same on each machine.
    mpv.start(QStringLiteral("/usr/bin/mpv"),
              {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
               QStringLiteral("--really-quiet"), path});
    ASSERT_TRUE(mpv.waitForFinished(60000));
    EXPECT_EQ(mpv.exitCode(), 0) << mpv.readAllStandardError().toStdString();
}

// The first two rows use the file's own video codec. The third opens the file as MP4V, which the
// writer carries as private data, so its expected video codec is empty.
INSTANTIATE_TEST_SUITE_P(Writer, VarnelTransportTest,
                         ::testing::Values(TransportCase{"HAVC_MP2A", "HAVC", "MP2A", "TS1 ", "ts", "mp2",
                                                         576, 240'000, 0xFFF0, 0xFFF0, "h264", "mp2"},
                                           TransportCase{"HMP2_AC3", "HMP2", "AC3 ", "TRP1", "trp", "ac3",
                                                         768, 320'000, 0x0B77, 0xFFFF, "mpeg2video", "ac3"},
                                           TransportCase{"MP4V_undefined", "MP4V", "MP2A", "TS1 ", "ts",
                                                         "mp2", 576, 240'000, 0xFFF0, 0xFFF0, "", "mp2"}),
                         [](const ::testing::TestParamInfo<TransportCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
