#pragma once

// One medium of a menu page's background sequence: a picture or a video,
// shown for `duration` seconds (a video from `trimBegin` on, looping).
// A plain value; copy it freely.

#include <QString>

namespace Lumivane {

class BackgroundMedia
{
public:
    QString mediaFile() const { return m_mediaFile; }
    void setMediaFile(const QString& path) { m_mediaFile = path; }
    // Seconds into a video where its playback starts; ignored for pictures.
    double trimBegin() const { return m_trimBegin; }
    void setTrimBegin(double seconds) { m_trimBegin = seconds; }
    // Seconds shown; below 0.01 means the natural length (a video's whole
    // file, a picture 15 seconds).
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }

    bool isVideo() const;

private:
    QString m_mediaFile;
    double m_trimBegin = 0;
    double m_duration = 0;
};

// The renderer's video-or-picture rule: the lower-case extension is a video
// when it occurs anywhere in the text "mov,mp4" ("mov", "mp4", also "mp" or
// "4"); any other extension is a picture.
bool isVideoPath(const QString& path);

} // namespace Lumivane
