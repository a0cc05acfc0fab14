#pragma once

// A dialog whose controller decides what Escape and the close control do.
// Without a callback each behaves as QDialog's own. The close control's
// callback runs only while the dialog is shown, and the close is taken:
// QDialog's own would reject, and a controller that keeps what was edited
// there must not be made to restore it.

#include <QDialog>

#include <functional>

class CallbackDialog : public QDialog
{
public:
    using QDialog::QDialog;

    std::function<void()> onReject;
    std::function<void()> onClose;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
