#include "Foundation/CommonFunUI.h"

#include "MenuTranslation.h"

void CommonFunUI::localizeMenu(QMenu* menu, bool needLocalizeSubMenu)
{
    MenuTranslation::translateMenu(menu, needLocalizeSubMenu, MenuTranslation::bundleTranslation);
}
