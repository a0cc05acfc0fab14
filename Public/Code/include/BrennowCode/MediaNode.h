#pragma once

// One title of a project: a video (one media item), a photo slideshow (slides
// and music) or a group of videos that the disc plays as one title with a
// chapter per video.
//
// A Host::Object named "MediaNode", so that title lists, menu frames and
// keyed archives hold nodes as shared objects. Lists compare nodes by
// identity; isEqualTo() is the value comparison of the model.
//
// Slides and music are shared containers: the slideshow editor edits the very
// array and dictionary the node holds. A slide's "Image" is a QImage.
//
// Main thread, like the whole title list.

#include "Pelliform/OY_MediaItem.h"

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class FileItem;
class MediaNode;
using MediaNodeRef = std::shared_ptr<MediaNode>;

class MediaNode : public Host::Object
{
    struct PrivateTag
    {
    };

public:
    enum Kind : qint32 {
        KindGroup = 0,
        KindVideo = 1,
        KindSlideshow = 2,
    };

    // A node in its bare state, as the archive reader makes it before
    // reading its keys: no containers, no cover, index 0, kind 0.
    static MediaNodeRef alloc();
    // A group: an empty cover, index 0, name "Slideshow", an empty children
    // array, preview flag off, kind 0.
    static MediaNodeRef init();
    // A slideshow without slides: music with "MusicPath" and "MusicTime"
    // empty and "MusicVolume" 100, name "Slideshow"; no cover and no children
    // array. The caller sets kind 2.
    static MediaNodeRef initSliderShowNode();
    // A video over the item; no slides, music, cover, name or children array.
    // The caller sets kind 1.
    static MediaNodeRef initWithMediaItem(const Pelliform::OY_MediaItemRef& item);
    // A node from a record of the oldest project generation: kind, index,
    // edit dictionary, cover, slides, music and name taken over, the children
    // converted in order; no media item.
    static MediaNodeRef nodeWithFileItem(const FileItem& item);

    explicit MediaNode(PrivateTag);
    ~MediaNode() override;

    // ---- media ------------------------------------------------------------

    Pelliform::OY_MediaItemRef mediaItem() const { return m_mediaItem; }
    void setMediaItem(const Pelliform::OY_MediaItemRef& item) { m_mediaItem = item; }

    // A video title whose media did not load when the project was opened (a
    // drive not plugged in, a damaged file) stays in the project with its
    // records as read, is not burned, and works again once its file is back.
    // The reason says why, for the user ("The file is missing.").
    bool isUnavailable() const
    {
        return m_kind == KindVideo && !m_mediaItem && !m_unavailableReason.isEmpty();
    }
    QString unavailableReason() const { return m_unavailableReason; }
    void setUnavailableReason(const QString& reason) { m_unavailableReason = reason; }

    // The media file's name without extension; empty without item.
    QString fileName() const;
    // The media item's path; without item the "path" of videoDict(); else a
    // null string.
    QString filePath() const;
    QString getMediaNodeFilePath() const { return filePath(); }
    // Seconds: a video's trimmed length, a slideshow's slide length (whole
    // seconds), 0 otherwise; a node with children sums its children.
    double fileLenght() const;

    // ---- children (one level of videos) ------------------------------------

    Host::Array childrenMedias() const { return m_children; }
    int childrenCount() const { return m_children.count(); }
    // Position of a child; -1 for null, without children array or not a child.
    int indexOfItem(const MediaNodeRef& node) const;
    // Null for an index out of range or without children array.
    MediaNodeRef childAtIndex(qint32 index) const;
    // A node with children adds its children (flattened) at the end; any
    // other node is added itself. Null: nothing.
    void addChild(const MediaNodeRef& node);
    // Null node or negative index: nothing. At or past the end: addChild().
    // A group's children go in one by one at index, index + 1, ...
    void insertChild(const MediaNodeRef& node, qint32 index);
    bool containsItem(const MediaNodeRef& node) const;
    // Swaps two children; invalid indexes change nothing.
    void exchangeItemAtIndex(int a, int b);
    void removeItem(const MediaNodeRef& node);
    void removeItems(const QList<MediaNodeRef>& nodes);

    // ---- fields --------------------------------------------------------------

    QString videoThunbailPath() const { return m_videoThunbailPath; }
    void setVideoThunbailPath(const QString& path) { m_videoThunbailPath = path; }
    Host::Array arrSlide() const { return m_slides; }
    void setArrSlide(const Host::Array& slides) { m_slides = slides; }
    Host::Dictionary dicSlideMusic() const { return m_music; }
    void setDicSlideMusic(const Host::Dictionary& music) { m_music = music; }
    QString strSlideName_() const { return m_name; }
    void setStrSlideName_(const QString& name) { m_name = name; }
    QImage imgCover_() const { return m_cover; }
    // Also resets the thumbnail index to 0.
    void setImgCover_(const QImage& cover);
    qint32 thumbailIndex_() const { return m_thumbailIndex; }
    void setThumbailIndex_(qint32 index) { m_thumbailIndex = index; }
    qint32 getThumbailIndex() const { return m_thumbailIndex; }
    Host::Array arrChildren_() const { return m_children; }
    void setArrChildren_(const Host::Array& children) { m_children = children; }
    qint32 iFlag_() const { return m_kind; }
    void setIFlag_(qint32 kind) { m_kind = kind; }
    // The edit dictionary read from a package, applied when the media is
    // reloaded.
    Host::Dictionary videoDict() const { return m_videoDict; }
    void setVideoDict(const Host::Dictionary& dict) { m_videoDict = dict; }
    // Where the video is kept in the package (set by saving).
    QString videoPath() const { return m_videoPath; }
    void setVideoPath(const QString& path) { m_videoPath = path; }
    bool bSlidePlaying_() const { return m_slidePlaying; }
    void setBSlidePlaying_(bool playing) { m_slidePlaying = playing; }

    // ---- Host::Object --------------------------------------------------------

    QString className() const override;
    // Thumbnail path, cover, thumbnail index, kind, the items' edit
    // dictionaries, music, slides, then children decide.
    bool isEqualTo(const Host::Object& other) const override;
    bool isEqualTo(const MediaNodeRef& other) const { return other && isEqualTo(*other); }
    // Keys in order: imgCover, strSlideName, arrChildren, iFlag,
    // bSlidePlaying, arrSlide, dicSlideMusic and, with a media item,
    // videoDict (its "path" the video path when one is set), EffectData,
    // WatermarkEffect, ExternalSubtitle (the blocks' raw bytes). Without a
    // media item, the videoDict and blocks as they were read, unchanged.
    // Slides are stored without their caches. Defined in MediaNode+Coding.cpp.
    void encodeWithCoder(Host::KeyedArchiver& coder) const override;
    // Reads a record as outside input: wrong kinds of values fail the read;
    // blocks of another size or with unterminated texts or non-finite
    // rectangles are left out of the edit dictionary.
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder);

private:
    Pelliform::OY_MediaItemRef m_mediaItem;
    QString m_videoThunbailPath;
    Host::Array m_slides;
    Host::Dictionary m_music;
    QString m_name;
    QImage m_cover;
    qint32 m_thumbailIndex = 0;
    Host::Array m_children;
    qint32 m_kind = KindGroup;
    Host::Dictionary m_videoDict;
    QString m_videoPath;
    bool m_slidePlaying = false;
    QString m_unavailableReason;
    // The video record exactly as read (before checking), and the raw edit
    // blocks by key: a title whose media did not load writes them back, so a
    // save never loses edits it could not apply.
    Host::Dictionary m_storedVideoDict;
    QMap<QString, QByteArray> m_storedBlocks;
};

// The node a list value holds; null for anything else.
MediaNodeRef mediaNodeFromValue(const QVariant& value);
QVariant mediaNodeValue(const MediaNodeRef& node);
// The nodes a list holds, in order; anything else in it is passed over.
QList<MediaNodeRef> mediaNodesOf(const Host::Array& list);
