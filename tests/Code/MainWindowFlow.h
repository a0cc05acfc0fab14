#pragma once

// What the tests that drive the whole main window on a private X server
// share: the Source page's file panel and the Burn page's folder panel
// answering at once, and a fixture with the desktop services as stand-ins on
// private D-Bus daemons that presses Burn and follows the job window.

#include "../Foundation/StandInBus.h"

#include "BrennowCode/BurnViewCtrl.h"
#include "BrennowCode/FileTableViewController.h"

#include <QStringList>

namespace MainWindowFlow {

// The import sheet's file panel, answering at once with fixed paths.
class FixedPanel : public MediaOpenPanel
{
public:
    explicit FixedPanel(QStringList paths) : m_paths(std::move(paths)) {}
    void beginSheet(QWidget*, const Options&, std::function<void(QStringList)> done) override { done(m_paths); }

private:
    QStringList m_paths;
};

// The Burn page's folder panel picks the output folder; any message is kept.
struct FolderPanels : BurnViewCtrl::Panels
{
    QString folder;
    QStringList messages;
    void message(QWidget*, const QString& text, const QString&, bool) override { messages << text; }
    bool askReplace(QWidget*, const QString& text) override
    {
        messages << text;
        return false;
    }
    QString chooseFolder(QWidget*, const QString&) override { return folder; }
};

// What one job showed the test while it ran.
struct JobSeen
{
    bool inhibitHeld = false; // when its window first showed
    bool finished = false;
    QStringList boxes; // messages of boxes put up meanwhile
};

class Fixture : public StandInBusTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen saver's inhibit taken and not given back; the login
    // manager's descriptor still open.
    bool inhibitHeld() const;
    bool inhibitReleased() const;

    // Presses Burn and follows the job window: "Do nothing" at the end, and
    // "Open Folder" once it says "Successfully". Boxes the job puts up are
    // kept and closed, so that a failure ends the run instead of hanging it.
    JobSeen burn(BurnViewCtrl& page);

    StandIn* m_screenSaver = nullptr;
    StandIn* m_login = nullptr;
    StandIn* m_fileManager = nullptr;
};

} // namespace MainWindowFlow
