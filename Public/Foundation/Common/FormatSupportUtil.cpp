/*
 * Tells which file extensions a target or task accepts, as lists and as yes/no checks. The lists
 * are built anew on each call and returned by value, so callers may change their copy. The checks
 * built on listed() ignore the case of the extension they are given. Extensions are written
 * without the dot.
 */
#include "Foundation/FormatSupportUtil.h"

namespace {

// Lowers the extension but not the list, so entries must be lower case: "MP3" finds "mp3", while
// ".mp3" finds nothing.
bool listed(const QStringList& list, const QString& extension)
{
    return list.contains(extension.toLower());
}

} // namespace

QStringList FormatSupportUtil::AndroidAudioSupportTypes()
{
    return {"mp3", "aac", "ogg", "m4a", "flac", "m4b"};
}

bool FormatSupportUtil::isAndroidAudioSupportType(const QString& extension)
{
    // The extra entry goes into a temporary copy. "m4p" is therefore accepted by this check
    // without appearing in the list that AndroidAudioSupportTypes() gives to callers.
    return listed(AndroidAudioSupportTypes() << "m4p", extension);
}

QStringList FormatSupportUtil::AndroidVideoSupportTypes()
{
    return {"mp4", "3gp", "m4v", "m4p"};
}

bool FormatSupportUtil::isAndroidVideoSupportType(const QString& extension)
{
    return listed(AndroidVideoSupportTypes(), extension);
}

QStringList FormatSupportUtil::iOSAudioSupportTypes()
{
    return {"mp3", "m4a", "m4b", "m4r", "aac", "wav", "aif"};
}

// Accepts two spellings more than the public list, "aiff" and "m4p"; use this check, not the list,
// to decide about a single file.
bool FormatSupportUtil::isiOSAudioSupportType(const QString& extension)
{
    return listed(iOSAudioSupportTypes() << "aiff"
                                         << "m4p",
                  extension);
}

bool FormatSupportUtil::isCarAudioSupportType(const QString& extension)
{
    return listed({"mp3", "wav"}, extension);
}

QStringList FormatSupportUtil::iOSVideoSupportTypes()
{
    return {"mp4", "3gp", "m4v", "mov", "m4p"};
}

// "m4p" passes both this check and the audio one, so the extension alone doesn't settle the kind
// of such a file.
bool FormatSupportUtil::isiOSVideoSupportType(const QString& extension)
{
    return listed(iOSVideoSupportTypes(), extension);
}

QStringList FormatSupportUtil::convertAudioSupportTypes()
{
    return {"ac3", "mka", "flac", "ogg", "ape",  "mp2", "wma", "amr", "mp3",
            "aac", "m4a", "wav",  "aif", "aiff", "m4r", "m4b", "m4p"};
}

QStringList FormatSupportUtil::convertVideoSupportTypes()
{
    return {"avi", "flv", "mpg", "3gp", "3g2", "3gpp", "ts",  "tp",   "trp",  "m2ts", "mts", "mkv", "dv",
            "wmv", "mod", "asf", "dat", "f4v", "vob",  "nsv", "rmvb", "divx", "m4v",  "mov", "mp4", "webm"};
}

QStringList FormatSupportUtil::iTunesSupportTypes()
{
    return {"mp2", "mp3", "m4a", "wav", "aif", "aiff", "m4r", "m4b", "3g2", "m4v", "mov", "mp4"};
}

QStringList FormatSupportUtil::supportArtworkTypes()
{
    return {"jpg", "jpeg", "png"};
}

// Keeps its own list, apart from iTunesSupportTypes(), which mixes audio and video. A format added
// to one must be added to the other by hand.
bool FormatSupportUtil::isiTunesAudioSupportType(const QString& extension)
{
    return listed({"mp2", "mp3", "m4a", "m4b", "wav", "aif", "aiff", "m4p"}, extension);
}

bool FormatSupportUtil::isiTunesVideoSupportType(const QString& extension)
{
    return listed({"3g2", "3gp", "m4v", "mov", "mp4", "mpg", "m4p"}, extension);
}

bool FormatSupportUtil::isAudiofile(const QString& extension)
{
    return convertAudioSupportTypes().contains(extension);
}

QStringList FormatSupportUtil::mediaInfoSupportTypes()
{
    return {"mp3", "aif", "flac", "it",  "xm",  "s3m", "mod", "mpc", "ogg", "oga",
            "spx", "tta", "wv",   "m4a", "m4r", "m4b", "m4p", "mp4", "m4v", "mov"};
}
