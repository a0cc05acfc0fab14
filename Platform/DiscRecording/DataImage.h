#pragma once

// Private: a data disc made in-process with libisofs. Regular files are read
// through a stream of our own that notices a file vanishing or changing
// size while the image is written (libisofs alone would pad or cut it
// silently).

#include "DiscRecording/DiscRecording.h"
#include "LibBurn.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace DiscRecording::detail {

// The first problem a file stream met, shared between the libisofs writer
// thread (which reports) and the burn's monitor (which reads).
class SourceProblem
{
public:
    void report(const QString& message);
    bool hasProblem() const { return m_failed.load(); }
    QString message() const;

private:
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_mutex;
    QString m_message; // guarded by m_mutex
};

class DataImage
{
public:
    // Lays out the files and folders of `layout` at the root. Errors:
    // SourceUnreadable for a path that is missing, unreadable or of another
    // kind than file, folder or link; LibraryError when libisofs fails.
    static Host::Result<std::unique_ptr<DataImage>> build(const DataLayout& layout,
                                                          std::shared_ptr<SourceProblem> problem);
    ~DataImage();

    DataImage(const DataImage&) = delete;
    DataImage& operator=(const DataImage&) = delete;

    // Starts libisofs' writer thread; the caller owns the returned source
    // (burn_source_free, after calling its cancel() when it stops early).
    Host::Result<burn_source*> createBurnSource();

private:
    DataImage() = default;
    IsoImage* m_image = nullptr;
};

} // namespace DiscRecording::detail
