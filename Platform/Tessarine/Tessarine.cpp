/*
 * Builds conversion tasks for media items or for files named by path, to the general output or to
 * MP3. Each public method picks a MediaConverter function and passes it to makeTask, or to
 * makeFileTask, which first looks for a usable program in the file. Nothing is converted here: the
 * task holds the work as a function to be run later. Bad input still yields a task, whose work
 * returns the error.
 */
#include "Tessarine/Tessarine.h"

#include "Tessarine/MediaConverter.h"

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/MediaRecords.h"
#include "Pelliform/OY_MediaItem.h"

#include <memory>

namespace Tessarine {

namespace {

using Pelliform::OY_MediaItem;
using Pelliform::OY_MediaItemRef;

using ConvertFunction = Host::Result<void> (*)(const OY_MediaItem&, const QString&, ConvertControl&,
                                               const ProgressCallback&);

// Lets callers handle a bad source in one place: they get a task as usual and learn of the error
// when it runs. The error is captured by value, so it lives as long as the task.
OY_ConvertTask::Work failingWork(Host::Error error)
{
    return [error](ConvertControl&, const ProgressCallback&) -> Host::Result<void> { return error; };
}

OY_ConvertTaskRef makeTask(const OY_MediaItemRef& item, const QString& outputFile,
                           OY_ConvertTaskDelegate* delegate, ConvertFunction convert)
{
    // Tested now, since the work below dereferences the item when it runs.
    if (!item) {
        return OY_ConvertTask::create(
            nullptr, outputFile,
            failingWork(Host::makeError(QStringLiteral("Tessarine"), Tessarine::kNoMediaItem,
                                        QStringLiteral("No media item to convert."))),
            delegate);
    }
    // The item is read when the task runs, so changes made before that count.
    OY_ConvertTask::Work work = [item, outputFile, convert](ConvertControl& control,
                                                            const ProgressCallback& progress) {
        // The captured reference keeps the item alive until the task lets go of its work, even if
        // the caller drops his own.
        return convert(*item, outputFile, control, progress);
    };
    return OY_ConvertTask::create(item, outputFile, std::move(work), delegate);
}

} // namespace

OY_ConvertTaskManagerRef Tessarine::createConvertTaskManager(OY_ConvertTaskManagerDelegate* delegate)
{
    return std::make_shared<OY_ConvertTaskManager>(delegate);
}

OY_ConvertTaskRef Tessarine::createConvertTask(const OY_MediaItemRef& item, const QString& outputFile,
                                               OY_ConvertTaskDelegate* delegate)
{
    // Differs from the MP3 variant only in the function handed over; both have the same signature,
    // which is what ConvertFunction spells out.
    return makeTask(item, outputFile, delegate, &MediaConverter::convert);
}

OY_ConvertTaskRef Tessarine::createConvertTask(const OY_MediaItemRef& item, const QString& outputFile,
                                               OY_ConvertTaskDelegate* delegate, bool useProcess)
{
    // In-process on purpose (see the header): no child process whatever useProcess says.
    (void)useProcess;
    return createConvertTask(item, outputFile, delegate);
}

namespace {

// A task over the first readable program of a file, or one that fails with
// the reader's message when it runs (still with an item the caller may adjust).
OY_ConvertTaskRef makeFileTask(const QString& path, const QString& outputFile,
                               OY_ConvertTaskDelegate* delegate, ConvertFunction convert)
{
    // Children are tried in order and the first that yields an item wins. With an unreadable first
    // child and two good ones after it, the task is made from the second child and its first
    // program.
    const auto info = Pelliform::HXMediaFileInfo::initWithMediaFilePath(path);
    for (int i = 0; i < info->childFileCount(); ++i) {
        const Pelliform::HXFileInfoRef file = info->mediafileInfoAtchildFileIndex(i);
        // A child without programs offers nothing to convert, so the search goes on instead of
        // failing.
        if (!file || file->programInfos.isEmpty())
            continue;
        if (OY_MediaItemRef item =
                OY_MediaItem::initMediaItemWithProgramInfo(file->programInfos.first(), file))
            return makeTask(item, outputFile, delegate, convert);
    }
    // make_unique value-initialises the block, so the item starts from empty media data. It is
    // freed when this function returns.
    const auto emptyBlock = std::make_unique<Pelliform::tagMediaInfo>();
    OY_MediaItemRef item = OY_MediaItem::initWithMediaInfo(emptyBlock.get());
    // The reader may find nothing and yet report no error; the fallback keeps the message from
    // ending after the colon.
    const QString reason =
        info->errorString().isEmpty() ? QStringLiteral("no stream found") : info->errorString();
    Host::Error error = Host::makeError(QStringLiteral("Tessarine"), Tessarine::kUnreadableSource,
                                        QStringLiteral("Cannot read %1: %2").arg(path, reason));
    return OY_ConvertTask::create(item, outputFile, failingWork(std::move(error)), delegate);
}

} // namespace

OY_ConvertTaskRef Tessarine::createConvertTaskWithFile(const QString& path, const QString& outputFile,
                                                       OY_ConvertTaskDelegate* delegate, bool useProcess)
{
    (void)useProcess; // in-process, as createConvertTask
    return makeFileTask(path, outputFile, delegate, &MediaConverter::convert);
}

OY_ConvertTaskRef Tessarine::createConvertTaskToMP3(const QString& audioPath, const QString& outputFile,
                                                    OY_ConvertTaskDelegate* delegate)
{
    // The path goes through the same search as any other source, so a file with several programs
    // gives its first one here too.
    return makeFileTask(audioPath, outputFile, delegate, &MediaConverter::convertToMP3);
}

OY_ConvertTaskRef Tessarine::createConvertTaskToMP3(const OY_MediaItemRef& item, const QString& outputFile,
                                                    OY_ConvertTaskDelegate* delegate)
{
    return makeTask(item, outputFile, delegate, &MediaConverter::convertToMP3);
}

} // namespace Tessarine
