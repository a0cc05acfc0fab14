/*
 * Builds the main window's pages and hands each to the caller as an owned ShellScene, connected to
 * the window where the page needs it. Pages without content of their own are a PlaceholderScene,
 * one widget with a centred label; the tool box page is such a placeholder whose text follows the
 * notifications that name a tool. The menu and burn pages hold callbacks with a reference to the
 * window, so the window must outlive them.
 */
#include "BrennowCode/ShellScenes.h"

#include "BrennowCode/BurnViewCtrl.h"
#include "BrennowCode/DVDMenuViewCtrl.h"
#include "BrennowCode/MainWindowCtrl.h"
#include "BrennowCode/SourceFileViewCtrl.h"
#include "Foundation/ShellLook.h"

#include "Host/DispatchQueue.h"
#include "Host/LocalizedString.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScene::PlaceholderScene(const QString& objectName, const QString& text)
    : m_view(new QWidget)
{
    m_view->setObjectName(objectName);
    m_view->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the background to this widget; a rule without it would reach the
    // label too.
    m_view->setStyleSheet(QStringLiteral("#%1 { background: #242427; }").arg(objectName));
    auto* label = new QLabel(text, m_view);
    // setText() and text() find the label by this name and use the result unchecked, so the three
    // places must change together.
    label->setObjectName(QStringLiteral("placeholderText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ShellLook::secondaryGrey.name()));
    auto* layout = new QVBoxLayout(m_view);
    layout->addWidget(label);
}

PlaceholderScene::~PlaceholderScene()
{
    // Takes the label and layout with it, and removes the widget from any parent it was given.
    delete m_view;
}

void PlaceholderScene::setText(const QString& text)
{
    m_view->findChild<QLabel*>(QStringLiteral("placeholderText"))->setText(text);
}

QString PlaceholderScene::text() const
{
    return m_view->findChild<QLabel*>(QStringLiteral("placeholderText"))->text();
}

namespace {

// Compares whole values, not bits: a combination such as 3 has no name. The empty result tells the
// caller to ignore the type.
QString toolName(quint32 type)
{
    switch (type) {
    case 1:
        return Host::localizedString(QStringLiteral("Video Editor"));
    case 2:
        return Host::localizedString(QStringLiteral("Slideshow Maker"));
    case 4:
        return Host::localizedString(QStringLiteral("One-click to burn DVD"));
    case 128:
        return Host::localizedString(QStringLiteral("ISO to DVD"));
    case 256:
        return Host::localizedString(QStringLiteral("CD Burner"));
    case 512:
        return Host::localizedString(QStringLiteral("Data Disc"));
    default:
        return {};
    }
}

const QString kToolBoxText = QStringLiteral("The ToolBox page is not built yet.");

} // namespace

ToolBoxViewCtrl::ToolBoxViewCtrl()
    : PlaceholderScene(QStringLiteral("ToolBoxViewCtrl"), Host::localizedString(kToolBoxText))
{
    QWidget* page = view();
    m_observer = Host::NotificationCenter::defaultCenter().addObserverForName(
        ToolBoxSwitchViewNotification, nullptr, [this, page](const Host::Notification& note) {
            const quint32 type = note.userInfo.value(QStringLiteral("toolbar item type")).toUInt();
            const bool sync = note.userInfo.value(QStringLiteral("sync")).toBool();
            // Holds the type by value, because a queued run happens after the notification is
            // gone.
            auto handle = [this, type] {
                const QString name = toolName(type);
                if (name.isEmpty())
                    return; // DVD copy (8) and unknown types do nothing
                // Reached for named tools only; otherwise the last type and the text stay as they
                // were.
                m_lastToolType = type;
                setText(Host::localizedFormat(QStringLiteral("The %@ tool is not built yet."), name));
            };
            if (sync)
                Host::dispatchSyncMain(handle);
            else
                QMetaObject::invokeMethod(page, handle, Qt::QueuedConnection); // dropped with the page
        });
}

std::unique_ptr<ShellScene> makeSourceScene(MainWindowCtrl& window)
{
    auto page = std::make_unique<SourceFileViewCtrl>();
    page->setDelegate(&window);
    return page;
}

std::unique_ptr<ShellScene> makeMenuScene(MainWindowCtrl& window)
{
    auto page = std::make_unique<DVDMenuViewCtrl>();
    page->setMenuLengthChangedHandler([&window] { window.menuLengthChanged(); });
    return page;
}

std::unique_ptr<ShellScene> makePreviewScene(MainWindowCtrl&)
{
    return std::make_unique<PlaceholderScene>(
        QStringLiteral("PreviewPlaceholder"),
        Host::localizedString(QStringLiteral("The Preview page is not built yet.")));
}

std::unique_ptr<ShellScene> makeBurnScene(MainWindowCtrl& window)
{
    BurnViewCtrl::Services services;
    // The page lives as long as the main window, so the job window's close
    // of the project before a shutdown finds it.
    services.windowServices.closeProject = [&window](std::function<void(bool)> done) {
        window.closeProject(std::move(done));
    };
    // Made anew for each burn page, so two pages would not share one.
    services.windowServices.locatedImages = std::make_shared<LocatedImages>();
    return std::make_unique<BurnViewCtrl>(std::move(services));
}

// The window is not used here; the parameter gives this the same signature as the other make
// functions.
std::unique_ptr<ShellScene> makeToolBoxScene(MainWindowCtrl&)
{
    return std::make_unique<ToolBoxViewCtrl>();
}
