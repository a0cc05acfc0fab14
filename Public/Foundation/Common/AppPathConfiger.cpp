#include "Foundation/AppPathConfiger.h"

#include "Host/Paths.h"
#include "Host/UserDefaults.h"

namespace {
const QString kExportKey = QStringLiteral("KGifPhotoExportDirectoryURL");
const QString kImportKey = QStringLiteral("KGifPhotoImportDirectoryURL");
} // namespace

void AppPathConfiger::setGifPhotoExportPath(const QString& path)
{
    Host::UserDefaults::standardUserDefaults().setString(path, kExportKey);
}

void AppPathConfiger::setGifPhotoImportPath(const QString& path)
{
    Host::UserDefaults::standardUserDefaults().setString(path, kImportKey);
}

QString AppPathConfiger::gifPhotoImportPath()
{
    const QString stored = Host::UserDefaults::standardUserDefaults().stringForKey(kImportKey);
    return stored.isEmpty() ? Host::Paths::picturesFolder() : stored;
}
