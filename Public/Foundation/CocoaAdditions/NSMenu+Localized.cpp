/*
 * Replaces a menu's title and item texts with their translations in place, going down into
 * submenus on request. The current text is the lookup key, so a second run looks up text that has
 * already been translated.
 */
#include "Foundation/NSMenu+Localized.h"

#include "MenuTranslation.h"

#include "Host/LocalizedString.h"

#include <QAction>
#include <QMenu>

namespace MenuTranslation {

namespace {

void translateItems(QMenu* menu, bool withSubmenus, const Translator& translate)
{
    for (QAction* action : menu->actions()) {
        if (!action->text().isEmpty())
            action->setText(translate(action->text()));
        // In Qt a submenu's title is the text of its action, translated just above; calling
        // translateMenu here would translate it a second time.
        if (withSubmenus && action->menu())
            translateItems(action->menu(), true, translate);
    }
}

} // namespace

void translateMenu(QMenu* menu, bool withSubmenus, const Translator& translate)
{
    if (!menu)
        return;
    if (!menu->title().isEmpty())
        menu->setTitle(translate(menu->title()));
    translateItems(menu, withSubmenus, translate);
}

QString bundleTranslation(const QString& text)
{
    return Host::localizedString(text);
}

} // namespace MenuTranslation

namespace NSMenuLocalized {

void localized(QMenu* menu)
{
    MenuTranslation::translateMenu(menu, true, MenuTranslation::bundleTranslation);
}

} // namespace NSMenuLocalized
