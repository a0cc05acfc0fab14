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
};
