/*
 * Turns a template name and a job's loaded titles into the menu model to author. build confirms
 * the name through check, stores the titles as the shared document's nodes, lets the one
 * MenuModelBuilder rebuild its model and returns a copy. The document and the builder are state
 * that a build overwrites, so the nodes must be in place before menuTemplateChanged runs.
 */
#include "TemplateMenu.h"

#include "BrennowCode/BurnJobModel.h"
#include "BrennowCode/MediaNode.h"
#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/MenuModelBuilder.h"
#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

#include "Trennic/MenuPage.h"
#include "Trennic/MenuPageKeys.h"

namespace AuthorJob {

using Trennic::DVDMenuInfo;
using Trennic::DVDMenuInfoRef;

namespace {

MediaNodeRef videoNode(const Pelliform::OY_MediaItemRef& item)
{
    MediaNodeRef node = MediaNode::initWithMediaItem(item);
    node->setIFlag_(MediaNode::KindVideo);
    return node;
}

// The items become child nodes in their order; the group node itself gets no KindVideo flag. An
// empty array gives a group with an empty child list.
MediaNodeRef groupNode(const Host::Array& items)
{
    MediaNodeRef group = MediaNode::init();
    Host::Array children = Host::Array::make();
    for (int i = 0; i < items.count(); ++i)
        children.append(mediaNodeValue(videoNode(items.objectAt<Pelliform::OY_MediaItem>(i))));
    group->setArrChildren_(children);
    return group;
}

QString nameOf(const Host::Dictionary& entry)
{
    return TemplateManager::stringAt(entry, QStringLiteral("name"));
}

} // namespace

TemplateMenus::TemplateMenus() : m_menuStep(std::make_unique<MenuModelBuilder>())
{}

TemplateMenus::~TemplateMenus() = default;

QStringList TemplateMenus::names() const
{
    QStringList names;
    // A null catalogue array gives an empty list: the loop tests it before counting.
    const Host::Array entries = m_menuStep->templateManager().templates();
    for (int i = 0; entries && i < entries.count(); ++i)
        names.append(nameOf(entries.dictionaryAt(i)));
    return names;
}

Host::Result<void> TemplateMenus::check(const QString& templateName) const
{
    if (m_menuStep->templateManager().getTemplateSettingWithTemplateID(templateName))
        return {};
    return jobError(QStringLiteral("no menu template is named \"%1\"; the templates are: %2")
                        .arg(templateName, names().join(QStringLiteral(", "))));
}

Host::Result<DVDMenuInfoRef> TemplateMenus::build(const JobSpec& spec, const QList<TitleMedia>& titles)
{
    // Repeats the caller's check, so an unknown name ends here and the lookup below finds an
    // entry.
    if (auto known = check(spec.templateName); !known)
        return known.error();
    const Host::Dictionary entry =
        m_menuStep->templateManager().getTemplateSettingWithTemplateID(spec.templateName);
    // A negative menutype means no menu: null is returned as a success, before the shared title
    // list is touched.
    if (TemplateManager::integerAt(entry, QStringLiteral("menutype")) < 0)
        return DVDMenuInfoRef();

    Host::Array nodes = Host::Array::make();
    // An item takes precedence; a title without one is read as a group.
    for (const TitleMedia& title : titles)
        nodes.append(mediaNodeValue(title.item ? videoNode(title.item) : groupNode(title.group)));
    PJDocument::defaultDocument().setMediaNodes(nodes);

    // As the menu step does on a ratio change: the model takes the ratio,
    // then is rebuilt for the chosen template.
    const DVDMenuInfoRef start = DVDMenuInfo::make();
    start->setRatioType(spec.ratioType);
    m_menuStep->setDvdMenuInfo(start);
    m_menuStep->setTemplateID(spec.templateName);
    m_menuStep->menuTemplateChanged();
    // Getting start back means the rebuild put no new model in its place, which counts as a
    // failure like a null or menuless one. The template without a menu has already returned above.
    const DVDMenuInfoRef built = m_menuStep->dvdMenuInfo();
    if (!built || built == start || built->bNoMenu())
        return jobError(QStringLiteral("the menu template \"%1\" cannot be used for %2 discs (see the log)")
                            .arg(spec.templateName, spec.ratioType == DVDMenuInfo::Ratio16x9
                                                        ? QStringLiteral("16:9")
                                                        : QStringLiteral("4:3")));
    // The burn job's own copy and merge lists: the title list's nodes stay as they are.
    const DVDMenuInfoRef copied = BurnJobModel::copyTmpDVDMenuInfo(built);
    BurnJobModel::processMergeItems(*copied);
    return copied;
}

} // namespace AuthorJob
