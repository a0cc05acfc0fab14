/*
 * Centres a window on its screen and brings it to the front, and passes trimmed web addresses on
 * to the shared opener.
 */
#include "BrennowCode/ToolFunction.h"

#include "Foundation/CommonFunUI.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void ToolFunction::openWnd(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // move() places the frame's top-left corner, so the frame rectangle is centred, not the
        // client area.
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

bool ToolFunction::openWebLink(const QString& url)
{
    // Addresses come from servers too: one opener decides which schemes run.
    return CommonFunUI::openURL(url.trimmed());
}
