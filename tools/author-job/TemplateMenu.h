#pragma once

// A job's menu made from a catalogue template as the menu step makes it: the
// job's titles become the shared title list's nodes, the model is rebuilt for
// the job's ratio as a ratio change does, and the authoring gets its own copy
// with each group's merge list. No user setting is read or written.
//
// Main thread.

#include "JobFile.h"

#include "Pelliform/OY_MediaItem.h"
#include "Trennic/DVDMenuInfo.h"

#include "Host/Result.h"
#include "Host/Value.h"

#include <QList>
#include <QStringList>

#include <memory>

class MenuModelBuilder;

namespace AuthorJob {

// A loaded title: one item, or a group's items in order.
struct TitleMedia
{
    Pelliform::OY_MediaItemRef item;
    Host::Array group;
};

class TemplateMenus
{
public:
    // Reads the application's catalogue.
    TemplateMenus();
    ~TemplateMenus();

    // The catalogue's template names in its order ("No Menu" last).
    QStringList names() const;
    // Error (domain "author-job", code 2) naming the known templates when
    // the catalogue has no template of that name.
    Host::Result<void> check(const QString& templateName) const;
    // The model to author; null for a template that makes no menu. Fails for
    // a template that cannot be used for the job's ratio.
    Host::Result<Trennic::DVDMenuInfoRef> build(const JobSpec& spec, const QList<TitleMedia>& titles);

private:
    std::unique_ptr<MenuModelBuilder> m_menuStep;
};

} // namespace AuthorJob
