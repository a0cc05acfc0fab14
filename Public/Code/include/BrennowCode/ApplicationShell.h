#pragma once

// The application library's side of start-up: it registers the backend
// through which the start library (the delegate, the guide) makes and opens
// the main window, and gives that window back as its class. Main thread only.

class AppDelegate;
class GuideWndController;
class MainWindowCtrl;

namespace ApplicationShell {

// The guide's main window (made on first use, loading nothing: this library
// is loaded already); null when none can be made.
MainWindowCtrl* mainWindowCtrl(const GuideWndController& guide);
// The same through the delegate's guide; null before launching and after the end.
MainWindowCtrl* mainWindowCtrl(const AppDelegate& delegate);

} // namespace ApplicationShell
