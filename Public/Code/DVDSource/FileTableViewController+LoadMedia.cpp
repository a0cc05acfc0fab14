// The list's imports (one import sheet at a time) and its thumbnails.

#include "BrennowCode/FileTableViewController.h"

#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"

#include "Pelliform/HXMediaFileInfo.h"

#include "Quillon/OY_Logger.h"

#include "Trennic/ShellServices.h"

#include <QFileInfo>

const QString FileTableViewController::NeedRefshThumImageViewNotification =
    QStringLiteral("NeedRefshThumImageView");

// Makes this controller the delegate of a fresh loader, so the outcome arrives in
// importFileDidEnd. Callers test m_importing first, because a second start would replace the
// loader of the running import. The type is 10 from loaderFiles, 12 for dropped files and 0 for a
// document reload.
void FileTableViewController::startImport(int type, const QStringList& paths)
{
    m_importing = true;
    // The old loader loses its delegate before it is replaced, so it cannot report to this
    // controller while it is being destroyed.
    if (m_mediaLoader)
        m_mediaLoader->setDelegate(nullptr);
    m_mediaLoader = std::make_unique<MediaLoaderCtr>();
    m_mediaLoader->setDelegate(this);
    m_mediaLoader->setIsProjectOpen(m_isLoadDoc);
    if (m_openPanel)
        m_mediaLoader->setOpenPanel(m_openPanel);
    m_mediaLoader->runSheetForWindow(m_view ? m_view->window() : nullptr, type, paths);
}

void FileTableViewController::loaderFiles()
{
    if (!m_importing)
        startImport(10, {});
}

void FileTableViewController::loaderDragFiles(const QStringList& paths)
{
    if (!m_importing)
        startImport(12, paths);
}

// Imports the videos named by the document's nodes again, looking at top-level nodes and at the
// children of groups. Nodes that are not of the video kind add no path.
void FileTableViewController::loaderDocFiles()
{
    if (m_importing) {
        // The reload must not take the running import's result: it follows it.
        m_docReloadPending = true;
        return;
    }
    QStringList paths;
    auto addVideo = [&paths](const MediaNodeRef& node) {
        if (node && node->iFlag_() == MediaNode::KindVideo)
            paths.append(node->videoDict().string(QStringLiteral("path")));
    };
    const Host::Array nodes = PJDocument::defaultDocument().mediaNodes();
    for (int i = 0; !nodes.isNull() && i < nodes.count(); ++i) {
        const MediaNodeRef node = mediaNodeFromValue(nodes.at(i));
        if (!node)
            continue;
        addVideo(node);
        for (int k = 0; k < node->childrenCount(); ++k)
            addVideo(node->childAtIndex(k));
    }
    // Must be set before the start: startImport passes it to the loader, and importFileDidEnd uses
    // it to refresh existing nodes instead of adding new ones.
    m_isLoadDoc = true;
    startImport(0, paths);
}

void FileTableViewController::mediaLoaderDidStartLoad(MediaLoaderCtr*, const QStringList& files)
{
    Pelliform::ThumbnailCenter& thumbnails = Pelliform::ThumbnailCenter::defaultThumbnailCenter();
    thumbnails.setThumbnailSize(QSize(0, 0));
    thumbnails.setThumbnailTime(0);
    static const QStringList discFiles{QStringLiteral("iso"), QStringLiteral("ifo"), QStringLiteral("bup"),
                                       QStringLiteral("dvdmedia")};
    for (const QString& path : files) {
        const QFileInfo info(path);
        const QString extension = info.suffix().toLower();
        if (discFiles.contains(extension))
            continue;
        // A vob is judged by the folder it lies in, other files by their own path: for /disc/a.vob
        // the folder /disc is tested.
        const QString tested = extension == QLatin1String("vob") ? info.absolutePath() : path;
        if (!Trennic::IsDVDFolder(tested))
            thumbnails.thumbnailWithMediaPath(path, this, QSize(0, 0)); // disc titles get theirs at the end
    }
}

void FileTableViewController::importFileDidEnd(MediaLoaderCtr* sheet, const Host::Array& result,
                                               const Host::Array&)
{
    // Cleared first, because loaderDocFiles at the end would otherwise see a running import and
    // only set the pending flag again.
    m_importing = false;
    QList<Pelliform::OY_MediaItemRef> items;
    QVariantList sources;
    for (int i = 0; !result.isNull() && i < result.count(); ++i) {
        if (auto item = result.objectAt<Pelliform::OY_MediaItem>(i)) {
            // Both lists grow together and leave out entries that are not media items.
            items.append(item);
            sources.append(result.at(i));
        }
    }
    if (m_isLoadDoc) {
        m_isLoadDoc = false;
        m_manager->refreshDocMediaNodeByArray(items);
        // The pictures go into the nodes after the manager has refreshed them and before
        // setArrCoreData_ rebuilds the rows that show them.
        refreshThumbnail();
        setArrCoreData_(m_manager->arrFile_());
    } else if (const QStringList pictures = sheet ? sheet->imageArray() : QStringList();
               !pictures.isEmpty()) {
        // All the pictures of one import make one slideshow; no disc pictures then.
        sources.append(QVariant(pictures));
        addMediaFiles(sources);
    } else {
        for (const Pelliform::OY_MediaItemRef& item : std::as_const(items)) {
            // Upright videos get an 800 by 600 output frame: 720 by 1280 is changed, while a
            // square 640 by 640 keeps its parameters.
            if (item->width() < item->height()) {
                item->encodeParam()->video.nWidth = 800;
                item->encodeParam()->video.nHeight = 600;
            }
        }
        addMediaFiles(sources);
        addThumbnail(items);
    }
    if (m_docReloadPending) {
        m_docReloadPending = false;
        loaderDocFiles();
    }
}

// Hands pictures that arrived before their nodes were ready to the video nodes, children included.
// m_thumbnailDic maps a media path to a picture path.
void FileTableViewController::refreshThumbnail()
{
    if (m_thumbnailDic.isEmpty())
        return;
    QStringList used;
    auto attach = [this, &used](const MediaNodeRef& node) {
        if (!node || node->iFlag_() != MediaNode::KindVideo)
            return;
        const QString path = node->filePath();
        const QString picture = m_thumbnailDic.value(path);
        if (picture.isEmpty())
            return;
        node->setVideoThunbailPath(picture);
        if (node->mediaItem())
            node->mediaItem()->setThumbnailPath(picture);
        // Paths are only noted here and removed after the loop, so that several nodes with the
        // same file all find the picture.
        used.append(path);
    };
    for (const MediaNodeRef& node : arrCoreDataOf(m_manager->arrFile_())) {
        attach(node);
        for (int k = 0; k < node->childrenCount(); ++k)
            attach(node->childAtIndex(k));
    }
    for (const QString& path : std::as_const(used))
        m_thumbnailDic.remove(path);
}

// Requests pictures for items whose media type is not 0, each with its program ID and selected
// video stream.
void FileTableViewController::addThumbnail(const QList<Pelliform::OY_MediaItemRef>& items)
{
    for (const Pelliform::OY_MediaItemRef& item : items) {
        if (item->mediaType() == 0)
            continue;
        // The picture is taken a little way in when the length allows it. With a begin of 100, a
        // length of 30 gives 110, a length of 8 gives 105 and a length of 5 stays at 100, since
        // both limits are exclusive.
        double time = item->begin();
        if (item->length() > 10)
            time = item->begin() + 10;
        else if (item->length() > 5)
            time = item->begin() + 5;
        const int program = item->ProgramInfo() ? item->ProgramInfo()->ID : 0;
        Pelliform::ThumbnailCenter::defaultThumbnailCenter().thumbnailWithDVDPath(
            item->mediaPath(), this, int(time), program, item->iDOfSelectedVideoStream());
    }
}

// Tells whether path is a vob or vro file and mediaPath ends with it. The extension is compared
// without regard to case, the path itself with it.
bool FileTableViewController::containVobFilePath(const QString& path, const QString& mediaPath)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return (extension == QLatin1String("vob") || extension == QLatin1String("vro")) &&
           mediaPath.endsWith(path);
}

// Gives a finished picture to the rows it fits: the path must match, for items of a type other
// than 0 the program ID too, and the time must suit the trim start. One file can serve several
// rows.
void FileTableViewController::onThumbnailEnd(const QString& mediaPath, int thumbnailTime, int programID)
{
    OY_Logger::share().logInfo(QStringLiteral("Thumbnail finished for %@"), mediaPath);
    Pelliform::ThumbnailCenter& thumbnails = Pelliform::ThumbnailCenter::defaultThumbnailCenter();
    bool picked = false;
    // The loop runs over a copy, so a notification handler that changes m_arrItems does not
    // disturb it. A row retired meanwhile has no node and is skipped.
    const QList<FileItemView*> rows = m_arrItems;
    for (FileItemView* row : rows) {
        const MediaNodeRef node = row->fileItem_();
        const Pelliform::OY_MediaItemRef item = node ? node->mediaItem() : nullptr;
        if (!item || (item->mediaPath() != mediaPath && !containVobFilePath(mediaPath, item->mediaPath())))
            continue;
        if (item->mediaType() != 0 && (!item->ProgramInfo() || item->ProgramInfo()->ID != programID))
            continue;
        // Trim starts are compared in whole seconds: a start of 12.7 becomes 12 and accepts only a
        // picture taken at 12.
        const int begin = int(item->trimBegin());
        if (!(begin <= 0 || begin == thumbnailTime))
            continue;
        // An untrimmed video keeps its first picture; a trimmed one takes the
        // picture of its trim start.
        if (!node->videoThunbailPath().isEmpty() && begin == 0)
            continue;
        picked = true;
        const QString picture = thumbnails.pickThumbnailWithMediaPath(mediaPath, thumbnailTime, programID);
        if (picture.isEmpty())
            continue;
        m_thumbnailDic.insert(mediaPath, picture);
        node->setVideoThunbailPath(picture);
        item->setThumbnailPath(picture);
        row->refreshThumbnail();
        Host::NotificationCenter::defaultCenter().post(NeedRefshThumImageViewNotification);
    }
    // No row took the picture, so it is stored under its path, where addMediaFiles and
    // refreshThumbnail look for it.
    if (!picked) {
        const QString picture = thumbnails.pickThumbnailWithMediaPath(mediaPath, thumbnailTime, programID);
        if (!picture.isEmpty())
            m_thumbnailDic.insert(mediaPath, picture); // for nodes still to come
    }
}
