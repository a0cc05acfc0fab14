/*
 * Gives the edit fields of a tagMediaInfo block their starting values and brings counts and
 * choices from elsewhere back into range. resetEditDefaults takes the crop from the picture size,
 * so video must be filled in before it runs. sanitize bounds the stream counts that later serve as
 * loop limits over the stream table.
 */
#include "Pelliform/MediaRecords.h"

#include <QString>

namespace Pelliform {

namespace {

void setColor(RGBCOLOR& color, int red, int green, int blue, int alpha)
{
    color.red = red;
    color.green = green;
    color.blue = blue;
    color.alpha = alpha;
}

} // namespace

void tagMediaInfo::resetEditDefaults()
{
    // The whole picture; an empty rectangle means the same, but a real one
    // lets the crop panel show the size at once.
    cropRect.clear();
    cropRect.right = std::max(video.width, 0);
    cropRect.bottom = std::max(video.height, 0);

    effect.clear();
    effect.nVolume = 100;

    rotation.clear();

    watermark.clear();
    watermark.nOpacity = 100;
    writeText(watermark.textItem.szFontName, QStringLiteral("DejaVu Sans"));
    watermark.textItem.nFontSize = 24;
    setColor(watermark.textItem.textColor, 255, 255, 255, 255);

    subtitle.clear();
    subtitle.nPathIndexInArray = -1;
    writeText(subtitle.szFontName, QStringLiteral("DejaVu Sans"));
    subtitle.nFontSize = 24;
    setColor(subtitle.fontColor, 255, 255, 255, 255);
    subtitle.fVerticalPosPercent = 1.0f;
    subtitle.fHorizontalPosPercent = 0.5f;
    setColor(subtitle.outlineColor, 0, 0, 0, 255);
    subtitle.nOutlineWidth = 1;

    nImageResizeModel = 1;
    bKeepOriginalAudio = 1;
    writeText(szReplaceAudioPath, QString());
    // Set once the defaults are in place; adoptBlock keeps the edit fields of a block that carries
    // this mark.
    dwEditDefaults = kEditDefaultsMark;
}

void tagMediaInfo::sanitize()
{
    encodeParam.forgetPointers();
    nVideoStreamCount = std::clamp(nVideoStreamCount, 0, kMaxVideoStreams);
    nAudioStreamCount = std::clamp(nAudioStreamCount, 0, kMaxAudioStreams);
    // Subtitles get what the other two kinds leave of the table, so both must be clamped first.
    nSubPicStreamCount =
        std::clamp(nSubPicStreamCount, 0, kMaxStreams - nVideoStreamCount - nAudioStreamCount);
    if (nImageResizeModel < 0 || nImageResizeModel > 5)
        nImageResizeModel = 1;
}

} // namespace Pelliform
