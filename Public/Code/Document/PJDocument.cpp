/*
 * Loads a project package into the document, writes it back, and tracks which files inside a
 * package belong to the program. open() empties the document, reads the title archive and the menu
 * archive, and turns to the oldest archives when there is no menu archive. saveAs() passes nodes,
 * menu and owned names to ProjectPackageWriter and records what was written; its caller then
 * updates m_docPath and calls ownSavedPackage() to adopt that package. Failed opens are kept in
 * m_lastError, failed saves are returned as a result.
 */
#include "BrennowCode/PJDocument.h"

#include "BrennowCode/FileItem.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PagesInfo.h"

#include "BrennowStart/PackageFileDialog.h"

#include "PackageCoding.h"
#include "ProjectPackageWriter.h"

#include "Trennic/MenuPageKeys.h"

#include "Host/Bundle.h"
#include "Host/KeyedArchiver.h"
#include "Host/Paths.h"

#include "Quillon/OY_Logger.h"
#include "Trennic/MenuModelCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QScopeGuard>

namespace {

const QString kDomain = QStringLiteral("PJDocument");
using PackageCoding::kMenuArchive;
using PackageCoding::kOldPagesArchive;
using PackageCoding::kOldVideoArchive;
using PackageCoding::kVideoArchive;
const QString kOldPackageExtension = QStringLiteral("vorelp");

// A static object, so the class name is known to the unarchiver before main() runs and any package
// can be opened.
const struct Registrar
{
    Registrar() { Host::KeyedUnarchiver::registerClass<MediaNode>(QStringLiteral("MediaNode")); }
} registrar;

Host::Error openError(const QString& message)
{
    return Host::makeError(kDomain, 1, message);
}

// An archive that is there must be a readable file; one that is missing is
// no error. The result holds an invalid value when the file is missing.
Host::Result<QVariant> readArchive(const QString& path,
                                   const QHash<QString, Host::KeyedUnarchiver::Factory>& overrides = {})
{
    // exists() follows links and is false for one whose target is gone. The second test keeps such
    // a link from passing as a missing file; it falls through to the error below.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QVariant();
    if (!info.isFile())
        return openError(QStringLiteral("%1 is not a file").arg(path));
    if (overrides.isEmpty())
        return Host::KeyedUnarchiver::unarchiveObjectWithFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return openError(QStringLiteral("%1 cannot be read").arg(path));
    return Host::KeyedUnarchiver::unarchiveObjectWithData(file.readAll(), overrides);
}

// The root as a list whose every entry is of class T; an absent root gives a
// null array. `what` names an entry in errors ("title").
template <class T>
Host::Result<Host::Array> listOf(const QVariant& root, const QString& path, const QString& what)
{
    // Null means "no archive", which callers keep apart from an empty list: only a list that was
    // there replaces the titles already loaded.
    if (!root.isValid())
        return Host::Array();
    const Host::Array list = Host::toArray(root);
    if (list.isNull())
        return openError(QStringLiteral("%1 does not hold a %2 list").arg(path, what));
    // Checking each entry here lets callers use objectAt<T>() without a null test. One wrong entry
    // rejects the whole list.
    for (int i = 0; i < list.count(); ++i) {
        if (!list.objectAt<T>(i))
            return openError(QStringLiteral("%1 holds a %2 of the wrong class").arg(path, what));
    }
    return list;
}

template <class T>
Host::Result<Host::Array> readListOf(const QString& path, const QString& what,
                                     const QHash<QString, Host::KeyedUnarchiver::Factory>& overrides = {})
{
    const Host::Result<QVariant> root = readArchive(path, overrides);
    return root ? listOf<T>(root.value(), path, what) : Host::Result<Host::Array>(root.error());
}

const QString kTitle = QStringLiteral("title");

// Looks at the top-level nodes and their direct children; anything nested deeper is not visited.
QList<MediaNodeRef> videoNodesOfProject(const Host::Array& nodes)
{
    QList<MediaNodeRef> videos;
    for (int i = 0; i < nodes.count(); ++i) {
        const MediaNodeRef node = nodes.objectAt<MediaNode>(i);
        if (node && node->iFlag_() == MediaNode::KindVideo)
            videos.append(node);
        for (int c = 0; node && c < node->childrenCount(); ++c) {
            if (const MediaNodeRef child = node->childAtIndex(c); child && child->iFlag_() == MediaNode::KindVideo)
                videos.append(child);
        }
    }
    return videos;
}

// The entry name of a path that lies directly in the folder (canonical), or
// empty.
QString entryNameInPackage(const QString& path, const QString& package)
{
    if (path.isEmpty() || package.isEmpty())
        return {};
    const QFileInfo info(path);
    // Only the parent folder is made canonical, so a path through a linked folder still matches,
    // while the entry itself keeps its own name. With the package "/p/A", "/p/A/x.png" gives
    // "x.png" and "/p/A/sub/x.png" gives nothing. `package` must already be canonical, or no path
    // matches.
    return QFileInfo(info.absolutePath()).canonicalFilePath() == package ? info.fileName() : QString();
}

} // namespace

PJDocument& PJDocument::defaultDocument()
{
    static PJDocument* document = new PJDocument; // lives for the process
    return *document;
}

PJDocument::PJDocument()
{
    m_mediaNodes = Host::Array::make();
}

PJDocument::~PJDocument() = default;

// The document and MediaNodeManager must hold the same list, so replace the nodes through here and
// not by assigning the member.
void PJDocument::setMediaNodes(const Host::Array& nodes)
{
    m_mediaNodes = nodes;
    MediaNodeManager::share().setArrFile_(nodes);
}

void PJDocument::newOne()
{
    setMediaNodes(Host::Array::make());
    m_docPath.clear();
    m_dvdMenuInfo.reset();
    // An empty package clears the owned and saved names. It comes last because it reads the nodes
    // and menu reset above.
    noteOwnedEntries({});
}

QString PJDocument::packagePathFor(const QString& path)
{
    return PackageFileDialog::packagePathFor(path);
}

// Returns false so that open() can log, keep the error and leave in one statement.
bool PJDocument::failOpen(const QString& logLine, const Host::Error& error)
{
    OY_Logger::share().logError(QStringLiteral("%@: %@"), logLine, error.message);
    m_lastError = error;
    return false;
}

bool PJDocument::open(const QString& path)
{
    m_lastError = {};
    // Refused before anything is touched, so the current project survives a path that does not
    // exist.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        m_lastError = openError(QStringLiteral("There is no project at %1").arg(path));
        return false;
    }
    m_docPath = path;
    // Runs at every return from here on, failures included, so the owned names match whatever
    // nodes and menu were loaded by then.
    const auto noteOwned = qScopeGuard([this, path] { noteOwnedEntries(path); });
    // Nothing of the previous project stays, whatever the package holds.
    setMediaNodes(Host::Array::make());
    m_dvdMenuInfo.reset();

    const QDir package(path);
    const QString videoArchive = package.filePath(kVideoArchive);
    const QString menuArchive = package.filePath(kMenuArchive);
    const QString oldVideoArchive = package.filePath(kOldVideoArchive);
    // Any one of the three archives makes a folder a package; a folder holding only the old pages
    // archive is refused.
    if (!QFileInfo(path).isDir() || (!QFileInfo::exists(videoArchive) && !QFileInfo::exists(menuArchive) &&
                                     !QFileInfo::exists(oldVideoArchive)))
        return failOpen(QStringLiteral("Not a project package"),
                        openError(QStringLiteral("%1 is not a project package").arg(path)));

    {
        const Host::Result<Host::Array> list = readListOf<MediaNode>(videoArchive, kTitle);
        if (!list)
            return failOpen(QStringLiteral("Exception raised when unarchive new project"), list.error());
        if (!list.value().isNull())
            setMediaNodes(list.value());
    }
    {
        const Host::Result<QVariant> root = readArchive(menuArchive);
        if (!root)
            return failOpen(QStringLiteral("Exception raised when unarchive 5.0 project MenuInfo!!"),
                            root.error());
        // A menu archive ends the reading, and the old archives are then not looked at. Without
        // one the code goes on below, even if the newer title archive has been read.
        if (root.value().isValid()) {
            const auto menu = Host::toObject<Trennic::DVDMenuInfo>(root.value());
            if (!menu)
                return failOpen(QStringLiteral("Exception raised when unarchive 5.0 project MenuInfo!!"),
                                openError(QStringLiteral("%1 does not hold a menu").arg(menuArchive)));
            m_dvdMenuInfo = Trennic::repairedMenuModel(menu, path);
            return true;
        }
    }

    // Entries archived as "FileItem" are decoded by the old record class in this read alone,
    // through the overrides and not a global registration.
    const QHash<QString, Host::KeyedUnarchiver::Factory> overrides = {
        {QStringLiteral("FileItem"), [](Host::KeyedUnarchiver& c) { return FileItem::initWithCoder(c); }}};
    const Host::Result<Host::Array> records = readListOf<FileItem>(oldVideoArchive, kTitle, overrides);
    if (!records)
        return failOpen(QStringLiteral("Exception raised when unarchive old project"), records.error());
    Host::Array nodes = Host::Array::make();
    for (int i = 0; i < records.value().count(); ++i) {
        const FileItemRef record = records.value().objectAt<FileItem>(i);
        if (record->iFlag_ == MediaNode::KindVideo && !record->dicVideo_.isNull()) {
            // The oldest packages kept their top-level videos inside; the
            // stored paths name where they were when saved.
            Host::Dictionary video = record->dicVideo_.copy();
            // Keeps the file name and swaps the folder: a stored "/old/place/clip.mpg" becomes
            // "clip.mpg" inside the package being opened, so a package that was moved still finds
            // its videos.
            video.setValue(QStringLiteral("path"),
                           QStringLiteral("%1/%2").arg(
                               path, QFileInfo(video.string(QStringLiteral("path"))).fileName()));
            record->dicVideo_ = video;
        }
        nodes.append(mediaNodeValue(MediaNode::nodeWithFileItem(*record)));
    }
    // A missing old archive must not wipe the titles read from the newer one.
    if (!records.value().isNull())
        setMediaNodes(nodes);

    const QString pagesArchive = package.filePath(kOldPagesArchive);
    // No pages archive is a normal end. A link with a missing target is let through, so that the
    // loader reports it as an error.
    if (!QFileInfo::exists(pagesArchive) && !QFileInfo(pagesArchive).isSymLink())
        return true;
    const Host::Result<Trennic::DVDMenuInfoRef> menu = loadOldPageInfo(pagesArchive);
    if (!menu)
        return failOpen(QStringLiteral("Exception raised when unarchive old project pages"), menu.error());
    m_dvdMenuInfo = menu.value();
    return true;
}

// Works out which entries of the package a save may treat as the program's own. It reads
// m_mediaNodes and m_dvdMenuInfo, so both must be set before the call.
void PJDocument::noteOwnedEntries(const QString& package)
{
    // A path that is empty or does not exist gives an empty string here, and entryNameInPackage()
    // then matches nothing.
    m_ownedPackage = QFileInfo(package).canonicalFilePath();
    m_ownedNames.clear();
    // What earlier saves wrote may have been damaged or replaced since.
    m_savedPackage.clear();
    m_savedNames.clear();
    // Whether their media load is known later; one that does not is the
    // user's file, kept by every save.
    m_openedVideos = videoNodesOfProject(m_mediaNodes);
    if (!m_dvdMenuInfo)
        return;
    QList<Trennic::MenuPageRef> pages;
    if (m_dvdMenuInfo->bMainPageValid())
        pages.append(m_dvdMenuInfo->mainPage());
    const Host::Array titlePages = m_dvdMenuInfo->titlePages();
    for (int i = 0; i < titlePages.count(); ++i)
        pages.append(titlePages.objectAt<Trennic::MenuPage>(i));
    const QString key = Trennic::menu_cusMediaSnipFramePath;
    for (const Trennic::MenuPageRef& page : std::as_const(pages)) {
        if (!page)
            continue;
        QList<Host::Dictionary> holders{page->customerBGMediaOption()};
        const Host::Array frames = page->frames();
        for (int f = 0; f < frames.count(); ++f)
            holders.append(frames.dictionaryAt(f));
        for (const Host::Dictionary& holder : std::as_const(holders)) {
            // A menu read from a package may name any file; only pictures
            // are copies the program made.
            const QString path = holder.isNull() ? QString() : holder.string(key);
            // imageFormat() looks at the file's content and gives an empty result for a missing
            // file or one that is no picture, so neither is ever claimed on its name alone.
            if (const QString name = entryNameInPackage(path, m_ownedPackage);
                !name.isEmpty() && !QImageReader::imageFormat(path).isEmpty())
                m_ownedNames.insert(name);
        }
    }
}

// Makes the package of the last save the document's own. Call it only after saveAs() has
// succeeded, since it copies what that recorded. The opened videos are dropped because the written
// names now stand for the package.
void PJDocument::ownSavedPackage()
{
    m_ownedPackage = m_savedPackage;
    m_ownedNames = m_savedNames;
    m_openedVideos.clear();
}

// Builds a menu with one title page for each old page. A missing or empty archive is no error and
// gives a null menu.
Host::Result<Trennic::DVDMenuInfoRef> PJDocument::loadOldPageInfo(const QString& path) const
{
    const QHash<QString, Host::KeyedUnarchiver::Factory> overrides = {
        {QStringLiteral("PagesInfo"), [](Host::KeyedUnarchiver& c) { return PagesInfo::initWithCoder(c); }}};
    const Host::Result<Host::Array> pages = readListOf<PagesInfo>(path, QStringLiteral("menu page"), overrides);
    if (!pages)
        return pages.error();
    if (pages.value().isNull() || pages.value().count() == 0)
        return Trennic::DVDMenuInfoRef();

    // The old templates' movies lay in the user's settings; backgrounds that
    // were pictures are kept as files where the menu can find them later.
    const QString templates = Host::Paths::configFolder() + QStringLiteral("/Brennow/");
    const QString pictures = Host::Paths::applicationSupportFolder() + QStringLiteral("/Menu Backgrounds/");
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    // The first page sets the shape for the whole menu. The sizes below follow it: 640 x 360 and
    // 720 x 405 are 16:9, 640 x 480 and 540 x 405 are 4:3.
    const bool wide = pages.value().objectAt<PagesInfo>(0)->bBroundScreen_;
    Trennic::DVDMenuInfoRef menu = Trennic::DVDMenuInfo::make();
    menu->setRatioType(wide ? Trennic::DVDMenuInfo::Ratio16x9 : Trennic::DVDMenuInfo::Ratio4x3);
    Host::Array titlePages = Host::Array::make();
    for (int i = 0; i < pages.value().count(); ++i) {
        const PagesInfoRef old = pages.value().objectAt<PagesInfo>(i);
        const Trennic::MenuPageRef page = Trennic::MenuPage::make();
        page->setUiSize(wide ? QSizeF(640, 360) : QSizeF(640, 480));
        page->setBgMediaSize(wide ? QSizeF(720, 405) : QSizeF(540, 405));
        // The flag picks the kind of background: 6 and up take a looping movie from the templates
        // folder, 5 and below a picture stored in the page itself.
        if (old->iFlagForTemplate_ > 5) {
            page->setBgMediaType(0);
            page->setBgMediaPath(templates + old->strPathForLoopVideo_);
            page->setPreMediaPath(templates + old->strPathForBackgroundVideo_);
        } else {
            // One file per page: pages converted within one instant must not
            // share a background.
            const QString png = pictures + QStringLiteral("%1 %2 %3.png")
                                               .arg(Host::Bundle::mainBundle().bundleName(), stamp)
                                               .arg(i + 1);
            page->setBgMediaType(1);
            // The path is set only once the file is on disk; a page without a picture keeps an
            // unset background path.
            if (image(old->imgPageback_, png))
                page->setBgMediaPath(png);
            // Joining an empty name would leave the templates folder itself as the path.
            if (!old->strPathForBackgroundVideo_.isEmpty())
                page->setPreMediaPath(templates + old->strPathForBackgroundVideo_);
        }
        page->setPreMediaLength(float(old->fVideoJunction_));
        titlePages.append(Host::fromObject(page));
    }
    menu->setTitlePages(titlePages);
    return menu;
}

bool PJDocument::image(const QImage& image, const QString& path)
{
    if (image.isNull() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed encode
    // leaves no half-written picture and does not harm an existing one.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// Writes the package and records it as the last save, but leaves m_docPath, the edited flag and
// the owned names to the caller.
Host::Result<void> PJDocument::saveAs(const QString& path)
{
    const QString package = packagePathFor(path);
    // Set only when the path has the old extension and the new package lands elsewhere, so the
    // writer never gets one path as both target and old package.
    const QString old = QFileInfo(path).suffix() == kOldPackageExtension &&
                                QDir::cleanPath(QFileInfo(path).absoluteFilePath()) != package
                            ? path
                            : QString();
    ProjectPackageWriter writer(m_mediaNodes, m_dvdMenuInfo);
    // A copy, so that a failed save leaves the document's own set unchanged.
    QSet<QString> owned = m_ownedNames;
    for (const MediaNodeRef& node : std::as_const(m_openedVideos)) {
        // Asked now and not at opening, because only now is it known whether the media loaded. A
        // node without a media item adds nothing.
        if (const Pelliform::OY_MediaItemRef item = node->mediaItem())
            if (const QString name = entryNameInPackage(item->mediaPath(), m_ownedPackage); !name.isEmpty())
                owned.insert(name);
    }
    // The opened package and the last one saved can be different folders, so each goes in with its
    // own names.
    writer.addOwnedEntries(m_ownedPackage, owned);
    writer.addOwnedEntries(m_savedPackage, m_savedNames);
    const Host::Result<void> result = writer.write(package, old);
    if (!result) {
        OY_Logger::share().logError(QStringLiteral("The project cannot be saved: %@"),
                                    result.error().message);
        return result;
    }
    // Taken after the write, since a package that did not exist before has no canonical path until
    // then.
    m_savedPackage = QFileInfo(package).canonicalFilePath();
    m_savedNames = writer.writtenNames();
    setMediaNodes(m_mediaNodes);
    return {};
}

// Without a path this succeeds and writes nothing; callers that need a file must check m_docPath
// first.
Host::Result<void> PJDocument::save()
{
    if (m_docPath.isEmpty())
        return {};
    const Host::Result<void> result = saveAs(m_docPath);
    if (!result)
        return result;
    // From now on the document names the package really written, so the next save goes straight
    // there.
    m_docPath = packagePathFor(m_docPath);
    m_isEdited = false;
    ownSavedPackage();
    return {};
}
