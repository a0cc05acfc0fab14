#pragma once

// A drop area for files from file managers (text/uri-list): it takes a drag
// when one of its local paths is a file with an accepted extension, or a
// folder when folders are accepted, and hands the delegate every dropped
// local path, unfiltered. It draws nothing. Main thread only.

#include <QStringList>
#include <QWidget>

class DragView;

// Told of drops; not owned by the view, which it must outlive or leave
// (setDelegate(nullptr)). Main thread.
class DragViewDelegate
{
public:
    virtual ~DragViewDelegate() = default;
    // Optional: sender (the view itself) and every dropped local path.
    virtual void dragViewDidDragEnd(DragView* sender, const QStringList& files) {}
};

class DragView : public QWidget
{
public:
    explicit DragView(QWidget* parent = nullptr);

    // Adds extensions (compared in lower case, without dot) to the list.
    void setSupportFileType(const QStringList& extensions);
    QStringList supportFileType() const { return m_fileType; }
    void setSupportFolder(bool support) { m_supportFolder = support; }
    bool supportFolder() const { return m_supportFolder; }
    void setDelegate(DragViewDelegate* delegate) { m_delegate = delegate; }
    DragViewDelegate* delegate() const { return m_delegate; }

    // Whether a drag of these local paths is taken.
    bool acceptsPaths(const QStringList& paths) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QStringList m_fileType;
    bool m_supportFolder = false;
    DragViewDelegate* m_delegate = nullptr;
};
