#pragma once

// A video (type 0) or picture (type 1) element of a menu movie, optionally cut
// to the shape of a mask picture.
//
// A picture is loaded once. A video is opened on first preparation and read
// in steps of 1/24 second of its own length (totalFrame() steps of
// increment() seconds), one step per output frame, looping: steps 0..N then 0
// again. The current picture is prepared (read, then masked) on creation, on
// every mask change and, for an open video, on every stepForward().
//
// A file that cannot be opened or decoded gives no current picture: the
// element draws nothing and the renderer goes on. It is not retried.
//
// Threads: made and configured on the caller's thread, then used by the
// render thread only; not thread-safe.

#include "HXMenuElementBase.h"

#include <QImage>
#include <QString>

#include <memory>

namespace Pelliform {
class VideoFrameReader;
}

namespace Lumivane {

class HXQTMenuElement : public HXMenuElementBase
{
public:
    // Source steps per second of a video's own length.
    static constexpr int kStepsPerSecond = 24;

    // initWithPath:andType: stores the path and type and prepares the first
    // picture at once. A type other than Video or Picture has no picture.
    HXQTMenuElement(const QString& path, Type type);
    ~HXQTMenuElement() override;

    // The file; setting it does not prepare a new picture (as the interface
    // defines the property).
    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    QImage maskImage() const { return m_maskImage; }
    // Replaces the mask (a null picture: none) and prepares the current
    // picture again.
    void setMaskImage(const QImage& mask);

    // The prepared picture (masked when a mask is set); null when none.
    QImage currentImage() const { return m_currentFrameImage; }
    // Prepares the current picture for the current step.
    void readyImage();

    // Draws the current picture scaled into frame() (origin at the bottom
    // left of `frame`) with source-over at `fraction`.
    void drawInBackgroundImage(QImage* frame, float fraction) override;
    // An open video: the next step (0 after the last), then readyImage().
    // Other elements keep their prepared picture.
    void stepForward() override;

    // Video facts, 0 until the video has been opened.
    qint64 totalFrame() const { return m_totalFrame; }
    double increment() const { return m_increment; }
    qint64 currentFrame() const { return m_currentFrame; }

private:
    QImage sourcePicture();
    bool openVideo();

    QString m_path;
    QImage m_theImage;
    bool m_pictureLoaded = false;
    QImage m_currentFrameImage;
    QImage m_maskImage;
    std::unique_ptr<Pelliform::VideoFrameReader> m_video; // open video, or null
    bool m_videoOpenFailed = false;
    qint64 m_totalFrame = 0;
    double m_increment = 0;
    qint64 m_currentFrame = 0;
};

} // namespace Lumivane
