#pragma once

// Qt's own file dialog (never the desktop's, which would enter any folder)
// for project packages, to open or to save. A "*.vorelproj" or "*.vorelp"
// folder is one document: choosing it, by name, double click or Return,
// picks it; the dialog never shows its inside.
//
// Main thread.

#include <QFileDialog>
#include <QString>

class PackageFileDialog : public QFileDialog
{
public:
    PackageFileDialog(QWidget* parent, AcceptMode mode);

    static bool isPackagePath(const QString& path);
    // The path chosen when the dialog was accepted.
    QString chosenPath() const { return m_chosenPath; }

    void accept() override;

private:
    void choose(const QString& path);
    void enteredDirectory(const QString& directory);

    QString m_chosenPath;
};
