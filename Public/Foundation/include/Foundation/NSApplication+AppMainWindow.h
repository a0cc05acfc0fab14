#pragma once

// The application's main window, for sheets and centring. Main thread.

#include <functional>

class QWidget;

namespace NSApplicationAppMainWindow {

// Answers the main window; set by the application's controller at start (an
// empty function removes it).
using MainWindowProvider = std::function<QWidget*()>;
void setMainWindowProvider(MainWindowProvider provider);

// The provider's answer (which may be none) when one is set, otherwise the
// active window.
QWidget* applicationMainWindow();

} // namespace NSApplicationAppMainWindow
