/*
 * Writes usage events to the debug log instead of sending them; each line says "(not sent)". The
 * methods do not depend on each other and need no order of calls. Most of those taking a label or
 * action stay silent when it is null.
 */
#include "BrennowCode/ZRTGaCollectManager.h"

#include "Quillon/OY_Logger.h"

#include <QHash>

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
    // Has no null test, so a line is written for a null label too.
    OY_Logger::share().logDebug(QStringLiteral("usage event: guide start %@ (not sent)"), label);
}

void ZRTGaCollectManager::collectBurnTarget(const QString& action)
{
    // The word "nil" in the text stands where the overload with a label writes that label.
    if (!action.isNull())
        OY_Logger::share().logDebug(QStringLiteral("usage event: BurnInfo %@ nil (not sent)"), action);
}

void ZRTGaCollectManager::collectBurnTarget(const QString& action, const QString& label)
{
    if (!label.isNull())
        OY_Logger::share().logDebug(QStringLiteral("usage event: BurnInfo %@ %@ (not sent)"), action, label);
}

void ZRTGaCollectManager::collectSourceVideoBitrate(const QString& label)
{
    if (!label.isNull())
        OY_Logger::share().logDebug(QStringLiteral("usage event: AddSource Bitrate %@ (not sent)"), label);
}

void ZRTGaCollectManager::collectSourceVideoFileName(const QString& label)
{
    if (!label.isNull())
        OY_Logger::share().logDebug(QStringLiteral("usage event: AddSource FileName %@ (not sent)"), label);
}

void ZRTGaCollectManager::collectToolBoxUsedAction(int module)
{
    // The codes are powers of two but are looked up whole: 2 gives SlideshowMaker, while 3 matches
    // nothing, gives an empty name and logs nothing.
    static const QHash<int, QString> names = {
        {1, QStringLiteral("BurnDVD")},  {2, QStringLiteral("SlideshowMaker")}, {4, QStringLiteral("VideoEditor")},
        {8, QStringLiteral("ISOBurner")}, {16, QStringLiteral("CDBurner")},     {32, QStringLiteral("DataDisc")},
    };
    const QString name = names.value(module);
    if (!name.isEmpty())
        OY_Logger::share().logDebug(QStringLiteral("usage event: Toolbox %@ used (not sent)"), name);
}
