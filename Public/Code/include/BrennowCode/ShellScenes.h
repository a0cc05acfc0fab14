#pragma once

// The pages the main window swaps into its body: one factory per page, each
// page answering ShellScene. Pages that are not built yet are placeholders
// that say so; a real page replaces its factory's body. GUI thread only.

#include "BrennowCode/ShellScene.h"

#include "Host/NotificationCenter.h"

#include <QString>
#include <QWidget>

#include <memory>

class MainWindowCtrl;

// A page that is not built yet: one line saying so, under objectName.
class PlaceholderScene : public ShellScene
{
public:
    PlaceholderScene(const QString& objectName, const QString& text);
    ~PlaceholderScene() override;
    QWidget* view() override { return m_view; }
    void setText(const QString& text);
    QString text() const;

private:
    QWidget* m_view; // owned; deleted with the scene
};

// The tool box page: observes ToolBoxSwitchViewNotification from any sender
// and says which tool was asked for and that it is not built yet (type 8,
// DVD copy, does nothing).
class ToolBoxViewCtrl : public PlaceholderScene
{
public:
    ToolBoxViewCtrl();
    // The last "toolbar item type" handled; 0 before any.
    quint32 lastToolType() const { return m_lastToolType; }

private:
    Host::NotificationObserver m_observer;
    quint32 m_lastToolType = 0;
};

inline const QString ToolBoxSwitchViewNotification = QStringLiteral("ToolBoxSwitchViewNotification");

// One factory per page.
std::unique_ptr<ShellScene> makeSourceScene(MainWindowCtrl& window);
std::unique_ptr<ShellScene> makeMenuScene(MainWindowCtrl& window);
std::unique_ptr<ShellScene> makePreviewScene(MainWindowCtrl& window);
std::unique_ptr<ShellScene> makeBurnScene(MainWindowCtrl& window);
std::unique_ptr<ShellScene> makeToolBoxScene(MainWindowCtrl& window);
