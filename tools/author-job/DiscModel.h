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
#include "Pelliform/OY_MediaItem.h"
#include "Trennic/DVDMenuInfo.h"

#include <QString>

namespace AuthorJob {

// Probes every title file (a slideshow's pictures are read, its song is only
// checked to be a readable file). Errors (domain "author-job", code 2) name the
// title and the file: missing, unreadable, not media, without a video stream,
// a still picture, larger than 8192 pixels on a side, a trim shorter than one
// frame, or a trim starting past the file's end. A job naming a template gets
// its menu from templates.
Host::Result<Trennic::DVDMenuInfoRef> buildMenuModel(const JobSpec& spec, const QString& pictureFolder,
                                                     TemplateMenus* templates = nullptr);

// One video file probed as a title file is; errors begin with where.
Host::Result<Pelliform::OY_MediaItemRef> loadVideoItem(const QString& path, const QString& where);

// How long the job's slideshow titles play, in seconds.
double slideshowSeconds(const JobSpec& spec);

} // namespace AuthorJob
