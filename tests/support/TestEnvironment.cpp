#include "support/TestEnvironment.h"

#include <QDir>
#include <QUuid>

namespace TestEnvironment {

QString homeDir()
{
    return qEnvironmentVariable("BRENNOW_TEST_HOME");
}

QString makeScratchDir(const QString& name)
{
    const QString path = homeDir() + QStringLiteral("/scratch/") + name + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

QString sourceDir()
{
    return QStringLiteral(BRENNOW_SOURCE_DIR);
}

} // namespace TestEnvironment
