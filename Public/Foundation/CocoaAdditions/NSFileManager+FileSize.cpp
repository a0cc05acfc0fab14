/*
 * Adds up the sizes of the regular files below a directory, working through a list of folders
 * still to be read. Entries and folders that cannot be read are left out without a report, and a
 * path that is no directory gives 0.
 */
#include "Foundation/NSFileManager+FileSize.h"

#include <QFile>

#include <filesystem>
#include <system_error>
#include <vector>

namespace NSFileManagerFileSize {

uint64_t sizeOfItemAtPath(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(QFile::encodeName(path).toStdString());
    // This test follows links, so the starting path itself may be a link to a directory.
    if (path.isEmpty() || !fs::is_directory(root, error))
        return 0;
    uint64_t total = 0;
    // An explicit stack: a deep tree cannot exhaust the call stack.
    std::vector<fs::path> folders{root};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        fs::directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            std::error_code statError;
            // Looks at the link and not its target, so links inside the tree are neither entered
            // nor counted, and a link to a parent folder cannot cause an endless walk.
            const fs::file_status status = it->symlink_status(statError);
            if (statError)
                continue;
            if (fs::is_directory(status)) {
                folders.push_back(it->path());
            } else if (fs::is_regular_file(status)) {
                const uintmax_t size = it->file_size(statError);
                if (!statError)
                    total += size;
            }
        }
        error.clear();
    }
    return total;
}

} // namespace NSFileManagerFileSize
