// Checks of an authoring start: what can be known before any conversion
// runs. A job whose output cannot be written, would land on one of its own
// inputs, or names no drive is refused with the reason, instead of failing
// (or destroying a source) after the whole encode.

#include "Trennic/MediaDVDController.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/FileChecks.h"
#include "Pelliform/OY_MediaItem.h"
#include "Quillon/OY_Logger.h"

#include <QDir>

namespace Trennic {

namespace {

void addItemFiles(const Pelliform::OY_MediaItemRef& item, QStringList& files)
{
    if (!item)
        return;
    files.append(item->mediaPath());
    for (const auto& child : item->children())
        addItemFiles(child, files);
}

// The files of a title element or a frame: its title, its merged titles, its
// own medium and pictures.
void addElementFiles(const Host::Dictionary& element, QStringList& files)
{
    if (!element)
        return;
    addItemFiles(element.object<Pelliform::OY_MediaItem>(menu_itemVideo), files);
    const Host::Array merged = element.array(menu_itemMergeArray);
    for (int i = 0; merged && i < merged.count(); ++i)
        addItemFiles(merged.objectAt<Pelliform::OY_MediaItem>(i), files);
    for (const QString& key : {menu_cusMediaFile, menu_cusMediaSnipFramePath, menu_frameImageFile,
                               menu_frameMaskFile, menu_buttonImage, menu_musicFile})
        files.append(element.string(key));
}

void addPageFiles(const MenuPage& page, QStringList& files)
{
    files << page.bgMediaPath() << page.preMediaPath();
    addElementFiles(page.customerBGMediaOption(), files);
    addElementFiles(page.bgMusicOption(), files);
    for (const Host::Array& list : {page.frames(), page.texts(), page.cusTexts()}) {
        for (int i = 0; list && i < list.count(); ++i)
            addElementFiles(list.dictionaryAt(i), files);
    }
    for (const Host::Dictionary& button :
         {page.btnHome(), page.btnPlay(), page.btnNext(), page.btnPre(), page.txtPlay(), page.txtScenes()})
        addElementFiles(button, files);
}

} // namespace

QStringList MediaDVDController::jobInputFiles() const
{
    QStringList files;
    const DVDMenuInfoRef menu = m_dvdCreater ? m_dvdCreater->dvdMenuInfo() : nullptr;
    if (!menu)
        return files;
    if (const MenuPageRef main = menu->mainPage())
        addPageFiles(*main, files);
    const Host::Array pages = menu->titlePages();
    for (int k = 0; pages && k < pages.count(); ++k) {
        if (const auto page = pages.objectAt<MenuPage>(k))
            addPageFiles(*page, files);
    }
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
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
