#pragma once

// Runs the menu music dialog application-modal over a dictionary in the
// slideshow-music form and reports how it ended: 1 after OK, 0 after Cancel
// or the window's close control. The window (an NSWindowEx in a modal
// dialog) exists from prepareWindow()/runModal() until it closes; a later
// run makes a new one.
//
// Main thread only. The dictionary is shared, edited in place.

#include "BrennowCode/BGMSettingViewCtrl.h"
#include "BrennowCode/NSWindowEx.h"

#include "Host/Value.h"

#include <QObject>
#include <QDialog>
#include <QPointer>

#include <memory>

class BGMWndCtrl : public QObject
{
    Q_OBJECT

public:
    explicit BGMWndCtrl(QObject* parent = nullptr);
    ~BGMWndCtrl() override;

    void setDicMusic(const Host::Dictionary& dictionary) { _dicMusic = dictionary; }
    Host::Dictionary dicMusic() const { return _dicMusic; }
    // YES when "Apply to all pages" was ticked and neither Cancel nor
    // Default cleared it.
    bool applyToAll() const { return _applyToAll; }

    // Not owned; handed to the dialog's controller.
    void setPanels(BGMSettingViewCtrl::Panels* panels) { m_panels = panels; }
    void setUserDefaults(Host::UserDefaults* defaults) { m_defaults = defaults; }

    int runModal();
    // Everything runModal does before the modal run, the window shown
    // without it: for tests and the gallery. result() then says how it ended.
    void prepareWindow();
    int result() const { return m_result; }
    // The window's delegate call: ends the run with the controller's retCode.
    void windowWillClose();

    QDialog* dialog() const { return m_dialog.get(); }
    NSWindowEx* window() const { return _window; }
    BGMSettingViewCtrl* viewController() const { return m_viewController.get(); }

private:
    QPointer<NSWindowEx> _window; // null once closed
    std::unique_ptr<QDialog> m_dialog; // declared before the controller: it outlives it
    std::unique_ptr<BGMSettingViewCtrl> m_viewController;
    bool _applyToAll = false;
    Host::Dictionary _dicMusic;
    int m_result = 0;
    BGMSettingViewCtrl::Panels* m_panels = nullptr;
    Host::UserDefaults* m_defaults = nullptr;
};
