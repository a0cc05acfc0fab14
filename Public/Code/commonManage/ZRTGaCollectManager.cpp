#include "BrennowCode/ZRTGaCollectManager.h"

#include "Quillon/OY_Logger.h"

void ZRTGaCollectManager::collectAppStart()
{
    OY_Logger::share().logDebug(QStringLiteral("usage event: app start (not sent)"));
}

void ZRTGaCollectManager::collectAppClose()
{
    OY_Logger::share().logDebug(QStringLiteral("usage event: app close (not sent)"));
}

void ZRTGaCollectManager::collectGuidStart(const QString& label)
{
    OY_Logger::share().logDebug(QStringLiteral("usage event: guide start %@ (not sent)"), label);
}
