#pragma once

// The capacity bar's arithmetic: how much of a DVD5 or DVD9 the project's
// titles fill at a quality, in megabytes or minutes, and the quality value
// the burn page hands to the authoring engine as `qualityType` (1 Standard,
// 2 High Quality, larger: a video bit rate in kbit/s shifted left by 10).
// A fixed table of capacities and data rates; nothing is measured but the
// total length. A plain value; any thread.

#include <QColor>
#include <QGradientStops>
#include <QString>

class QualityModel
{
public:
    enum Disc { DVD5 = 0, DVD9 = 1 };
    enum Quality { FitToDisc = 0, HighQuality = 1, Standard = 2 };

    // The lowest bit rate Fit to disc hands on (kbit/s): very long projects
    // would otherwise reach zero or below, which the engine reads as unsigned.
    static constexpr int kMinFitBitrateKbps = 500;
    static constexpr int kMaxFitBitrateKbps = 9800;

    int iDiscNum_ = DVD5;
    int iQualityNum_ = FitToDisc;
    bool bDiscriptionForQualityByMB_ = true;

    // What the bar shows for a length, recomputed by refreshWithVideoLenght.
    double videoLenght_ = 0;       // seconds
    double fTotalMediaVolume_ = 0; // megabytes
    int iRemainSize_ = 0;          // megabytes
    QString capacityText;          // the capacity button's title
    QString gigabyteText;          // "%.2f/%@"
    double ratio = 0;              // volume / capacity, 0 for an unknown disc

    void refreshWithVideoLenght(double seconds);
    // Switches megabytes <-> minutes and refreshes with the stored length;
    // the tool tip the capacity button gets.
    QString changeDiscriptionForQuality();
    int getiQuality() const;

    // Disc table; any other index has capacity 0 and empty labels.
    static int capacityMB(int disc);
    static QString discLabel(int disc);
    static QString gigabyteLabel(int disc);
    static double fitConstant(int disc);
    // Quality table: megabytes for a length on a disc; minutes a disc holds.
    static double volumeMB(int quality, int disc, double seconds);
    static QString capacityMinutes(int quality, int disc);

    // The gauge's fill: nothing at or below 0.01, else the colour stops of
    // the gradient for the ratio clamped to 1.
    static QGradientStops gaugeStops(double ratio);
};
