/*
 * Supplies the picture that a video or picture element lays over a menu frame. readyImage() is the
 * hub: it asks sourcePicture() for the still or for the video frame of the current step, cuts it
 * with the mask and stores the result, which drawInBackgroundImage() then paints. The video reader
 * is opened by the first preparation, which the constructor triggers, and stepForward() moves it
 * on by one step per call.
 */
#include "HXQTMenuElement.h"

#include "Lumivane/PictureHelpers.h"
#include "Pelliform/VideoFrameReader.h"
#include "Quillon/OY_Logger.h"


#include <cmath>

namespace Lumivane {

HXQTMenuElement::HXQTMenuElement(const QString& path, Type type) : HXMenuElementBase(type), m_path(path)
{
    readyImage();
}

HXQTMenuElement::~HXQTMenuElement() = default;

void HXQTMenuElement::setMaskImage(const QImage& mask)
{
    m_maskImage = mask;
    readyImage();
}

bool HXQTMenuElement::openVideo()
{
    if (m_video)
        return true;
    // One failure is final: later preparations return here instead of opening the file and logging
    // again.
    if (m_videoOpenFailed)
        return false;
    auto reader = std::make_unique<Pelliform::VideoFrameReader>();
    const Host::Result<void> opened = reader->open(m_path);
    const double length = opened ? reader->durationSeconds() : 0;
    if (!opened || !std::isfinite(length) || length <= 0) {
        m_videoOpenFailed = true;
        OY_Logger::share().logError(QStringLiteral("Menu element: cannot open video %@ (%@)"), m_path,
                                    opened ? QStringLiteral("no length") : opened.error().message);
        return false;
    }
    // A length of 10.02 s gives trunc(240.48) = 240 steps of 10.02 / 240 = 0.04175 s, so step 240
    // falls on the end of the video.
    m_totalFrame = qint64(std::trunc(kStepsPerSecond * length));
    // A video shorter than one step stays on its first picture.
    m_increment = m_totalFrame > 0 ? length / double(m_totalFrame) : 0;
    m_video = std::move(reader);
    return true;
}

QImage HXQTMenuElement::sourcePicture()
{
    switch (type()) {
    case Picture:
        if (!m_pictureLoaded) {
            // Set before loading, so a file that fails is not tried again at the next mask change.
            m_pictureLoaded = true;
            m_theImage = loadMenuPicture(m_path);
        }
        return m_theImage;
    case Video: {
        if (!openVideo())
            return {};
        const QImage frame = m_video->frameAt(double(m_currentFrame) * m_increment);
        if (frame.isNull())
            return {};
        return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    default:
        return {};
    }
}

void HXQTMenuElement::readyImage()
{
    // Cleared first, so a source that cannot be read leaves no picture instead of the previous
    // one.
    m_currentFrameImage = QImage();
    const QImage source = sourcePicture();
    if (source.isNull())
        return;
    m_currentFrameImage = m_maskImage.isNull() ? source : maskedPicture(source, m_maskImage);
}

void HXQTMenuElement::stepForward()
{
    // Only an open video has a new picture per step; any other element's
    // picture changes only with its mask, which prepares it then.
    if (type() != Video || !m_video)
        return;
    m_currentFrame = m_currentFrame < m_totalFrame ? m_currentFrame + 1 : 0;
    readyImage();
}

void HXQTMenuElement::drawInBackgroundImage(QImage* frame, float fraction)
{
    if (!frame || frame->isNull() || m_currentFrameImage.isNull())
        return;
    drawPictureInRect(*frame, m_currentFrameImage, this->frame(), fraction);
}

} // namespace Lumivane
