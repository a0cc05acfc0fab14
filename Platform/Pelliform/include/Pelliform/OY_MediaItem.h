#pragma once

// A media item: one media file or disc title with everything the user made
// of it — trim sections, merged children, selected streams and the edit
// blocks the one edit pipeline reads (crop, effects, rotation, watermark,
// subtitle file, encode parameters).
//
// The item's state lives in its media-information block (tagMediaInfo,
// MediaRecords.h) plus a few object fields. The pointers it hands out
// (mediaInfo, videoInfo, encodeParam, effect, watermarkEffect,
// externalSubtitle, cropRect, rotation, watermarkRect) point into that block,
// stay valid while the item lives and are written in place by editors.
//
// Keyed-archivable as "OY_MediaItem": the whole block byte for byte, the
// program and file information as plain dictionaries, the trim sections,
// children, names, subtitle file list and extra values. Reading is for
// untrusted archives: a block of the wrong size, a foreign object among the
// sections or children, or a program description that cannot be read fails
// the read with an error. The classes register with Host::KeyedUnarchiver
// when the library loads; registerArchivableClasses() does it again
// explicitly for readers that want to be sure. Deep copies of containers
// share items (Host::Object's copy); archive and read back for an
// independent item.
//
// Thread-safety: an item is used by one thread at a time (the thread that
// owns it: the GUI thread while it sits in the model, a worker while a job
// converts it). Hand it over, do not share it.

#include "Pelliform/HXMediaFileInfo.h"
#include "Pelliform/MediaRecords.h"
#include "Pelliform/TrimSection.h"

#include "Host/KeyedArchiver.h"
#include "Host/Value.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Pelliform {

// Registers "OY_MediaItem" and "TrimSection" with Host::KeyedUnarchiver.
// Runs once when the library loads; calling it again is harmless. Any thread.
void registerArchivableClasses();

class OY_MediaItem;
using OY_MediaItemRef = std::shared_ptr<OY_MediaItem>;

class OY_MediaItem : public Host::Object
{
    struct PrivateTag
    {
    };

public:
    // Seconds a still picture lasts as a title: the slideshow's default
    // slide duration, so a picture title and a one-slide show agree.
    static constexpr double kStillPictureSeconds = 4.0;

    // ---- making items -----------------------------------------------------

    // An item over a copy of a media-information block (a disc title from the
    // loader, an ISO image with only its path). A block that never received
    // edit defaults (a zeroed block) gets them. The program and file
    // information are rebuilt from the block's stream table. A block with
    // only the path of a readable, unencrypted ISO image (no streams, no
    // length) gives the image's longest title, media type 2; an image that
    // cannot be read keeps the bare block. Null for a null block, and for an
    // encrypted image (isEncryptedDVDSource tells it apart: ErrorType 3).
    static OY_MediaItemRef initWithMediaInfo(const tagMediaInfo* info);
    // The same with the media type set (0 file, 1 and 2 disc title).
    static OY_MediaItemRef initWithMediaInfo(const tagMediaInfo* info, int mediaType);
    // An item for one probed program of a file: the block is filled from the
    // probe (path, size, length, picture size and rate, audio format, stream
    // IDs and table), the first video and audio streams are selected and the
    // encode parameters start as the source (size, rate, audio format; the
    // video part off for audio-only media). A picture file lasts
    // kStillPictureSeconds. Null without a program, and for a path longer
    // than the block holds; the file information may be null (no path then).
    static OY_MediaItemRef initMediaItemWithProgramInfo(const HXProgramInfoRef& program,
                                                        const HXFileInfoRef& fileInfo);

    // Estimated megabytes (2^20 bytes) of a conversion of `lengthSeconds` of
    // the media the block describes: the encode parameters' video and audio
    // bit rates where set, else the source's, else the whole file's rate; a
    // disabled part counts nothing. 0 for a null block or a length that is
    // not a positive number.
    static double estimateDiskSpaceWithMediaInfo(const tagMediaInfo* info, double lengthSeconds);

    // Lower-case extensions of the subtitle files the pipeline reads.
    static QStringList arrayOfSupportedExternalSubtitleExtensions();

    // ---- description --------------------------------------------------------

    QString mediaPath() const;
    // The name shown for the item; by default the file name without its
    // extension.
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString& name) { m_displayName = name; }
    // The title of the output; the display name until set. dstName is the
    // same title under the name disc import uses.
    QString dstTitle() const;
    void setDstTitle(const QString& title) { m_dstTitle = title; }
    QString dstName() const { return dstTitle(); }
    void setDstName(const QString& name) { setDstTitle(name); }
    QString thumbnailPath() const { return m_thumbnailPath; }
    void setThumbnailPath(const QString& path) { m_thumbnailPath = path; }

    int mediaType() const; // 0 file, 1 and 2 disc title
    int programID() const; // program, or the title number of a disc title
    double begin() const;  // where a disc title starts in its source, seconds
    bool hasVideo() const; // a moving or still picture (cover art does not count)
    bool hasAudio() const;
    bool isPicture() const; // a still picture file
    int width() const;      // source picture size, 0 without video
    int height() const;
    double length() const; // all seconds of the media
    bool isGroup() const { return !m_children.isEmpty(); }

    // The program the item plays and the file it comes from; may be null for
    // an item made from an empty block.
    HXProgramInfoRef ProgramInfo() const { return m_program; }
    HXFileInfoRef mediaFileInfo() const { return m_fileInfo; }

    tagMediaInfo* mediaInfo() { return m_info.get(); }
    const tagMediaInfo* mediaInfo() const { return m_info.get(); }
    tagVideoInfo* videoInfo() { return &m_info->video; }
    const tagVideoInfo* videoInfo() const { return &m_info->video; }

    // ---- trims --------------------------------------------------------------
    //
    // The sections are the parts of the media that are kept, played one after
    // another. An item without sections keeps the whole media. The list is
    // kept in start order by addTrimSection; insertTrimSection places a
    // section where it is told. Sections are shared: changing one changes the
    // item.

    QList<TrimSectionRef> trimSections() const { return m_trims; }
    // Null when out of range.
    TrimSectionRef trimSectionAtIndex(int index) const;
    // Adds before the first section that starts later (after equal starts).
    // A null section is ignored.
    void addTrimSection(const TrimSectionRef& section);
    void addTrimSectionStart(double start, double length);
    // False (and nothing changes) for a null section or an index outside
    // 0..count.
    bool insertTrimSection(const TrimSectionRef& section, int index);
    // Out of range: nothing happens.
    void removeTrimSectionAtIndex(int index);
    void removeAllTrimSections();

    // Start of the first section; 0 without sections.
    double trimBegin() const;
    // Kept seconds: the sum of the sections' lengths, each cut to the media
    // (negative parts and parts past the end count nothing when the length is
    // known); the whole length without sections.
    double trimLength() const;
    // Set the first section's start / length; without sections they make one
    // (from the given start to the end, or from 0 over the given length).
    void setTrimBegin(double seconds);
    void setTrimLength(double seconds);
    // The trimmed length the players show: trimLength().
    double virtualLength() const { return trimLength(); }

    // ---- children (titles merged into this one) -----------------------------

    QList<OY_MediaItemRef> children() const { return m_children; }
    // Appends; refuses (false) null, the item itself and an item that holds
    // this one among its own descendants.
    bool addChild(const OY_MediaItemRef& child);

    // ---- selected streams ---------------------------------------------------

    int iDOfSelectedVideoStream() const;
    void setIDOfSelectedVideoStream(int streamID);
    int iDOfSelectedAudioStream() const;
    void setIDOfSelectedAudioStream(int streamID);
    // Position in the program's audio streams; -1 when none is selected or
    // the ID is not in the program.
    int indexOfSelectedAudioStream() const;
    void setIndexOfSelectedAudioStream(int index); // out of range: none
    // Position in the program's subtitle streams; -1 none.
    int indexOfSelectedSubtitle() const;
    void setIndexOfSelectedSubtitle(int index); // out of range: none
    // ID of the selected subtitle stream; -1 none.
    int iDOfSelectedSubtitleStream() const;

    // ---- edit blocks ----------------------------------------------------------

    tagEncodeParamEx* encodeParam() { return &m_info->encodeParam; }
    const tagEncodeParamEx* encodeParam() const { return &m_info->encodeParam; }
    tagEffectData* effect() { return &m_info->effect; }
    const tagEffectData* effect() const { return &m_info->effect; }
    tagWatermarkEffect* watermarkEffect() { return &m_info->watermark; }
    const tagWatermarkEffect* watermarkEffect() const { return &m_info->watermark; }
    tagExternalSubtitle* externalSubtitle() { return &m_info->subtitle; }
    const tagExternalSubtitle* externalSubtitle() const { return &m_info->subtitle; }
    tagRECT* cropRect() { return &m_info->cropRect; }
    const tagRECT* cropRect() const { return &m_info->cropRect; }
    tagRotationData* rotation() { return &m_info->rotation; }
    const tagRotationData* rotation() const { return &m_info->rotation; }

    // Whole-block copies in; a null pointer changes nothing.
    void setEncodeParam(const tagEncodeParamEx* param);
    void setEffect(const tagEffectData* effect);
    void setRotation(const tagRotationData* rotation);

    // How the picture is fitted into the output frame: 0 full screen,
    // 1 original, 2 16:9, 3 4:3, 4 letterbox, 5 pan & scan; other values are
    // refused.
    int imageResizeModel() const;
    void setImageResizeModel(int model);

    // ---- watermark (fields of the watermark block) --------------------------

    bool enableWatermark() const;
    void setEnableWatermark(bool enable);
    bool useImageWatermark() const; // a picture rather than a text
    void setUseImageWatermark(bool useImage);
    QString watermarkImagePath() const;
    // Path setters refuse (false, nothing changed) a path longer than its
    // field holds: cut to fit, it would name another file.
    bool setWatermarkImagePath(const QString& path);
    QString watermarkText() const;
    void setWatermarkText(const QString& text);
    QString watermarkTextFontName() const;
    void setWatermarkTextFontName(const QString& name);
    uint32_t watermarkTextFontSize() const; // points
    void setWatermarkTextFontSize(uint32_t points);
    QColor watermarkTextColor() const;
    void setWatermarkTextColor(const QColor& color);
    int watermarkOpacity() const;          // 0..100
    void setWatermarkOpacity(int opacity); // clamped to 0..100
    tagFRECT* watermarkRect() { return &m_info->watermark.rcWatermark; }
    const tagFRECT* watermarkRect() const { return &m_info->watermark.rcWatermark; }

    // ---- subtitle files -------------------------------------------------------
    //
    // The item records the choice; the edit pipeline reads and draws the file.

    // The subtitle files known for the item, shared with the subtitle loader
    // that fills it in place. Starts empty; may be set to a null handle.
    Host::Array externalSubtitlePathArray() const { return m_subtitlePaths; }
    void setExternalSubtitlePathArray(const Host::Array& paths) { m_subtitlePaths = paths; }
    // Records a subtitle file: appends it to the list when missing and keeps
    // the character-set name (empty: detect). The language is not kept.
    // reload is accepted for the callers' sake: the file is read when the
    // pipeline draws it. False when the file is not a readable file of a
    // supported type (the choice is recorded all the same), and for a path
    // longer than the subtitle path field holds (nothing recorded).
    bool loadExternalSubtitle(const QString& path, const QString& characterEncoding, const QString& language,
                              bool reload);
    QString externalSubtitleCharacterEncoding() const;
    QString externalSubtitlePath() const;
    // Also sets the index to the path's position in the list (-1 when not
    // listed). False, nothing changed, for a path the field cannot hold.
    bool setExternalSubtitlePath(const QString& path);
    bool useExternalSubtitle() const;
    void setUseExternalSubtitle(bool use);
    // Position of the chosen file in the list; -1 none. Setting a position in
    // the list chooses that file and uses it; any other value chooses none.
    // False, nothing changed, when the listed path does not fit the field.
    int externalSubtitlePathIndexInArray() const;
    bool setExternalSubtitlePathIndexInArray(int index);

    // The sound file heard in place of the media's own while
    // bKeepOriginalAudio is 0. False, nothing changed, for a path the field
    // cannot hold.
    QString replaceAudioPath() const;
    bool setReplaceAudioPath(const QString& path);

    QString externalSubtitleFontName() const;
    void setExternalSubtitleFontName(const QString& name);
    int externalSubtitleFontSize() const; // points
    void setExternalSubtitleFontSize(int points);
    QColor externalSubtitleColor() const;
    void setExternalSubtitleColor(const QColor& color);
    int externalSubtitleTrans() const;                          // transparency 0..100
    void setExternalSubtitleTrans(int transparency);            // clamped to 0..100
    float externalSubtitleVerticalPosPercent() const;           // 0.0 top .. 1.0 bottom
    void setExternalSubtitleVerticalPosPercent(float fraction); // clamped to 0..1
    bool useCustomSubPos() const;
    void setUseCustomSubPos(bool custom);

    // ---- extra values ----------------------------------------------------------

    // Values kept for callers ("IsBurn", "isNoSubtitleKey", ...). An invalid
    // value removes the key. Archived with the item, so values must be ones
    // Host::KeyedArchiver can write.
    QVariant valueForKey(const QString& key) const;
    void setValue(const QVariant& value, const QString& key);

    // An independent item with the same state: its own block, trim sections,
    // children (cloned in turn), subtitle list and extra values. The probed
    // program and file information, read-only after probing, are shared.
    // For a worker that converts while the user keeps editing the original.
    OY_MediaItemRef clone() const;

    // ---- Host::Object -----------------------------------------------------------

    QString className() const override;
    void encodeWithCoder(Host::KeyedArchiver& coder) const override;
    static Host::ObjectRef initWithCoder(Host::KeyedUnarchiver& coder);

    explicit OY_MediaItem(PrivateTag);
    ~OY_MediaItem() override;

private:
    void adoptBlock(const tagMediaInfo& info);
    void rebuildInfoFromBlock();
    bool isDescendant(const OY_MediaItem* item) const;

    std::unique_ptr<tagMediaInfo> m_info; // never null
    HXProgramInfoRef m_program;
    HXFileInfoRef m_fileInfo;
    QString m_displayName;
    QString m_dstTitle;
    QString m_thumbnailPath;
    QList<TrimSectionRef> m_trims;
    QList<OY_MediaItemRef> m_children;
    Host::Array m_subtitlePaths;
    Host::Dictionary m_values;
};

} // namespace Pelliform
