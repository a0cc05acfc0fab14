#include "BrennowCode/DVDMenuViewCtrl.h"

#include "BrennowCode/PJDocument.h"
#include "BrennowCode/TemplateManager.h"

DVDMenuViewCtrl::DVDMenuViewCtrl() : DVDMenuViewCtrl(std::make_unique<TemplateManager>())
{}

DVDMenuViewCtrl::DVDMenuViewCtrl(std::unique_ptr<TemplateManager> templateManager)
    : m_templateManager(std::move(templateManager))
{}

DVDMenuViewCtrl::~DVDMenuViewCtrl() = default;

void DVDMenuViewCtrl::showDVDMenuView()
{
    PJDocument& document = PJDocument::defaultDocument();
    if (const Trennic::DVDMenuInfoRef documents = document.dvdMenuInfo()) {
        const bool heldOne = bool(m_dvdMenuInfo);
        m_dvdMenuInfo = documents;
        if (heldOne)
            refreshDVDMenuInfo();
        else
            reLoadDVDMenuData();
        return;
    }
    buildDVDMenuInfo();
    document.setDvdMenuInfo(m_dvdMenuInfo);
}
