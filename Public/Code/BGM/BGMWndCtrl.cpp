#include "BrennowCode/BGMWndCtrl.h"

#include "BrennowCode/NSWindowEx.h"

#include "Foundation/CallbackDialog.h"
#include "Foundation/CommonFunUI.h"
#include "Foundation/NSWindow+Common.h"
#include "Foundation/ShellLook.h"

#include "Host/LocalizedString.h"

#include <QComboBox>
#include <QVBoxLayout>

BGMWndCtrl::BGMWndCtrl(QObject* parent) : QObject(parent) {}

BGMWndCtrl::~BGMWndCtrl()
{
    if (m_viewController)
        m_viewController->closeView();
}

void BGMWndCtrl::prepareWindow()
{
    if (_window)
        return;
    // The closed window of an earlier run goes now, its controller first
    // (it lets go of the widgets the window holds).
    m_viewController.reset();
    m_dialog.reset();
    auto dialog = std::make_unique<CallbackDialog>();
    CallbackDialog* host = dialog.get();
    host->setObjectName(QStringLiteral("BGMWindow"));
    host->setWindowModality(Qt::ApplicationModal);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    host->setWindowTitle(CommonFunUI::bundleDisplayName());
    NSWindowCommon::zoomButtonHidden(host, true);
    NSWindowCommon::miniButtonHidden(host, true);

    auto* window = new NSWindowEx(QRect(), QMSimpleWindow::NSTitledWindowMask | QMSimpleWindow::NSClosableWindowMask |
                                               QMSimpleWindow::NSMiniaturizableWindowMask);
    window->setWindowFlags(Qt::Widget);
    window->setObjectName(QStringLiteral("NSWindowEx"));
    ShellLook::paintDialog(window, ShellLook::groundGrey);
    window->setTitleBarColor(ShellLook::panelGrey);
    window->setTitleColor(ShellLook::textGrey);
    window->setSplitLineColor(ShellLook::raisedGrey);

    // A run's controller is new, so nothing of an earlier run is kept.
    m_viewController = std::make_unique<BGMSettingViewCtrl>();
    m_viewController->setPanels(m_panels);
    m_viewController->setUserDefaults(m_defaults);
    window->setViewController(m_viewController.get(), m_viewController->view());
    m_viewController->setApplyToAll(&_applyToAll);
    m_viewController->setDicMusic(_dicMusic ? _dicMusic : (_dicMusic = Host::Dictionary::make()));
    window->setTitle(Host::localizedString(QStringLiteral("Customize Background Music")));
    host->setAccessibleName(window->title());

    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window);
    host->setFixedSize(window->size());
    window->setParent(host);

    m_viewController->setCloseWindow([host] { host->close(); });
    // Escape is Cancel; the close control ends the run as the window's
    // delegate says, keeping what was edited.
    host->onReject = [this] { m_viewController->clickBtnCancel(); };
    host->onClose = [this] { windowWillClose(); };
    _window = window;
    m_dialog = std::move(dialog);
    m_result = 0;
    m_dialog->show();
    m_viewController->musicPopUp()->setFocus();
}

int BGMWndCtrl::runModal()
{
    prepareWindow();
    m_dialog->raise();
    m_dialog->activateWindow();
    m_dialog->exec();
    m_viewController->closeView();
    return m_result;
}

void BGMWndCtrl::windowWillClose()
{
    m_result = m_viewController ? m_viewController->retCode() : 0;
    _window = nullptr; // closed; the dialog keeps it until the next run
    if (m_dialog)
        m_dialog->done(m_result);
}
