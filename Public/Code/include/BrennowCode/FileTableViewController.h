#pragma once

// The title list of the source page: builds and lays out the rows from a node
// manager's list (a group's children as indented rows under it), turns the
// list actions (add, remove, move, drops, expand) into manager edits, keeps
// the focus row, its own buttons and the page's playback buttons in step
// ("FlushBtn"), and reports the running time.
//
// Imports go through one import sheet (MediaLoaderCtr) at a time: while one
// runs, Add, file drops and a project reload start nothing. Thumbnails come
// from the shared ThumbnailCenter with the controller as target.
//
// Every reassignment of the node list (setArrCoreData_) emits
// arrCoreDataChanged and rebuilds the rows; rows are reused by their node,
// so the focus survives edits while its node exists.
//
// Main thread only.

#include "BrennowCode/FileTableView.h"
#include "BrennowCode/MediaLoaderCtr.h"
#include "BrennowCode/MediaNode.h"

#include "Pelliform/ThumbnailCenter.h"

#include "Host/NotificationCenter.h"
#include "Host/Value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class MGHoverButton;
class MediaNodeManager;
class QAbstractAnimation;
class QScrollArea;
class QWidget;

// What the list tells its host; all optional. Not owned by the list.
class FileTableViewControllerDelegate
{
public:
    virtual ~FileTableViewControllerDelegate() = default;
    // After every change of the node list: whether titles remain.
    virtual void isSaveByWin(bool notEmpty) {}
};

class FileTableViewController : public QObject,
                                public FileTableViewDelegate,
                                public MediaLoaderCtrDelegate,
                                public Pelliform::ThumbnailTarget
{
    Q_OBJECT

public:
    // Posted with the controller as object; userInfo "btnPlay", "btnPre",
    // "btnNext" (bools).
    static const QString FileTableViewControllerUpdateBtnNotification; // "FlushBtn"
    // Posted with no object: preview playback must stop.
    static const QString FileTableViewControllerAccidentStopNotification; // "AccidentStop"
    // Posted with no object when a title's picture changed.
    static const QString NeedRefshThumImageViewNotification; // "NeedRefshThumImageView"
    static constexpr double kRowHeight = 50;
    static constexpr double kRowPitch = 54;
    static constexpr double kChildIndent = 40;
    static constexpr int kAnimationMs = 300;

    explicit FileTableViewController(QObject* parent = nullptr);
    ~FileTableViewController() override;

    // The list's view: its buttons and the scrolled list view. Owned by the
    // controller until a host takes it as a child.
    QWidget* view() const { return m_view; }
    FileTableView* fileTableView() const { return m_fileTableView; }
    QScrollArea* scrollView() const { return m_scrollView; }
    MGHoverButton* btnAdd() const { return m_btnAdd; }
    MGHoverButton* btnRemove() const { return m_btnRemove; }
    MGHoverButton* btnUpFile() const { return m_btnUpFile; }
    MGHoverButton* btnDownFile() const { return m_btnDownFile; }

    void setDelegate(FileTableViewControllerDelegate* delegate) { m_delegate = delegate; }
    // Another manager than the shared one; not owned.
    void setMediaNodeManage(MediaNodeManager* manager);
    MediaNodeManager* mediaNodeManager() const { return m_manager; }
    // NO: new rows show no edit button.
    void setIsNeedEdit(bool edit) { m_isEdit = edit; }
    // Which nodes may show an edit button (the editors that exist); none
    // set: every node.
    void setCanEditNode(std::function<bool(const MediaNodeRef&)> canEdit) { m_canEdit = std::move(canEdit); }
    void setMainPlayView(QWidget* view);

    // ---- the node list and rows --------------------------------------------------

    // Reassigning rebuilds (after isSaveByWin).
    void setArrCoreData_(const Host::Array& nodes);
    Host::Array coreData() const { return m_coreData; }
    QList<FileItemView*> arrItems_() const override { return m_arrItems; }
    QList<MediaNodeRef> arrCoreData_() const override { return arrCoreDataOf(m_coreData); }
    // The nodes a list holds, in order.
    static QList<MediaNodeRef> arrCoreDataOf(const Host::Array& list);
    QList<FileItemView*> displayItems() const { return m_displayItems; }
    FileItemView* itemViewForItem(const MediaNodeRef& node) const;
    int indexOfFocusItemView() const;
    MediaNodeRef currentItem() const;
    bool isAnimating() const;

    void flushTable();
    void refreshTableViewWithAnimation(bool animate);
    // Moves the focus to the next (+1) or previous (-1) visible row.
    void changeFocusByPlayView(int step);
    double totalFileLength() const;
    double lengthByFileItem(const MediaNodeRef& node) const override;

    // ---- list actions --------------------------------------------------------------

    void addFiles();
    void removeFiles() override;
    void upFiles() { moveItemByStep(-1); }
    void downFiles() { moveItemByStep(1); }
    void moveItemByStep(int step);
    void removeFilesByArray(const QList<MediaNodeRef>& nodes, bool flag) override;
    void changeContentTable(const QList<MediaNodeRef>& nodes, const MediaNodeRef& acceptItem,
                            qint64 acceptItemIndex) override;
    void addVideoToTable(const QVariantMap& dragInfo) override;
    // Import results: media items (ObjectRefs) and at most one list of
    // picture paths (a QStringList), added per the pending drop information.
    void addMediaFiles(const QVariantList& sources);
    void updateBtnsByFocusView(FileItemView* row) override;
    void playAccidentStop() override;
    void countUsage(const QString& collection, const QString& key) override;
    void expandGroup();

    // ---- imports and thumbnails ------------------------------------------------------

    // The Add button's import (open panel) and a drop's import.
    void loaderFiles();
    void loaderDragFiles(const QStringList& paths);
    // Reloads the opened project's videos ("LoadDocumentMediaNodeMediaItem").
    void loaderDocFiles();
    // Whether an import sheet is running.
    bool isImporting() const { return m_importing; }
    MediaLoaderCtr* mediaLoader() const { return m_mediaLoader.get(); }
    // The open panel every new sheet gets (tests).
    void setOpenPanel(std::shared_ptr<MediaOpenPanel> panel) { m_openPanel = std::move(panel); }

    void mediaLoaderDidStartLoad(MediaLoaderCtr* sheet, const QStringList& files) override;
    void importFileDidEnd(MediaLoaderCtr* sheet, const Host::Array& result,
                          const Host::Array& cancelFiles) override;
    void onThumbnailEnd(const QString& mediaPath, int thumbnailTime, int programID) override;
    void refreshThumbnail();
    void addThumbnail(const QList<Pelliform::OY_MediaItemRef>& items);
    static bool containVobFilePath(const QString& path, const QString& mediaPath);
    QHash<QString, QString> thumbnailDic() const { return m_thumbnailDic; }

signals:
    void arrCoreDataChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void startImport(int type, const QStringList& paths);
    void loadChildMediaItemView(const MediaNodeRef& group, FileItemView* groupRow);
    FileItemView* makeRow(const MediaNodeRef& node, bool child);
    void addItemView(FileItemView* row, int index, bool isOldView);
    void adjustSubItemPositionWithAnimation(bool animate);
    void scrollRowIntoView(FileItemView* row, double extraBelow);
    void revealLater(const MediaNodeRef& node, int delayMs, bool focus);
    void ctlChildItems(FileItemView* childRow, const QList<MediaNodeRef>& nodes, qint64 index, bool isInsert);
    void reassign() { setArrCoreData_(m_coreData); }
    FileItemView* groupRowOf(FileItemView* row) const;
    int visibleHeight() const;

    MediaNodeManager* m_manager;
    Host::Array m_coreData;
    QList<FileItemView*> m_arrItems;
    QList<FileItemView*> m_displayItems;
    quint64 m_deleteIndex = 0;
    int m_currentHeight = 0;
    int m_currentY = 0;
    bool m_stopAnimation = true;
    bool m_isEdit = true;
    std::function<bool(const MediaNodeRef&)> m_canEdit;
    QVariantMap m_dragInfo;
    QHash<QString, QString> m_thumbnailDic;
    bool m_isLoadDoc = false;
    bool m_importing = false;
    bool m_docReloadPending = false; // a reload asked for while an import ran
    std::unique_ptr<MediaLoaderCtr> m_mediaLoader;
    std::shared_ptr<MediaOpenPanel> m_openPanel;
    FileTableViewControllerDelegate* m_delegate = nullptr;

    QPointer<QWidget> m_view;
    FileTableView* m_fileTableView = nullptr;
    QScrollArea* m_scrollView = nullptr;
    MGHoverButton* m_btnAdd = nullptr;
    MGHoverButton* m_btnRemove = nullptr;
    MGHoverButton* m_btnUpFile = nullptr;
    MGHoverButton* m_btnDownFile = nullptr;
    QPointer<QAbstractAnimation> m_animation;
    Host::NotificationObserver m_expandObserver;
    Host::NotificationObserver m_loadDocObserver;
};
