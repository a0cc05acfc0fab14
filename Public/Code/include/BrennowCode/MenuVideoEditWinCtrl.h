#pragma once

// The background and frame editor: a modal dialog in which the user picks
// what a menu page shows behind its items (a portion of a video of at most
// 15 seconds, one still frame of a video, or a picture), or what one title
// frame of the page shows (the same, by default its own title: a video, or a
// photo slideshow played in place). The result is written straight into the
// page's customerBGMediaOption or into the frame dictionary; Cancel restores
// the copy taken when the window opened.
//
// Videos play in an OY_Player, slideshows in a PJSlideshowPlayer. Still
// frames of videos come from the thumbnail service at the video's display
// size, asynchronously: OK waits for the picture with OK disabled, and after
// stillWaitLimitMs() without one tells the user and stores nothing.
// Slideshow still frames are written at once by the slideshow player, under
// a unique name in the run's temporary folder.
//
// Main thread only. The page is not owned; it must outlive the run.

#include "BrennowCode/PJSlideshowPlayer.h"
#include "BrennowCode/SlideAudioEditProcessView.h"

#include "Pelliform/ThumbnailCenter.h"
#include "Pelliform/TrimSection.h"
#include "Trennic/MenuPage.h"
#include "Vornack/OY_Player.h"

#include "Host/Value.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class BackgroundView;
class CellTextField;
class MGCheckButton;
class MGHoverButton;
class PJSlideShowView;
class QDialog;
class QLabel;
class QTimer;
class QWidget;

namespace Host {
class UserDefaults;
}

class MenuVideoEditWinCtrl : public QObject,
                             public OY_PlayerDelegate,
                             public PJSlideshowPlayerDelegate,
                             public SlideAudioEditProcessViewDelegate,
                             public Pelliform::ThumbnailTarget
{
    Q_OBJECT

public:
    // The modal result of frame mode (the system's stop response).
    static constexpr int kStopResponse = -1000;
    static constexpr double kMaxPortionSeconds = 15;
    static constexpr int kDefaultStillWaitLimitMs = 10000;

    // The windows the editor opens; replaceable in tests. Main thread.
    class Panels
    {
    public:
        virtual ~Panels() = default;
        // One file with one of the extensions (lower case, no dot), starting
        // in startFolder; empty on Cancel.
        virtual QString chooseFile(QWidget* parent, const QString& startFolder,
                                   const QStringList& extensions);
        // A notice with one "OK" button.
        virtual void message(QWidget* parent, const QString& text);
    };

    explicit MenuVideoEditWinCtrl(QObject* parent = nullptr);
    ~MenuVideoEditWinCtrl() override;

    void setModifyMenuPage(const Trennic::MenuPageRef& page) { _modifyMenuPage = page; }
    Trennic::MenuPageRef modifyMenuPage() const { return _modifyMenuPage; }
    // Negative: the page background; else an index into the page's frames.
    void setModifyFrameIndex(qint32 index) { _modifyFrameIndex = index; }
    qint32 modifyFrameIndex() const { return _modifyFrameIndex; }

    // Not owned; null restores the application's panels.
    void setPanels(Panels* panels) { m_panels = panels; }
    // Not owned; null: the application's settings.
    void setUserDefaults(Host::UserDefaults* defaults) { m_defaults = defaults; }
    void setStillWaitLimitMs(int ms) { m_stillWaitLimitMs = ms; }
    int stillWaitLimitMs() const { return m_stillWaitLimitMs; }

    // Opens the window over parentFrame (Qt's global coordinates, a window's
    // frameGeometry(); a null rectangle centres it on the screen), fades it
    // in and runs it modally: in background mode 1 when "Apply to all pages"
    // was ticked as it closed, else 0; in frame mode kStopResponse.
    int runModalWithParentRect(const QRect& parentFrame);
    // Everything runModalWithParentRect does before exec(), for tests and the
    // gallery that drive the window themselves. The result then comes from
    // window()->result() once it closed.
    void prepareWindow(const QRect& parentFrame);

    // The placement rule in y-up screen coordinates: origin = parent origin
    // + whole size difference halved by integer division.
    static QPoint originInParentRect(const QRect& parentYUp, const QSize& windowSize);
    // The same applied to a Qt (y-down) parent frame on a screen of
    // screenHeight: the parent is flipped to y-up, placed there, and the
    // window's y-up frame flipped back; the result is the window's top left.
    static QPoint topLeftInParentFrame(const QRect& parentFrame, const QSize& windowSize, int screenHeight);

    // ---- actions -----------------------------------------------------------------
    void clickUseVideoFrame();
    void clickUseImage();
    void clickUseSeekFrame();
    void clickChangedVideo();
    void clickChangeImage();
    void clickPlay();
    void clickPause();
    void clickStop();
    void clickDefault();
    void clickOk();
    void clickCancel();

    // ---- what tests look at ---------------------------------------------------------
    QDialog* window() const { return m_window.get(); }
    quint64 showType() const { return _showType; }
    bool isPlaySlider() const { return isPlaySlider_; }
    bool isWaitingForStill() const { return m_pendingStill.active; }
    bool isVideoSource() const;
    double videoLong() const { return videoLong_; }
    Pelliform::TrimSectionRef trimSection() const { return _trimSection; }
    OY_Player* videoPlayer() const { return _videoPlayer.get(); }
    PJSlideshowPlayer* slideshowPlayer() const { return _sliderShowPlay.get(); }
    SlideAudioEditProcessView* trimBar() const { return slideAudioEditProcessView_; }
    // The dictionary being edited: the page's background option or the frame.
    Host::Dictionary editedDictionary() const;

    // ---- trim bar --------------------------------------------------------------------
    void processDidChange(SlideAudioEditProcessView* view) override;
    void trimDidChange(SlideAudioEditProcessView* view) override;
    void setPlayTime(double rate) override;

    // ---- players ---------------------------------------------------------------------
    void playerDidStartPlay(OY_EffectPlayer* player) override;
    void playerDidChangedProgress(OY_EffectPlayer* player) override;
    void playerDidStop(OY_EffectPlayer* player) override;
    void slideshowWillStart(PJSlideshowPlayer* player) override;
    void slideshowProgress(PJSlideshowPlayer* player) override;
    void slideshowDidStop(PJSlideshowPlayer* player) override;

    // ---- thumbnails ------------------------------------------------------------------
    void onThumbnailEnd(const QString& mediaPath, int thumbnailTime, int programID) override;

private:
    // What OK saves once the still frame is there.
    struct PendingSave
    {
        bool active = false;
        bool useStill = false;
        QString videoPath;
        int stillSeconds = 0; // the time asked of the thumbnail service
        double stillTime = 0;
        qint64 trimBegin = 0;
        qint64 trimLength = 0;
    };

    void awakeFromNib();
    void setPlayButtonStateON(bool on);
    void initMeunBg();
    void initMenuFrame();
    void refreshVideoInfo(const QString& path, const Host::Dictionary& info);
    void refreshImageInfo(const QString& path);
    void resetTrimInfo(const Host::Dictionary& info);
    void loadVideo(const QString& path);
    void showVideoFirstFrame();
    void setTrimBarEnabled(bool on);
    void setEnableVideoSet(bool on);
    void setEnableVideoAction(bool on);
    void updateTrimProgress();
    void flushInterface();
    qint64 groupSeconds(int tag) const;
    void applyGroup(int tag);
    void setSourceRadios(bool video);
    double shownLength() const;
    QString videoPathText() const;
    QString imagePathText() const;

    void requestStill(double seconds);
    void stillArrived(const QString& stillPath);
    void stillFailed();
    void writeSave(const QString& stillPath);
    void finishWithResult();
    void detachPlayers();
    void rememberFolder(const QString& key, const QString& file);
    Host::UserDefaults& defaults() const;
    Panels& panels();

    std::unique_ptr<QDialog> m_window;
    std::unique_ptr<OY_Player> _videoPlayer;
    std::unique_ptr<PJSlideshowPlayer> _sliderShowPlay;
    SlideAudioEditProcessView* slideAudioEditProcessView_ = nullptr; // child of _progressView
    Trennic::MenuPageRef _modifyMenuPage;
    qint32 _modifyFrameIndex = -2;
    double videoLong_ = 0;
    quint64 _showType = 0;
    bool isPlaySlider_ = false;
    float sliderLen = 0;
    Pelliform::TrimSectionRef _trimSection;
    Host::Dictionary _copyCusDic; // null: the page had no option dictionary
    // The video shown is the frame's own title (no file of the user's).
    bool m_videoIsTitle = false;
    PendingSave m_pendingStill;
    QTimer* m_stillTimer = nullptr;
    int m_stillWaitLimitMs = kDefaultStillWaitLimitMs;
    bool m_closing = false;

    Panels* m_panels = nullptr;
    Host::UserDefaults* m_defaults = nullptr;

    // Widgets (children of the window).
    BackgroundView* _winBgView = nullptr;
    BackgroundView* _playerBgView = nullptr;
    BackgroundView* _playContrlBgView = nullptr;
    QWidget* _playView = nullptr;
    QWidget* _imageView = nullptr;
    PJSlideShowView* _sliderPlayView = nullptr;
    MGCheckButton* _useframeBtn = nullptr;
    MGCheckButton* _useImageBtn = nullptr;
    MGCheckButton* _applyToAllBtn = nullptr;
    MGCheckButton* _useVideoframeBtn = nullptr;
    QLabel* _lblPortionTitle = nullptr;
    QLabel* _lblStartTitle = nullptr;
    QLabel* _lblEndTitle = nullptr;
    MGHoverButton* _defaultBtn = nullptr;
    MGHoverButton* _okBtn = nullptr;
    MGHoverButton* _cancleBtn = nullptr;
    MGHoverButton* _videoPathBtn = nullptr;
    MGHoverButton* _imagePathBtn = nullptr;
    MGHoverButton* _playButton = nullptr;
    MGHoverButton* _stopButton = nullptr;
    CellTextField* _edtTrimStart[3] = {}; // hours, minutes, seconds
    CellTextField* _edtTrimEnd[3] = {};
    CellTextField* _videoPathField = nullptr;
    CellTextField* _imagePathField = nullptr;
    QWidget* _progressView = nullptr;
    QLabel* _playedTimeLabel = nullptr;
    QLabel* _durationLabel = nullptr;
};
