#pragma once

// The menu step's conversions between a page's bgMusicOption (menu_music...
// keys, volume as a factor) and the music dialog's dictionary (MusicPath,
// TrimBegin/TrimEnd in seconds, FadeIn/FadeOut, MusicVolume in percent).
//
// Main thread (pages are the menu step's).

#include "Trennic/MenuPage.h"

#include "Host/Value.h"

namespace MenuPageMusic {

// The dialog's dictionary of the page's music; empty (never null) for a null
// page or one without music.
Host::Dictionary getCurPageMusicDic(const Trennic::MenuPageRef& page);

// Writes the dialog's dictionary into the page: without "MusicPath" the
// page's music option is emptied. A null page or dictionary changes nothing.
void saveCurPageMusic(const Trennic::MenuPageRef& page, const Host::Dictionary& dialog);

} // namespace MenuPageMusic
