#include "BrennowCode/DVDMenuViewCtrl.h"

#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

DVDMenuViewCtrl::DVDMenuViewCtrl()
{
    buildCategoryTable();
}

DVDMenuViewCtrl::DVDMenuViewCtrl(std::unique_ptr<TemplateManager> templateManager)
    : m_menuModel(std::move(templateManager))
{
    buildCategoryTable();
}

DVDMenuViewCtrl::~DVDMenuViewCtrl() = default;

void DVDMenuViewCtrl::showDVDMenuView()
{
    PJDocument& document = PJDocument::defaultDocument();
    if (const Trennic::DVDMenuInfoRef documents = document.dvdMenuInfo()) {
        const bool heldOne = bool(m_menuModel.dvdMenuInfo());
        m_menuModel.setDvdMenuInfo(documents);
        if (heldOne)
            m_menuModel.refreshDVDMenuInfo();
        else
            m_menuModel.reLoadDVDMenuData();
        return;
    }
    m_menuModel.buildDVDMenuInfo();
    document.setDvdMenuInfo(m_menuModel.dvdMenuInfo());
}
