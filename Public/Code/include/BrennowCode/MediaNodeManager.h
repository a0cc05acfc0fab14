#pragma once

// The editor of a project's title list: creates nodes from imported media
// items or picture paths and performs every insertion, grouping, split and
// move on the list; after a project is reopened it attaches the reloaded
// media to their nodes and drops the titles whose media failed.
//
// The list is a shared Host::Array: the shared manager edits the very array
// the project document holds (setArrFile_ hands it over). Nodes are found in
// lists by identity. Edits take null arguments and unknown nodes quietly.
//
// Main thread. share() may be first called from any thread.

#include "BrennowCode/MediaNode.h"

#include "Pelliform/OY_MediaItem.h"

#include "Host/Value.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class MediaNodeManager
{
public:
    // The process's shared manager, made on first use.
    static MediaNodeManager& share();

    // An independent manager with an empty list (the burning tools' own).
    MediaNodeManager();
    MediaNodeManager(const MediaNodeManager&) = delete;
    MediaNodeManager& operator=(const MediaNodeManager&) = delete;

    Host::Array arrFile_() const { return m_arrFile; }
    void setArrFile_(const Host::Array& list) { m_arrFile = list; }
    Host::Array arrVideos_() const { return m_arrVideos; }
    void setArrVideos_(const Host::Array& videos) { m_arrVideos = videos; }
    QStringList arrImgType_() const { return m_arrImgType; }

    // A media item (an ObjectRef) makes a video node; an array of picture
    // paths (Host::Array or QStringList, at least one path) makes a
    // slideshow named by getSliderShowDisplayName() whose cover is the first
    // slide's picture. Null for anything else.
    MediaNodeRef createMediaNode(const QVariant& source);
    MediaNodeRef createMediaNode(const Pelliform::OY_MediaItemRef& item);
    MediaNodeRef createMediaNode(const QStringList& picturePaths);

    // A node for each entry (as createMediaNode), appended in order.
    void addVideosToArray(const QVariantList& sources);
    // Inserted from index on while the index lies before the last title;
    // otherwise, and for an empty list or a negative index, appended.
    void addVideosToArray(const QVariantList& sources, qint32 index);
    // Nodes for each entry grouped with the target (index 0).
    void addVideosToArray(const QVariantList& sources, const MediaNodeRef& dragToItem);

    // "Slideshow", or "Slideshow(n)" with the smallest n that no top-level
    // slideshow carries.
    QString getSliderShowDisplayName() const;
    // The first video node, top-level or a group's child, whose filePath()
    // is the path.
    MediaNodeRef findVideoMediaNodeByFilePath(const QString& path) const;
    // Gives each reloaded item to the first node of its path that has no
    // item yet, applies the node's edit dictionary to it, then marks the
    // titles left without media (deleteFailedMediaNode()).
    void refreshDocMediaNodeByArray(const QList<Pelliform::OY_MediaItemRef>& items);
    // Videos without media, top-level or a group's children, stay with their
    // records and are marked unavailable: "The file is missing." when nothing
    // is at the stored path, else "The file cannot be read.". Groups without
    // children are removed; slideshows stay.
    void deleteFailedMediaNode();

    // Groups the nodes with the target, which must be a top-level title: the
    // target first when index is non-zero, last when it is zero; the group
    // takes the target's place and the dragged nodes leave the list. False,
    // and nothing changes, for a null target or one that is not top-level.
    bool buildGroupByItems(const QList<MediaNodeRef>& nodes, const MediaNodeRef& dragToItem,
                           qint32 dstItemIndex);
    // The group's first child takes the group's place.
    void splitData(const MediaNodeRef& group);
    // Moves the nodes, in order, to the index (0 ... count); nodes not in the
    // list and indexes out of range change nothing.
    void moveDataByItems(const QList<MediaNodeRef>& nodes, qint32 toIndex);
    // Swaps the node with the one step places away (both in the list).
    void moveDataByItem(const MediaNodeRef& node, int step);
    // Moves or inserts the nodes into the group at the index (a single video
    // becomes a group first). True when a node came in from outside the
    // group, which the caller then takes out of its old place.
    bool moveChildDataByItems(const QList<MediaNodeRef>& nodes, const MediaNodeRef& group, qint32 index);
    // Swaps a group's child with the one step places away.
    void moveChildDataByItem(const MediaNodeRef& child, const MediaNodeRef& group, int step);
    void insertData(const MediaNodeRef& node, int index);
    void removeData(const MediaNodeRef& node);
    void removeAllData();
    void forceRefresh(const Host::Array& list) { setArrFile_(list); }

    // The pending picture list is never filled, so these do nothing.
    void composeArr(const Host::Dictionary& dragInfo);
    void addWrongFiles(const QVariant& files);
    void removeWrongFiles();

    // Fixed answers kept for the callers' sake.
    static bool isRightAudio(const QString& path);
    static double getMediaLong(const QString& path);
    static QString getVideoLength(const QString& path);
    static QImage changeImgByVideo(const QString& path, double beginTime);
    static Host::Dictionary videoSize(const QString& path);

private:
    MediaNodeRef firstNodeWithoutMedia(const QString& path) const;

    Host::Array m_arrFile;
    Host::Array m_arrImgs;
    Host::Array m_arrVideos;
    QStringList m_arrImgType;
};
