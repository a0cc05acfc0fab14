/*
 * Answers questions about a media file by probing it again on each call; no result is kept between
 * calls. The decode mode comes from user defaults and is checked against the two known values
 * before HXMediaFileInfo::probeFile runs. A failed probe reaches callers as null, as length 0 or
 * as false.
 */
#include "Pelliform/HXDecoderMgr.h"

#include "Host/UserDefaults.h"

namespace Pelliform {

namespace {
const QString kUseOldModeKey = QStringLiteral("currentUseOldMode");
constexpr double kShortestMusicSeconds = 1.0;
} // namespace

HXDecoderMgr& HXDecoderMgr::defaultHXDecoderMgr()
{
    static HXDecoderMgr manager;
    return manager;
}

HXFileInfoRef HXDecoderMgr::getMediaInfo(const QString& path, int decodeMode, QString* error) const
{
    if (decodeMode != kOldDecodeMode && decodeMode != kDecodeMode) {
        if (error)
            *error = QStringLiteral("unknown decode mode %1").arg(decodeMode);
        return nullptr;
    }
    return HXMediaFileInfo::probeFile(path, error);
}

int HXDecoderMgr::currentDecodeMode()
{
    return Host::UserDefaults::standardUserDefaults().boolForKey(kUseOldModeKey) ? kOldDecodeMode
                                                                                 : kDecodeMode;
}

double HXDecoderMgr::getMediaLong(const QString& path) const
{
    const HXFileInfoRef info = getMediaInfo(path, currentDecodeMode());
    return info ? info->mediaLength : 0;
}

bool HXDecoderMgr::isRightAudio(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const HXFileInfoRef info = getMediaInfo(path, currentDecodeMode());
    // A length the probe could not find is 0, so it fails here like a 0.4 s clip; exactly 1.0 s
    // passes.
    return info && !info->programInfos.isEmpty() && info->mediaLength >= kShortestMusicSeconds;
}

} // namespace Pelliform
