// The capacity bar: the quality table in megabytes and minutes, the quality
// value for the engine (with the floor for very long projects), and the
// gauge's pixels.

#include "BrennowCode/ButtomBarViewCtrl.h"
#include "BrennowCode/QualityModel.h"

#include "Foundation/MGPullDownButton.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

namespace {

// One video length on one disc at one quality, with what the bar should print for it. The unit
// chosen by byMB affects capacityText alone; the gigabyte text and the ratio don't depend on it.
struct CapacityCase
{
    const char* name;
    double seconds;
    int disc;
    int quality;
    bool byMB;
    const char* capacityText;
    const char* gigabyteText;
    double ratio;
};

// Megabytes are cut, not rounded, and the remainder follows from the cut value: 3699.60 prints as
// 3699 and leaves 4482 - 3699 = 783. A project that is too long shows 0 remaining, but its ratio
// is not capped: 9367.59 / 4482 is about 2.09. An unknown disc counts as 0 MB and gives ratio 0.
const CapacityCase kCases[] = {
    {"standard 1h DVD5", 3600, 0, QualityModel::Standard, true,
     "2810 MB imported/4482 MB on D5 disc   Remaining Space:1672 MB", "2.74/4.4G", 2810.27 / 4482},
    {"high 1h DVD5", 3600, 0, QualityModel::HighQuality, true,
     "3699 MB imported/4482 MB on D5 disc   Remaining Space:783 MB", "3.61/4.4G", 3699.60 / 4482},
    {"fit 1h DVD5 capped", 3600, 0, QualityModel::FitToDisc, true,
     "4482 MB imported/4482 MB on D5 disc   Remaining Space:0 MB", "4.38/4.4G", 1.0},
    {"high 1h DVD9 minutes", 3600, 1, QualityModel::HighQuality, false,
     "60 min imported/173 min   Remaining Minute:113 min", "3.61/7.8G", 3699.60 / 7885},
    {"standard 200 min DVD5 minutes", 12000, 0, QualityModel::Standard, false,
     "200 min imported/144 min   Remaining Minute:0 min", "9.15/4.4G", 9367.59 / 4482},
    {"empty project", 0, 0, QualityModel::Standard, true,
     "0 MB imported/4482 MB on D5 disc   Remaining Space:4482 MB", "0.00/4.4G", 0},
    {"unknown disc", 3600, 7, QualityModel::Standard, true,
     "2810 MB imported/0 MB on  disc   Remaining Space:0 MB", "2.74/", 0},
};

} // namespace

TEST(ShellCapacity, QualityTableInMegabytesAndMinutes)
{
    for (const CapacityCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QualityModel model;
        // Disc, quality and unit are set first because the refresh works out the texts and the
        // ratio from them.
        model.iDiscNum_ = c.disc;
        model.iQualityNum_ = c.quality;
        model.bDiscriptionForQualityByMB_ = c.byMB;
        model.refreshWithVideoLenght(c.seconds);
        EXPECT_EQ(model.capacityText, QLatin1String(c.capacityText));
        EXPECT_EQ(model.gigabyteText, QLatin1String(c.gigabyteText));
        EXPECT_NEAR(model.ratio, c.ratio, 1e-4);
    }
}

// Standard and high quality give the small values 1 and 2. Fit to disc gives a rate that falls
// with the length, cut to a whole number, held between 500 and 9800 and shifted left by 10: for
// 40000 seconds, 33702838.4 / 40000 - 320 = 522.57 becomes 522 << 10. Zero seconds gives the upper
// limit.
TEST(ShellCapacity, QualityValueForTheEngine)
{
    struct
    {
        int quality, disc;
        double seconds;
        int expected;
    } const cases[] = {
        {QualityModel::Standard, 0, 3600, 1},
        {QualityModel::HighQuality, 1, 3600, 2},
        {QualityModel::FitToDisc, 0, 3600, 9041 << 10}, // 33702838.4 / 3600 - 320 = 9041.9
        {QualityModel::FitToDisc, 1, 3600, 9800 << 10}, // 16312: capped at 9800
        {QualityModel::FitToDisc, 0, 0, 9800 << 10},
        {QualityModel::FitToDisc, 0, 40000, 522 << 10},        // 842.57 - 320
        {QualityModel::FitToDisc, 0, 200000, 500 << 10},       // 168.5 - 320 < 0: the floor
        {QualityModel::FitToDisc, 0, 10 * 24 * 3600, 500 << 10},
        {QualityModel::FitToDisc, 7, 3600, 9041 << 10},        // an unknown disc counts as DVD5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << "/" << c.disc << "/" << c.seconds);
        QualityModel model;
        model.iQualityNum_ = c.quality;
        model.iDiscNum_ = c.disc;
        model.refreshWithVideoLenght(c.seconds);
        EXPECT_EQ(model.getiQuality(), c.expected);
        EXPECT_GT(model.getiQuality(), 0);
    }
}

// The length is passed in once; later changes of unit and disc rework the text from the 3600
// seconds the bar keeps. The tooltip names the unit that the next click brings.
TEST(ShellCapacity, UnitSwitchTwiceReturnsToMegabytes)
{
    ButtomBarViewCtrl bar;
    bar.qualityButton()->selectItemAtIndex(QualityModel::Standard);
    // Called by hand, so the test doesn't rely on the selection to trigger it.
    bar.chooseQuality();
    bar.refreshWithVideoLenght(3600);
    const QString megabytes = bar.capacityButton()->text();
    bar.capacityButton()->click();
    EXPECT_EQ(bar.capacityButton()->text(), QStringLiteral("60 min imported/144 min   Remaining Minute:84 min"));
    EXPECT_EQ(bar.capacityButton()->toolTip(), QStringLiteral("Click to check DVD volumn"));
    bar.capacityButton()->click();
    EXPECT_EQ(bar.capacityButton()->text(), megabytes);
    EXPECT_EQ(bar.capacityButton()->toolTip(), QStringLiteral("Click to check timeline"));
    EXPECT_EQ(bar.gigabyteLabel()->text(), QStringLiteral("2.74/4.4G"));

    bar.discButton()->selectItemAtIndex(QualityModel::DVD9);
    bar.chooseDisc();
    EXPECT_EQ(bar.capacityButton()->text(),
              QStringLiteral("2810 MB imported/7885 MB on D9 disc   Remaining Space:5075 MB"));
}

namespace {

// A width of 204 leaves 2 pixels on each side of the 200-pixel bar. The image is cleared first
// because a new QImage holds undefined data.
QImage gaugeAt(double ratio)
{
    QualityLevelView gauge;
    gauge.resize(204, 14);
    gauge.setTotalMediaVolumePerTotalDiscVolume(ratio);
    QImage image(gauge.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    gauge.render(&image);
    return image;
}

// Alpha is ignored; a transparent pixel reads as black, which is far from the four colours below.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor kGreen(124, 206, 120), kBlue(168, 219, 255), kYellow(255, 225, 163), kRed(255, 167, 169);

} // namespace

TEST(ShellCapacity, GaugePixels)
{
    const int y = 7;
    // 0.005: no bar at all, the track only.
    const QImage empty = gaugeAt(0.005);
    EXPECT_FALSE(near(empty.pixelColor(3, y), kGreen));

    // 0.3: green to light blue over 0.3 of the 200-pixel bar, nothing beyond.
    const QImage third = gaugeAt(0.3);
    EXPECT_TRUE(near(third.pixelColor(2, y), kGreen)) << third.pixelColor(2, y).name().toStdString();
    EXPECT_TRUE(near(third.pixelColor(61, y), kBlue, 10)) << third.pixelColor(61, y).name().toStdString();
    // The bar covers pixels 2 to 61, so 70 lies beyond it. In a check that must not match, a wider
    // tolerance is the stricter one.
    EXPECT_FALSE(near(third.pixelColor(70, y), kBlue, 30));

    // 0.5 exactly: the four-colour gradient; red is reached at 0.9 of 100 pixels.
    const QImage half = gaugeAt(0.5);
    EXPECT_TRUE(near(half.pixelColor(2, y), kGreen));
    EXPECT_TRUE(near(half.pixelColor(2 + 66, y), kYellow, 10)) << half.pixelColor(68, y).name().toStdString();
    // Half of the bar is 100 pixels, so red is reached at 2 + 90 = 92 and this sample lies past
    // it.
    EXPECT_TRUE(near(half.pixelColor(2 + 95, y), kRed, 10)) << half.pixelColor(97, y).name().toStdString();
    EXPECT_FALSE(near(half.pixelColor(150, y), kRed, 30));

    // Full (and over full): the bar reaches the far end, red from 0.9 on.
    for (double ratio : {1.0, 1.7}) {
        // A ratio above 1 is held to the 200 pixels, so 1.7 passes the same checks as 1.0, with
        // red from 2 + 180 = 182 on.
        const QImage full = gaugeAt(ratio);
        EXPECT_TRUE(near(full.pixelColor(200, y), kRed, 10)) << ratio;
        EXPECT_TRUE(near(full.pixelColor(2, y), kGreen)) << ratio;
    }
}
