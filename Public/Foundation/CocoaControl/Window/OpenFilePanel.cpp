#include "Foundation/OpenFilePanel.h"

#include <QFileDialog>

namespace OpenFilePanel {

QString chooseFile(QWidget* parent, const QString& objectName, const QString& startFolder,
                   const QStringList& extensions, const QString& acceptLabel)
{
    QFileDialog panel(parent);
    panel.setObjectName(objectName);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::ExistingFile);
    if (!acceptLabel.isEmpty())
        panel.setLabelText(QFileDialog::Accept, acceptLabel);
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.%1").arg(extension) << QStringLiteral("*.%1").arg(extension.toUpper());
    panel.setNameFilter(QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' '))));
    panel.setDirectory(startFolder);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return {};
    return panel.selectedFiles().constFirst();
}

} // namespace OpenFilePanel
