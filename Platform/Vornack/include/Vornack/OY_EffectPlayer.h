#pragma once

// The effect player: shows a media item with its stored edits live, the
// edited picture in an output view and, when asked, the unedited one in a
// source view, and plays its sound. Both time lines are offered: real time
// (seconds of the media file) and virtual time (seconds of the kept trim
// sections); in trims play mode only the kept sections play.
//
// Main thread only. Delegates are not owned; clear them before they die.
// Start, progress and stop reports reach the delegates queued on the main
// thread; the load report comes on a thread of the player's own and never
// waits for the main thread.

#include "Pelliform/OY_MediaItem.h"
#include "Tessarine/OverlaySubtitles.h"

#include "Host/Geometry.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFont;
class QWidget;

namespace Vornack {
class PlaybackEngine;
class PlayerSurface;
} // namespace Vornack

class OY_EffectPlayer;
class OY_PlayerCoverView;

class OY_PlayerDelegate
{
public:
    virtual ~OY_PlayerDelegate() = default;
    virtual void playerDidStartPlay(OY_EffectPlayer* player) {}
    // About every 100 ms while playing, and after seeks.
    virtual void playerDidChangedProgress(OY_EffectPlayer* player) {}
    // The end of the media, stop, or a failure to decode.
    virtual void playerDidStop(OY_EffectPlayer* player) {}
};

class OY_PlayerLoadDelegate
{
public:
    virtual ~OY_PlayerLoadDelegate() = default;
    // Any thread. `loadError` is empty when the media opened.
    virtual void playerDidLoadFile(OY_EffectPlayer* player, const QString& loadError) {}
};

class OY_EffectPlayer : public QObject
{
    Q_OBJECT

public:
    // initWithEffectPlayerRect:inView:sourcePlayerRect:inView: — rectangles in
    // their views' coordinates (y up); a null view: no such picture.
    OY_EffectPlayer(const QRectF& effectRect, QWidget* effectView, const QRectF& sourceRect, QWidget* sourceView,
                    QObject* parent = nullptr);
    // initWithEffectPlayerRect:inView:forPlay: — a null view: sound only.
    OY_EffectPlayer(const QRectF& effectRect, QWidget* effectView, bool forPlay, QObject* parent = nullptr);
    ~OY_EffectPlayer() override;

    // Media. A null item detaches.
    void setMediaItem(const Pelliform::OY_MediaItemRef& item);
    void setMediaItem(const Pelliform::OY_MediaItemRef& item, bool isInternalLoad);
    Pelliform::OY_MediaItemRef mediaItem() const;
    // Opens the file at once; mediaItem() is then its item, null when unreadable.
    void setPlayFilePath(const QString& path);
    void prepareForSetPlayFile();
    void setDecodeVideo(bool video, bool audio);
    // The item's trims changed: the picture at the position shows again.
    void updateTrimsInfo();

    void setDelegate(OY_PlayerDelegate* delegate) { m_delegate = delegate; }
    void setEffectDelegate(OY_PlayerDelegate* delegate) { m_effectDelegate = delegate; }
    void setLoadDelegate(OY_PlayerLoadDelegate* delegate);

    // Control. Without a readable file play does nothing and reports nothing.
    void play();
    void pause();
    void resume();
    void stop();
    bool isPlay() const;
    bool isPause() const;
    bool isStop() const;
    // While seeking (a dragged bar) the sound is held; the latest seek wins.
    void setSeeking(bool seeking);
    void seekRealPlayTime(double seconds);
    double realProgressTime() const;
    void seekVirtualPlayTime(double seconds);
    double virtualProgressTime() const;
    double length() const;
    double virtualLength() const;
    // One picture on or back (while paused).
    void forward();
    void backwark();
    // 0 to 200 percent of the sound, 100 unchanged.
    void setVolume(int32_t volume);

    // Modes.
    void setRepeatPlayMode(bool repeat);
    void setSilentMode(bool silent);
    void setBDisplay3DEffect(bool display) { m_display3D = display; }
    void setTrimsPlayMode(bool trims);
    bool trimsPlayMode() const;
    // Loops over a section of the time line; length <= 0: to the end.
    void setRepeatPlayInStartTime(double start, double length);
    // Fades in seconds of the media file, clamped to it; a length <= 0: none.
    void setFadeInStartTime(double fadeInStart, double fadeInLength, double fadeOutStart, double fadeOutLength);

    // Views and pictures.
    QWidget* effectPlayerView() const;
    // The shown picture's rectangle in its view, top-down: 0 output, 1 source.
    Host::tagRECT getImageDisplayRegion(int which) const;
    void setEffectPlayerCoverView(OY_PlayerCoverView* cover);
    // The picture as the edits show it (after crop and turns), in pixels:
    // what the watermark rectangle and the crop overlay refer to. Empty
    // without an item or video. Main thread.
    QSize shownPictureSize() const;
    // Where the subtitle events burned into the output picture come from;
    // unset: the item's choice (its subtitle file or stream), read once per
    // choice on a thread of the player's own. Shown from the next picture
    // on. Main thread.
    void setSubtitleTracks(Tessarine::SubtitleTrackFor tracks);
    // Why the picture shows no subtitles of the item's choice (file and
    // reason: unreadable, too large, not decodable); empty when it shows
    // them or has none.
    QString subtitleNotice() const;
    // Writes the output picture at the position (format 0: PNG). Renders
    // it now, so it waits for the subtitles' first read.
    bool snapToFile(const QString& path, int format);

    // Shows the picture at the position again (an edit or an overlay changed).
    void reFresh();

    // Edits. Each stores the value in the item and shows the picture at the
    // position with it at once, in any state; without an item nothing.
    // Rectangles are in pixels of the source picture, top-down.
    void setCropRect(const Host::tagRECT& rect);
    // 0 full screen, 1 original, 2 16:9, 3 4:3, 4 letterbox, 5 pan & scan.
    void setDisplayResizeMethod(int32_t method);
    // Quarter turns and flips of the picture as it is shown now.
    void rotateLeft();
    void rotateRight();
    void flipHorizontal();
    void flipVertical();
    // -100 to 100, 0 neutral.
    void setBrightness(int32_t brightness);
    void setContrast(int32_t contrast);
    void setSaturation(int32_t saturation);
    // 0 none, 1 repeat odd field, 2 repeat even, 3 odd interpolated, 4 even.
    void setDeintelaceStyle(int32_t style);
    void setVideoEnchance(bool enhance);
    // A zero-terminated identifier; null or empty: no effect.
    void setVideoEffectGUID(const char32_t* guid);
    // The item's own sound level, 0 to 200 percent (setVolume: is the
    // listening level on top).
    void setEffectVolume(int32_t volume);

    // Watermark: 0 none, 1 picture, 2 text. Turning one on over an empty
    // rectangle places it at the default place.
    void setWatermarkType(int32_t type);
    // False, nothing changed, for a path the item's field cannot hold.
    bool setWatermarkImagePath(const QString& path);
    void setTextContent(const QString& text);
    void setTextFont(const QFont& font);
    void setTextFontSize(int32_t points);
    void setTextFontColor(const QColor& color);
    // 0 to 100.
    void setWatermarkOpacity(int32_t opacity);
    Host::tagRECT rcWatermarkRealRect() const;
    void setWatermarkRect(const Host::tagRECT& rect);
    // The default look and place; the kind and its picture or text stay.
    void resetWatermark();

    // Subtitle file look; the file chosen stays on reset.
    void setExternalSubtitleFont(const QFont& font);
    void setExternalSubtitleFontSize(int32_t points);
    void setExternalSubtitleFontColor(const QColor& color);
    // 0 top to 1 bottom.
    void setExternalSubtitleVerticalPositionPercent(float fraction);
    // Transparency 0 to 100.
    void setExternalSubtitleTrans(int32_t transparency);
    void resetExternelSubtitle();
    // A subtitle stream of the media by its position; -1 none.
    void changeSubtitleStream(int32_t index);

    // Sound from another file in place of the media's own (and of the
    // item's own replacement) until clearAudioFile(); the item is not
    // changed. False, with nothing reported, when the file cannot be read;
    // otherwise the load report follows on the player's own thread.
    bool changedAudioFile(const QString& path);
    void clearAudioFile();
    QString audioFilePath() const { return m_audioFile; }

private:
    struct Fades;
    void init(const QRectF& effectRect, QWidget* effectView, const QRectF& sourceRect, QWidget* sourceView);
    void report(void (OY_PlayerDelegate::*call)(OY_EffectPlayer*));
    void followSource();
    void updateCover();
    // The item to edit, or null; edited() shows the change.
    Pelliform::OY_MediaItem* editedItem() const;
    void edited();
    void reportLoadLater(std::function<QString()> load);

    std::unique_ptr<Vornack::PlaybackEngine> m_engine;
    std::unique_ptr<Vornack::PlaybackEngine> m_sourceEngine;
    QPointer<Vornack::PlayerSurface> m_surface;
    QPointer<Vornack::PlayerSurface> m_sourceSurface;
    QPointer<OY_PlayerCoverView> m_cover;
    OY_PlayerDelegate* m_delegate = nullptr;
    OY_PlayerDelegate* m_effectDelegate = nullptr;
    // The load delegate as the decoding thread reaches it: cleared under its
    // lock, so that no report runs into a delegate that has gone.
    struct LoadTarget;
    std::shared_ptr<LoadTarget> m_loadTarget;
    std::shared_ptr<Fades> m_fades; // read by the sound thread
    bool m_display3D = false;
    bool m_seeking = false;
    bool m_resumeAfterSeeking = false;
    QString m_audioFile;
};
