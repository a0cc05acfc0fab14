#pragma once

// What the authoring engine needs of a menu model before it can author it: a
// page to show (a model with menus but no page leaves the engine waiting for
// menus it never starts), and the background size of every page (the buttons
// are placed in its coordinates; without it the structure build fails). A
// model read from a damaged or foreign package may lack them.
//
// Any thread; the model is only read.

#include "Trennic/DVDMenuInfo.h"

#include <QStringList>

namespace Trennic {

// Every file the model's pages read: backgrounds, music, pictures, snippet
// frames, the titles' media and the media merged into them; no empty or
// repeated paths.
QStringList menuModelInputFiles(const DVDMenuInfo& menu);

// What the model lacks, one plain sentence each ("Title page 2 has no
// background size."); empty when the engine can author it. A model without
// menus (bNoMenu) needs no pages.
QStringList menuModelDefects(const DVDMenuInfo& menu);

// The model to keep for a project that was opened. A model with menus but no
// page holds nothing of the user's: null, so that the project gets the
// template's default menu as a project without a menu does. Any other model
// is kept as it is (its pages are the user's work); what it lacks is logged,
// and the authoring controller refuses it with the same sentences.
DVDMenuInfoRef repairedMenuModel(const DVDMenuInfoRef& menu, const QString& packagePath);

} // namespace Trennic
