// Transitions between slides: timing, each kind's picture at its midpoint on
// flat-colour slides, the disintegration's shadow, the filter cache and kinds
// that do not exist.

#include "BrennowCode/FashionAnimation.h"
#include "BrennowCode/SlideRecord.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

using namespace SlideKey;

namespace {

const QRectF kFrame(0, 0, 200, 150);

QImage flat(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

Host::Dictionary slide(QColor color, int kind = 0, int seconds = 2)
{
    return Host::Dictionary::fromVariantMap({{kImage, flat({160, 120}, color)},
                                             {kDuration, 3},
                                             {kTransitions, kind},
                                             {kTransitionsDuration, seconds},
                                             {kText, QString()}});
}

Host::Array redToBlue(int kind, int seconds = 2)
{
    return Host::Array::fromVariantList(
        {QVariant::fromValue(slide(Qt::red, kind, seconds)), QVariant::fromValue(slide(Qt::blue))});
}

QImage transitionFrame(const Host::Array& slides, int frame)
{
    const Host::Dictionary result = FashionAnimation::catchSlideAnimationImg(slides, 0, frame, kFrame);
    EXPECT_EQ(result.integer(kFrameRate), 1);
    return result.value(kImage).value<QImage>();
}

bool isNear(QRgb pixel, QRgb expected, int tolerance = 3)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

double shareOf(const QImage& image, QRgb color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isNear(image.pixel(x, y), color, 40) ? 1 : 0;
    return double(count) / (image.width() * image.height());
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kMean = qRgb(128, 0, 128);

// Pieces of the first picture, or the final picture under their shadow.
void onlyRedOrShadedBlue(const QImage& frame)
{
    int strays = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            strays += p == kRed || (qRed(p) == 0 && qGreen(p) == 0) ? 0 : 1;
        }
    EXPECT_EQ(strays, 0);
}

} // namespace

TEST(SlideTransition, FramesStepByTheTransitionLength)
{
    struct Case
    {
        int frame;
        int seconds;
        float time;
    };
    const Case cases[] = {{0, 3, 0},      {74, 3, 0.9866667f}, {1, 1, 0.04f},
                          {24, 1, 0.96f}, {25, 2, 0.5f},       {5, 0, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(FashionAnimation::transitionTime(c.frame, c.seconds), c.time, 1e-6)
            << c.frame << "/" << c.seconds;
}

TEST(SlideTransition, EveryKindAtItsMidpoint)
{
    // 2-second transitions: frame 25 of 50 is time 0.5. Pixels are (x, y) with y down.
    struct Case
    {
        int kind;
        std::function<void(const QImage&)> check;
    };
    const Case cases[] = {
        {1, // soft band at 0.3 pi through the centre: the final picture enters from the bottom left
         [](const QImage& f) {
             EXPECT_TRUE(isNear(f.pixel(100, 75), kMean, 4));
             EXPECT_EQ(f.pixel(5, 145), kBlue);
             EXPECT_EQ(f.pixel(195, 5), kRed);
         }},
        {2, [](const QImage& f) { EXPECT_NEAR(shareOf(f, kMean), 1.0, 1e-9); }},
        {3, // thin band moving left from the right edge, past the centre
         [](const QImage& f) {
             EXPECT_EQ(f.pixel(103, 75), kBlue);
             EXPECT_EQ(f.pixel(97, 75), kRed);
         }},
        {4, // ellipses half open
         [](const QImage& f) {
             EXPECT_GT(shareOf(f, kBlue), 0.2);
             EXPECT_GT(shareOf(f, kRed), 0.3);
         }},
        {5, // the ring has passed the centre but not the corners
         [](const QImage& f) {
             EXPECT_EQ(f.pixel(100, 75), kBlue);
             EXPECT_EQ(f.pixel(0, 0), kRed);
         }},
        {6, // the flash colour spreads from the centre over the first picture
         [](const QImage& f) {
             EXPECT_GT(qGreen(f.pixel(100, 75)), 120);
             EXPECT_GT(qGreen(f.pixel(100, 75)), qGreen(f.pixel(0, 0)));
             EXPECT_EQ(qRed(f.pixel(0, 0)), 255);
         }},
        {7, onlyRedOrShadedBlue},
        {8, // a bar of light from left to right, the final picture behind it
         [](const QImage& f) {
             EXPECT_TRUE(isNear(f.pixel(100, 75), qRgb(153, 255, 204)));
             EXPECT_EQ(f.pixel(50, 75), kBlue);
             EXPECT_EQ(f.pixel(170, 75), kRed);
         }},
        {9, onlyRedOrShadedBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Host::Array slides = redToBlue(c.kind);
        const QImage first = transitionFrame(slides, 0);
        ASSERT_EQ(first.size(), QSize(200, 150));
        EXPECT_GT(shareOf(first, kRed), 0.95); // time 0 is the first slide
        const QImage middle = transitionFrame(slides, 25);
        c.check(middle);
        if (c.kind != 2 && c.kind != 5 && c.kind != 6 && c.kind != 8) {
            EXPECT_GT(shareOf(middle, kRed), 0.05);
            EXPECT_GT(shareOf(middle, kBlue), 0.05);
        }
    }
}

TEST(SlideTransition, DisintegrationShadowFallsFivePercentLower)
{
    // A mask whose top half stands longer: at time 0.5 the top shows the
    // first picture, the bottom the final one under the top's shadow.
    QImage mask(200, 600, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < 300; ++y)
        memset(mask.scanLine(y), 255, 200);
    for (const auto& [kind, density] : {std::pair{7, 0.7}, std::pair{9, 0.2}}) {
        SCOPED_TRACE(kind);
        const auto filter = FashionAnimation::createTransitionFilterForRect(
            QRectF(0, 0, 200, 600), flat({200, 600}, Qt::red), flat({200, 600}, Qt::blue), kind);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->parameter("inputShadowOffset").toPointF(), QPointF(0, -30));
        EXPECT_EQ(filter->parameter("inputShadowDensity").toFloat(), float(density));
        filter->setParameter("inputMaskImage", mask);
        filter->setTime(0.5f);
        const QImage out = filter->outputImage();
        EXPECT_EQ(out.pixel(100, 290), kRed);
        EXPECT_NEAR(qBlue(out.pixel(100, 315)), 255 * (1 - density), 2); // within 30 rows below the edge
        EXPECT_EQ(out.pixel(100, 345), kBlue);
    }
}

TEST(SlideTransition, FilterIsBuiltOnceAndUnknownKindsShowTheCurrentSlide)
{
    const Host::Array slides = redToBlue(2, 1);
    transitionFrame(slides, 3);
    const auto filter = Host::toObject<SlideTransitionFilter>(slides.dictionaryAt(0).value(kFilter));
    ASSERT_TRUE(filter);
    // Later frames reuse the cached pictures: the slides are not drawn again.
    slides.dictionaryAt(0).remove(kImage);
    EXPECT_TRUE(isNear(transitionFrame(slides, 12).pixel(10, 10), qRgb(133, 0, 122), 2)); // time 0.48
    EXPECT_EQ(Host::toObject<SlideTransitionFilter>(slides.dictionaryAt(0).value(kFilter)), filter);

    for (const int kind : {0, 10, -1}) {
        EXPECT_FALSE(FashionAnimation::createTransitionFilterForRect(kFrame, QImage(), QImage(), kind))
            << kind;
        const Host::Array still = redToBlue(kind);
        EXPECT_NEAR(shareOf(transitionFrame(still, 25), kRed), 1.0, 1e-9) << kind;
        EXPECT_FALSE(still.dictionaryAt(0).contains(kFilter)) << kind;
    }
    // No next slide: the current one; no slide at all: black.
    Host::Array last = Host::Array::fromVariantList({QVariant::fromValue(slide(Qt::red, 2))});
    EXPECT_NEAR(shareOf(transitionFrame(last, 25), kRed), 1.0, 1e-9);
    EXPECT_NEAR(
        shareOf(FashionAnimation::catchSlideAnimationImg(last, 4, 0, kFrame).value(kImage).value<QImage>(),
                qRgb(0, 0, 0)),
        1.0, 1e-9);
}

TEST(SlideTransition, StillFrameLastsTheSlideDuration)
{
    const Host::Dictionary frame = FashionAnimation::catchSlideMainImg(slide(Qt::red), kFrame);
    EXPECT_EQ(frame.integer(kFrameRate), 75);
    const QImage image = frame.value(kImage).value<QImage>();
    EXPECT_EQ(image.size(), QSize(200, 150));
    EXPECT_EQ(image.pixel(100, 75), kRed);
}
