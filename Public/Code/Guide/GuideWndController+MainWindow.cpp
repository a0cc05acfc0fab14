// The guide's members that know the main window's class: they live in the
// application library, beside the main window.

#include "BrennowCode/GuideWndController.h"

#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/ToolFunction.h"
#include "BrennowCode/ZRTGaCollectManager.h"

#include "Quillon/OY_Logger.h"

MainWindowCtrl* GuideWndController::mainWindowCtrl() const
{
    // Only the application library's backend makes the guide's main window.
    return static_cast<MainWindowCtrl*>(mainWindow());
}

// The window is fetched before the mode is tested, so this call can create it even when there is
// nothing to do. It is then shown before any project or page is opened in it.
void GuideWndController::intoMainWnd()
{
    MainWindowCtrl* main = mainWindowCtrl();
    if (m_mode == Mode::None)
        return;
    ToolFunction::openWnd(main);
    if (m_mode == Mode::OpenProject) {
        OY_Logger::share().logInfo(QStringLiteral("Opening the project %@"), strOpenFilePath_);
        main->openOldProj(strOpenFilePath_);
        return;
    }
    main->openNewProj();
    if (m_mode == Mode::ToolBox) {
        main->openToolbox();
        return;
    }
    // An opened project and the tool box have returned by now, so neither reports a start label.
    // The tool box does get a new project first, like the modes below.
    ZRTGaCollectManager::collectGuidStart(guideStartLabel(m_mode));
    switch (m_mode) {
    case Mode::OneClickBurn:
        main->openOneClickBurn();
        break;
    case Mode::ISOBurner:
        main->openISOBurner();
        break;
    case Mode::CDBurner:
        main->openCDBurner();
        break;
    case Mode::DataBurner:
        main->openDataBurner();
        break;
    case Mode::VideoEditor:
        main->openVideoEditor();
        break;
    // NewDVDProject has no case of its own and lands here, on the source tab.
    default:
        main->clickTab(MainWindowCtrl::SourceTab);
        break;
    }
}

void GuideWndController::setCoreWindowTitle(const QString& title)
{
    mainWindowCtrl()->updateWindowTitle(title);
}

