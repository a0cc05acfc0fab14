#pragma once

// The face a page turns to the main window. It stands apart from the shell's
// page factories (ShellScenes.h) so that pages implement it without
// including the shell. GUI thread only.

#include "Trennic/DVDMenuInfo.h"

class QWidget;

// What the main window calls on its pages; each page answers what it has.
class ShellScene
{
public:
    virtual ~ShellScene() = default;
    virtual QWidget* view() = 0;

    // Source page.
    virtual double totalFileLength() const { return 0; }
    virtual void clickStop() {}
    // Menu page.
    virtual void resetDvdMenuEditorCtrl() {}
    virtual void showDVDMenuView() {}
    virtual void refreshUIAtPageIndex(int index) {}
    virtual double getMenuVideoLength() const { return 0; }
    // Preview page.
    virtual void exitDVDPreview() {}
    virtual void showWithDVDMenuInfo(const Trennic::DVDMenuInfoRef& info) {}
    // Burn page.
    virtual void setVBitrate(int quality) {}
    virtual void setDVDMeniInfo(const Trennic::DVDMenuInfoRef& info) {}
    // Tool box page.
    virtual void setup() {}
};
