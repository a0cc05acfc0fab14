/*
 * Forwards each call unchanged to the shell services or the slide record code, so callers need
 * only one class and no logic lives here.
 */
#include "BrennowCode/ToolFunction.h"

#include "BrennowCode/SlideRecord.h"

#include "Trennic/ShellServices.h"

QString ToolFunction::timeFormat(qint32 seconds)
{
    return Trennic::ToolFunction::timeFormat(seconds);
}

QImage ToolFunction::loadLimitedImage(const QString& path, int maxSide)
{
    return SlideRecord::loadLimitedImage(path, maxSide);
}

Host::Dictionary ToolFunction::imgDicByImgPath(const QString& path)
{
    return SlideRecord::newSlide(path);
}

qint32 ToolFunction::slideLength(const Host::Array& slides)
{
    return SlideRecord::lengthSeconds(slides);
}
