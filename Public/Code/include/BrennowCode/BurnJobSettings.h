#pragma once

// What one Burn hands the job, whole: the Burn page's choices, kept bound to
// its widgets, and the model and lengths it authors from.

#include "Trennic/DVDMenuInfo.h"

#include <QString>

// Where a job writes. A ".DVDMedia" folder is a DVD folder under another name.
enum class BurnTarget { ToDisc, ToFolder, ToISO, ToDVDMedia };

struct BurnJobSettings
{
    Trennic::DVDMenuInfoRef dvdMenuInfo;
    BurnTarget target = BurnTarget::ToFolder;
    // Disc target: the chosen drive's address ("/dev/sr0", "stdio:/path"),
    // so that a drive list that changed meanwhile cannot redirect the burn.
    QString driverAddress;
    int driverIdx = -1; // the drive's position when listed; names the drive when there is no address
    QString outputName; // the label, plus ".DVDMedia" for that target
    QString outputPath; // the output folder
    // A folder or image written straight at this path, which its caller has
    // checked, instead of built beside outputPath/outputName and put in its
    // place when complete.
    QString directTarget;
    int dvdTVType = 0; // 0 NTSC, 1 PAL
    int dvdPlaybackMode = 0;
    int vBitrate = 0; // the capacity bar's quality value
    double dTotalSlideshowLength = 0;
    double dTotalLength = 0;

    bool isDisc() const { return target == BurnTarget::ToDisc; }
    bool isImage() const { return target == BurnTarget::ToISO; }
};
