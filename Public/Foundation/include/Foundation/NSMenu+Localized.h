#pragma once

// Menus translated in place through the application's default string table
// (the text is the key; a text without an entry stays). GUI thread.

class QMenu;

namespace NSMenuLocalized {

// Translates the menu's title and every item's text, and every submenu's
// items, recursively. Nothing for a null menu.
void localized(QMenu* menu);

} // namespace NSMenuLocalized
