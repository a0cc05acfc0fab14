#pragma once

// Items for the engine tests that describe a video without reading a file.

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/QuillonUtilities.h"

#include <memory>

namespace EngineTestSupport {

// An H.264 video item of the given length and size at path (the file need not exist).
inline Pelliform::OY_MediaItemRef makeVideoItem(const QString& path, double seconds, int width = 720,
                                                int height = 480)
{
    auto video = std::make_shared<Pelliform::HXVideoStreamInfo>();
    video->width = width;
    video->height = height;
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

} // namespace EngineTestSupport
