#pragma once

// The application's named usage events, handed to the analytics collector
// (GaCollectManager), which sends them only when analytics is configured and
// the user agreed. Each operation fixes an event's category and action; an
// empty label becomes "nil" and the value is always "1". Any thread.

#include "BrennowCode/GaCollectManager.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"

#include <QString>

namespace Host {
class Dictionary;
}

class ZRTGaCollectManager
{
public:
    ZRTGaCollectManager() = delete;

    // Tool codes of the tool box.
    enum ToolCode { BurnDVD = 1, SlideshowMaker = 2, VideoEditor = 4, ISOBurner = 8, CDBurner = 16, DataDisc = 32 };

    // Sent straight, with the four computer events behind it in the first run.
    static void collectAppStart();
    static void collectAppClose();
    static void collectToolBoxAction(int code);
    static void collectToolBoxUsedAction(int code);
    // label: the guide choice ("ISOBurner", "Brennow", ...).
    static void collectGuidStart(const QString& label);
    static void collectGuidVideoEditorTab(const QString& label);
    static void collectGuidSlideshowTab(const QString& label);
    static void collectGuidBurnTitleCount(const QString& label);
    static void collectGuidBurnTitleType(const QString& label);
    static void collectSourceVideoBitrate(const QString& label);
    static void collectSourceVideoFileName(const QString& label);
    static void collecVideoEditAction(const QString& label);
    static void collecSliderShowEditAction(const QString& label);
    static void collectMenuInfoAction(const QString& action);
    static void collectBurnTarget(const QString& action);
    static void collectBurnTarget(const QString& action, const QString& label);
    // The record only; nothing is sent.
    static GaEvent getDicWithLoadState(const QString& action, const QString& label);
    static void sendAnalyticsWithEvents(const QList<GaEvent>& events);
    static void sendCollect(const QString& category, const QString& action, const QString& label = {},
                            const QString& value = {});

    // The project's disc menu as a series of events, one request each.
    static void collectDVDMenuInfo(const Trennic::DVDMenuInfoRef& info);
    static bool ishaveBgMusic(const Trennic::MenuPageRef& page);
    static bool ishaveCusText(const Trennic::MenuPageRef& page);
    // -1 when there is no custom picture or video (or its file is gone), else
    // 1 for a frame snipped from a video, else the stored media type.
    static int isHaveCusBgPic(const Trennic::MenuPageRef& page);
    static int isHaveCusFramePic(const Host::Dictionary& frame);
};
