#pragma once

// A saved project as the application authors it: the package is opened as
// the document (PJDocument), every video title's media is loaded again, the
// menu the package holds is bound to those titles as the menu step binds it,
// and a project without a menu becomes a disc without menus, as the Burn page
// makes one.
//
// Main thread (the menu model builder reads the template catalogue).

#include "Host/Result.h"
#include "Trennic/DVDMenuInfo.h"

#include <QString>
#include <QStringList>

namespace AuthorJob {

struct ProjectDisc
{
    Trennic::DVDMenuInfoRef menu;
    double titleSeconds = 0;     // every title, as the Burn page counts them
    double slideshowSeconds = 0; // the slideshow titles'
    QStringList inputs;          // the package and every title's files
};

// Errors (domain "author-job", code 2) name the package, or the title and its
// file: a missing or damaged package, one without titles, a title whose media
// is missing or cannot be read.
Host::Result<ProjectDisc> openProject(const QString& packagePath);

} // namespace AuthorJob
