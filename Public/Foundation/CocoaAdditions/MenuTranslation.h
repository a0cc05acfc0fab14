#pragma once

// The one walk that translates menus in place, for NSMenu(Localized) and
// CommonFunUI::localizeMenu. GUI thread.

#include <QString>

#include <functional>

class QMenu;

namespace MenuTranslation {

using Translator = std::function<QString(const QString& text)>;

// Translates the menu's title and its items' texts; with withSubmenus, the
// items of every submenu too. A submenu's title is its item's text in Qt, so
// it is translated once, as that item.
void translateMenu(QMenu* menu, bool withSubmenus, const Translator& translate);

// The application's default string table; the text itself without an entry.
QString bundleTranslation(const QString& text);

} // namespace MenuTranslation
