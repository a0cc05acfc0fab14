/*
 * Styles plain Qt widgets in the application's greys through their palettes and opens message
 * boxes without blocking the caller. The menu painter builds on the dialog painter, so both share
 * the same text and raised greys and differ in ground, highlight and disabled colours.
 */
#include "Foundation/ShellLook.h"

#include <QMessageBox>

QFont ShellLook::font(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void ShellLook::paintDialog(QWidget* window, const QColor& ground)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, ground);
    palette.setColor(QPalette::WindowText, textGrey);
    palette.setColor(QPalette::Text, textGrey);
    palette.setColor(QPalette::Base, raisedGrey);
    palette.setColor(QPalette::Button, raisedGrey);
    palette.setColor(QPalette::ButtonText, textGrey);
    window->setPalette(palette);
    // Without this a plain child widget would keep showing its parent's ground instead of the
    // Window colour set above.
    window->setAutoFillBackground(true);
}

void ShellLook::paintMenu(QWidget* menu)
{
    paintDialog(menu, panelGrey);
    // Copied only after paintDialog has run: the palette set at the end replaces the widget's, so
    // an earlier copy would undo those greys.
    QPalette palette = menu->palette();
    palette.setColor(QPalette::Highlight, raisedGrey);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // paintDialog has set textGrey for all colour groups, disabled ones included, so these must
    // come after it.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, secondaryGrey);
    palette.setColor(QPalette::Disabled, QPalette::Text, secondaryGrey);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondaryGrey);
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent); // no etched shadow
    menu->setPalette(palette);
}

void ShellLook::showNotice(QWidget* parent, const QString& title, const QString& text, const QString& objectName,
                           bool warning)
{
    auto* box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                                QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    box->setWindowModality(Qt::WindowModal);
    // No pointer is kept after the return, so the box deletes itself on closing. open() returns at
    // once, and the caller goes on before the user has answered.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
