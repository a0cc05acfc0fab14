/*
 * Estimates how much of a disc a video of a given length fills at the chosen quality, and derives
 * the texts, the gauge ratio and the encoding rate from that. refreshWithVideoLenght() stores the
 * length and recomputes the volume and texts; switching between megabytes and minutes runs it
 * again with the stored length. Disc data comes from one table, where an unknown disc gives zero
 * or an empty text instead of an error.
 */
#include "BrennowCode/QualityModel.h"

#include "Host/LocalizedString.h"

#include <algorithm>

namespace {

struct DiscRow
{
    int capacityMB;
    const char* label;
    const char* gigabytes;
    // Divided by the length in seconds, it gives the rate getiQuality() starts from.
    double fitConstant;
    const char* minutes[3]; // by quality index
};

constexpr DiscRow kDiscs[] = {
    {4482, "D5", "4.4G", 33702838.4, {"72", "98", "144"}},
    {7885, "D9", "7.8G", 59875992.0, {"128", "173", "254"}},
};

const DiscRow* discRow(int disc)
{
    return disc == 0 || disc == 1 ? &kDiscs[disc] : nullptr;
}

} // namespace

int QualityModel::capacityMB(int disc)
{
    const DiscRow* row = discRow(disc);
    return row ? row->capacityMB : 0;
}

QString QualityModel::discLabel(int disc)
{
    const DiscRow* row = discRow(disc);
    return row ? QString::fromLatin1(row->label) : QString();
}

QString QualityModel::gigabyteLabel(int disc)
{
    const DiscRow* row = discRow(disc);
    return row ? QString::fromLatin1(row->gigabytes) : QString();
}

double QualityModel::fitConstant(int disc)
{
    const DiscRow* row = discRow(disc);
    return row ? row->fitConstant : 0;
}

double QualityModel::volumeMB(int quality, int disc, double seconds)
{
    switch (quality) {
    case FitToDisc:
        // Grows with the length but stops at the disc's capacity: 3600 s give 4500 MB, which disc
        // 0 cuts to 4482. The other qualities are not capped.
        return std::min<double>(capacityMB(disc), 10120.0 * seconds / 8096.0);
    case HighQuality:
        return 8320.0 * seconds / 8096.0;
    case Standard:
        return 6320.0 * seconds / 8096.0;
    default:
        return 0;
    }
}

QString QualityModel::capacityMinutes(int quality, int disc)
{
    const DiscRow* row = discRow(disc);
    // The quality indexes a three-element array directly, so it is checked first.
    if (!row || quality < 0 || quality > 2)
        return QString();
    return QString::fromLatin1(row->minutes[quality]);
}

void QualityModel::refreshWithVideoLenght(double seconds)
{
    videoLenght_ = seconds;
    fTotalMediaVolume_ = 0;
    const int capacity = capacityMB(iDiscNum_);
    fTotalMediaVolume_ = volumeMB(iQualityNum_, iDiscNum_, seconds);
    // An overfull disc shows 0 MB left, not a negative number: 7200 s of HighQuality are about
    // 7399 MB against the 4482 of disc 0, and the ratio below becomes about 1.65.
    iRemainSize_ = std::max(0, capacity - static_cast<int>(fTotalMediaVolume_));

    if (bDiscriptionForQualityByMB_) {
        capacityText = Host::localizedFormat(
            QStringLiteral("%d MB imported/%d MB on %@ disc   Remaining Space:%d MB"),
            static_cast<int>(fTotalMediaVolume_), capacity, discLabel(iDiscNum_), iRemainSize_);
    } else {
        // Full minutes only: 119 s count as 1.
        const int minutes = static_cast<int>(seconds) / 60;
        const QString capacityMin = capacityMinutes(iQualityNum_, iDiscNum_);
        // An empty text converts to 0, so an unknown disc or quality leaves 0 minutes remaining.
        const int c = capacityMin.toInt();
        capacityText = Host::localizedFormat(QStringLiteral("%d min imported/%@ min   Remaining Minute:%d min"),
                                             minutes, capacityMin, c > minutes ? c - minutes : 0);
    }
    gigabyteText = QString::asprintf("%.2f/", fTotalMediaVolume_ / 1024.0) + gigabyteLabel(iDiscNum_);
    ratio = capacity > 0 ? fTotalMediaVolume_ / capacity : 0;
}

QString QualityModel::changeDiscriptionForQuality()
{
    bDiscriptionForQualityByMB_ = !bDiscriptionForQualityByMB_;
    refreshWithVideoLenght(videoLenght_);
    return Host::localizedString(bDiscriptionForQualityByMB_ ? QStringLiteral("Click to check timeline")
                                                             : QStringLiteral("Click to check DVD volumn"));
}

// Returns 1 or 2 as a code for the fixed qualities, otherwise a rate multiplied by 1024.
int QualityModel::getiQuality() const
{
    if (iQualityNum_ == Standard)
        return 1;
    if (iQualityNum_ == HighQuality)
        return 2;
    const double c = fitConstant(iDiscNum_ == DVD9 ? DVD9 : DVD5);
    double rate = kMaxFitBitrateKbps;
    // For 7200 s and the constant 33702838.4 this is 4680.9 - 320 = 4360.9, before the limits
    // apply. Without a length the maximum stands, which also avoids dividing by zero.
    if (videoLenght_ > 0)
        rate = std::clamp(c / videoLenght_ - 320.0, double(kMinFitBitrateKbps), double(kMaxFitBitrateKbps));
    return static_cast<int>(rate) << 10;
}

QGradientStops QualityModel::gaugeStops(double ratio)
{
    const double p = std::min(ratio, 1.0);
    // Written as a negation so that a NaN ratio gives no stops either.
    if (!(p > 0.01))
        return {};
    const QColor green(124, 206, 120), blue(168, 219, 255), yellow(255, 225, 163), red(255, 167, 169);
    if (p < 0.25)
        return {{1.0, green}};
    if (p > 0.25 && p < 0.5)
        return {{0.0, green}, {1.0, blue}};
    if (p > 0.5 && p < 0.75)
        return {{0.0, green}, {0.5, blue}, {1.0, yellow}};
    return {{0.0, green}, {0.33, blue}, {0.66, yellow}, {0.9, red}};
}
