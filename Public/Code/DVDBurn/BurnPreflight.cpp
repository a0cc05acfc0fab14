/*
 * Checks a project before a burn starts and words what the user is told. projectInputs gathers the
 * files the burn reads, each with the title that owns it; inputReplacedBy looks for one that
 * writing the target would destroy, and replaceRefusal turns that find into a message.
 * unavailableTitles and unavailableQuestion do the same for titles whose media is missing.
 * refusalBeforeWork tests lengths, cuts and the number of titles, and an empty string from it
 * means that nothing was found.
 */
#include "BrennowCode/BurnPreflight.h"

#include "Trennic/MenuModelCheck.h"

#include "Host/FileChecks.h"
#include "Pelliform/OY_MediaItem.h"

#include <QFileInfo>

namespace BurnPreflight {

namespace {

// A cut that ends within this of the media's end is rounding, not a cut past it.
constexpr double kTrimEndToleranceSeconds = 0.1;

// Walks down to the nodes without children and adds their files. Each child passes its own name as
// owner, so a message names the title inside a group and not the group. Paths may be empty here;
// projectInputs removes those.
void addNodeInputs(const MediaNode& node, const QString& owner, QList<ProjectInput>& inputs)
{
    if (node.childrenCount() > 0) {
        for (const MediaNodeRef& child : mediaNodesOf(node.childrenMedias()))
            addNodeInputs(*child, titleName(*child), inputs);
        return;
    }
    if (node.iFlag_() == MediaNode::KindSlideshow) {
        const Host::Array slides = node.arrSlide();
        for (int i = 0; slides && i < slides.count(); ++i)
            if (const Host::Dictionary slide = slides.dictionaryAt(i))
                inputs.append({slide.string(QStringLiteral("ImgPath")), owner});
        if (const Host::Dictionary music = node.dicSlideMusic())
            inputs.append({music.string(QStringLiteral("MusicPath")), owner});
        return;
    }
    if (node.mediaItem()) {
        // A merged item is read from several files, so the paths of its parts are listed beside
        // its own.
        inputs.append({node.mediaItem()->mediaPath(), owner});
        for (const auto& merged : node.mediaItem()->children())
            if (merged)
                inputs.append({merged->mediaPath(), owner});
    } else {
        inputs.append({node.filePath(), owner});
    }
}

} // namespace

// A video is named by its display name and, if that is empty, by its file: "trip.day1.mov" becomes
// "trip.day1", since completeBaseName cuts at the last dot. Other kinds use the slide name, which
// may be empty.
QString titleName(const MediaNode& node)
{
    if (node.iFlag_() != MediaNode::KindVideo)
        return node.strSlideName_();
    if (node.mediaItem() && !node.mediaItem()->displayName().isEmpty())
        return node.mediaItem()->displayName();
    return QFileInfo(node.filePath()).completeBaseName();
}

QList<ProjectInput> projectInputs(const Host::Array& nodes, const Trennic::DVDMenuInfoRef& menu)
{
    QList<ProjectInput> inputs;
    for (const MediaNodeRef& node : mediaNodesOf(nodes))
        addNodeInputs(*node, titleName(*node), inputs);
    if (menu) {
        // A file that a title already uses is not added again for the menu, so a clash is reported
        // under the title's name. Two titles with the same file keep an entry each.
        QStringList known;
        for (const ProjectInput& input : inputs)
            known.append(input.path);
        for (const QString& path : Trennic::menuModelInputFiles(*menu))
            if (!known.contains(path))
                inputs.append({path, QStringLiteral("the disc menu")});
    }
    inputs.removeIf([](const ProjectInput& input) { return input.path.isEmpty(); });
    return inputs;
}

// Tests both directions: the target may be an input or lie inside one, or an input may lie inside
// the target. Writing a disc folder "/out/Disc" would, for example, replace an input
// "/out/Disc/a.mov".
std::optional<ProjectInput> inputReplacedBy(const QString& target, const QList<ProjectInput>& inputs)
{
    QStringList paths;
    for (const ProjectInput& input : inputs)
        paths.append(input.path);
    QString hit;
    // paths has the same order as inputs, so the index of the hit is also the index of its entry;
    // for a path listed twice the first owner is returned. This relies on hit being one of the
    // strings in paths.
    if (Host::pathIsOrIsInside(target, paths, &hit))
        return inputs.at(paths.indexOf(hit));
    for (const ProjectInput& input : inputs) {
        if (Host::pathIsOrIsInside(input.path, {target}))
            return input;
    }
    return std::nullopt;
}

QString replaceRefusal(const QString& target, const ProjectInput& input)
{
    // The literal has to match the owner set in projectInputs. It marks the menu, which is named
    // without quotes and without "the title".
    const QString whose = input.owner == QLatin1String("the disc menu")
                              ? input.owner
                              : QStringLiteral("the title \u201c%1\u201d").arg(input.owner);
    // The three values go into one arg call, so a "%2" inside a path or title is not taken for a
    // place marker.
    return QStringLiteral(
               "%1 cannot be replaced: it holds %2, a file of %3. Please choose another disc label "
               "or output folder.")
        .arg(target, input.path, whose);
}

// Looks at the nodes and one level of children, and lists a group beside its children if both are
// unavailable.
QList<UnavailableTitle> unavailableTitles(const Host::Array& nodes)
{
    QList<UnavailableTitle> titles;
    for (const MediaNodeRef& node : mediaNodesOf(nodes)) {
        if (node->isUnavailable())
            titles.append({titleName(*node), node->unavailableReason()});
        for (const MediaNodeRef& child : mediaNodesOf(node->childrenMedias()))
            if (child->isUnavailable())
                titles.append({titleName(*child), child->unavailableReason()});
    }
    return titles;
}

QString unavailableQuestion(const QList<UnavailableTitle>& titles)
{
    QStringList lines;
    for (const UnavailableTitle& title : titles)
        lines.append(QStringLiteral("\u201c%1\u201d: %2").arg(title.name, title.reason));
    return QStringLiteral(
               "These titles cannot be burned because their media is not available:\n%1\n\nBurn the "
               "disc without them? The project keeps them.")
        .arg(lines.join(QLatin1Char('\n')));
}

// Returns the first problem found, so a bad length or cut is reported before the number of titles
// is looked at. Unavailable parts are skipped, as the disc is burned without them.
QString refusalBeforeWork(const Host::Array& nodes)
{
    int titles = 0;
    const QList<MediaNodeRef> all = mediaNodesOf(nodes);
    for (const MediaNodeRef& node : all) {
        // A group is checked part by part but counts as one title, while a node without children
        // is its own single part.
        const QList<MediaNodeRef> parts =
            node->childrenCount() > 0 ? mediaNodesOf(node->childrenMedias()) : QList<MediaNodeRef>{node};
        bool burned = false;
        for (const MediaNodeRef& part : parts) {
            if (part->isUnavailable())
                continue;
            burned = true;
            const Pelliform::OY_MediaItemRef item =
                part->iFlag_() == MediaNode::KindVideo ? part->mediaItem() : nullptr;
            if (!item || item->isPicture())
                continue;
            const QString name = titleName(*part);
            const double length = item->length();
            // Written as a negation so that a length that is not a number is refused too, along
            // with zero and negative ones.
            if (!(length > 0))
                return QStringLiteral("The video \u201c%1\u201d has no frames to burn. Please remove it or "
                                      "replace its file.")
                    .arg(name);
            for (const Pelliform::TrimSectionRef& trim : item->trimSections()) {
                // For a 60 s video a cut ending at 60.05 s passes and one ending at 60.2 s is
                // refused. The start has no tolerance, because a cut that starts at 60 s would
                // hold no frames.
                if (trim && (trim->start() >= length || trim->end() > length + kTrimEndToleranceSeconds))
                    return QStringLiteral("The cut %1 s to %2 s of \u201c%3\u201d goes past the end of its "
                                          "video (%4 s). Please trim the title again.")
                        .arg(trim->start(), 0, 'f', 1)
                        .arg(trim->end(), 0, 'f', 1)
                        .arg(name)
                        .arg(length, 0, 'f', 1);
            }
        }
        if (burned)
            ++titles;
    }
    // An empty project is not refused here; the message is for projects whose titles all dropped
    // out.
    if (titles == 0 && !all.isEmpty())
        return QStringLiteral("None of the titles can be burned: the media of every one is not available.");
    if (titles > kMaxDiscTitles)
        return QStringLiteral("A DVD holds at most %1 titles; this project has %2. Please remove %3 of them.")
            .arg(kMaxDiscTitles)
            .arg(titles)
            .arg(titles - kMaxDiscTitles);
    return {};
}

} // namespace BurnPreflight
