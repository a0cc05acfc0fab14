/*
 * Finds the application's main window through a replaceable callback. While no provider is set,
 * the active window answers; a provider's null result is returned as it is.
 */
#include "Foundation/NSApplication+AppMainWindow.h"

#include <QApplication>

namespace {
NSApplicationAppMainWindow::MainWindowProvider& provider()
{
    static NSApplicationAppMainWindow::MainWindowProvider instance;
    return instance;
}
} // namespace

namespace NSApplicationAppMainWindow {

void setMainWindowProvider(MainWindowProvider newProvider)
{
    provider() = std::move(newProvider);
}

QWidget* applicationMainWindow()
{
    if (provider())
        return provider()();
    return QApplication::activeWindow();
}

} // namespace NSApplicationAppMainWindow
