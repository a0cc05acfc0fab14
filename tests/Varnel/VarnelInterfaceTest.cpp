// The plug-in's tables and its answers to bad input, through the library as
// a host loads it.

#include "VarnelHost.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace VarnelHost;

namespace {

// Takes the four bytes as they lie in memory. The length is given because a uint32_t has no
// terminating zero, and it also keeps a trailing space, so the text for "AC3 " stays four
// characters long.
std::string fourCCText(uint32_t code)
{
    return std::string(reinterpret_cast<const char*>(&code), 4);
}

// EXPECT_EQ on two wchar_t pointers would compare addresses. Turning both sides into strings
// compares the characters instead. The text must not be null.
std::wstring wide(const wchar_t* text)
{
    return text;
}

// Stops a test before its body when the library did not load or a symbol is absent, since the
// bodies call through the bound pointers without checking them. A fatal failure in SetUp makes
// gtest skip the body.
class VarnelInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(lib.handle, nullptr);
        // The message is built only when the assertion fails, so front() is never called on an
        // empty list.
        ASSERT_TRUE(lib.missing.empty()) << lib.missing.front();
    }
    // A reference to the one copy loaded for the whole process, so state held inside the library
    // carries over from test to test.
    const Library& lib = library();
};

TEST_F(VarnelInterfaceTest, VersionIsWrittenExactly)
{
    // Filled with 'x' so that bytes the call leaves alone can be told from bytes it writes, zeros
    // included.
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    // The return value counts the characters without the terminator: "7,3,5,110" has 9.
    EXPECT_EQ(lib.GetMultiVersion(buffer), 9);
    // Ten bytes are compared, so the terminating zero is checked as well.
    EXPECT_EQ(std::memcmp(buffer, "7,3,5,110\0", 10), 0);
    for (size_t i = 10; i < sizeof(buffer); ++i)
        EXPECT_EQ(buffer[i], 'x') << "written past the version at " << i;
    EXPECT_EQ(lib.GetMultiVersion(nullptr), 0);
}

// Walks the table up to its zero code and compares it row by row, so order counts as well as
// content. The codes fall into three kinds: 4 rows of kind 2, 9 of kind 3 and 8 of kind 4, 21 in
// all.
TEST_F(VarnelInterfaceTest, CodecTableListsEveryFourCCWithItsKind)
{
    const std::pair<const char*, int> expected[] = {
        {"MP2V", 2}, {"mp2v", 2}, {"MMP2", 2}, {"HMP2", 2}, {"DIVX", 3}, {"MP4V", 3}, {"PM4V", 3},
        {"IM4V", 3}, {"HM4V", 3}, {"VM4V", 3}, {"M4GP", 3}, {"MPON", 3}, {"MPAN", 3}, {"PAVC", 4},
        {"IAVC", 4}, {"PS3H", 4}, {"VAVC", 4}, {"IPON", 4}, {"IPAN", 4}, {"HAVC", 4}, {"R264", 4}};
    size_t row = 0;
    for (; lib.CodecArray[row].dwFourCC != 0; ++row) {
        // Checked before expected[row] is read. A table with extra rows or no zero row at its end
        // stops here instead of running past the array.
        ASSERT_LT(row, std::size(expected));
        EXPECT_EQ(fourCCText(lib.CodecArray[row].dwFourCC), expected[row].first);
        EXPECT_EQ(lib.CodecArray[row].nValue, 2);
        EXPECT_EQ(lib.CodecArray[row].nKind, expected[row].second) << expected[row].first;
    }
    // The loop alone would accept a table that ends early; this catches missing rows.
    EXPECT_EQ(row, std::size(expected));
}

// The encoder table is shorter than the codec table: of the H.264 codes only R264 is listed here,
// so codes such as PAVC and HAVC have a codec row but no encoder row.
TEST_F(VarnelInterfaceTest, EncoderTableAdvertisesNamesAndEntryPoints)
{
    const VarnelEncoderEntry* rows = lib.GetEncoders();
    // The getter must hand out the exported array itself, not a copy, so a host may use either way
    // in.
    ASSERT_EQ(rows, lib.EncoderArray);
    struct Row
    {
        const char* code;
        const wchar_t* name;
        const wchar_t* description;
    };
    const Row expected[] = {
        {"MP2V", L"MPEG-2 Video", L"MPEG-2 Video"},
        {"mp2v", L"MPEG-2 Video", L"MPEG-2 Video"},
        {"MMP2", L"MPEG-2 Video", L"MPEG-2 Video"},
        {"HMP2", L"HIGHT Definition MPEG-2 Video", L"HIGHT Definition MPEG-2 Video"},
        {"DIVX", L"DIVX", L"DIVX Video Format"},
        {"MP4V", L"MP4 VIDEO", L"MPEG4 Video Format"},
        {"PM4V", L"MP4 VIDEO For PSP", L"MPEG4 Video Format For PSP"},
        {"IM4V", L"MP4 VIDEO For IPOD", L"MPEG4 Video Format For IPOD"},
        {"HM4V", L"MP4 VIDEO For PS3", L"MPEG4 Video Format For PS3"},
        {"VM4V", L"MP4 VIDEO For Apple TV", L"MPEG4 Video Format For Apple TV"},
        {"M4GP", L"MP4 VIDEO For 3GP", L"MP4 VIDEO For 3GP"},
        {"MPON", L"MP4 VIDEO For IPhone", L"MPEG4 Video Format For IPhone"},
        {"MPAN", L"MP4 VIDEO ", L"MPEG4 Video Format"},
        {"R264", L"H.264 Normal(MC)", L"H.264(AVC) Video Format(MC)"},
    };
    size_t row = 0;
    for (; rows[row].dwFourCC != 0; ++row) {
        ASSERT_LT(row, std::size(expected));
        const VarnelEncoderEntry& e = rows[row];
        EXPECT_EQ(fourCCText(e.dwFourCC), expected[row].code);
        EXPECT_EQ(wide(e.szName), wide(expected[row].name));
        // Names are compared exactly, including the trailing space in "MP4 VIDEO " of the MPAN
        // row.
        EXPECT_EQ(wide(e.szDescription), wide(expected[row].description));
        EXPECT_EQ(e.nValue, 2);
        // The pointers in the row must equal the ones bound by symbol name, so a host reaches the
        // same functions through the table or through the exports.
        EXPECT_EQ(e.CreateEncoder, lib.CreateEncoder);
        EXPECT_EQ(e.Encode, lib.Encode);
        EXPECT_EQ(e.DestroyEncoder, lib.DestroyEncoder);
        EXPECT_EQ(e.GetXPSData, lib.GetXPSData);
        EXPECT_EQ(e.unused0, nullptr);
        EXPECT_EQ(e.unused1, nullptr);
        for (void* unused : e.unused2)
            EXPECT_EQ(unused, nullptr);
    }
    EXPECT_EQ(row, std::size(expected));
}

// Both formats share one set of writer functions and stream lists; only the code, extension and
// texts differ from row to row.
TEST_F(VarnelInterfaceTest, FormatTableOffersTheTransportStreamWriter)
{
    const VarnelFormatEntry* rows = lib.GetFileFormats();
    ASSERT_EQ(rows, lib.FormatArray);
    const struct
    {
        const char* code;
        const wchar_t* extension;
        const wchar_t* name;
        const wchar_t* description;
    } expected[] = {{"TRP1", L".trp", L"TRP", L"TRP File"}, {"TS1 ", L".ts", L"TS", L"TS File"}};
    size_t row = 0;
    for (; rows[row].dwFourCC != 0; ++row) {
        ASSERT_LT(row, std::size(expected));
        const VarnelFormatEntry& f = rows[row];
        EXPECT_EQ(fourCCText(f.dwFourCC), expected[row].code);
        EXPECT_EQ(wide(f.szExtension), wide(expected[row].extension));
        EXPECT_EQ(wide(f.szName), wide(expected[row].name));
        EXPECT_EQ(wide(f.szDescription), wide(expected[row].description));
        EXPECT_EQ(f.audioEncoders, lib.TSAudioEncoders);
        EXPECT_EQ(f.videoEncoders, lib.TSVideoEncoders);
        EXPECT_EQ(f.CreateMediaFile, lib.CreateMediaFile);
        EXPECT_EQ(f.WriteAudioPacket, lib.WriteAudioPacket);
        EXPECT_EQ(f.WriteVideoPacket, lib.WriteVideoPacket);
        EXPECT_EQ(f.CloseMediaFile, lib.CloseMediaFile);
        EXPECT_EQ(f.WriteVosData, lib.WriteVosData);
        EXPECT_EQ(f.WritezXPSData, lib.WritezXPSData);
        EXPECT_EQ(f.unused[0], nullptr);
        EXPECT_EQ(f.unused[1], nullptr);
    }
    EXPECT_EQ(row, std::size(expected));

    // Joins a zero-terminated list into one string with a bar after each code, the last one
    // included. The bars make padding visible, as in "AC3 |".
    const auto listed = [](const VarnelStreamEntry* list) {
        std::string all;
        for (; list->dwFourCC != 0; ++list)
            all += fourCCText(list->dwFourCC) + "|";
        return all;
    };
    EXPECT_EQ(listed(lib.TSAudioEncoders), "MP2A|AC3 |");
    EXPECT_EQ(listed(lib.TSVideoEncoders), "HMP2|HAVC|");
    // The exported record is compared byte for byte with a zeroed one, before this test calls
    // SetMuxParam.
    const MuxParam zero{};
    EXPECT_EQ(std::memcmp(lib.m_MuxParam, &zero, sizeof(MuxParam)), 0);
    lib.SetMuxParam(nullptr); // accepted and ignored
}

// Each case pairs a code with a record and says whether an encoder must come back. Most refused
// cases spoil a single value of an otherwise ordinary request, so the refusal can be traced to
// that value.
TEST_F(VarnelInterfaceTest, CreateEncoderRefusesUnknownCodesAndUnusableParameters)
{
    struct Case
    {
        const char* what;
        unsigned int code;
        std::unique_ptr<EncodeParam> param;
        bool creates;
    };
    // NaN compares false with every number, so a test such as "rate <= 0" would not catch it; it
    // needs a case of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A bit rate of 0 is accepted for HAVC but refused for PAVC and for constant-rate MMP2. The
    // huge size is 2^20 by 2^20, or 2^40 pixels, which no longer fits in 32 bits. 17.3 is not
    // among the frame rates that MPEG-2's frame rate code can name, while 25 is.
    Case cases[] = {
        {"lower-case mp2v", VarnelFourCC("mp2v"), makeParam("mp2v", 352, 288, 25, 4'000'000), true},
        {"HAVC, not advertised", VarnelFourCC("HAVC"), makeParam("HAVC", 352, 288, 25, 0), true},
        {"unknown code", VarnelFourCC("XVID"), makeParam("XVID", 352, 288, 25, 4'000'000), false},
        {"zero code", 0, makeParam("MP2V", 352, 288, 25, 4'000'000), false},
        {"no record", VarnelFourCC("MP2V"), nullptr, false},
        {"zero width", VarnelFourCC("MP2V"), makeParam("MP2V", 0, 288, 25, 4'000'000), false},
        {"negative height", VarnelFourCC("DIVX"), makeParam("DIVX", 352, -2, 25, 4'000'000), false},
        {"huge size", VarnelFourCC("R264"), makeParam("R264", 1 << 20, 1 << 20, 25, 0), false},
        {"no frame rate", VarnelFourCC("MP4V"), makeParam("MP4V", 352, 288, 0, 1'000'000), false},
        {"NaN frame rate", VarnelFourCC("PAVC"), makeParam("PAVC", 352, 288, nan, 1'000'000), false},
        {"negative bit rate", VarnelFourCC("MP2V"), makeParam("MP2V", 352, 288, 25, -5), false},
        {"constant rate of 0", VarnelFourCC("MMP2"), makeParam("MMP2", 352, 288, 25, 0), false},
        {"H.264 rate of 0", VarnelFourCC("PAVC"), makeParam("PAVC", 352, 288, 25, 0), false},
        {"MPEG-2 odd frame rate", VarnelFourCC("MP2V"), makeParam("MP2V", 352, 288, 17.3, 4'000'000), false},
    };
    for (Case& c : cases) {
        // The case keeps ownership of the record; get() gives null for the "no record" case.
        VarnelEncoder encoder = lib.CreateEncoder(c.code, c.param.get());
        EXPECT_EQ(encoder != nullptr, c.creates) << c.what;
        // Runs after refusals too, so most rounds pass null, which must be harmless.
        lib.DestroyEncoder(encoder);
    }
    lib.DestroyEncoder(nullptr);
}

// The output buffer holds width x height x 4 bytes of the configured size;
// a picture claiming another size never reaches the engine.
TEST_F(VarnelInterfaceTest, EncodeRefusesBadInputWithoutTouchingTheOutput)
{
    // At 176 x 144 the output buffer is 101,376 bytes, while the luma plane of the 1920 x 1080
    // picture alone has 2,073,600.
    const auto param = makeParam("MMP2", 176, 144, 25, 1'000'000);
    VarnelEncoder encoder = lib.CreateEncoder(VarnelFourCC("MMP2"), param.get());
    ASSERT_NE(encoder, nullptr);
    auto good = makePicture(176, 144, 0);
    auto large = makePicture(1920, 1080, 0);
    // Copying the record copies the plane pointers, not the pixels, so good must outlive both
    // altered records.
    MEDIA_FRAME noPlane = good->frame;
    noPlane.pV = nullptr;
    MEDIA_FRAME smaller = good->frame;
    // Only the stated height changes, from 144 to 128. The planes still hold enough data, so the
    // refusal rests on the size not matching the configured one.
    smaller.nHeight = 128;

    // Serves only as an address to compare with; an output pointer that still points here was not
    // written.
    MEDIA_FRAME sentinel{};
    struct Case
    {
        const char* what;
        VarnelEncoder handle;
        const MEDIA_FRAME* input;
    };
    const Case cases[] = {
        {"no handle", nullptr, &good->frame},       {"no input", encoder, nullptr},
        {"larger picture", encoder, &large->frame}, {"smaller picture", encoder, &smaller},
        {"missing plane", encoder, &noPlane},
    };
    for (const Case& c : cases) {
        // Set again for each case, so one case that overwrites the pointer cannot spoil the next.
        MEDIA_FRAME* output = &sentinel;
        EXPECT_EQ(lib.Encode(c.handle, c.input, &output, nullptr), -1) << c.what;
        EXPECT_EQ(output, &sentinel) << c.what;
    }
    // With nowhere to store the result, even a good picture is refused.
    EXPECT_EQ(lib.Encode(encoder, &good->frame, nullptr, nullptr), -1);

    // Still usable after refusals.
    MEDIA_FRAME* output = nullptr;
    EXPECT_GT(lib.Encode(encoder, &good->frame, &output, nullptr), 0);
    ASSERT_NE(output, nullptr);
    // The first picture that gets through must be a key frame, whatever was refused before it.
    EXPECT_EQ(output->bKeyFrame, 1);
    lib.DestroyEncoder(encoder);
}

// Two different answers are told apart: without a handle the arguments stay as they were, while an
// encoder that has no parameter sets yet overwrites them with null and 0.
TEST_F(VarnelInterfaceTest, ParameterSetsAreEmptyForMpegAndUntouchedWithoutHandle)
{
    // A real address and a length of 7 are values no "nothing to report" answer would give, so any
    // write shows.
    unsigned char marker = 0;
    unsigned char* pps = &marker;
    unsigned char* sps = &marker;
    int ppsLength = 7;
    int spsLength = 7;
    lib.GetXPSData(nullptr, &pps, &ppsLength, &sps, &spsLength);
    EXPECT_EQ(pps, &marker);
    EXPECT_EQ(sps, &marker);
    EXPECT_EQ(ppsLength, 7);
    EXPECT_EQ(spsLength, 7);

    for (const char* code : {"MP2V", "MP4V", "R264"}) {
        const auto param = makeParam(code, 176, 144, 25, 1'000'000);
        VarnelEncoder encoder = lib.CreateEncoder(fourCC(code), param.get());
        ASSERT_NE(encoder, nullptr) << code;
        // Before any picture, every encoder has none.
        lib.GetXPSData(encoder, &pps, &ppsLength, &sps, &spsLength);
        // In the first round the pointers still hold the marker and the lengths 7, so this proves
        // that the call cleared them.
        EXPECT_EQ(pps, nullptr) << code;
        EXPECT_EQ(sps, nullptr) << code;
        EXPECT_EQ(ppsLength, 0) << code;
        EXPECT_EQ(spsLength, 0) << code;
        auto picture = makePicture(176, 144, 0);
        MEDIA_FRAME* output = nullptr;
        // The parameter sets are asked for again after one picture, because R264 has them only
        // from then on.
        ASSERT_GT(lib.Encode(encoder, &picture->frame, &output, nullptr), 0) << code;
        lib.GetXPSData(encoder, &pps, &ppsLength, &sps, &spsLength);
        // Compared as a string, since comparing the two char pointers would compare addresses.
        const bool isH264 = std::string(code) == "R264";
        // One check covers both outcomes: a value must be present for R264 and still absent for
        // MP2V and MP4V.
        EXPECT_EQ(pps != nullptr, isH264) << code;
        EXPECT_EQ(sps != nullptr, isH264) << code;
        EXPECT_EQ(ppsLength > 0, isH264) << code;
        EXPECT_EQ(spsLength > 0, isH264) << code;
        lib.DestroyEncoder(encoder);
    }
}

// File and encoder handles can be passed to each other's functions without a compile error, so the
// library has to tell them apart at run time. Both are alive at once here, and each is offered to
// the other side.
TEST_F(VarnelInterfaceTest, HandlesOfTheOtherKindAreRefused)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("varnel-handles"));
    const std::wstring path = (dir + QStringLiteral("/a.ts")).toStdWString();
    const auto param = makeParam("HMP2", 176, 144, 25, 1'000'000, false, "TS1 ");
    VarnelMediaFile file = lib.CreateMediaFile(path.c_str(), param.get());
    ASSERT_NE(file, nullptr);
    VarnelEncoder encoder = lib.CreateEncoder(VarnelFourCC("HMP2"), param.get());
    ASSERT_NE(encoder, nullptr);

    auto picture = makePicture(176, 144, 0);
    MEDIA_FRAME* output = nullptr;
    EXPECT_EQ(lib.Encode(file, &picture->frame, &output, nullptr), -1);
    ASSERT_GT(lib.Encode(encoder, &picture->frame, &output, nullptr), 0);
    // A refused packet gives 0, whereas an accepted one gives its length.
    EXPECT_EQ(lib.WriteVideoPacket(encoder, output), 0);
    lib.DestroyEncoder(file);                      // not an encoder: ignored
    lib.CloseMediaFile(encoder, nullptr, nullptr); // not a file: ignored
    // Writing the full length shows that the file survived the DestroyEncoder call above. The
    // packet came from the encoder, so the encoder is destroyed only after this write.
    EXPECT_EQ(lib.WriteVideoPacket(file, output), output->nDataLength);
    lib.CloseMediaFile(file, nullptr, nullptr);
    lib.DestroyEncoder(encoder);
}

TEST_F(VarnelInterfaceTest, MediaFileRefusesBadPathsAndPackets)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("varnel-writer"));
    // The size sets the limit for a video packet used below: 64 x 48 x 4 = 12,288 bytes.
    const auto param = makeParam("HAVC", 64, 48, 25, 500'000, false, "TS1 ");

    EXPECT_EQ(lib.CreateMediaFile(nullptr, param.get()), nullptr);
    EXPECT_EQ(lib.CreateMediaFile(L"", param.get()), nullptr);
    const std::wstring ok = (dir + QStringLiteral("/ok.ts")).toStdWString();
    // The path itself is usable, so only the absent record can cause the refusal.
    EXPECT_EQ(lib.CreateMediaFile(ok.c_str(), nullptr), nullptr);
    const std::wstring missingFolder = (dir + QStringLiteral("/no/such/folder/x.ts")).toStdWString();
    // A missing folder is not created on the way.
    EXPECT_EQ(lib.CreateMediaFile(missingFolder.c_str(), param.get()), nullptr);
    // 1,023 bytes of UTF-8 at most: one more is refused, nothing is created.
    const std::wstring tooLong = (dir + QStringLiteral("/") + QString(1100, QLatin1Char('a'))).toStdWString();
    // The 1,100 letters exceed the limit by themselves, however short the scratch folder's path
    // is.
    EXPECT_EQ(lib.CreateMediaFile(tooLong.c_str(), param.get()), nullptr);
    lib.CloseMediaFile(nullptr, nullptr, nullptr);

    // U+00E9 reaches the file system as C3 A9; a colon picks no protocol.
    const std::wstring accented = (dir + QStringLiteral("/caf\u00e9:1.ts")).toStdWString();
    VarnelMediaFile file = lib.CreateMediaFile(accented.c_str(), param.get());
    ASSERT_NE(file, nullptr);
    // The file must exist as soon as it is opened, before any packet is written.
    EXPECT_TRUE(QFile::exists(QString::fromUtf8("%1/caf\xc3\xa9:1.ts").arg(dir)));

    // One byte more than the limit, so the over-long case states a length the vector really holds
    // and is refused for its length alone.
    std::vector<uint8_t> bytes(64 * 48 * 4 + 1, 0);
    MEDIA_FRAME frame{};
    frame.pData = bytes.data();
    struct Case
    {
        const char* what;
        int length;
    };
    for (const Case& c :
         {Case{"empty", 0}, Case{"negative", -4}, Case{"past the copy buffer", 64 * 48 * 4 + 1}}) {
        frame.nDataLength = c.length;
        EXPECT_EQ(lib.WriteVideoPacket(file, &frame), 0) << c.what;
    }
    // Now the length is plausible and the pointer is not, the reverse of the cases above.
    frame.pData = nullptr;
    frame.nDataLength = 16;
    EXPECT_EQ(lib.WriteVideoPacket(file, &frame), 0);
    EXPECT_EQ(lib.WriteVideoPacket(file, nullptr), 0);
    EXPECT_EQ(lib.WriteVideoPacket(nullptr, &frame), 0);

    // The vector is as long as the length claimed, so the refusal concerns the size and not the
    // memory behind it.
    std::vector<uint8_t> audio(102'401, 0);
    MEDIA_FRAME audioFrame{};
    audioFrame.pAudioData = audio.data();
    audioFrame.nAudioLength = 102'401;
    EXPECT_EQ(lib.WriteAudioPacket(file, &audioFrame, nullptr), 0);
    audioFrame.nAudioLength = 0;
    EXPECT_EQ(lib.WriteAudioPacket(file, &audioFrame, nullptr), 0);
    EXPECT_EQ(lib.WriteAudioPacket(file, nullptr, nullptr), 0);

    // These two calls return nothing to check; the test only asks that they come back and that the
    // file can still be closed.
    lib.WriteVosData(file, bytes.data(), 4);
    lib.WritezXPSData(file, bytes.data(), 4, bytes.data(), 4);
    lib.CloseMediaFile(file, nullptr, nullptr);
}

} // namespace
