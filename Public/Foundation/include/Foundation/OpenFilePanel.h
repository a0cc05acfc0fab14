#pragma once

// The application's panel for opening one existing file of the given
// extensions (either case), started in startFolder. Runs modally; gives the
// chosen path, or an empty string when the panel is cancelled.

#include <QString>
#include <QStringList>

class QWidget;

namespace OpenFilePanel {

QString chooseFile(QWidget* parent, const QString& objectName, const QString& startFolder,
                   const QStringList& extensions, const QString& acceptLabel = {});

} // namespace OpenFilePanel
