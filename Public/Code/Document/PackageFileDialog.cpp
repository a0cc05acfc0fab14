/*
 * Lets the user pick a project package, a folder treated as one document, for opening or saving.
 * accept() handles a confirmed selection and enteredDirectory() handles navigation into a package;
 * both hand the path to choose(), which stores it and finishes the dialog or first asks about
 * replacing. The question does not block, so done() may run later from its button handler, and
 * m_replaceQuestion keeps a second question from opening meanwhile.
 */
#include "BrennowStart/PackageFileDialog.h"

#include "Host/LocalizedString.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

PackageFileDialog::PackageFileDialog(QWidget* parent, AcceptMode mode) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("PackageFileDialog"));
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(mode);
    // Saving must accept a name that does not exist yet; opening needs an existing entry.
    setFileMode(mode == AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    setNameFilter(Host::localizedString(QStringLiteral("Projects")) +
                  QStringLiteral(" (*.vorelproj *.vorelp)"));
    // Packages are folders; they must show under the filter.
    setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    setWindowModality(Qt::WindowModal);
    // The signal comes once the dialog has already moved into the folder, so the handler has to
    // step back out.
    connect(this, &QFileDialog::directoryEntered, this, &PackageFileDialog::enteredDirectory);
}

bool PackageFileDialog::isPackagePath(const QString& path)
{
    // Looks at the text alone, not the disk, and is case-sensitive: "Film.v2.vorelp" matches,
    // "Film.VORELP" does not.
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String("vorelproj") || suffix == QLatin1String("vorelp");
}

void PackageFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.size() == 1 && isPackagePath(files.first()) &&
        (acceptMode() == AcceptSave || QFileInfo(files.first()).isDir())) {
        choose(files.first());
        return;
    }
    // A plain name goes straight to choose(), so the base class does not add its own overwrite
    // question.
    if (acceptMode() == AcceptSave && files.size() == 1 && !QFileInfo(files.first()).isDir() &&
        !files.first().endsWith(QLatin1Char('/'))) {
        choose(files.first());
        return;
    }
    // Ordinary folders are entered as usual.
    QFileDialog::accept();
}

QString PackageFileDialog::packagePathFor(const QString& path)
{
    // Swaps the last extension: "/a/Film.vorelp" becomes "/a/Film.vorelproj". A dot at position 0
    // is part of the name, so ".film" becomes ".film.vorelproj".
    const QFileInfo info(QDir::cleanPath(path));
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return info.dir().filePath(name + QStringLiteral(".vorelproj"));
}

bool PackageFileDialog::isCurrentPackage(const QString& package) const
{
    // A missing path has an empty canonical path; without the check two missing packages would
    // count as the same one.
    const QString current = QFileInfo(m_currentPackage).canonicalFilePath();
    return !current.isEmpty() && QFileInfo(package).canonicalFilePath() == current;
}

void PackageFileDialog::choose(const QString& path)
{
    if (m_replaceQuestion)
        return;
    const QString clean = QDir::cleanPath(path);
    // What the save writes, whichever extension was typed.
    const QString package = packagePathFor(clean);
    const QFileInfo target(package);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to ask
    // there too. Saving over the current package needs no question.
    if (acceptMode() != AcceptSave || (!target.exists() && !target.isSymLink()) ||
        isCurrentPackage(package)) {
        m_chosenPath = clean;
        done(QDialog::Accepted);
        return;
    }
    auto* box = new QMessageBox(this);
    m_replaceQuestion = box;
    box->setObjectName(QStringLiteral("PackageReplaceQuestion"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(Host::localizedFormat(QStringLiteral("“%@” already exists. Do you want to replace it?"),
                                       target.fileName()));
    box->setInformativeText(Host::localizedString(
        QStringLiteral("A project with the same name already exists in this folder. Replacing it will "
                       "overwrite its current contents.")));
    QPushButton* replace =
        box->addButton(Host::localizedString(QStringLiteral("Replace")), QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(Host::localizedString(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    replace->setObjectName(QStringLiteral("Replace"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Return must not replace a project.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The path is captured by value because this runs after choose() has returned. Cancel leaves
    // the dialog open and m_chosenPath unchanged.
    connect(box, &QMessageBox::buttonClicked, this, [this, replace, clean](QAbstractButton* button) {
        if (button != replace)
            return;
        m_chosenPath = clean;
        done(QDialog::Accepted);
    });
    box->open();
}

void PackageFileDialog::enteredDirectory(const QString& directory)
{
    // Any way into a package (double click, Return, the path box, the
    // sidebar) picks it instead.
    if (!isPackagePath(directory) || result() == QDialog::Accepted)
        return;
    // Goes back to the parent and selects the package there: "/a/Film.vorelp" shows "/a" with
    // "Film.vorelp" selected.
    const QFileInfo package(QDir::cleanPath(directory));
    setDirectory(package.absolutePath());
    selectFile(package.fileName());
    choose(package.absoluteFilePath());
}
