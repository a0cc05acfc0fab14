#include "MainWindowFlow.h"

#include "BrennowCode/MediaNodeManager.h"
#include "BrennowCode/PJDocument.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/TextFieldCell.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace MainWindowFlow {

namespace {

const QString kFlowScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kFlowFileManager = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

void Fixture::SetUp()
{
    StandInBusTest::SetUp();
    m_screenSaver = serve(sessionBus(), kFlowScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
                          [](const QDBusMessage& call) {
                              // Inhibit has to return an unsigned cookie; every other member gets
                              // an empty reply.
                              return call.member() == QLatin1String("Inhibit")
                                         ? call.createReply(QVariant::fromValue(uint(7)))
                                         : call.createReply();
                          });
    m_login = serveLogin();
    m_fileManager = serve(sessionBus(), kFlowFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                          [](const QDBusMessage& call) { return call.createReply(); });
    MediaNodeManager::share().removeAllData();
    PJDocument::defaultDocument().setIsEdited(false);
}

void Fixture::TearDown()
{
    MediaNodeManager::share().removeAllData();
    PJDocument::defaultDocument().setIsEdited(false);
    StandInBusTest::TearDown();
}

// Screen saver calls Inhibit, UnInhibit, Inhibit count as held only if the login side also has 2
// Inhibit calls and its pipe is still open.
bool Fixture::inhibitHeld() const
{
    const QStringList screenSaver = m_screenSaver->members();
    return !screenSaver.isEmpty() && screenSaver.last() == QLatin1String("Inhibit") &&
           m_login->members().count(QStringLiteral("Inhibit")) == screenSaver.count(QStringLiteral("Inhibit")) &&
           !inhibitPipeClosed();
}

bool Fixture::inhibitReleased() const
{
    const QStringList screenSaver = m_screenSaver->members();
    return screenSaver.count(QStringLiteral("Inhibit")) == screenSaver.count(QStringLiteral("UnInhibit")) &&
           inhibitPipeClosed();
}

JobSeen Fixture::burn(BurnViewCtrl& page)
{
    JobSeen seen;
    bool shown = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Tested before the job window, because a box on top of it is then the active modal widget
        // and would block the job until closed.
        if (auto* box = qobject_cast<MGMessageBox*>(modal)) {
            seen.boxes << box->messageTextField()->text();
            box->done(1);
            return;
        }
        if (!modal || modal->objectName() != QLatin1String("BurnProgressWnd"))
            return;
        // Runs on the first sighting only, so the inhibit is sampled while the job is under way.
        if (!shown) {
            shown = true;
            seen.inhibitHeld = inhibitHeld();
            auto* action = modal->findChild<QComboBox*>(QStringLiteral("finishAction"));
            action->setCurrentIndex(action->findText(QStringLiteral("Do nothing")));
        }
        const QString status = modal->findChild<QLabel*>(QStringLiteral("status"))->text();
        if (status == QLatin1String("Successfully") && !seen.finished) {
            seen.finished = true;
            modal->findChild<MGHoverButton*>(QStringLiteral("burnOther"))->click();
        }
    });
    tick.start(50);
    page.burnButton()->click(); // returns once the job window has closed
    return seen;
}

} // namespace MainWindowFlow
