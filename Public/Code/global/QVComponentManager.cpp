#include "BrennowCode/QVComponentManager.h"

#include "Host/Bundle.h"
#include "Trennic/ShellServices.h"

QVComponentManager& QVComponentManager::share()
{
    static QVComponentManager manager;
    return manager;
}

QString QVComponentManager::supportUrl() const
{
    return Host::Bundle::mainBundle().infoString(QStringLiteral("SupportURL"));
}

bool IsDVDFolder(const QString& path)
{
    return Trennic::IsDVDFolder(path);
}
