#pragma once

// The application's named usage events. No analytics host is configured yet,
// so each call only writes a debug line to the log; nothing is sent. Main thread.

#include <QString>

class ZRTGaCollectManager
{
public:
    ZRTGaCollectManager() = delete;
    static void collectAppStart();
    static void collectAppClose();
    // label: the guide choice ("ISOBurner", "Brennow", ...).
    static void collectGuidStart(const QString& label);
    // "BurnInfo" events of the burn page and job: the output kind, or an
    // action with its label (nothing for a null label).
    static void collectBurnTarget(const QString& action);
    static void collectBurnTarget(const QString& action, const QString& label);
    // "AddSource" events: a video title's bit-rate class, a title's file name.
    static void collectSourceVideoBitrate(const QString& label);
    static void collectSourceVideoFileName(const QString& label);
    // "Toolbox" "used" event of a tool by module code (1 one-click burn, ...).
    static void collectToolBoxUsedAction(int module);
};
