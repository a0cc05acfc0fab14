/*
 * Takes files dragged onto the widget and hands their paths to a delegate. The filter runs on
 * entry, where one acceptable path admits the whole drag; the drop then passes on the full path
 * list.
 */
#include "BrennowCode/DragView.h"

#include "BrennowCode/FileTableView.h"

#include "Quillon/OY_Logger.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>

DragView::DragView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
}

// Calls add up, since entries are appended. Extensions carry no dot: "a.MP4" is compared as "mp4".
void DragView::setSupportFileType(const QStringList& extensions)
{
    for (const QString& extension : extensions)
        m_fileType.append(extension.toLower());
}

bool DragView::acceptsPaths(const QStringList& paths) const
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A folder passes by the folder flag alone, so one named "x.mp4" isn't matched by its
        // suffix.
        if (info.isDir()) {
            if (m_supportFolder)
                return true;
        } else if (m_fileType.contains(info.suffix().toLower())) {
            return true;
        }
    }
    return false;
}

void DragView::dragEnterEvent(QDragEnterEvent* event)
{
    const QStringList paths = FileTableView::localPaths(event->mimeData());
    OY_Logger::share().logDebug(QStringLiteral("DragView draggingEntered: %d paths"), qint64(paths.size()));
    if (!acceptsPaths(paths)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DragView::dropEvent(QDropEvent* event)
{
    if (m_delegate)
        m_delegate->dragViewDidDragEnd(this, FileTableView::localPaths(event->mimeData()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
