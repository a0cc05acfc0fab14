// Checks of an authoring start: what can be known before any conversion
// runs. A job whose output cannot be written, would land on one of its own
// inputs, or names no drive is refused with the reason, instead of failing
// (or destroying a source) after the whole encode.

#include "Trennic/MediaDVDController.h"

#include "Trennic/MenuModelCheck.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/FileChecks.h"
#include "Quillon/OY_Logger.h"

#include <QDir>

namespace Trennic {

QStringList MediaDVDController::jobInputFiles() const
{
    const DVDMenuInfoRef menu = m_dvdCreater ? m_dvdCreater->dvdMenuInfo() : nullptr;
    return menu ? menuModelInputFiles(*menu) : QStringList();
}

Host::Result<void> MediaDVDController::checkStart(const QString& folder, const QString& isoPath,
                                                  int discIndex) const
{
    const auto refused = [](const QString& message) {
        return Host::makeError(QString::fromLatin1(errorDomain), StatusInitial, message);
    };
    if (discIndex >= 0 && discIndex >= DiscRecording::drives().size())
        return refused(QStringLiteral("There is no drive %1: %2 drive(s) found.")
                           .arg(discIndex)
                           .arg(DiscRecording::drives().size()));
    // A model the engine cannot compose would leave the job waiting on menus that never come.
    if (const DVDMenuInfoRef menu = m_dvdCreater ? m_dvdCreater->dvdMenuInfo() : nullptr) {
        if (const QStringList defects = menuModelDefects(*menu); !defects.isEmpty())
            return refused(
                QStringLiteral("The disc menu cannot be made: %1").arg(defects.join(QLatin1Char(' '))));
    }
    const QString output = isoPath.isEmpty() ? folder : isoPath;
    if (output.isEmpty())
        return {};
    const QStringList inputs = jobInputFiles();
    if (QString input; Host::pathIsOrIsInside(output, inputs, &input))
        return refused(QStringLiteral("The output %1 is or is inside %2, a file the disc is made from.")
                           .arg(output, input));
    // The build replaces what a VIDEO_TS folder holds of an earlier disc.
    if (isoPath.isEmpty()) {
        const QStringList videoTS = {QDir(folder).filePath(QStringLiteral("VIDEO_TS"))};
        for (const QString& input : inputs) {
            if (Host::pathIsOrIsInside(input, videoTS))
                return refused(QStringLiteral("%1, a file the disc is made from, is inside %2, which the "
                                              "new disc replaces.")
                                   .arg(input, videoTS.first()));
        }
    }
    const Host::Result<void> writable =
        isoPath.isEmpty() ? Host::checkFolderCanBeWritten(folder) : Host::checkFileCanBeWritten(isoPath);
    if (!writable)
        return refused(writable.error().message);
    return {};
}

bool MediaDVDController::passesStartChecks(const QString& folder, const QString& isoPath, int discIndex)
{
    const Host::Result<void> checked = checkStart(folder, isoPath, discIndex);
    if (checked)
        return true;
    OY_Logger::share().logError(QStringLiteral("The job is refused: %@"), checked.error().message);
    m_curDVDStatus = StatusInitial;
    controlDidFinish(QVariantMap{{QStringLiteral("info"), checked.error().message}});
    return false;
}

} // namespace Trennic
