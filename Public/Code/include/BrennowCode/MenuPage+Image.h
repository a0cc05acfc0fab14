#pragma once

// What a menu page's title frame shows: the picture that stands for the
// title, that picture cut to the frame's mask, and the custom picture or
// video the user chose for the frame. Used by the page editor and the disc
// preview; none of these functions changes the frame dictionary (an element
// of Trennic::MenuPage::frames(), keys in Trennic/MenuPageKeys.h).
//
// Masks are the authoring engine's (Trennic::MenuFrameMask, made at the size
// of the frame's video area), so the designer cuts a title picture exactly as
// the disc does.
//
// Pictures are read from files with a size limit. Main thread (the frame
// holds the project's title nodes).

#include "Trennic/MenuPage.h"

#include "Host/Value.h"

#include <QImage>
#include <QSizeF>
#include <QString>

namespace MenuPageImage {

// The picture standing for the frame's title: the custom picture, the still
// frame of the custom video, or the title's thumbnail (a video, or a group's
// first video) or cover (a slideshow, or a group whose first member is not a
// video). A custom file that no longer exists is skipped for video titles
// only. Null when there is none or the file cannot be read.
QImage getFrameCoreImage(const Host::Dictionary& frame);

// The picture cut to the frame's mask by its menu_frameMaskFunction (0 the
// old layout, anything else the new one), at areaSize: the size of the video
// area where the result is drawn (the disc canvas's, a view's). An empty
// areaSize stands for menu_frameHotRect's size in page space.
QImage getFrameCoreMaskImage(const QImage& picture, const Host::Dictionary& frame,
                             const QSizeF& areaSize = {});
// Old layout: the mask blended with itself; a frame without a readable mask
// leaves the picture uncut, as the disc shows it.
QImage createFrameImageOldFrame(const QImage& picture, const Host::Dictionary& frame,
                                const QSizeF& areaSize = {});
// New layout: the mask as it is; null when the mask cannot be read.
QImage createFrameImageNewFrame(const QImage& picture, const Host::Dictionary& frame,
                                const QSizeF& areaSize = {});
// Both cut a picture of areaSize: the picture fitted (centred, natural size
// when it fits, else scaled down keeping its shape) into the mask, kept where
// the mask is opaque. Null for a null picture or an empty area.

// The custom video when it plays as video (the file exists, no still frame,
// menu_cusMediaType 0); else a null string.
QString getFramecusVideoPath(const Host::Dictionary& frame);
// The custom picture (menu_cusMediaType 1) or the still frame standing for
// the custom video; a null string when there is none or the custom file no
// longer exists.
QString getFrameCusImagePath(const Host::Dictionary& frame);

// The picture the page editor shows as the page's background, by the page's
// customerBGMediaOption: a custom picture (menu_cusMediaType 1) itself; for a
// custom video, the still frame recorded for it (its start, or the chosen
// frame). A custom file that no longer exists falls back to the recorded
// still frame. Without either, templateBackground: the template's editor
// picture for the page (its "editorbgimage"), also for a null page.
QString getPageBackgroundImagePath(const Trennic::MenuPageRef& page, const QString& templateBackground);
// That picture read as the renderer reads pictures; null when it cannot be.
QImage getPageBackgroundImage(const Trennic::MenuPageRef& page, const QString& templateBackground);

} // namespace MenuPageImage
