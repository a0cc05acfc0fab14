/*
 * Turns the kernel's mount listing into entries and answers two questions: what is mounted at a
 * path, and how many bytes can still be written there. Mount text goes from mountTable through
 * parseMountInfo, and the caller hands the resulting list to sourceMountedAt, so several lookups
 * can share one reading. Failures come back as empty values, not as errors. No state is kept
 * between calls.
 */
#include "Volumes/Volumes.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace Volumes {

namespace {

// The kernel writes space, tab, newline and backslash as \ooo.
std::string unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    // Runs on a field already split off, so a decoded blank cannot split it again. For example
    // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal digits after it
    // stays as it is.
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view octal = field.substr(i + 1, 3);
            if (octal.find_first_not_of("01234567") == std::string_view::npos) {
                out.push_back(char((octal[0] - '0') * 64 + (octal[1] - '0') * 8 + (octal[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::string realPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

// Line: id parent major:minor root mount-point options [optional...] - type source super-options
std::vector<MountEntry> parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> entries;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string field; words >> field;)
            fields.push_back(std::move(field));
        size_t separator = 0;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        // Six fixed fields come before the optional ones, so the dash stands at index 6 or later,
        // with type and source after it. Without a dash, separator equals fields.size() and the
        // second test rejects the line.
        if (separator < 6 || separator + 2 >= fields.size())
            continue;
        entries.push_back({unescape(fields[3]), unescape(fields[4]), unescape(fields[separator + 2])});
    }
    return entries;
}

std::vector<MountEntry> mountTable()
{
    // /proc files report size 0: read to the end.
    std::ifstream file("/proc/self/mountinfo");
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return parseMountInfo(text.str());
}

std::string sourceMountedAt(const std::vector<MountEntry>& mounts, const std::string& mountPath)
{
    if (mountPath.empty())
        return {};
    const std::string wanted = withoutTrailingSlashes(mountPath);
    // Empty when the path cannot be resolved; the literal comparison below still applies then.
    const std::string resolved = realPath(wanted);
    std::string source;
    for (const MountEntry& entry : mounts) {
        if (entry.mountPoint == wanted || (!resolved.empty() && entry.mountPoint == resolved))
            source = entry.source; // later lines are mounted on top
    }
    return source;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::optional<uint64_t> freeBytes(const std::string& path)
{
    struct statvfs st = {};
    if (path.empty() || ::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    // f_bavail counts units of f_frsize, not of f_bsize.
    return bytesOfBlocks(st.f_frsize, st.f_bavail);
}

uint64_t bytesOfBlocks(uint64_t blockBytes, uint64_t blocks)
{
    // Dividing the maximum finds an overflow without causing one; the zero check keeps the
    // division defined.
    if (blockBytes != 0 && blocks > std::numeric_limits<uint64_t>::max() / blockBytes)
        return std::numeric_limits<uint64_t>::max();
    return blockBytes * blocks;
}

} // namespace Volumes
