#include "BrennowCode/ToolFunction.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

void ToolFunction::openWnd(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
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
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (url.trimmed().isEmpty() || !address.isValid() || address.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(address);
}
