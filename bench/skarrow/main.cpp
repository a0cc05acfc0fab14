// Remuxes a 200 MiB raw H.264 stream to MP4 with ConvertDavToMP4 and with
// `ffmpeg -c copy`, in the same run, best of three each (page cache warm).
//
// Usage: bench_skarrow [stream.h264]   (without one, a 1080p stream is made
// once and cached)
// Last line: "skarrow-vs-ffmpeg ratio R", R = our time / ffmpeg's time.

#include "Skarrow/Skarrow.h"

#include "../BenchChild.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes one raw H.264 stream, from the command line or from cachedStream(), and times two remuxers
// on it. main() reads the stream through once, then runs our converter inside this process and
// ffmpeg as a child process in turn, keeping the smallest time of either side. Both write into a
// scratch folder that is deleted before the report, so the output sizes have to be read first. A
// failed round ends the loop, and the program then returns 1 without printing a ratio.
constexpr int kRounds = 3;

// The result of work() is dropped, so the lambdas passed in store their status in captured
// variables.
template <typename F> double seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string cachedStream()
{
    const fs::path folder = BRENNOW_BENCH_CACHE;
    std::error_code ignored;
    // The error code overload keeps this from throwing; a folder that could not be made shows up
    // later, when ffmpeg cannot write its file.
    fs::create_directories(folder, ignored);
    // Only the file's existence is checked, not its content, so a change to the ffmpeg arguments
    // below needs a new name here or the old stream is used again.
    const fs::path stream = folder / "skarrow-1080p-200MiB-v1.h264";
    if (fs::exists(stream))
        return stream.string();
    // Written under a second name and renamed only on success, so an interrupted run leaves
    // nothing that the check above would accept.
    const fs::path partial = folder / "skarrow-1080p-200MiB-v1.part.h264";
    std::fprintf(stderr, "making %s ...\n", stream.c_str());
    // At the requested 40 Mbit/s, 120 s would come to about 600 MB, so the limit of 209,715,200
    // bytes is meant to end the stream, after roughly 42 s.
    const int made = BenchChild::run({"/usr/bin/ffmpeg",
                                      "-nostdin",
                                      "-y",
                                      "-v",
                                      "error",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "testsrc2=size=1920x1080:rate=25",
                                      "-t",
                                      "120",
                                      "-c:v",
                                      "libx264",
                                      "-preset",
                                      "ultrafast",
                                      "-bf",
                                      "0",
                                      "-g",
                                      "50",
                                      "-b:v",
                                      "40M",
                                      "-pix_fmt",
                                      "yuv420p",
                                      "-fs",
                                      std::to_string(200 * 1024 * 1024),
                                      "-f",
                                      "h264",
                                      partial.string()})
                         .exitCode;
    if (made != 0 || !fs::exists(partial))
        return {};
    fs::rename(partial, stream);
    return stream.string();
}

std::wstring wide(const std::string& path)
{
    return std::wstring(path.begin(), path.end()); // the bench's paths are ASCII
}

} // namespace

int main(int argc, char** argv)
{
    const std::string stream = argc > 1 ? argv[1] : cachedStream();
    // An empty name is how cachedStream() reports failure; the second test catches a mistyped
    // argument.
    if (stream.empty() || !fs::exists(stream)) {
        std::fprintf(stderr, "no stream\n");
        return 1;
    }
    const fs::path scratch = fs::temp_directory_path() / ("bench_skarrow." + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string ours = (scratch / "ours.mp4").string();
    const std::string theirs = (scratch / "ffmpeg.mp4").string();

    // Warm the page cache so that neither side pays for the first read.
    if (FILE* file = std::fopen(stream.c_str(), "rb")) {
        std::vector<char> buffer(1 << 20);
        while (std::fread(buffer.data(), 1, buffer.size(), file) > 0) {
        }
        std::fclose(file);
    }

    // Larger than a real round could take, so the first round replaces it.
    double ourBest = 1e9;
    double theirBest = 1e9;
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
        int result = 0;
        ourBest = std::min(ourBest, seconds([&] {
                               result = ConvertDavToMP4(wide(stream).c_str(), wide(ours).c_str(), 25, 1,
                                                        nullptr, nullptr);
                           }));
        int exitCode = -1;
        // Timed from outside with the same clock as ours, so starting the ffmpeg process counts
        // towards its time.
        theirBest = std::min(theirBest, seconds([&] {
                                 exitCode =
                                     BenchChild::run({"/usr/bin/ffmpeg", "-nostdin", "-y", "-v", "error",
                                                      "-i", stream, "-c", "copy", "-f", "mp4", theirs})
                                         .exitCode;
                             }));
        // The converter reports success with 1, ffmpeg with exit code 0. Both have run by now,
        // even if the first one failed.
        failed = result != 1 || exitCode != 0;
    }
    std::error_code ignored;
    const auto ourBytes = fs::file_size(ours, ignored);
    const auto theirBytes = fs::file_size(theirs, ignored);
    // Comes before the failure check so that the scratch folder goes away in both cases.
    fs::remove_all(scratch, ignored);
    if (failed) {
        std::fprintf(stderr, "a remux failed\n");
        return 1;
    }
    std::printf("stream: %s, %.1f MiB\n", stream.c_str(), double(fs::file_size(stream)) / (1024.0 * 1024.0));
    std::printf("skarrow: %.3f s, %llu bytes\n", ourBest, static_cast<unsigned long long>(ourBytes));
    std::printf("ffmpeg:  %.3f s, %llu bytes\n", theirBest, static_cast<unsigned long long>(theirBytes));
    std::printf("skarrow-vs-ffmpeg ratio %.3f\n", ourBest / theirBest);
    return 0;
}
