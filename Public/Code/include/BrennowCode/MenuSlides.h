#pragma once

// Slides as the menu model holds them.
//
// A slideshow title's frame or text carries the title's slides under
// menu_itemSlideshow. The menu model is archived and holds only values a keyed
// archive writes and reads back (Host::ModelCheck), while a slide record holds
// Qt values: the caption "Font" (QFont), its "FontColor" (QColor), the picture
// "Image" (QImage) and the renderer's caches. So the model gets each slide's
// plain form (menuSlides): new dictionaries with every plain value of the
// slide as it is; "Font" becomes the caption's text attributes as the menu
// texts store theirs (Lumivane::TextAttributes: family name, size, bold,
// italic, underline and the colour of "FontColor"), "FontColor" is folded
// into them; the picture is left to the title node, which keeps and archives
// it ("ImgPath" names its file), and the caches "thumbnail" and "Filter" are
// left out.
//
// The burn job renders a slideshow from the slides of the title node the
// element stands for (slidesToRender), as it renders a group's slideshows;
// only an element without such a node has its slides made back from the
// plain form, the picture read again from "ImgPath".
//
// Main thread; making fonts needs the GUI application.

#include "Host/Value.h"

namespace MenuSlides {

// The plain form of one slide / of a slide list (new containers; null for null).
Host::Dictionary menuSlide(const Host::Dictionary& slide);
Host::Array menuSlides(const Host::Array& slides);

// A slide the renderer takes, made from the plain form: "Font" a QFont and
// "FontColor" a QColor again, "Image" the picture at "ImgPath" (absent when it
// cannot be read).
Host::Dictionary renderSlide(const Host::Dictionary& menuSlide);

// The slides to render for a menu element holding menu_itemSlideshow: the very
// slide list of its title node (menu_itemUserObject, a slideshow) when it has
// one, else renderSlide() of each of the element's plain slides.
Host::Array slidesToRender(const Host::Dictionary& element);

} // namespace MenuSlides
