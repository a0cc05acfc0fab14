#pragma once

// Custom page backgrounds and frame media whose files are gone. The menu
// designer then shows the recorded still frame or the template's own
// background (a frame: the title), and the disc must show the same: these
// give the dictionaries the engine composes from, with the missing file
// replaced by that fallback. The project's own dictionaries are not changed.

#include "Trennic/MenuPage.h"

#include "Host/Value.h"

namespace Trennic {

// The page's customerBGMediaOption as composed. A custom file that is not
// there becomes the still frame recorded for it, drawn as a picture, when
// that file is there; else the option loses its custom medium and its trims,
// so the template's background plays as it is. Otherwise the option itself
// (null without one).
Host::Dictionary composedPageBackgroundOption(const MenuPage& page);

// A frame as composed: a custom picture or video whose file is not there
// leaves the frame with its title, from the title's start.
Host::Dictionary composedMenuFrame(const Host::Dictionary& frame);

} // namespace Trennic
