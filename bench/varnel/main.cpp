// Encodes 720x480 29.97 pictures to MPEG-2 video through the plug-in and with
// `ffmpeg -f rawvideo ... -c:v mpeg2video` at the same settings ("MP2V":
// constant quantiser 2, GOP 15, no B pictures, one thread), in the same run.
// Both sides run as child processes, read the same cached raw file and are
// measured with wait4; the best of three alternating rounds counts.
//
// Usage: bench_varnel [pictures]   (600 by default; the raw input is made
// once by ffmpeg and cached)
// Last line: "varnel-vs-ffmpeg ratio R", R = plug-in time / ffmpeg time.

#include "Varnel/Varnel.h"

#include "../BenchChild.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Compares two MPEG-2 encoders on one cached raw file, running both as child processes so that
// time and memory are measured the same way. For the plug-in the program starts itself again with
// --encode, which leads straight to encodeWithPlugin(); the parent never loads pictures itself.
// The parent makes the input if needed, alternates the two encoders for three rounds and prints
// the ratio of the best times. A failed child in a round ends the run without a ratio.
constexpr int kWidth = 720;
constexpr int kHeight = 480;
constexpr int kBitRate = 8'000'000;
// A full-size Y plane plus U and V planes of a quarter each: 345,600 + 2 * 86,400 = 518,400 bytes.
constexpr size_t kPictureBytes = size_t(kWidth) * kHeight * 3 / 2;

// Returns -1 when the file cannot be examined, which can never equal an expected size.
long long fileSize(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Returns an empty string on failure. The size must match exactly, 311,040,000 bytes for 600
// pictures, so a truncated file is made again.
std::string cachedInput(int pictures)
{
    const std::string folder = BRENNOW_BENCH_CACHE;
    // The result is ignored because the folder usually exists already. Only the last level is
    // created, so its parent must be there.
    mkdir(folder.c_str(), 0755);
    const std::string input = folder + "/varnel-720x480-" + std::to_string(pictures) + "-v1.yuv";
    if (fileSize(input) == static_cast<long long>(kPictureBytes * size_t(pictures)))
        return input;
    const std::string partial = input + ".part";
    std::fprintf(stderr, "making %s ...\n", input.c_str());
    const BenchChild::Run made = BenchChild::run(
        {"/usr/bin/ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001",
         "-frames:v", std::to_string(pictures), "-pix_fmt", "yuv420p", "-f", "rawvideo", partial});
    // The rename happens only after ffmpeg succeeded, so the final name never stands for a
    // half-written file.
    if (made.exitCode != 0 || std::rename(partial.c_str(), input.c_str()) != 0)
        return {};
    return input;
}

// Child side: raw pictures in, MPEG-2 video out, through the plug-in.
int encodeWithPlugin(const char* inputPath, const char* outputPath)
{
    // The return value becomes the child's exit code, which the parent prints: 2 for a file that
    // would not open, 3 for no encoder, 4 for a failed encode or write, 5 for a failed close or an
    // input without a whole picture.
    const int in = open(inputPath, O_RDONLY);
    FILE* out = std::fopen(outputPath, "wb");
    if (in < 0 || !out)
        return 2;
    auto param = std::make_unique<EncodeParam>();
    // Fields not set below are therefore zero when the encoder is created.
    std::memset(param.get(), 0, sizeof(EncodeParam));
    param->video.dwFourCC = VarnelFourCC("MP2V");
    param->video.nWidth = kWidth;
    param->video.nHeight = kHeight;
    param->video.dFrameRate = 30000.0 / 1001.0;
    param->video.nBitrate = kBitRate;
    VarnelEncoder encoder = CreateEncoder(param->video.dwFourCC, param.get());
    if (!encoder)
        return 3;
    std::vector<uint8_t> picture(kPictureBytes);
    MEDIA_FRAME frame{};
    // The planes lie one after another in the buffer: Y at 0, U at 345,600 and V at 432,000. The
    // vector must not be resized, since these pointers are set once and the same memory is
    // refilled for each picture.
    frame.pY = picture.data();
    frame.pU = picture.data() + kWidth * kHeight;
    frame.pV = frame.pU + kWidth * kHeight / 4;
    frame.nWidth = kWidth;
    frame.nHeight = kHeight;
    int64_t index = 0;
    while (true) {
        size_t filled = 0;
        // read() may deliver less than was asked for, so it is repeated until a whole picture is
        // there or the file ends.
        while (filled < picture.size()) {
            const ssize_t got = read(in, picture.data() + filled, picture.size() - filled);
            if (got <= 0)
                break;
            filled += size_t(got);
        }
        // The normal way out, with nothing read after the last picture; an incomplete picture is
        // dropped.
        if (filled < picture.size())
            break;
        // Stamps run 0, 333667, 667334 and so on; index also counts the pictures for the check at
        // the end.
        frame.llTimeStamp = index++ * 333'667;
        MEDIA_FRAME* output = nullptr;
        // A picture must give its data in the same call: a length of zero counts as failure, so an
        // encoder that holds pictures back would not work here.
        const int length = Encode(encoder, &frame, &output, nullptr);
        if (length <= 0 || !output || std::fwrite(output->pData, 1, size_t(length), out) != size_t(length))
            return 4;
    }
    DestroyEncoder(encoder);
    close(in);
    // Buffered data may reach the disk only in fclose(), so a write error can first appear here.
    return std::fclose(out) == 0 && index > 0 ? 0 : 5;
}

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; with three
// values the one at index 1 is returned.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the picture count is parsed, since this is the call the parent makes for
    // the plug-in's rounds.
    if (argc == 4 && std::strcmp(argv[1], "--encode") == 0)
        return encodeWithPlugin(argv[2], argv[3]);

    // Text that is not a number gives 0 and is raised to 1 picture.
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const std::string input = cachedInput(pictures);
    if (input.empty()) {
        std::fprintf(stderr, "no input\n");
        return 1;
    }
    // mkdtemp() replaces the X's in place, so this has to be a writable array.
    char scratchTemplate[] = "/tmp/bench-varnel-XXXXXX";
    if (!mkdtemp(scratchTemplate))
        return 1;
    const std::string scratch = scratchTemplate;
    const std::string ours = scratch + "/varnel.m2v";
    const std::string theirs = scratch + "/ffmpeg.m2v";
    // readlink() adds no terminating zero; the zeroed buffer and the byte held back provide it.
    // The resolved path also works when the program was found through PATH.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return 1;

    const std::vector<std::string> ffmpegArgs = {"/usr/bin/ffmpeg",
                                                 "-y",
                                                 "-v",
                                                 "error",
                                                 "-f",
                                                 "rawvideo",
                                                 "-pix_fmt",
                                                 "yuv420p",
                                                 "-s",
                                                 "720x480",
                                                 "-r",
                                                 "30000/1001",
                                                 "-i",
                                                 input,
                                                 "-c:v",
                                                 "mpeg2video",
                                                 "-threads",
                                                 "1",
                                                 "-q:v",
                                                 "2",
                                                 "-g",
                                                 "15",
                                                 "-bf",
                                                 "0",
                                                 "-flags",
                                                 "+low_delay",
                                                 "-sc_threshold",
                                                 "1000000000",
                                                 "-profile:v",
                                                 "4",
                                                 "-level:v",
                                                 "8",
                                                 "-b:v",
                                                 std::to_string(kBitRate),
                                                 "-f",
                                                 "mpeg2video",
                                                 theirs};

    std::vector<double> ourTimes, theirTimes;
    BenchChild::Run lastOurs, lastTheirs;
    for (int round = 0; round < 3; ++round) {
        // Alternating the two within a round spreads a slow change in machine load over both
        // sides.
        lastOurs = BenchChild::run({self, "--encode", input, ours});
        lastTheirs = BenchChild::run(ffmpegArgs);
        if (lastOurs.exitCode != 0 || lastTheirs.exitCode != 0) {
            std::fprintf(stderr, "encoding failed: plug-in %d, ffmpeg %d\n", lastOurs.exitCode,
                         lastTheirs.exitCode);
            return 1;
        }
        std::printf("round %d: plug-in %.2f s (cpu %.2f s), ffmpeg %.2f s (cpu %.2f s)\n", round + 1,
                    lastOurs.seconds, lastOurs.cpuSeconds, lastTheirs.seconds, lastTheirs.cpuSeconds);
        ourTimes.push_back(lastOurs.seconds);
        theirTimes.push_back(lastTheirs.seconds);
    }
    // The smallest time is the one least disturbed by other work, so it decides the ratio; the
    // medians are only printed.
    const double ourBest = *std::min_element(ourTimes.begin(), ourTimes.end());
    const double theirBest = *std::min_element(theirTimes.begin(), theirTimes.end());
    std::printf("pictures: %d at 720x480\n", pictures);
    // Peak memory and file size come from the last round, and the division rounds down to whole
    // MiB.
    std::printf("plug-in: best %.2f s, median %.2f s, peak %ld MiB, %lld bytes\n", ourBest, median(ourTimes),
                lastOurs.maxRssKiB / 1024, fileSize(ours));
    std::printf("ffmpeg:  best %.2f s, median %.2f s, peak %ld MiB, %lld bytes\n", theirBest,
                median(theirTimes), lastTheirs.maxRssKiB / 1024, fileSize(theirs));
    // Done after the sizes were printed, and before rmdir(), which removes only an empty folder.
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    rmdir(scratch.c_str());
    std::printf("varnel-vs-ffmpeg ratio %.3f\n", ourBest / theirBest);
    return 0;
}
