#pragma once

// Qt's own file dialog (never the desktop's, which would enter any folder)
// for project packages, to open or to save. A "*.vorelproj" or "*.vorelp"
// folder is one document: choosing it, by name, double click or Return,
// picks it; the dialog never shows its inside. Saving onto a package that is
// there asks first, window-modal on the dialog, naming the package; Cancel
// leaves the dialog open. The package that is open is saved without asking.
//
// Main thread.

#include <QFileDialog>
#include <QPointer>
#include <QString>

class QMessageBox;

class PackageFileDialog : public QFileDialog
{
public:
    PackageFileDialog(QWidget* parent, AcceptMode mode);

    static bool isPackagePath(const QString& path);
    // The package a save to `path` writes: its extension, if any, becomes
    // ".vorelproj".
    static QString packagePathFor(const QString& path);
    // The path chosen when the dialog was accepted.
    QString chosenPath() const { return m_chosenPath; }
    // The package the project was opened from or saved to; may be empty.
    void setCurrentPackage(const QString& path) { m_currentPackage = path; }

    void accept() override;

private:
    void choose(const QString& path);
    void enteredDirectory(const QString& directory);
    bool isCurrentPackage(const QString& package) const;

    QString m_chosenPath;
    QString m_currentPackage;
    QPointer<QMessageBox> m_replaceQuestion;
};
