#pragma once

// The menu model as a burn job works on it: its own copy of the project's
// pages and group nodes, so that rendering slideshows and linking merged
// titles never change the project, and the merge lists the engine reads for
// group titles. Main thread, or one thread at a time for one copy.

#include "BrennowCode/MediaNode.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"

#include "Host/Value.h"

namespace BurnJobModel {

// A page sharing every value of the source but its frames and texts: new
// arrays of new dictionaries holding the same values, except that a group
// node ("menu_itemUserObject") becomes a new group whose children are new
// nodes (slideshows with new slide arrays and music, videos over the same
// media item). Video and slideshow user objects are shared. Titles whose
// media did not load (MediaNode::isUnavailable) are left out: an element
// standing for one, a group's child that is one, and a group of only such.
Trennic::MenuPageRef copyMenuPage(const Trennic::MenuPage& page);

// The job's copy of the whole model: same template name, ratio, main-page and
// no-menu flags, every page copied by copyMenuPage. Null for a null model.
Trennic::DVDMenuInfoRef copyTmpDVDMenuInfo(const Trennic::DVDMenuInfoRef& menuInfo);

// The group node a page dictionary holds; null for anything else.
MediaNodeRef groupOf(const Host::Dictionary& element);

// Links the group titles for the engine: the main page's group first takes
// over the rendered children of the first title's group (same index, up to
// the shorter list); then every frame and text holding a group, on the main
// page (when valid) and each title page, gets "menu_itemMergeArray" = the
// media items of the group's children in order.
void processMergeItems(Trennic::DVDMenuInfo& menuInfo);

// The model of a disc without menus: one page whose frames are the titles in
// order (a video's media item, a slideshow's slides and music), each with its
// node; ratioType 0 is 16:9, 1 is 4:3.
Trennic::DVDMenuInfoRef menulessInfo(const Host::Array& nodes, qint32 ratioType);

} // namespace BurnJobModel
