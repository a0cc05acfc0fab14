/*
 * Opens a saved project package and gathers what its disc needs: the menu model, the playing times
 * and the paths of its inputs. openProject works through the shared default document and the
 * shared media node manager, so a call changes state outside its result. The steps build on each
 * other: the document is opened, its videos are loaded, the nodes are refreshed with them, the
 * lengths are added up, and the menu comes last. Any failure returns an error and no ProjectDisc.
 */
#include "ProjectDisc.h"

#include "DiscModel.h"
#include "JobFile.h"

#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/ToolFunction.h"

#include <QFileInfo>

namespace AuthorJob {

namespace {

// Names a title in error messages. index counts from 0 but is shown from 1, so index 0 with the
// file a.mpg gives "project title 1 (a.mpg)".
QString projectTitleName(const MediaNodeRef& node, int index)
{
    const QString name = node->iFlag_() == MediaNode::KindSlideshow ? node->strSlideName_()
                                                                    : QFileInfo(node->filePath()).fileName();
    return QStringLiteral("project title %1 (%2)").arg(index + 1).arg(name);
}

} // namespace

Host::Result<ProjectDisc> openProject(const QString& packagePath)
{
    const QFileInfo package(packagePath);
    if (!package.exists())
        return jobError(QStringLiteral("the project %1 does not exist").arg(packagePath));
    if (!package.isDir())
        return jobError(
            QStringLiteral("the project %1 is not a project package (a folder)").arg(packagePath));
    PJDocument& document = PJDocument::defaultDocument();
    if (!document.open(packagePath))
        return jobError(QStringLiteral("the project %1 cannot be opened: %2")
                            .arg(packagePath, document.lastError().message));
    const Host::Array nodes = document.mediaNodes();
    if (nodes.isNull() || nodes.isEmpty())
        return jobError(QStringLiteral("the project %1 has no titles").arg(packagePath));

    // The media of every video, loaded again as the Source page does after an
    // open; a title that cannot be loaded stops the job before anything is
    // written (the application would ask whether to burn without it).
    ProjectDisc disc;
    disc.inputs.append(package.absoluteFilePath());
    QList<Pelliform::OY_MediaItemRef> items;
    const QList<MediaNodeRef> titles = mediaNodesOf(nodes);
    for (int i = 0; i < titles.size(); ++i) {
        const MediaNodeRef& node = titles[i];
        const QString where = projectTitleName(node, i);
        QList<MediaNodeRef> videos;
        // A video title is its own node and a group's videos are its children; one list lets both
        // go through the same loading loop.
        if (node->iFlag_() == MediaNode::KindVideo)
            videos.append(node);
        for (int c = 0; c < node->childrenCount(); ++c)
            videos.append(node->childAtIndex(c));
        if (node->iFlag_() == MediaNode::KindGroup && videos.isEmpty())
            return jobError(where + QStringLiteral(": an empty group"));
        for (const MediaNodeRef& video : videos) {
            auto item = loadVideoItem(video->filePath(), where);
            if (!item)
                return item.error();
            items.append(*item);
            disc.inputs.append(video->filePath());
        }
        if (node->iFlag_() == MediaNode::KindSlideshow) {
            const QString song = node->dicSlideMusic().string(QStringLiteral("MusicPath"));
            if (!song.isEmpty())
                disc.inputs.append(song);
        }
    }
    // Called once, after every video has loaded, so a title that fails returns before the manager
    // is touched. The lengths below are read from the nodes after this call.
    MediaNodeManager::share().refreshDocMediaNodeByArray(items);

    for (const MediaNodeRef& node : titles) {
        if (node->iFlag_() == MediaNode::KindSlideshow) {
            // Slideshow time goes into both sums: a 20 s slideshow and a 60 s video add 20 to
            // slideshowSeconds and 80 to titleSeconds.
            const double seconds = ToolFunction::slideLength(node->arrSlide());
            disc.slideshowSeconds += seconds;
            disc.titleSeconds += seconds;
        } else if (node->iFlag_() == MediaNode::KindVideo) {
            disc.titleSeconds += node->fileLenght();
        } else {
            for (int c = 0; c < node->childrenCount(); ++c)
                disc.titleSeconds += node->childAtIndex(c)->fileLenght();
        }
    }

    const Trennic::DVDMenuInfoRef stored = document.dvdMenuInfo();
    // A project without a stored menu and one whose menu is marked as none take the same way out.
    // Only the second has a ratio to carry over; the first gets 0.
    if (!stored || stored->bNoMenu()) {
        disc.menu = BurnJobModel::menulessInfo(nodes, stored ? stored->ratioType() : 0);
        return disc;
    }
    // As the menu step does when it first shows a package's menu.
    MenuModelBuilder menuStep;
    // The stored model has to be set before the reload, and the menu is fetched from the builder
    // only after it.
    menuStep.setDvdMenuInfo(stored);
    menuStep.reLoadDVDMenuData();
    disc.menu = menuStep.dvdMenuInfo();
    if (!disc.menu)
        return jobError(QStringLiteral("the menu of the project %1 cannot be used").arg(packagePath));
    return disc;
}

} // namespace AuthorJob
