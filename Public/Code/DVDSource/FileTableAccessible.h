#pragma once

// The title list as a screen reader sees it: the list view (FileTableView)
// is a list whose children are its shown rows and whose selection is a
// one-column table's (AT-SPI's table selection on this platform); each row
// (FileItemView) is an item of it, named by its title, kind and length,
// selectable, with the buttons it shows as its children. Main thread only.

namespace FileTableAccessible {

// Installs the interfaces (once); the list view calls it when made, after
// the application's own widget interfaces are in place.
void install();

} // namespace FileTableAccessible
