#include "Foundation/CallbackDialog.h"

#include <QCloseEvent>

void CallbackDialog::reject()
{
    if (onReject)
        onReject();
    else
        QDialog::reject();
}

void CallbackDialog::closeEvent(QCloseEvent* event)
{
    if (!onClose)
        return QDialog::closeEvent(event);
    event->accept();
    if (isVisible())
        onClose();
}
