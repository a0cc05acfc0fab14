#include "PackageFileDialog.h"

#include "Host/LocalizedString.h"

#include <QDir>
#include <QFileInfo>

PackageFileDialog::PackageFileDialog(QWidget* parent, AcceptMode mode) : QFileDialog(parent)
{
    setObjectName(QStringLiteral("PackageFileDialog"));
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(mode);
    setFileMode(mode == AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    setNameFilter(Host::localizedString(QStringLiteral("Projects")) +
                  QStringLiteral(" (*.vorelproj *.vorelp)"));
    // Packages are folders; they must show under the filter.
    setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    setWindowModality(Qt::WindowModal);
    connect(this, &QFileDialog::directoryEntered, this, &PackageFileDialog::enteredDirectory);
}

bool PackageFileDialog::isPackagePath(const QString& path)
{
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
    if (acceptMode() == AcceptSave && files.size() == 1 && !QFileInfo(files.first()).isDir() &&
        !files.first().endsWith(QLatin1Char('/'))) {
        choose(files.first());
        return;
    }
    // Ordinary folders are entered as usual.
    QFileDialog::accept();
}

void PackageFileDialog::choose(const QString& path)
{
    m_chosenPath = QDir::cleanPath(path);
    done(QDialog::Accepted);
}

void PackageFileDialog::enteredDirectory(const QString& directory)
{
    // Any way into a package (double click, Return, the path box, the
    // sidebar) picks it instead.
    if (!isPackagePath(directory) || result() == QDialog::Accepted)
        return;
    const QFileInfo package(QDir::cleanPath(directory));
    setDirectory(package.absolutePath());
    selectFile(package.fileName());
    choose(package.absoluteFilePath());
}
