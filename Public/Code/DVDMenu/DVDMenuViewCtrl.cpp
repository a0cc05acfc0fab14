#include "BrennowCode/DVDMenuViewCtrl.h"

#include "BrennowCode/TemplateManager.h"

DVDMenuViewCtrl::DVDMenuViewCtrl() : DVDMenuViewCtrl(std::make_unique<TemplateManager>())
{}

DVDMenuViewCtrl::DVDMenuViewCtrl(std::unique_ptr<TemplateManager> templateManager)
    : m_templateManager(std::move(templateManager))
{}

DVDMenuViewCtrl::~DVDMenuViewCtrl() = default;
