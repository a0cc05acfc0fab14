#pragma once

// Items for the engine tests that describe a video without reading a file,
// and the menu dictionaries and queue waits the engine and controller tests share.

#include "Trennic/MediaDVDController.h"
#include "Trennic/MediaDVDCreater.h"
#include "Trennic/MenuPageKeys.h"

#include "Host/DispatchQueue.h"
#include "Host/Value.h"
#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/QuillonUtilities.h"
#include "support/TestEnvironment.h"

#include <QRectF>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <memory>

namespace EngineTestSupport {

inline QVariant v(const Host::Dictionary& d)
{
    return QVariant::fromValue(d);
}

// A title frame of a menu page; its video is left out for a null item.
inline Host::Dictionary titleFrame(const Pelliform::OY_MediaItemRef& item, const QRectF& frameRect)
{
    Host::Dictionary frame = Host::Dictionary::make();
    frame.setValue(Trennic::memn_frameRect, frameRect);
    frame.setValue(Trennic::menu_frameHotRect, QRectF(10, 7, 100, 76));
    if (item)
        frame.setValue(Trennic::menu_itemVideo, Host::fromObject(item));
    return frame;
}

// Lets every queued job leave the controllers' shared queue. The main thread
// keeps running its loop meanwhile: jobs hop to it.
inline void drainQueue()
{
    auto drained = std::make_shared<std::atomic<bool>>(false);
    Trennic::MediaDVDController::mediaCopyQueue().async([drained] { *drained = true; });
    TestEnvironment::processEventsUntil([&] { return drained->load(); }, 120'000);
}

// An H.264 video item of the given length and size at path (the file need not exist).
inline Pelliform::OY_MediaItemRef makeVideoItem(const QString& path, double seconds, int width = 720,
                                                int height = 480, double sampleAspect = 1)
{
    auto video = std::make_shared<Pelliform::HXVideoStreamInfo>();
    video->width = width;
    video->height = height;
    video->sampleAspect = sampleAspect;
    video->frameRate = 25;
    video->mediaLength = seconds;
    video->fourCC = Quillon::fourCC("H264");
    video->codecName = QStringLiteral("h264");
    auto program = std::make_shared<Pelliform::HXProgramInfo>();
    program->mediaLength = seconds;
    program->videoStreamInfos = {video};
    auto file = std::make_shared<Pelliform::HXFileInfo>();
    file->mediaFilePath = path;
    file->mediaFileName = path.section(QLatin1Char('/'), -1);
    file->mediaLength = seconds;
    file->programInfos = {program};
    return Pelliform::OY_MediaItem::initMediaItemWithProgramInfo(program, file);
}

// Tasks that convert nothing: they report progress and hold until released;
// a task whose output is named in `failing` fails at once; a silent gate
// holds without reporting anything, as a hung converter would, a moving one
// reports a percentage that keeps growing, as a long conversion does.
class GateFactory : public Trennic::ConvertTaskFactory
{
public:
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    QString failing;
    bool silent = false;
    bool moving = false;

    Tessarine::OY_ConvertTaskRef createConvertTask(const Pelliform::OY_MediaItemRef& item,
                                                   const QString& out) override
    {
        auto released = this->released;
        const bool fail = !failing.isEmpty() && out.endsWith(failing);
        const bool quiet = silent;
        const bool grows = moving;
        return Tessarine::OY_ConvertTask::create(
            item, out,
            [released, fail, quiet, grows](Tessarine::ConvertControl& control,
                                           const Tessarine::ProgressCallback& progress) {
                if (fail)
                    return Host::Result<void>(
                        Host::makeError(QStringLiteral("test"), 1, QStringLiteral("bad")));
                int done = 0;
                while (!*released) {
                    if (!control.checkpoint())
                        return Host::Result<void>(
                            Host::makeError(QStringLiteral("test"), 2, QStringLiteral("x")));
                    if (grows)
                        progress(std::min(++done, 399), 400);
                    else if (!quiet)
                        progress(5, 10);
                    QThread::msleep(10);
                }
                return Host::Result<void>();
            });
    }
};

} // namespace EngineTestSupport
