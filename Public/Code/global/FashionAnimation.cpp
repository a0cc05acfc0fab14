/*
 * Produces the pictures of a slideshow, each in a dictionary with the number of frames it lasts.
 * catchSlideMainImg draws a slide standing still; catchSlideAnimationImg draws one frame of the
 * transition to the next slide. For that, createTransitionFilterForRect builds a filter from both
 * pictures, which is kept under the slide's kFilter key. Later frames of the same transition then
 * only set the filter's time and take its output.
 */
#include "BrennowCode/FashionAnimation.h"

#include "BrennowCode/SlideRecord.h"
#include "BrennowCode/ToolFunction.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace SlideKey;

namespace {

using Effect = SlideTransitionFilter::Effect;

QSize frameSize(const QRectF& rc)
{
    return rc.size().toSize();
}

// The number is a length in frames, although the key speaks of a rate: callers pass 1 for a single
// transition frame, or duration times frames per second for a still slide.
Host::Dictionary frame(const QImage& image, qint64 frameRate)
{
    Host::Dictionary result = Host::Dictionary::make();
    result.setValue(kImage, image);
    result.setValue(kFrameRate, qint32(frameRate));
    return result;
}

QImage blackFrame(const QSize& size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

} // namespace

// Gives the progress from 0 to 1, counting each frame as 0.04 s. In a transition of 2 seconds,
// frame 25 gives 25 * 0.02 = 0.5, and from frame 50 on it stays at 1.
float FashionAnimation::transitionTime(qint32 frame, qint64 transitionSeconds)
{
    // Avoids dividing by zero and shows a transition without length as already finished.
    if (transitionSeconds <= 0)
        return 1;
    const float time = float(frame) * (0.04f / float(transitionSeconds));
    return std::clamp(time, 0.0f, 1.0f);
}

Host::Dictionary FashionAnimation::catchSlideMainImg(const Host::Dictionary& slide, const QRectF& rc)
{
    return frame(ToolFunction::drawImageWithSize(frameSize(rc), slide, true),
                 slide.integer(kDuration) * kSlideFramesPerSecond);
}

Host::Dictionary FashionAnimation::catchSlideAnimationImg(const Host::Array& slides, qint32 indexCurrent,
                                                          qint32 currentFrame, const QRectF& rc)
{
    const QSize size = frameSize(rc);
    Host::Dictionary current = slides.dictionaryAt(indexCurrent);
    if (current.isNull())
        return frame(blackFrame(size), 1);
    const qint64 kind = current.integer(kTransitions);

    // A kept filter is reused as long as the size matches; neither the transition kind nor the
    // slides are compared. Code that changes those must also clear kFilter, or the old transition
    // goes on.
    auto filter = Host::toObject<SlideTransitionFilter>(current.value(kFilter));
    if (filter && filter->size() != size)
        filter.reset(); // the output size changed: the cached pictures no longer serve
    if (!filter) {
        const Host::Dictionary next = slides.dictionaryAt(indexCurrent + 1);
        const QImage initial = ToolFunction::drawImageWithSize(size, current, true);
        // Checked before the second picture is drawn, so nothing is rendered for a transition that
        // cannot run. The still returned here is not kept: it is drawn anew for each frame.
        if (next.isNull() || kind < 1 || kind > 9)
            return frame(initial, 1); // no such transition: the current slide stands
        filter = createTransitionFilterForRect(rc, initial, ToolFunction::drawImageWithSize(size, next, true),
                                               qint32(kind));
        current.setValue(kFilter, Host::fromObject(filter));
    }
    // The time has to be set before outputImage, since the kept filter still stands at the frame
    // asked for last.
    filter->setTime(transitionTime(currentFrame, current.integer(kTransitionsDuration)));
    return frame(filter->outputImage(), 1);
}

std::shared_ptr<SlideTransitionFilter>
FashionAnimation::createTransitionFilterForRect(const QRectF& rc, const QImage& initialImage,
                                                const QImage& finalImage, qint32 flag)
{
    const QSize size = frameSize(rc);
    // Must come before the table lookup: effects has nine entries and is indexed with flag - 1.
    if (flag < 1 || flag > 9 || size.isEmpty())
        return nullptr;
    const float w = float(size.width());
    const float h = float(size.height());
    const QRectF extent(0, 0, w, h);
    const QPointF centre(w / 2, h / 2);
    const float pi = std::numbers::pi_v<float>;

    // Entry n belongs to flag n + 1, and the switch below sets the parameters for the same flag,
    // so table and cases have to be changed together. Flags 1 and 3 share an effect, as do 7 and
    // 9, and differ in their parameters only.
    static const Effect effects[] = {Effect::Swipe,
                                     Effect::Dissolve,
                                     Effect::Swipe,
                                     Effect::Mod,
                                     Effect::Ripple,
                                     Effect::Flash,
                                     Effect::DisintegrateWithMask,
                                     Effect::CopyMachine,
                                     Effect::DisintegrateWithMask};
    auto filter = std::make_shared<SlideTransitionFilter>(effects[flag - 1], size, initialImage, finalImage);
    const auto set = [&filter](const char* key, const QVariant& value) { filter->setParameter(key, value); };
    switch (flag) {
    // One effect in two looks: flag 1 is a wide band of 80 at an angle of 0.3 pi with no opacity,
    // flag 3 a thin one of 2 at pi with a little.
    case 1:
    case 3:
        set("inputExtent", extent);
        set("inputColor", QColor::fromRgbF(0, 0, 0, 0));
        set("inputAngle", flag == 1 ? 0.3f * pi : pi);
        set("inputWidth", flag == 1 ? 80.0f : 2.0f);
        set("inputOpacity", flag == 1 ? 0.0f : 0.2f);
        break;
    case 4:
        set("inputCenter", centre);
        set("inputAngle", pi / 10);
        set("inputRadius", 30.0f);
        set("inputCompression", 10.0f);
        break;
    case 5:
        set("inputExtent", extent);
        set("inputShadingImage", SlideTransitionFilter::transitionPicture(QStringLiteral("Shading"), size));
        set("inputCenter", centre);
        set("inputWidth", 80.0f);
        set("inputScale", 30.0f);
        break;
    case 6:
        set("inputExtent", extent);
        set("inputCenter", centre);
        set("inputColor", QColor::fromRgbF(1, 0.8f, 0.6f, 1));
        set("inputMaxStriationRadius", 2.5f);
        set("inputStriationStrength", 0.5f);
        set("inputStriationContrast", 1.37f);
        set("inputFadeThreshold", 0.85f);
        break;
    // Flags 7 and 9 differ in mask picture and shadow strength. The shadow offset follows the
    // height, so it looks alike at each size: a height of 720 gives -36.
    case 7:
    case 9:
        set("inputMaskImage", SlideTransitionFilter::transitionPicture(
                                  flag == 7 ? QStringLiteral("Mask") : QStringLiteral("lightball"), size));
        set("inputShadowRadius", flag == 7 ? 10.0f : 3.0f);
        set("inputShadowDensity", flag == 7 ? 0.7f : 0.2f);
        set("inputShadowOffset", QPointF(0, -0.05f * h));
        break;
    case 8:
        set("inputExtent", extent);
        set("inputColor", QColor::fromRgbF(0.6f, 1, 0.8f, 1));
        set("inputAngle", 0.0f);
        set("inputWidth", 40.0f);
        set("inputOpacity", 1.0f);
        break;
    default: // 2: the two pictures are all it needs
        break;
    }
    return filter;
}
