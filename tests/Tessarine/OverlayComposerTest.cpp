#include "OverlayComposer.h"

#include "Pelliform/OY_MediaItem.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

using Tessarine::OverlayComposer;
using Tessarine::OverlayPlacement;
using Tessarine::SubtitleEvent;
using Tessarine::SubtitleTrack;

namespace {

Pelliform::OY_MediaItemRef blankItem()
{
    auto info = std::make_unique<Pelliform::tagMediaInfo>();
    info->resetEditDefaults();
    return Pelliform::OY_MediaItem::initWithMediaInfo(info.get());
}

// A 4 x 2 picture: opaque red left half, half-transparent blue right half.
QString halfAlphaPicture()
{
    const QString path =
        TestEnvironment::makeScratchDir(QStringLiteral("overlay")) + QStringLiteral("/mark.png");
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 20, QColor(255, 0, 0, 255));
    p.fillRect(20, 0, 20, 20, QColor(0, 0, 255, 128));
    p.end();
    EXPECT_TRUE(image.save(path));
    return path;
}

void setPictureWatermark(Pelliform::OY_MediaItem& item, const QString& path, Pelliform::tagFRECT rect,
                         int opacity)
{
    item.setEnableWatermark(true);
    item.setUseImageWatermark(true);
    item.setWatermarkImagePath(path);
    item.setWatermarkOpacity(opacity);
    *item.watermarkRect() = rect;
}

OverlayPlacement fullFrame(QSize shown, QSize frame, double sar = 1)
{
    OverlayPlacement p;
    p.shownPicture = shown;
    p.frame = frame;
    p.pictureInFrame = QRectF(QPointF(0, 0), QSizeF(frame));
    p.sampleAspect = sar;
    return p;
}

// Bounding box of the pixels with any alpha.
QRect paintedBox(const QImage& canvas)
{
    QRect box;
    for (int y = 0; y < canvas.height(); ++y) {
        const uchar* line = canvas.constScanLine(y);
        for (int x = 0; x < canvas.width(); ++x)
            if (line[4 * x + 3])
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

} // namespace

// The watermark rectangle (shown-picture pixels) lands where the one
// transform puts it: scaled, letterboxed, non-square DVD pixels, cut by pan
// and scan, clamped to the picture.
TEST(OverlayComposer, WatermarkFollowsThePlaceRule)
{
    struct Case
    {
        const char* name;
        OverlayPlacement place;
        Pelliform::tagFRECT rect;
        QRectF expected;
    };
    OverlayPlacement pillar = fullFrame({960, 720}, {1280, 720});
    pillar.pictureInFrame = QRectF(160, 0, 960, 720); // 4:3 in 16:9: bars left and right
    OverlayPlacement cut = fullFrame({1280, 720}, {720, 480}, 8.0 / 9.0);
    cut.pictureInFrame = QRectF(-66, 0, 852, 480); // 16:9 on a 4:3 disc, sides cut
    const Case cases[] = {
        {"same size", fullFrame({1280, 720}, {1280, 720}), {100, 50, 300, 150}, {100, 50, 200, 100}},
        {"half size", fullFrame({1280, 720}, {640, 360}), {100, 50, 300, 150}, {50, 25, 100, 50}},
        {"dvd 16:9",
         fullFrame({1280, 720}, {720, 480}, 32.0 / 27.0),
         {128, 72, 640, 360},
         {72, 48, 288, 192}},
        {"pillarbox", pillar, {0, 0, 480, 360}, {160, 0, 480, 360}},
        {"pan and scan", cut, {0, 0, 640, 360}, {-66, 0, 426, 240}},
        {"clamped", fullFrame({1280, 720}, {1280, 720}), {1200, 700, 1500, 900}, {1200, 700, 80, 20}},
    };
    const QString path = halfAlphaPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = blankItem();
        setPictureWatermark(*item, path, c.rect, 100);
        auto made = OverlayComposer::make(*item, c.place, nullptr);
        ASSERT_TRUE(made) << made.error().message.toStdString();
        const QRectF r = made.value()->watermarkRectInFrame();
        EXPECT_NEAR(r.x(), c.expected.x(), 0.01);
        EXPECT_NEAR(r.y(), c.expected.y(), 0.01);
        EXPECT_NEAR(r.width(), c.expected.width(), 0.01);
        EXPECT_NEAR(r.height(), c.expected.height(), 0.01);
    }
}

// Opacity scales the picture's own alpha; outside the rectangle nothing.
// The picture keeps its shape as seen, centred in the rectangle.
TEST(OverlayComposer, PictureWatermarkWithOpacityAndItsOwnAlpha)
{
    auto item = blankItem();
    setPictureWatermark(*item, halfAlphaPicture(), {100, 100, 300, 300}, 60); // square box, 2:1 picture
    auto made = OverlayComposer::make(*item, fullFrame({640, 480}, {640, 480}), nullptr);
    ASSERT_TRUE(made);
    const QImage canvas = made.value()->canvasAt(0);
    ASSERT_EQ(canvas.format(), QImage::Format_RGBA8888);
    ASSERT_EQ(canvas.size(), QSize(640, 480));
    EXPECT_EQ(paintedBox(canvas), QRect(100, 150, 200, 100));
    const QColor red = canvas.pixelColor(150, 200);
    const QColor blue = canvas.pixelColor(250, 200);
    EXPECT_NEAR(red.alpha(), 0.6 * 255, 2);
    EXPECT_EQ(red.red(), 255);
    EXPECT_NEAR(blue.alpha(), 0.6 * 128, 2);
    EXPECT_EQ(blue.blue(), 255);
}

// Text: drawn inside the rectangle, shrunk to fit, and nothing for an
// empty text or an empty rectangle.
TEST(OverlayComposer, TextWatermarkStaysInItsRectangle)
{
    auto item = blankItem();
    item->setEnableWatermark(true);
    item->setUseImageWatermark(false);
    item->setWatermarkText(QStringLiteral("A long watermark text that cannot fit"));
    item->setWatermarkTextFontSize(60);
    item->setWatermarkOpacity(100);
    *item->watermarkRect() = {400, 300, 600, 340};
    auto made = OverlayComposer::make(*item, fullFrame({640, 480}, {640, 480}), nullptr);
    ASSERT_TRUE(made);
    const QRect box = paintedBox(made.value()->canvasAt(0));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(QRect(400, 300, 200, 40).contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_GT(box.width(), 150); // shrunk to the width, not to nothing

    for (const auto& [text, rect] : {std::pair{QString(), Pelliform::tagFRECT{0, 0, 100, 100}},
                                     std::pair{QStringLiteral("x"), Pelliform::tagFRECT{700, 10, 800, 50}}}) {
        item->setWatermarkText(text);
        *item->watermarkRect() = rect;
        auto none = OverlayComposer::make(*item, fullFrame({640, 480}, {640, 480}), nullptr);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none.value()->isEmpty());
    }
}

// Events show over [start, end); the canvas is repainted only when the set
// of shown events changes, and the next change is known ahead.
TEST(OverlayComposer, SubtitleEventsRepaintOnlyWhenTheyChange)
{
    auto track = std::make_shared<SubtitleTrack>();
    track->events.push_back({1.0, 3.0, QStringLiteral("first"), {}, {}});
    track->events.push_back({2.0, 2.5, QStringLiteral("overlapping"), {}, {}});
    track->events.push_back({5.0, 6.0, QStringLiteral("second\nline"), {}, {}});
    auto item = blankItem();
    auto made = OverlayComposer::make(*item, fullFrame({640, 480}, {640, 480}), track);
    ASSERT_TRUE(made);
    OverlayComposer& c = *made.value();
    EXPECT_FALSE(c.isEmpty());

    struct Step
    {
        double at;
        bool painted;
        double next;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Step steps[] = {{0.0, false, 1.0}, {0.5, false, 1.0}, {1.0, true, 2.0},
                          {1.9, true, 2.0},  {2.0, true, 2.5},  {2.5, true, 3.0},
                          {3.0, false, 5.0}, {5.5, true, 6.0},  {6.0, false, inf}};
    int paints = 0;
    QImage previous;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        const QImage canvas = c.canvasAt(s.at);
        EXPECT_EQ(!paintedBox(canvas).isEmpty(), s.painted);
        EXPECT_EQ(c.nextChangeAfter(s.at), s.next);
        if (previous.isNull() || canvas.constBits() != previous.constBits())
            ++paints;
        previous = canvas;
    }
    EXPECT_EQ(c.paintCount(), 7); // 0.5 and 1.9 reuse the canvas before them
    EXPECT_EQ(paints, 7);
}

// Text sits centred, its bottom at the vertical fraction of the picture;
// sizes are points of a 480-line picture, so doubling the frame doubles it.
// A picture event maps from the stream's canvas onto the picture.
TEST(OverlayComposer, SubtitlePlaceAndSize)
{
    auto track = std::make_shared<SubtitleTrack>();
    track->events.push_back({0, 1, QStringLiteral("Middle"), {}, {}});
    auto item = blankItem();
    item->setExternalSubtitleVerticalPosPercent(0.5f);
    item->setExternalSubtitleFontSize(40);
    QRect boxes[2];
    for (int i = 0; i < 2; ++i) {
        const QSize frame = i == 0 ? QSize(640, 480) : QSize(1280, 960);
        auto made = OverlayComposer::make(*item, fullFrame(frame, frame), track);
        ASSERT_TRUE(made);
        boxes[i] = paintedBox(made.value()->canvasAt(0.5));
        ASSERT_FALSE(boxes[i].isEmpty());
        EXPECT_NEAR(boxes[i].center().x(), frame.width() / 2, 3 * (i + 1));
        // The line's box ends there: the letters stand on it less the descent.
        EXPECT_LE(boxes[i].bottom(), frame.height() / 2 + 1);
        EXPECT_GT(boxes[i].bottom(), frame.height() / 2 - 0.3 * 40 * (i + 1));
    }
    EXPECT_NEAR(double(boxes[1].height()) / boxes[0].height(), 2.0, 0.15);

    auto pictures = std::make_shared<SubtitleTrack>();
    pictures->canvasSize = QSize(720, 480);
    QImage bitmap(72, 48, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::yellow);
    pictures->events.push_back({0, 1, {}, bitmap, QRect(360, 240, 72, 48)});
    OverlayPlacement place = fullFrame({1280, 720}, {1280, 720});
    place.pictureInFrame = QRectF(0, 90, 1280, 540); // letterboxed
    auto made = OverlayComposer::make(*item, place, pictures);
    ASSERT_TRUE(made);
    EXPECT_EQ(paintedBox(made.value()->canvasAt(0)), QRect(640, 360, 128, 54));
}

// A watermark picture that cannot be read: a conversion's build fails
// naming the file and why; a player's leaves it out and says why.
TEST(OverlayComposer, UnreadablePicturesAreClearErrors)
{
    const QString dir = TestEnvironment::makeScratchDir(QStringLiteral("overlay-bad"));
    const QString garbage = dir + QStringLiteral("/garbage.png");
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray(4096, '\x5a'));
    g.close();
    const QString huge = dir + QStringLiteral("/huge.png");
    ASSERT_TRUE(QImage(OverlayComposer::kMaxPictureSide + 1, 2, QImage::Format_RGB32).save(huge));
    struct Case
    {
        const char* name;
        QString path;
    };
    // A path the field cannot hold whole (the setter refuses it; a project
    // written elsewhere may still hold a full field): refused, not opened
    // as the shorter name.
    const QString cut = dir + QLatin1Char('/') + QString(1100, QLatin1Char('a'));
    const Case cases[] = {{"missing", dir + QStringLiteral("/none.png")},
                          {"garbage", garbage},
                          {"huge", huge},
                          {"too long", cut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = blankItem();
        setPictureWatermark(*item, c.path, {0, 0, 100, 100}, 100);
        if (item->watermarkImagePath() != c.path)
            Pelliform::writeText(item->watermarkEffect()->szImagePath, c.path); // cut to the field
        auto strict = OverlayComposer::make(*item, fullFrame({640, 480}, {640, 480}), nullptr);
        ASSERT_FALSE(strict);
        const QString stored = item->watermarkImagePath();
        EXPECT_TRUE(strict.error().message.contains(stored)) << strict.error().message.toStdString();
        auto lenient = OverlayComposer::make(*item, fullFrame({640, 480}, {640, 480}), nullptr, true);
        ASSERT_TRUE(lenient);
        EXPECT_TRUE(lenient.value()->isEmpty());
        ASSERT_EQ(lenient.value()->warnings().size(), 1);
        EXPECT_TRUE(lenient.value()->warnings()[0].contains(stored));
    }
}
