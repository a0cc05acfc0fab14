#pragma once

// The menu step's controller: while the step is shown it holds the project's
// disc-menu model in its MenuModelBuilder, which makes that model from the
// chosen template and the project's title list. The model's operations keep
// their names here and forward to the builder.
//
// Main thread only.

#include "BrennowCode/MenuModelBuilder.h"

#include "Trennic/DVDMenuInfo.h"
#include "Trennic/MenuPage.h"

#include "Host/Value.h"

#include <QString>

#include <memory>

class MediaNode;
class TemplateManager;

class DVDMenuViewCtrl
{
public:
    // With a catalogue of the application's folders.
    DVDMenuViewCtrl();
    // With the given catalogue (owned by the builder from here on).
    explicit DVDMenuViewCtrl(std::unique_ptr<TemplateManager> templateManager);
    DVDMenuViewCtrl(const DVDMenuViewCtrl&) = delete;
    DVDMenuViewCtrl& operator=(const DVDMenuViewCtrl&) = delete;
    ~DVDMenuViewCtrl();

    // The model this screen shows.
    MenuModelBuilder& menuModel() { return m_menuModel; }
    const MenuModelBuilder& menuModel() const { return m_menuModel; }

    // Binds the screen to the project's model: takes the document's model
    // (refreshed when the screen held one before, else re-bound to the live
    // titles), or builds one for the current titles and gives it to the document.
    void showDVDMenuView();

    // ---- the model's state and operations (see MenuModelBuilder) -----------------

    Trennic::DVDMenuInfoRef dvdMenuInfo() const { return m_menuModel.dvdMenuInfo(); }
    void setDvdMenuInfo(const Trennic::DVDMenuInfoRef& info) { m_menuModel.setDvdMenuInfo(info); }
    QString templateID() const { return m_menuModel.templateID(); }
    void setTemplateID(const QString& templateID) { m_menuModel.setTemplateID(templateID); }
    QString selectedTemplateID() const { return m_menuModel.selectedTemplateID(); }
    void setSelectedTemplateID(const QString& templateID) { m_menuModel.setSelectedTemplateID(templateID); }
    Host::Dictionary templateSetting() const { return m_menuModel.templateSetting(); }
    TemplateManager& templateManager() const { return m_menuModel.templateManager(); }

    void buildDVDMenuInfo() { m_menuModel.buildDVDMenuInfo(); }
    void initDvdMenuMainPage(const Trennic::DVDMenuInfoRef& info) { m_menuModel.initDvdMenuMainPage(info); }
    void menuTemplateChanged() { m_menuModel.menuTemplateChanged(); }
    void refreshDVDMenuInfo() { m_menuModel.refreshDVDMenuInfo(); }
    void reLoadDVDMenuData() { m_menuModel.reLoadDVDMenuData(); }
    Trennic::MenuPageRef getOldPageInfo(int index) const { return m_menuModel.getOldPageInfo(index); }
    Host::Dictionary getOldFrameInfo(const std::shared_ptr<MediaNode>& node) const
    {
        return m_menuModel.getOldFrameInfo(node);
    }
    static bool isMenuPage(const Trennic::MenuPageRef& page, const std::shared_ptr<MediaNode>& node)
    {
        return MenuModelBuilder::isMenuPage(page, node);
    }
    void resetGlobalMenuInfo(const Trennic::DVDMenuInfoRef& info) { m_menuModel.resetGlobalMenuInfo(info); }
    void initDVDMenuInfo() { m_menuModel.initDVDMenuInfo(); }
    double getMenuVideoLength() const { return m_menuModel.getMenuVideoLength(); }

private:
    MenuModelBuilder m_menuModel;
};
