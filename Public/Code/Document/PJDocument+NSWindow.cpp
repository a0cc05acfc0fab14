/*
 * Runs the window-modal dialogs around saving a project: the question before closing, the save
 * panel and the message after a failed save. The dialogs are opened without blocking, so each
 * outcome travels through callbacks: `finish` once the project is saved or its changes are given
 * up, `cancelled` when the user backs out. The question uses save() if the document has a path and
 * runSavePanel() if not; a failure on either way shows the message and then asks again. The
 * dialogs delete themselves on closing, so no pointer to one may be kept.
 */
#include "BrennowCode/PJDocument.h"

#include "BrennowStart/PackageFileDialog.h"

#include "Host/Bundle.h"
#include "Host/LocalizedString.h"
#include "Host/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString localized(const char* key)
{
    return Host::localizedString(QString::fromUtf8(key));
}

// A window-modal dialog already open on the window.
bool showsSheet(const QWidget* window)
{
    // Only dialogs parented directly to the window count, as the ones opened here are; a dialog
    // nested under another widget is not seen.
    const auto dialogs = window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    for (const QDialog* dialog : dialogs) {
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            return true;
    }
    return false;
}

// `after` (may be empty) runs once the message has gone.
void showSaveError(QWidget* window, const Host::Error& error, std::function<void()> after = {})
{
    auto* box = new QMessageBox(QMessageBox::Warning, localized("The project cannot be saved."),
                                error.message, QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("PJDocumentSaveError"));
    box->button(QMessageBox::Ok)->setObjectName(QStringLiteral("Ok"));
    // The constructor took the error as the main text; the headline replaces it and the error
    // moves to the smaller text below.
    box->setText(localized("The project cannot be saved."));
    box->setInformativeText(error.message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The window is the context object, so nothing is called if it is destroyed first. The zero
    // timer has no such tie: once it is queued, `after` must itself cope with a window that has
    // gone.
    if (after)
        QObject::connect(box, &QDialog::finished, window, [after] {
            // After the box has left the window, so the next sheet may show.
            QTimer::singleShot(0, after);
        });
    box->open();
}

} // namespace

void PJDocument::showAlertSheetForWindow(QWidget* window, std::function<void()> finish,
                                         std::function<void()> cancelled)
{
    // No window, or a sheet already up, counts as a cancel, reported before this call returns. A
    // second close request therefore never stacks a second question.
    if (!window || showsSheet(window)) {
        if (cancelled)
            cancelled();
        return;
    }
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("PJDocumentCloseQuestion"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(localized("Do you want to save changes to this project before closing?"));
    box->setInformativeText(localized("If you don’t save, your changes will be lost."));
    QPushButton* save = box->addButton(localized("Save"), QMessageBox::AcceptRole);
    QPushButton* dontSave = box->addButton(localized("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(localized("Cancel"), QMessageBox::RejectRole);
    save->setObjectName(QStringLiteral("Save"));
    dontSave->setObjectName(QStringLiteral("DontSave"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    box->setDefaultButton(save);
    // Makes the Escape key click Cancel, so it arrives in the handler below like a real click.
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, window,
                     [this, window, save, dontSave, finish, cancelled](QAbstractButton* button) {
                         if (button == dontSave) {
                             if (finish)
                                 finish();
                             return;
                         }
                         // Anything but the two named buttons is a cancel.
                         if (button != save) {
                             if (cancelled)
                                 cancelled();
                             return;
                         }
                         // A save that cannot be made must not keep the project
                         // from closing: the question comes again after the message.
                         const auto askAgain = [this, window, finish, cancelled](const Host::Error& error) {
                             // The message is dismissed long after this handler has returned, and
                             // the window may be gone by then. In that case the close is reported
                             // as cancelled instead of asking on a dead widget.
                             const QPointer<QWidget> guard(window);
                             showSaveError(window, error, [this, guard, finish, cancelled] {
                                 if (guard)
                                     showAlertSheetForWindow(guard, finish, cancelled);
                                 else if (cancelled)
                                     cancelled();
                             });
                         };
                         if (m_docPath.isEmpty()) {
                             // After the question has closed, so the panel is the window's
                             // only sheet.
                             QTimer::singleShot(0, window, [this, window, finish, cancelled, askAgain] {
                                 runSavePanel(window, finish, cancelled, askAgain);
                             });
                             return;
                         }
                         // `this->` is needed: the captured button `save` hides the method of that
                         // name.
                         const Host::Result<void> result = this->save();
                         if (!result) {
                             askAgain(result.error());
                             return;
                         }
                         if (finish)
                             finish();
                     });
    box->open();
}

void PJDocument::saveForWindow(QWidget* window)
{
    // save() reports success without writing when there is no path, so this case has to go to the
    // panel first.
    if (m_docPath.isEmpty()) {
        savePanelForWindow(window, {});
        return;
    }
    const Host::Result<void> result = save();
    if (!result)
        showSaveError(window, result.error());
}

void PJDocument::saveAsForWindow(QWidget* window)
{
    savePanelForWindow(window, {});
}

void PJDocument::savePanelForWindow(QWidget* window, std::function<void()> finish,
                                    std::function<void()> cancelled)
{
    // A failure here ends the attempt: `cancelled` runs at once, without waiting for the message
    // to be dismissed, and the panel does not come back. The close question passes its own handler
    // to runSavePanel() to ask again instead.
    runSavePanel(window, finish, cancelled, [window, cancelled](const Host::Error& error) {
        showSaveError(window, error);
        if (cancelled)
            cancelled();
    });
}

// `finish` and `cancelled` may be empty; `failed` is called unchecked and must not be.
void PJDocument::runSavePanel(QWidget* window, std::function<void()> finish, std::function<void()> cancelled,
                              std::function<void(const Host::Error&)> failed)
{
    auto* panel = new PackageFileDialog(window, QFileDialog::AcceptSave);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setCurrentPackage(m_docPath);
    if (!m_docPath.isEmpty()) {
        const QFileInfo current(m_docPath);
        QString name = current.fileName();
        // Cuts the last extension only: "My.Film.ext" is offered as "My.Film". A name whose only
        // dot comes first, such as ".film", is kept whole.
        if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
            name.truncate(dot);
        panel->setDirectory(current.absolutePath());
        panel->selectFile(name);
    } else {
        panel->setDirectory(defaultSaveDir());
    }
    if (cancelled)
        QObject::connect(panel, &QDialog::rejected, panel, cancelled);
    QObject::connect(panel, &QDialog::accepted, panel, [this, panel, finish, failed] {
        const QString path = panel->chosenPath();
        const Host::Result<void> result = saveAs(path);
        if (!result) {
            failed(result.error());
            return;
        }
        // saveAs() leaves the path and the edited flag alone, so the document moves to the new
        // package only here, after success. The path is normalized because the package may be
        // written under another name than the one chosen. ownSavedPackage() relies on what
        // saveAs() has just recorded.
        m_docPath = packagePathFor(path);
        m_isEdited = false;
        ownSavedPackage();
        if (finish)
            finish();
    });
    panel->open();
}

// The folder stored in the settings wins while it still exists. Otherwise the result is a folder
// under the user's documents, for example "Brennow/Project", made on demand.
QString PJDocument::defaultSaveDir()
{
    const QString chosen =
        Host::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("PathForSaveProFile"));
    if (!chosen.isEmpty() && QFileInfo::exists(chosen))
        return chosen;
    QString name = Host::Bundle::mainBundle().infoString(QStringLiteral("CFBundleDisplayName"));
    if (name.isEmpty())
        name = localized("Brennow");
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(name + QStringLiteral("/Project"));
    QDir().mkpath(folder);
    return folder;
}
