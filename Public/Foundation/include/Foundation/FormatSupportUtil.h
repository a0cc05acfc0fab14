#pragma once

// File-extension lists per device and purpose. The is...SupportType tests
// lower-case the extension first (isAudiofile does not). Thread-safe.

#include <QString>
#include <QStringList>

class FormatSupportUtil
{
public:
    static QStringList AndroidAudioSupportTypes();
    static bool isAndroidAudioSupportType(const QString& extension);
    static QStringList AndroidVideoSupportTypes();
    static bool isAndroidVideoSupportType(const QString& extension);
    static QStringList iOSAudioSupportTypes();
    static bool isiOSAudioSupportType(const QString& extension);
    static bool isCarAudioSupportType(const QString& extension);
    static QStringList iOSVideoSupportTypes();
    static bool isiOSVideoSupportType(const QString& extension);
    static QStringList convertAudioSupportTypes();
    static QStringList convertVideoSupportTypes();
    static QStringList iTunesSupportTypes();
    static QStringList supportArtworkTypes();
    static bool isiTunesAudioSupportType(const QString& extension);
    static bool isiTunesVideoSupportType(const QString& extension);
    // Exactly as given, without lower-casing.
    static bool isAudiofile(const QString& extension);
    static QStringList mediaInfoSupportTypes();
};
