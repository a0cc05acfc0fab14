#pragma once

// The conversion engine's entry points: task managers and tasks bound to the
// real conversion (MediaConverter). Any thread.

#include "Tessarine/OY_ConvertTask.h"
#include "Tessarine/OY_ConvertTaskManager.h"

#include <QString>

#include <memory>

namespace Pelliform {
class OY_MediaItem;
}

namespace Tessarine {

class Tessarine
{
public:
    Tessarine() = delete;

    // A manager (one task at a time until setMaxNumOfConvTasks) reporting to
    // `delegate` (may be null; not owned).
    static OY_ConvertTaskManagerRef createConvertTaskManager(OY_ConvertTaskManagerDelegate* delegate);

    // A task converting `item`, as trimmed and with its encode block as it is
    // when the task runs, into `outputFile`. The task delegate (may be null,
    // not owned) hears of it on the main thread. A null item gives a task that
    // fails when it runs.
    static OY_ConvertTaskRef createConvertTask(const std::shared_ptr<Pelliform::OY_MediaItem>& item,
                                               const QString& outputFile, OY_ConvertTaskDelegate* delegate);
    // The same; `useProcess` asked for a separate process, but the conversion
    // here runs in-process on the task's worker thread (FFmpeg's libraries,
    // errors returned, never thrown), so it is accepted and ignored.
    static OY_ConvertTaskRef createConvertTask(const std::shared_ptr<Pelliform::OY_MediaItem>& item,
                                               const QString& outputFile, OY_ConvertTaskDelegate* delegate,
                                               bool useProcess);

    // A task converting a media file by the parameters of its item's encode
    // block, which the caller writes before the task runs. The item is made
    // from the file's first program now; an unreadable file still gives a task
    // (with an empty item) that fails when it runs. useProcess as above.
    static OY_ConvertTaskRef createConvertTaskWithFile(const QString& path, const QString& outputFile,
                                                       OY_ConvertTaskDelegate* delegate, bool useProcess);

    // A task converting an audio file to MP3. Its mediaItem() is made from the
    // file's first program now, so that the caller can adjust the item's
    // encode and effect blocks before the task runs; a file that cannot be
    // read still gives a task (with an empty item) that fails when it runs,
    // with the reader's message.
    static OY_ConvertTaskRef createConvertTaskToMP3(const QString& audioPath, const QString& outputFile,
                                                    OY_ConvertTaskDelegate* delegate);
    // The same for an item the caller made (for example several songs as the
    // children of one item). A null item gives a task that fails when it runs.
    static OY_ConvertTaskRef createConvertTaskToMP3(const std::shared_ptr<Pelliform::OY_MediaItem>& item,
                                                    const QString& outputFile,
                                                    OY_ConvertTaskDelegate* delegate);

    // Error domain "Tessarine" codes of the tasks made here (the conversion's
    // own codes come from MediaConverter).
    static constexpr int kNoMediaItem = 2;
    static constexpr int kUnreadableSource = 3;
};

} // namespace Tessarine
