#pragma once

// The campaign window's web view. It lives in a module of its own,
// lib/libBrennowCampaignView.so, the only code that links Qt WebEngine: the
// window loads it by path when it opens, so the application's start maps
// none of Chromium. The module holds the view's mechanics; what leaves the
// view for the browser is the window's decision (CampaignPageHost). Both sides
// are built from this one header in the same tree; the version guards
// against a module left from another build. GUI thread only.

#include <QVariant>

#include <functional>

class QString;
class QUrl;
class QWidget;

class CampaignPageHost
{
public:
    // Called synchronously for every address the page asks for: in a new
    // window (newWindow), or to load in one of its frames. Answers true when
    // the host took the address (handed it on or dropped it); the view then
    // loads nothing for it. A new window is never opened by the view,
    // whatever the answer.
    virtual bool takeAddress(const QUrl& url, bool newWindow) = 0;

protected:
    ~CampaignPageHost() = default;
};

class CampaignPageView
{
public:
    virtual ~CampaignPageView() = default;

    // The view's widget, a child of the parent the factory was given; it owns
    // this object (deleting the widget deletes the view).
    virtual QWidget* widget() = 0;
    // Loads url, every request ignoring cached data. A page that fails shows
    // the view's own error page.
    virtual void load(const QUrl& url) = 0;
    // Stops loading and forgets the host: nothing reaches it afterwards.
    virtual void stop() = 0;
    // Runs script in the page; done gets its result later, unless the view
    // is gone by then.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The module's one export, named kMakeCampaignPageViewSymbol: a view under
// parent reporting to host (not owned; outlives the view or is detached by
// stop()), or nullptr when version is not the module's.
using MakeCampaignPageView = CampaignPageView* (*)(QWidget* parent, CampaignPageHost* host, int version);
inline constexpr char kMakeCampaignPageViewSymbol[] = "brennowMakeCampaignPageView";
inline constexpr int kCampaignPageViewVersion = 1;
