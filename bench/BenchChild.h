#pragma once

// Runs one program as a child process (an argument list, no shell) and
// measures it: wall time, CPU time and peak memory of that child and the
// children it reaped. For the benchmarks; header-only, no Qt.

#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace BenchChild {

struct Run
{
    int exitCode = -1; // -1: did not start, or ended by a signal
    double seconds = 0;
    double cpuSeconds = 0; // user + system
    long maxRssKiB = 0;
};

inline Run run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (argv.size() < 2 || posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.maxRssKiB = usage.ru_maxrss;
    return result;
}

} // namespace BenchChild
