#pragma once

// Turns a job into the menu model the application would hand to the
// authoring controller: one media item per title file (trims as the item's
// trim sections, groups as merged titles), and either a menu-less disc or a
// "basic" menu (a main page with Play and Scenes, title pages of up to four
// frames with navigation buttons) over pictures drawn here.
//
// Main thread (the pictures are drawn with QPainter; text is drawn later by
// the engine, which needs the QGuiApplication).

#include "JobFile.h"
#include "TemplateMenu.h"

#include "Host/Result.h"
#include "Host/Value.h"
#include "Trennic/DVDMenuInfo.h"

#include <QString>

namespace AuthorJob {

// Probes every title file. Errors (domain "author-job", code 2) name the
// title and the file: missing, unreadable, not media, without a video stream,
// a still picture, larger than 8192 pixels on a side, a trim shorter than one
// frame, or a trim starting past the file's end. A job naming a template gets
// its menu from templates.
Host::Result<Trennic::DVDMenuInfoRef> buildMenuModel(const JobSpec& spec, const QString& pictureFolder,
                                                     TemplateMenus* templates = nullptr);

// The authoring options of the job: ratioType, tvType, qualityType.
Host::Dictionary authoringOptions(const JobSpec& spec);

} // namespace AuthorJob
