#pragma once

// Template archives as the template server holds them, for the tests that
// serve downloads over loopback HTTPS.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace TemplateArchives {

// A zip archive of every file below folder, named relative to it.
QByteArray zipOfFolder(const QString& folder);

// The archive of a current-format template: "<name>/MenuInfo.plist" naming
// declaredName, with its pictures, and optional extra files (paths relative
// to the archive's root). Built in a scratch folder named after scratch.
QByteArray templateArchive(const QString& scratch, const QString& name, const QString& declaredName,
                           const QMap<QString, QByteArray>& extra = {});

} // namespace TemplateArchives
